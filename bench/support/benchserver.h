// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// What the end-to-end benchmarks share: a dalmiro-server process on
// loopback with a large database, and the main window signed in to it.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class TForm1;

namespace benchsupport {

/// Lets events run until \a done, at most \a ms milliseconds; false on time-out.
bool waitFor(const std::function<bool()> &done, int ms);
/// The process's resident memory in bytes.
qint64 residentBytes();

/// The server and a signed-in main window (workstation DEMO-1005, shown at
/// 1440 x 860, start-up chain finished).
struct Environment
{
    QTemporaryDir dir;
    QProcess server;
    quint16 port = 0;
    std::unique_ptr<TForm1> window;
    QString error;

    /// DALMIRO_SERVER_BIN names the server (default: next to the benchmark);
    /// the database is the file in the environment variable \a databaseVariable,
    /// seeded with \a seedArgs when it does not exist (a temporary one when
    /// the variable is not set). \a serverEnvironment is added to the server's.
    bool start(const char *databaseVariable, const QStringList &seedArgs,
               const QProcessEnvironment &serverEnvironment = {});
    ~Environment();
};

} // namespace benchsupport
