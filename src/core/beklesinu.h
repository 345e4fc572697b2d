// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QString>

#include <functional>
#include <memory>

// The background work runner. A window hands its work to RunInBackground and
// calls Await with a continuation:
//
//     RunInBackground([state] { ...remote calls... })->Await([state] { ...show... });
//
// The work runs on a pool thread; the continuation runs exactly once on the
// user-interface thread after the work has ended, also when the work threw,
// and never inside Await itself. An error thrown by the work is shown by the
// application's general error report after the continuation has run.
// Work never touches widgets; it hands control changes over with
// RunOnMainThread.

/// A started-on-demand piece of background work.
class IAwait
{
public:
    virtual ~IAwait() = default;
    /// Starts the work and returns at once; \a continuation runs later on the
    /// user-interface thread.
    virtual void Await(std::function<void()> continuation) = 0;
};

class TAwait : public IAwait
{
public:
    explicit TAwait(std::function<void()> async);
    void Await(std::function<void()> continuation) override;

private:
    std::function<void()> FAsync;
};

/// Wraps \a work; nothing starts until Await is called.
std::shared_ptr<IAwait> RunInBackground(std::function<void()> work);

/// Test seam: waits until no background work runs (at most \a msecs); true
/// when none does. Continuations already handed to the user-interface thread
/// still wait for its event loop.
bool WaitForBackgroundWork(int msecs);

/// Runs \a fn on the user-interface thread and waits for it: directly when
/// called there, handed over when called from a worker. An error thrown by
/// \a fn is thrown again in the caller.
void RunOnMainThread(const std::function<void()> &fn);

/// The text of an error caught from work (rpc::Error's message, a standard
/// exception's what(), or a fixed text for anything else). Call inside a catch.
QString CurrentErrorText();

/// The same with the error's class in front, "<class>: <message>" (rpc::Error's
/// class name, "Exception" for other errors). Call inside a catch.
QString CurrentErrorClassAndText();
