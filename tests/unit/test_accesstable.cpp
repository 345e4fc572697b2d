// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The server's access table against the method catalogue: every method has
// one rule, and no parameter that names an account, a line, a user or the
// workstation is left out of it.
#include "platform/rpc/method.h"
#include "remote/catalogue.h"
#include "server/rpc/access.h"
#include "server/rpc/call.h"

#include <QRegularExpression>
#include <QTest>

class TestAccessTable : public QObject
{
    Q_OBJECT

private slots:
    void tableCoversTheCatalogue()
    {
        QCOMPARE(server::accessTableProblems(), QStringList());
        const rpc::MethodCatalogue &cat = remote::catalogue();
        for (int i = 0; i < cat.count(); ++i)
            QVERIFY2(!server::accessWho(cat.at(i).name).isEmpty(), qPrintable(cat.at(i).name));
    }

    // A parameter named like an identifier, or a sign-in record, must have
    // a kind: a new method cannot slip an unchecked account number through.
    void identifiersHaveAKind()
    {
        static const QRegularExpression idLike(
            QStringLiteral("^_?(carino|cario|idsi|sirano|satirno|idnosu|siranosu|sepetsirano|siparissirano|verenid|idno)$"),
            QRegularExpression::CaseInsensitiveOption);
        const rpc::MethodCatalogue &cat = remote::catalogue();
        for (int i = 0; i < cat.count(); ++i) {
            const rpc::MethodDef &m = cat.at(i);
            if (server::accessWho(m.name) == QLatin1StringView("none"))
                continue;
            for (size_t p = 0; p < m.params.size(); ++p) {
                const rpc::ParamDef &d = m.params[p];
                const bool identifier = d.direction == rpc::Direction::In
                                        && (idLike.match(d.name).hasMatch() || d.factory != nullptr);
                if (identifier)
                    QVERIFY2(!server::accessParameterKind(m.name, int(p)).isEmpty(),
                             qPrintable(m.name + u'.' + d.name));
            }
        }
    }

    // Before sign-in only the sign-in and start-up methods answer (the
    // request mails come from signed-in users).
    void openMethodsAreTheSignInSet()
    {
        QStringList open;
        const rpc::MethodCatalogue &cat = remote::catalogue();
        for (int i = 0; i < cat.count(); ++i) {
            if (server::accessWho(cat.at(i).name) == QLatin1StringView("open"))
                open << cat.at(i).name;
        }
        QCOMPARE(open, (QStringList{u"BuyukGetir"_qs, u"SifremiUnuttum"_qs, u"MobilCariBilgisiGetir"_qs, u"KayanYaziGetir"_qs,
                                    u"BannerResimVer"_qs, u"AcilisReklamAdet"_qs, u"AcilisREklamVer"_qs,
                                    u"AcilisEkranlarVer"_qs, u"AcilisEkranlarVer2"_qs, u"AcilisEkranlariVerData"_qs,
                                    u"EchoString"_qs, u"ReverseString"_qs}));
    }

    // Who may call is decided before any parameter is read, so no database
    // is needed here.
    void whoMayCall_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("customerType");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("refusal"); // empty: the who-rule lets it through
        const QString repOnly = u"yalnızca satış temsilcilerine"_qs;
        QTest::newRow("dealer, representatives' search") << u"CariAra"_qs << 5 << true << repOnly;
        QTest::newRow("type 3, status counts") << u"TusSonuclariVer"_qs << 3 << true << repOnly;
        QTest::newRow("type 1, repricing") << u"BakiyeFiyatDegistir"_qs << 1 << true << u"Fiyat değiştirme yetkiniz yok."_qs;
        QTest::newRow("type 2, all customers") << u"CarileriVer"_qs << 2 << true << QString();
        QTest::newRow("not callable") << u"DSServerModuleCreate"_qs << 2 << true << u"uzaktan çağrılamaz"_qs;
        QTest::newRow("not signed in, document list") << u"DosyaListesi2"_qs << 5 << false << u"giriş yapın"_qs;
        QTest::newRow("not signed in, scrolling text") << u"KayanYaziGetir"_qs << 5 << false << QString();
    }

    void whoMayCall()
    {
        QFETCH(QString, method);
        QFETCH(int, customerType);
        QFETCH(bool, signedIn);
        QFETCH(QString, refusal);
        server::Caller caller;
        caller.workstation = u"WS"_qs;
        caller.user = 7;
        caller.account = 1005;
        caller.customerType = customerType;
        caller.signedIn = signedIn;
        caller.whyNotSignedIn = u"Lütfen yeniden giriş yapın."_qs;
        const rpc::MethodDef *m = remote::catalogue().find(method);
        QVERIFY(m);
        QCborArray params;
        for (size_t i = 0; i < m->params.size(); ++i)
            params.append(QCborValue());
        try {
            server::checkAccess(*m, params, caller, QSqlDatabase());
            QVERIFY2(refusal.isEmpty(), "not refused");
        } catch (const server::ServerError &e) {
            QVERIFY2(!refusal.isEmpty() && e.message().contains(refusal), qPrintable(e.message()));
            QCOMPARE(e.className(), u"EAccessDenied"_qs);
        }
    }
};

QTEST_GUILESS_MAIN(TestAccessTable)
#include "test_accesstable.moc"
