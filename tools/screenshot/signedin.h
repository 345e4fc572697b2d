// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Signing the main window in for the screenshot tool.
#pragma once

#include <QString>

class TForm1;

// A main window signed in, without the sign-in dialog, as the demo
// workstation `ident` of the server the tool was given; null when that
// workstation is unknown or the server is out of reach.
TForm1 *signedInAsWorkstation(const QString &ident);
