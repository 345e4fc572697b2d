// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/methods/methods.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/packetbuilder.h"
#include "remote/catalogue.h"
#include "server/methods/account.h"
#include "server/methods/catalogpages.h"
#include "server/methods/orders.h"
#include "server/methods/reports.h"
#include "server/methods/salesrep.h"
#include "server/rpc/call.h"
#include "server/rpc/dispatcher.h"

#include <QTextBoundaryFinder>

namespace server {

namespace {

void EchoString(Call &c)
{
    c.setResult(c.text(0));
}

// Reverses by user-perceived characters, so a character outside the BMP
// (two UTF-16 units), an accent after its letter or a flag stays whole.
void ReverseString(Call &c)
{
    const QString s = c.text(0);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, s);
    QString r;
    r.reserve(s.size());
    // Walks back from the end: each step takes the previous grapheme boundary as start and appends
    // [start, end), so "ab" gives "b" (start 1, end 2) then "a" (start 0, end 1).
    graphemes.toEnd();
    qsizetype end = s.size();
    while (end > 0) {
        const qsizetype start = graphemes.toPreviousBoundary();
        r += QStringView(s).sliced(start, end - start);
        end = start;
    }
    c.setResult(r);
}

} // namespace

// Fields are added in the declared order, so the ordinals that methods pass to setValue or
// setText, such as 3 for a fourth column, match the protocol's columns.
template<typename Rows>
void addDeclaredColumns(Rows &rows, const rpc::MethodDef &method)
{
    for (const rpc::ResultColumn &column : method.columns)
        rows.addField(column.name, column.type);
}

void addColumns(ds::DataSet &rows, const rpc::MethodDef &method)
{
    addDeclaredColumns(rows, method);
}

void addColumns(ds::PacketBuilder &rows, const rpc::MethodDef &method)
{
    addDeclaredColumns(rows, method);
}

Dispatcher &defaultDispatcher()
{
    // A function-local static is set up once, even under concurrent first calls; the dispatcher is
    // never deleted, so the reference stays valid for the process's lifetime.
    static Dispatcher *d = [] {
        auto *dispatcher = new Dispatcher;
        registerMethods(*dispatcher);
        return dispatcher;
    }();
    return *d;
}

void registerMethods(Dispatcher &d)
{
    // The echo methods are listed here; each subject's register function adds its own names to the
    // same dispatcher.
    d.add({
        {"EchoString", EchoString},
        {"ReverseString", ReverseString},
    });
    registerSignInMethods(d);
    registerNoticeMethods(d);
    registerStockMethods(d);
    registerBasketMethods(d);
    registerMobileMethods(d);
    registerOrderMethods(d);
    registerCatalogueMethods(d);
    registerAccountMethods(d);
    registerSalesRepMethods(d);
    registerReportMethods(d);
}

} // namespace server
