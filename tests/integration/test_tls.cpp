// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// TLS on the remote-call port: the client trusts the pinned certificate only,
// and plain TCP is used only where both sides allow it.
#include "deployment.h"
#include "platform/dataset/dataset.h"
#include "platform/rpc/connection.h"
#include "platform/rpc/error.h"
#include "platform/rpc/stream.h"
#include "platform/rpc/tls.h"
#include "remote/proxim.h"
#include "server/net/tlsidentity.h"
#include "support/fakeserver.h"
#include "support/serverfixture.h"

#include <QNetworkInterface>
#include <QSslCertificate>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The text of the error open() raises, or empty when it opened.
QString openError(rpc::Connection &c)
{
    try {
        c.open();
        return {};
    } catch (const rpc::Error &e) {
        return e.message();
    }
}

// An address of this machine that is not loopback, or null when it has none.
QHostAddress outsideAddress()
{
    for (const QHostAddress &a : QNetworkInterface::allAddresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a;
    }
    return {};
}

} // namespace

class TestTls : public QObject
{
    Q_OBJECT

    ServerFixture tlsOnly;
    Deployment saved;

    // Whether open() fails with an error that says this.
    static bool fails(rpc::Connection &c, const QString &says)
    {
        const QString error = openError(c);
        if (!error.contains(says))
            qWarning("open() said: \"%s\"", qPrintable(error));
        return error.contains(says);
    }

    std::unique_ptr<rpc::Connection> connectionTo(ServerFixture &server, const QString &pins)
    {
        auto c = server.connection();
        c->setParam(u"TlsPins"_s, pins);
        return c;
    }

private slots:
    void initTestCase()
    {
        saved = deployment();
        QVERIFY2(tlsOnly.start({u"--plain-tcp"_s, u"no"_s}), qPrintable(tlsOnly.log()));
        QCOMPARE(tlsOnly.certificatePin().size(), 64);
    }

    void cleanup() { deployment() = saved; }

    void pinnedCertificateIsTrusted_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("fingerprint") << u"sha"_s;
        QTest::newRow("fingerprint with colons, upper case") << u"colons"_s;
        QTest::newRow("certificate") << u"pem"_s;
        QTest::newRow("deployment fingerprint") << u"deployment sha"_s;
        QTest::newRow("deployment certificate") << u"deployment pem"_s;
    }

    void pinnedCertificateIsTrusted()
    {
        QFETCH(QString, form);
        const QString pin = tlsOnly.certificatePin();
        std::unique_ptr<rpc::Connection> c;
        if (form == u"sha"_s) {
            c = connectionTo(tlsOnly, pin);
        } else if (form == u"colons"_s) {
            QString colons;
            for (int i = 0; i < pin.size(); i += 2)
                colons += (i ? u":"_s : QString()) + pin.mid(i, 2).toUpper();
            c = connectionTo(tlsOnly, colons);
        } else if (form == u"pem"_s) {
            c = connectionTo(tlsOnly, tlsOnly.certificate());
        } else {
            // What a distributor's build carries: a new connection takes it.
            if (form == u"deployment sha"_s)
                deployment().serverCertificateSha256 = pin;
            else
                deployment().serverCertificate = tlsOnly.certificate();
            c = tlsOnly.connection();
        }
        // Signed in as the demo dealer, over TLS.
        const ServerFixture::Account dealer = ServerFixture::demoAccount(ServerFixture::DealerAccount);
        c->setParam(u"Workstation"_s, dealer.ident);
        c->setParam(u"UserName"_s, dealer.user);
        c->setParam(u"Password"_s, dealer.password);
        // This server takes nothing but TLS, so an answer proves the channel.
        QCOMPARE(openError(*c), QString());
        TServerMethods1Client p(c.get());
        QCOMPARE(p.EchoString(u"şifreli"_s), u"şifreli"_s);
        qint64 size = 0;
        rpc::Stream *banner = p.BannerResimVer(size);
        QVERIFY(size > 1000);
        QCOMPARE(banner->readAll().size(), size);
        auto *record = new TSonucBilgisi;
        record->Kopyala(*p.BuyukGetir(dealer.ident));
        ds::DataSet found;
        QVERIFY(found.loadPacket(p.StokAraGetir(u"DLM"_s, record)));
        QVERIFY(found.recordCount() > 100);
    }

    void otherCertificateIsRefused()
    {
        const server::TlsIdentity other = server::makeTlsIdentity(u"başka"_s);
        auto c = connectionTo(tlsOnly, rpc::certificatePin(QSslCertificate(other.certificatePem)));
        QVERIFY(fails(*c, u"sertifikası tanınmıyor"_s));
        QVERIFY(!c->isOpen());
    }

    void unreadablePinIsAnErrorNotPlainTcp()
    {
        auto c = connectionTo(tlsOnly, u"e5ad0ae1 yanlış"_s);
        QVERIFY(fails(*c, u"parmak izi geçersiz"_s));
    }

    void serverSayingTlsOnlyRefusesPlainTcp()
    {
        auto c = connectionTo(tlsOnly, QString());
        QVERIFY(fails(*c, u"yalnızca şifreli"_s));
    }

    void pinnedClientNeverFallsBackToPlainTcp()
    {
        // A peer that speaks only plain frames.
        FakeServer plain([](QTcpSocket &, rpc::FrameChannel &) {});
        rpc::Connection c;
        c.setParam(u"HostName"_s, u"127.0.0.1"_s);
        c.setParam(u"Port"_s, QString::number(plain.port()));
        c.setParam(u"TlsPins"_s, tlsOnly.certificatePin());
        QVERIFY(fails(c, u"güvenli bağlantı kurulamadı"_s));
    }

    void clientWithoutPinOrPlainTcpDoesNotConnect()
    {
        deployment().plainTcp = u"no"_s;
        auto c = tlsOnly.connection();
        QVERIFY(fails(*c, u"şifresiz bağlantıya izin verilmiyor"_s));
    }

    void plainTcpStaysOnThisMachineByDefault()
    {
        const QHostAddress outside = outsideAddress();
        if (outside.isNull())
            QSKIP("this machine has no address besides loopback");
        // The demo's settings on both sides: plain TCP on loopback only.
        ServerFixture server;
        QVERIFY2(server.start({u"--listen"_s, u"0.0.0.0"_s}), qPrintable(server.log()));
        auto c = server.connection();
        c->setParam(u"HostName"_s, outside.toString());
        QVERIFY(fails(*c, u"şifresiz bağlantıya izin verilmiyor"_s));
        // A client that would, and the server that will not.
        c->setParam(u"PlainTcp"_s, u"yes"_s);
        QVERIFY(fails(*c, u"yalnızca şifreli"_s));
        // With the pin, from outside.
        c->setParam(u"TlsPins"_s, server.certificatePin());
        QCOMPARE(openError(*c), QString());
        TServerMethods1Client p(c.get());
        QCOMPARE(p.EchoString(u"dışarıdan"_s), u"dışarıdan"_s);
    }
};

QTEST_GUILESS_MAIN(TestTls)
#include "test_tls.moc"
