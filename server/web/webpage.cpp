// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/web/webpage.h"

#include <QHttpServerResponse>

namespace server {

namespace {

// The one stylesheet that webPage inlines into every page's head, so a page needs no second
// request. The .msg and .ok classes style the message boxes, table.facts the label and value
// tables, and .row a line of equal-width columns.
const char *const Style =
    "body{font-family:Tahoma,'DejaVu Sans',sans-serif;background:#f2f3f5;margin:0;color:#222}"
    "header{background:#23262b;color:#fff;padding:14px 24px;border-bottom:4px solid #E20A17}"
    "header b{color:#E20A17}main{max-width:640px;margin:18px auto;background:#fff;padding:18px 24px;"
    "border:1px solid #d5d8dc;border-radius:4px}h1{font-size:18px;margin:0 0 12px}"
    "label{display:block;font-size:13px;font-weight:bold;margin-top:8px}"
    "input,textarea{width:100%;box-sizing:border-box;padding:6px;border:1px solid #b9bec4;font-size:13px}"
    "textarea{height:70px}.id{font-size:12px;color:#555}.msg{background:#fdecea;border:1px solid #E20A17;"
    "padding:8px;margin-bottom:10px}.ok{background:#e8f5e9;border-color:#2e7d32}"
    "button{margin-top:14px;background:#E20A17;color:#fff;border:0;padding:9px 22px;font-weight:bold}"
    "table.facts{border-collapse:collapse;width:100%;margin-bottom:6px}"
    "table.facts td{padding:5px 4px;border-bottom:1px solid #eceef0;font-size:14px}"
    "table.facts td:first-child{color:#555;width:38%}table.facts td.amount{font-weight:bold;font-size:16px}"
    ".row{display:flex;gap:12px}.row>div{flex:1}.hint{font-size:12px;color:#666;margin-top:10px}";

} // namespace

// Builds the page by plain concatenation. Title, heading and body go in as given, so any text that
// came from a user must already have been passed through htmlEscaped.
QByteArray webPage(const QString &title, const QString &heading, const QString &body)
{
    // The whole page becomes UTF-8, which matches the charset declared in the meta tag and by
    // htmlResponse.
    return (QStringLiteral("<!DOCTYPE html><html lang=\"tr\"><head><meta charset=\"utf-8\">"
                           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>")
            + title + QStringLiteral("</title><style>") + QLatin1StringView(Style)
            + QStringLiteral("</style></head><body><header><b>ZELVAR</b> OTOMOTİV &mdash; ") + heading
            + QStringLiteral("</header><main>") + body + QStringLiteral("</main></body></html>"))
        .toUtf8();
}

QHttpServerResponse htmlResponse(const QByteArray &page, QHttpServerResponder::StatusCode status)
{
    // The content type names the charset outright, so browsers read the page's Turkish letters
    // correctly whatever their own default is.
    return QHttpServerResponse(QByteArray("text/html; charset=utf-8"), page, status);
}

} // namespace server
