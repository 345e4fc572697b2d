// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Starting a program that outlives the client, and hearing whether it
// refused to start.
#include "platform/os/platform_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryFile>
#include <QTimer>

#include <memory>

namespace os::platform {

namespace {

// How long a program has to fail before it counts as started, and how often
// we look.
constexpr int kWatchMs = 2500;
constexpr int kLookEveryMs = 100;

} // namespace

void startWatched(const QString &program, const QStringList &arguments, std::function<void(bool started)> done)
{
    // A shell apart from this process runs the program and, when it ends,
    // writes its exit status into a file we look at for a moment; once we
    // stop looking the file goes and the shell no longer writes it.
    auto status = std::make_shared<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("dalmiro-start-XXXXXX")));
    if (!status->open()) {
        done(false);
        return;
    }
    status->close();
    const QString script = QStringLiteral("status=\"$1\"; shift; \"$@\"; code=$?; [ -e \"$status\" ] && echo $code > \"$status\"");
    const bool launched = QProcess::startDetached(QStringLiteral("/bin/sh"),
                                                  QStringList{QStringLiteral("-c"), script, QStringLiteral("sh"),
                                                              status->fileName(), program}
                                                      + arguments);
    if (!launched) {
        done(false);
        return;
    }
    auto *timer = new QTimer(QCoreApplication::instance());
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, status, elapsed, done = std::move(done)]() mutable {
        QFile file(status->fileName());
        QByteArray text;
        if (file.open(QIODevice::ReadOnly))
            text = file.readAll().trimmed();
        if (text.isEmpty() && elapsed->elapsed() < kWatchMs)
            return;
        timer->stop();
        timer->deleteLater();
        const bool started = text.isEmpty() || text == "0";
        status.reset();
        done(started);
    });
    timer->start(kLookEveryMs);
}

} // namespace os::platform
