// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>

/// Actions on the desktop: shell open, the system beep, the browser lookup and
/// ending the process. Tests record them instead (ActionLog).
namespace os {

/// System sound codes of the message kinds.
enum SoundCode : int {
    StopSound = 16,
    QuestionSound = 32,
    ExclamationSound = 48,
    AsteriskSound = 64,
};

/// Opens \a target the way the desktop shell does: an executable file is
/// started detached with \a arguments, anything else (a document, a folder,
/// a URL) goes to its default handler. Returns whether it was started; callers
/// that ignore the outcome may drop it.
bool shellOpen(const QString &target, const QStringList &arguments = {});

/// Plays the system sound for \a soundCode (one of SoundCode).
void beep(int soundCode);

/// Path of the Chrome or Chromium executable: the first candidate that exists,
/// empty when none does.
QString browserPath();

/// The paths the browser lookup tries, in order.
QStringList browserCandidates();

/// Opens \a url in a browser: each browser of the lookup found on disk in
/// turn (Chrome, then Chromium), then the desktop's default browser. A browser
/// that cannot run or ends at once with a failure (Chromium refuses to run as
/// root) counts as not started and the next is tried. \a done hears, later on
/// this thread, whether one started.
void startBrowser(const QString &url, std::function<void(bool started)> done);

/// Ends the process at once with exit code 0, without further clean-up.
/// Under an ActionLog it is recorded and returns, so a caller returns after it.
void endProcess();

/// The handlers that need the GUI library, installed by the program's setup
/// (os links no widgets): opening a document or URL, and the beep.
void setDefaultHandlerOpener(std::function<bool(const QString &target)> opener);
void setBeepHandler(std::function<void(int soundCode)> handler);

/// One shell open as it was asked for.
struct ShellCall
{
    QString target;
    QStringList arguments;
};

/// Test seam: while installed, shell opens, beeps and process ends are recorded
/// here instead of done. Safe to record from any thread.
class ActionLog
{
public:
    ActionLog();
    ~ActionLog();
    ActionLog(const ActionLog &) = delete;
    ActionLog &operator=(const ActionLog &) = delete;

    QList<ShellCall> shellOpens() const;
    QList<int> beeps() const;
    int processEnds() const;
    void clear();

    /// Result that recorded shell opens report (true by default).
    void setShellOpenResult(bool ok);
    /// When set, browsers found on disk are started for real (a test's
    /// stand-in script) and their outcome counts; opening a document or an
    /// address with the desktop's handler is still only recorded.
    void setRunPrograms(bool run);
    bool runsPrograms() const;

    // Called by the os routines.
    bool recordShellOpen(const ShellCall &call);
    void recordBeep(int soundCode);
    void recordProcessEnd();

    /// The log in force, or nullptr.
    static ActionLog *current();

private:
    mutable QMutex m_mutex;
    QList<ShellCall> m_opens;
    QList<int> m_beeps;
    int m_ends = 0;
    bool m_openResult = true;
    bool m_runPrograms = false;
    ActionLog *m_previous = nullptr;
};

} // namespace os
