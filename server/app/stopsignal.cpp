// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/app/stopsignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace server {

namespace {

volatile std::sig_atomic_t s_stop = 0;
// A byte in this pipe wakes the event loop: a signal handler may do no more
// than set a flag and write(), and the byte waits in the pipe until the loop
// looks, however early the signal came.
int s_pipe[2] = {-1, -1};

void onStopSignal(int)
{
    s_stop = 1;
    if (s_pipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(s_pipe[1], &byte, 1);
    }
}

} // namespace

void catchStopSignals()
{
    if (s_pipe[0] < 0 && ::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        s_pipe[0] = s_pipe[1] = -1; // the flag alone still tells the start-up
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool stopRequested()
{
    return s_stop != 0;
}

void quitOnStopSignal(QCoreApplication &app)
{
    if (s_pipe[0] >= 0) {
        auto *notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
            char bytes[16];
            while (::read(s_pipe[0], bytes, sizeof bytes) > 0) {
            }
            QCoreApplication::quit();
        });
    }
    // Queued, so it takes effect once the loop runs.
    if (stopRequested())
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
}

} // namespace server
