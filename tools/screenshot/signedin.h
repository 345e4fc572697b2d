// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Signing the main window in for the screenshot tool.
#pragma once

#include "platform/rpc/connection.h"
#include "remote/baglantiu.h"
#include "screenshot/screenshots.h"

#include <QString>

class TForm1;

// The tool's demo server seen directly: an open connection signed in as a
// demo workstation (the demo dealer's unless told) and the record the server
// gives it.
// Throws rpc::Error when the server is out of reach.
struct DemoSession
{
    explicit DemoSession(const ui::ScreenshotContext &context, const QString &ident = QStringLiteral("DEMO-1005"));
    rpc::Connection con;
    TSonucBilgisi bilgi;
};

// A main window signed in, without the sign-in dialog, as the demo
// workstation `ident` of the server the tool was given; null when that
// workstation is unknown or the server is out of reach.
TForm1 *signedInAsWorkstation(const QString &ident);
