// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "core/beklesinu.h"

#include "platform/rpc/error.h"
#include "platform/ui/messagedialog.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <exception>

namespace {

// Work blocks on the network, so the pool is larger than the core count: a
// slow lookup must not hold up a page load behind it.
QThreadPool &pool()
{
    static QThreadPool *threads = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(16);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return *threads;
}

void runContinuation(const std::function<void()> &continuation, bool failed, const QString &error)
{
    if (continuation) {
        try {
            continuation();
        } catch (...) {
            ui::reportError(CurrentErrorText());
        }
    }
    if (failed)
        ui::reportError(error);
}

} // namespace

QString CurrentErrorText()
{
    try {
        throw;
    } catch (const rpc::Error &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Beklenmeyen bir hata oluştu !");
    }
}

QString CurrentErrorClassAndText()
{
    try {
        throw;
    } catch (const rpc::Error &e) {
        return e.className() + QStringLiteral(": ") + e.message();
    } catch (...) {
        return QStringLiteral("Exception: ") + CurrentErrorText();
    }
}

TAwait::TAwait(std::function<void()> async)
    : FAsync(std::move(async))
{
}

void TAwait::Await(std::function<void()> continuation)
{
    std::function<void()> work = FAsync;
    pool().start([work = std::move(work), continuation = std::move(continuation)]() mutable {
        bool failed = false;
        QString error;
        try {
            if (work)
                work();
        } catch (...) {
            failed = true;
            error = CurrentErrorText();
        }
        // Release what the work captured before the continuation runs, so the
        // capture's owner sees the work finished with it.
        work = nullptr;
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [continuation = std::move(continuation), failed, error] {
                runContinuation(continuation, failed, error);
                },
            Qt::QueuedConnection);
    });
}

bool WaitForBackgroundWork(int msecs)
{
    return pool().waitForDone(msecs);
}

std::shared_ptr<IAwait> RunInBackground(std::function<void()> work)
{
    return std::make_shared<TAwait>(std::move(work));
}

void RunOnMainThread(const std::function<void()> &fn)
{
    ui::runOnUiThread(fn);
}
