// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The server's access table against the method catalogue: every method has
// one rule, and no parameter that names an account, a line, a user or the
// workstation is left out of it.
#include "remote/catalogue.h"
#include "server/lib/access.h"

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

    // Before sign-in only the sign-in, request and start-up methods answer.
    void openMethodsAreTheSignInSet()
    {
        QStringList open;
        const rpc::MethodCatalogue &cat = remote::catalogue();
        for (int i = 0; i < cat.count(); ++i) {
            if (server::accessWho(cat.at(i).name) == QLatin1StringView("open"))
                open << cat.at(i).name;
        }
        QCOMPARE(open, (QStringList{u"BuyukGetir"_qs, u"SifremiUnuttum"_qs, u"MobilCariBilgisiGetir"_qs,
                                    u"MailGonserCari"_qs, u"MailGonserCariNormal"_qs, u"KayanYaziGetir"_qs,
                                    u"BannerResimVer"_qs, u"AcilisReklamAdet"_qs, u"AcilisREklamVer"_qs,
                                    u"AcilisEkranlarVer"_qs, u"AcilisEkranlarVer2"_qs, u"AcilisEkranlariVerData"_qs,
                                    u"EchoString"_qs, u"ReverseString"_qs}));
    }
};

QTEST_GUILESS_MAIN(TestAccessTable)
#include "test_accesstable.moc"
