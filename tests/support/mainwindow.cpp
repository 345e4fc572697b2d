// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "support/mainwindow.h"

#include "mainwindow/Unit1.h"
#include "platform/rpc/connection.h"
#include "remote/proxim.h"
#include "remote/signinidentity.h"
#include "support/serverfixture.h"

#include <QTest>

namespace testsupport {

std::unique_ptr<TForm1> newWindowSignedInAs(const QString &ident, const std::function<void(TSonucBilgisi &)> &tweak,
                                            int result)
{
    TForm1::setSignInRunner([ident, tweak, result](rpc::Connection &bagim, TSonucBilgisi &Bilgim) {
        // What the sign-in dialog does: ask as the workstation with the user
        // name and password typed, then present the signed-in user on bagim.
        PresentWorkstation(bagim, ident);
        const ServerFixture::Account account = ServerFixture::knownAccount(ident);
        auto con = bagim.clone();
        PresentCredentials(*con, ident, account.user, account.password);
        con->open();
        TServerMethods1Client proxy(con.get());
        if (TSonucBilgisi *found = proxy.BuyukGetir(ident)) {
            Bilgim.Kopyala(*found);
            PresentSignIn(bagim, *found);
        }
        Bilgim.setDisip(QStringLiteral("127.0.0.1"));
        if (tweak)
            tweak(Bilgim);
        return result;
    });
    auto w = std::make_unique<TForm1>();
    TForm1::setSignInRunner({});
    return w;
}

void showAndWaitForStartup(TForm1 &w)
{
    w.resize(1280, 800);
    w.show();
    if (!QTest::qWaitFor([&] { return w.startupDone(); }, 20000))
        qWarning("start-up chain did not finish");
}

std::unique_ptr<TForm1> shownWindowSignedInAs(const QString &ident, const std::function<void(TSonucBilgisi &)> &tweak)
{
    auto w = newWindowSignedInAs(ident, tweak);
    if (w->signedIn())
        showAndWaitForStartup(*w);
    return w;
}

} // namespace testsupport
