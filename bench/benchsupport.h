// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// What the end-to-end benchmarks share: a dalmiro-server process of their
// own, a signed-in main window, waiting and the process's memory.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QApplication;
class TForm1;

namespace benchsupport {

/// DALMIRO_SERVER_BIN, else the server built beside the benchmarks.
QString serverBinary();
/// A loopback port that was free a moment ago.
quint16 freePort();
/// The process's resident memory in bytes.
qint64 resident();
/// CPU time (user and system) a process has used so far, in seconds; 0 for
/// the pid of none (this process when \a pid is 0).
double cpuSeconds(qint64 pid = 0);
/// Processes events until \a done or \a ms have passed; whether done.
bool waitFor(const std::function<bool()> &done, int ms);

/// A dalmiro-server on loopback with the database \a db (created and seeded
/// on first start), pointed at by deployment(); stopped when destroyed.
class BenchServer
{
public:
    ~BenchServer();
    /// Starts it and waits (up to \a timeoutMs, seeding included) until it
    /// listens; false with the reason in error.
    bool start(const QString &db, const QStringList &extraArgs = {}, int timeoutMs = 60000,
               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    /// Runs the server's administration with \a args on \a db, e.g. "--init".
    static bool admin(const QString &db, const QStringList &args);

    qint64 pid() const { return m_process.processId(); }

    quint16 port = 0;
    quint16 webPort = 0;
    QString error;

private:
    QProcess m_process;
};

/// The main window signed in as workstation \a ident, without the sign-in
/// dialog, shown at 1440x860 with its start-up chain done; nullptr (and the
/// reason) when that fails. Messages are answered and printed.
std::unique_ptr<TForm1> signedInWindow(const QString &ident, QString *error);

/// The application of an end-to-end benchmark, offscreen unless told
/// otherwise, with Google Benchmark's options taken from the command line.
/// Create it first in main(), the benchmark's environment after it.
class Application
{
public:
    Application(int &argc, char **argv);
    ~Application();
    /// Runs the registered benchmarks, or prints why the environment did not
    /// start and returns 1.
    int run(const char *name, bool started, const QString &why);

private:
    std::unique_ptr<QApplication> m_app;
};

} // namespace benchsupport
