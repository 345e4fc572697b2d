// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include "platform/ui/messagedialog.h"

#include <QString>

#include <functional>
#include <memory>

class TForm1;
class TSonucBilgisi;

namespace testsupport {

/// A main window whose sign-in step, instead of showing the dialog, fetches
/// the record of workstation \a ident from the server and answers \a result.
/// \a tweak may change that record (e.g. the customer type) before the role
/// rules run. The window is neither shown nor waited for.
std::unique_ptr<TForm1> newWindowSignedInAs(const QString &ident,
                                            const std::function<void(TSonucBilgisi &)> &tweak = {},
                                            int result = ui::mrOk);

/// Shows a signed-in window at 1280x800 and waits (up to 20 s) for its
/// start-up chain to finish.
void showAndWaitForStartup(TForm1 &w);

/// newWindowSignedInAs, shown and started up when the sign-in succeeded.
std::unique_ptr<TForm1> shownWindowSignedInAs(const QString &ident,
                                              const std::function<void(TSonucBilgisi &)> &tweak = {});

} // namespace testsupport
