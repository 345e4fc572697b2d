// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// What the end-to-end benchmarks share: a dalmiro-server process of their
// own and the main window signed in to it (the demo dealer unless told).
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

class TForm1;

namespace bench {

/// The process's resident memory now, and its peak since the last reset.
qint64 residentBytes();
qint64 peakResidentBytes();
void resetPeakResident();

/// CPU time (user and system) a process has used so far, in seconds: this
/// one for pid 0. On a machine shared with other work it tells what an
/// operation costs where the wall clock tells mostly how long it waited.
double cpuSeconds(qint64 pid = 0);

/// Processes events until \a done or \a ms have passed; false on time-out.
bool waitFor(const std::function<bool()> &done, int ms);

/// Ends the benchmark with an error: the event it measures did not happen
/// (a page that never loaded, a file that was not saved). The program's exit
/// code says so (exitCode()), so no figure of a run that failed is taken.
void fail(benchmark::State &state, const QString &why);
int exitCode();

/// Adds min and max to the mean, median and deviation of repetitions.
benchmark::internal::Benchmark *withMinMax(benchmark::internal::Benchmark *b);

struct Environment
{
    QTemporaryDir dir;
    QProcess server;
    quint16 port = 0;
    std::unique_ptr<TForm1> window;
    QString error;
    /// Who the window signs in as: the demo dealer unless set before
    /// start(); a representative works for `customer`, as if chosen.
    QString workstation = QStringLiteral("DEMO-1005");
    QString user = QStringLiteral("DEMO");     ///< the workstation's user and password (the demo data's)
    QString password = QStringLiteral("DEMO123");
    int customer = 0;

    /// Seeds \a database with \a items stock items (and \a seedArgs, more
    /// seeding options) when it does not exist yet, lets \a prepare change
    /// it, starts the server on it with \a extra in its environment, and
    /// signs the window in (its opening announcements closed unseen). False
    /// with the reason in error.
    bool start(const QString &database, int items, const QProcessEnvironment &extra = {},
               const std::function<bool(const QString &database)> &prepare = {},
               const QStringList &seedArgs = {});
    ~Environment();
};

} // namespace bench
