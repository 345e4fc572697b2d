// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/os/system.h"

#include "platform/os/platform_p.h"
#include "platform/os/workstation.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QProcess>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace os {

namespace {

// The log in force, swapped atomically by ActionLog's constructor and destructor so that logs nest
// like a stack.
std::atomic<ActionLog *> currentLog{nullptr};

// Guards both handlers; callers copy a handler under the lock and call the copy after releasing
// it, so a handler may itself install handlers without deadlocking on this non-recursive mutex.
QMutex handlerMutex;
std::function<bool(const QString &)> defaultOpener;
std::function<void(int)> beepHandler;

} // namespace

void setDefaultHandlerOpener(std::function<bool(const QString &target)> opener)
{
    QMutexLocker lock(&handlerMutex);
    defaultOpener = std::move(opener);
}

void setBeepHandler(std::function<void(int soundCode)> handler)
{
    QMutexLocker lock(&handlerMutex);
    beepHandler = std::move(handler);
}

bool shellOpen(const QString &target, const QStringList &arguments)
{
    // An installed log takes the call before anything on disk is touched, and the result
    // configured on the log is returned.
    if (ActionLog *log = ActionLog::current())
        return log->recordShellOpen({target, arguments});

    const QFileInfo info(target);
    // Only an existing executable file is started directly; documents, folders and URLs go to the
    // installed opener, and with no opener installed the open reports false.
    if (info.isFile() && info.isExecutable())
        return QProcess::startDetached(info.absoluteFilePath(), arguments);

    std::function<bool(const QString &)> opener;
    {
        QMutexLocker lock(&handlerMutex);
        opener = defaultOpener;
    }
    return opener ? opener(target) : false;
}

void beep(int soundCode)
{
    if (ActionLog *log = ActionLog::current()) {
        log->recordBeep(soundCode);
        return;
    }
    std::function<void(int)> handler;
    {
        QMutexLocker lock(&handlerMutex);
        handler = beepHandler;
    }
    if (handler)
        handler(soundCode);
}

QStringList browserCandidates()
{
    if (const auto fake = fakeFacts(); fake && fake->browserCandidates)
        return *fake->browserCandidates;
    return platform::browserCandidates();
}

QString browserPath()
{
    for (const QString &candidate : browserCandidates()) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

namespace {

void tryBrowser(const QStringList &candidates, int next, const QString &url, std::function<void(bool)> done)
{
    // Skips candidates that are not files, starting from next; e.g. with three candidates where
    // only the third exists and next 0, the loop stops at 2.
    for (; next < candidates.size(); ++next) {
        if (QFileInfo(candidates[next]).isFile())
            break;
    }
    if (next >= candidates.size()) {
        // No browser of our own would start: the desktop's default one.
        done(shellOpen(url));
        return;
    }
    const QString program = candidates[next];
    // A log that does not run programs only records the browser start, and the log's configured
    // result decides whether to move on to the next candidate.
    if (ActionLog *log = ActionLog::current(); log && !log->runsPrograms()) {
        if (log->recordShellOpen({program, {url}}))
            done(true);
        else
            tryBrowser(candidates, next + 1, url, std::move(done));
        return;
    }
    // The lambda captures copies of candidates and url because it runs later, after this call has
    // returned; a failure recurses with next + 1.
    platform::startWatched(program, {url}, [candidates, next, url, done](bool started) mutable {
        if (started)
            done(true);
        else
            tryBrowser(candidates, next + 1, url, std::move(done));
    });
}

} // namespace

void startBrowser(const QString &url, std::function<void(bool started)> done)
{
    tryBrowser(browserCandidates(), 0, url, std::move(done));
}

void endProcess()
{
    if (ActionLog *log = ActionLog::current()) {
        log->recordProcessEnd();
        return;
    }
    // Flushes all C streams because _Exit skips atexit handlers and stream flushing.
    std::fflush(nullptr);
    std::_Exit(0);
}

// Remembers the log it replaced so the destructor restores it; logs must therefore be destroyed in
// reverse order of creation.
ActionLog::ActionLog()
    : m_previous(currentLog.exchange(this))
{
}

ActionLog::~ActionLog()
{
    currentLog.store(m_previous);
}

ActionLog *ActionLog::current()
{
    return currentLog.load();
}

QList<ShellCall> ActionLog::shellOpens() const
{
    QMutexLocker lock(&m_mutex);
    return m_opens;
}

QList<int> ActionLog::beeps() const
{
    QMutexLocker lock(&m_mutex);
    return m_beeps;
}

int ActionLog::processEnds() const
{
    QMutexLocker lock(&m_mutex);
    return m_ends;
}

void ActionLog::clear()
{
    QMutexLocker lock(&m_mutex);
    m_opens.clear();
    m_beeps.clear();
    m_ends = 0;
}

void ActionLog::setShellOpenResult(bool ok)
{
    QMutexLocker lock(&m_mutex);
    m_openResult = ok;
}

void ActionLog::setRunPrograms(bool run)
{
    QMutexLocker lock(&m_mutex);
    m_runPrograms = run;
}

bool ActionLog::runsPrograms() const
{
    QMutexLocker lock(&m_mutex);
    return m_runPrograms;
}

// Appends the call and returns the result set by setShellOpenResult, which stays true unless it is
// changed.
bool ActionLog::recordShellOpen(const ShellCall &call)
{
    QMutexLocker lock(&m_mutex);
    m_opens.append(call);
    return m_openResult;
}

void ActionLog::recordBeep(int soundCode)
{
    QMutexLocker lock(&m_mutex);
    m_beeps.append(soundCode);
}

void ActionLog::recordProcessEnd()
{
    QMutexLocker lock(&m_mutex);
    ++m_ends;
}

} // namespace os
