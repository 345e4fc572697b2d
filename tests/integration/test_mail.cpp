// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The outbox delivered through a mail relay: a real server with a real
// database sends to a small SMTP server of the test's own on loopback. A
// dealer's request mail and a notice reach their inboxes with nothing a
// password could be read from; a relay that refuses for now is tried again,
// one that refuses for good or goes silent after the data is not; STARTTLS
// is required, not tried; two instances on one database send each mail once.
#include "platform/rpc/connection.h"
#include "remote/proxim.h"
#include "server/net/tlsidentity.h"
#include "server/store/store.h"
#include "support/postgres.h"
#include "support/serverfixture.h"
#include "support/smtpsink.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString Staff = u"siparis@zelvar.example"_s;
const QString From = u"b2b@zelvar.example"_s;

// The server's options for delivering through the sink.
QStringList mailArgs(const SmtpSink &sink, const QString &security = u"none"_s)
{
    return {u"--mail-host"_s, u"127.0.0.1"_s, u"--mail-port"_s, QString::number(sink.serverPort()), u"--mail-tls"_s, security,
            u"--mail-from"_s, From, u"--mail-to"_s, Staff, u"--mail-poll"_s, u"100"_s, u"--mail-retry-first"_s, u"1"_s,
            u"--mail-timeout"_s, u"5"_s};
}

QSqlDatabase openStore(const QString &sqlitePath, const QString &pg = {})
{
    server::StoreConfig config;
    config.sqlitePath = sqlitePath;
    config.pgConnection = pg;
    server::store::closeThreadDatabase();
    server::store::configure(config);
    return server::store::database();
}

// The delivery state of an outbox row: {durum, deneme, sebep}.
QStringList stateOf(QSqlDatabase db, qint64 id)
{
    QSqlQuery q = server::store::exec(db, u"SELECT durum, deneme, sebep FROM posta_teslim WHERE id = ?"_s, {id});
    return q.next() ? QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()} : QStringList{};
}

qint64 queue(QSqlDatabase db, const QString &subject, const QString &when = QDateTime::currentDateTime().toString(Qt::ISODate))
{
    server::store::exec(db, u"INSERT INTO giden_posta (idsi, baslik, konu, alanlar, zaman) VALUES ('PC-1', ?, 'Merhaba', '{}', ?)"_s,
                        {subject, when});
    return server::store::scalar(db, u"SELECT MAX(id) FROM giden_posta"_s).toLongLong();
}

int runAdmin(const QStringList &args, QString *out = nullptr)
{
    QProcess p;
    p.start(qEnvironmentVariable("DALMIRO_ADMIN_BIN"), args);
    if (!p.waitForFinished(60000))
        return -1;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitCode();
}

} // namespace

class TestMail : public QObject
{
    Q_OBJECT

    QString m_pgWhy;

private slots:
    void cleanup() { server::store::closeThreadDatabase(); }

    // A dealer's mail to the staff, a request and the notice that answers it,
    // as they arrive: addresses, subject, the fields with their captions, the
    // dealer to reply to; the password typed in a request nowhere.
    void requestsAndNoticesReachTheirInboxes()
    {
        SmtpSink sink;
        QVERIFY(sink.start());
        sink.requireLogin(u"b2b"_s, u"röle şifresi"_s);
        QTemporaryDir dir;
        const QString secret = dir.filePath(u"mail.secret"_s);
        {
            QFile f(secret);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("röle şifresi\n");
        }
        ServerFixture server;
        QVERIFY2(server.start(mailArgs(sink) + QStringList{u"--mail-user"_s, u"b2b"_s, u"--mail-password-file"_s, secret}),
                 qPrintable(server.log()));
        const QString typed = u"GIZLI-PAROLA-42"_s;
        {
            // Request mails come from a signed-in dealer's workstation.
            auto c = server.connectionAs(server.registerWorkstation(u"YENI-PC-7"_s));
            c->open();
            TServerMethods1Client p(c.get());
            QCOMPARE(p.MailGonserCariNormal(u"YENI-PC-7"_s, u"Fiyat listesi"_s, u"KUZEY OTO"_s, u"Sanayi 1"_s, {}, u"Kartal"_s,
                                            u"İSTANBUL"_s, u"0216 1"_s, {}, u"Kartal"_s, u"123"_s, u"Deniz Kuzey"_s, u"KUZEY"_s, typed,
                                            u"kuzey@bayi.example"_s, {}, u"Merhaba,\nyeni fiyat listesini rica ederiz."_s),
                     1);
            QCOMPARE(p.MailGonserCari(u"YENI-PC-7"_s, u"Kayıt İsteği"_s, u"KUZEY OTO"_s, u"Sanayi 1"_s, {}, u"Kartal"_s,
                                      u"İSTANBUL"_s, u"0216 1"_s, {}, u"Kartal"_s, u"123"_s, u"Deniz Kuzey"_s, u"KUZEY"_s, typed,
                                      u"kuzey@bayi.example"_s, {}),
                     1);
        }
        QTRY_COMPARE_WITH_TIMEOUT(sink.mails().size(), 2, 15000);
        const SmtpSink::Mail mail = sink.mails().first();
        QCOMPARE(mail.from, From);
        QCOMPARE(mail.to, QStringList{Staff});
        QCOMPARE(mail.user, u"b2b"_s);
        QCOMPARE(mail.header(u"Subject"_s), u"Fiyat listesi"_s);
        QCOMPARE(mail.header(u"Reply-To"_s), u"kuzey@bayi.example"_s);
        QVERIFY(mail.header(u"Message-ID"_s).endsWith(u"@zelvar.example>"_s));
        const QString body = mail.body();
        for (const QString &line : {u"Merhaba,\r\nyeni fiyat listesini rica ederiz."_s, u"Firma Adı: KUZEY OTO"_s,
                                    u"Kullanıcı Adı: KUZEY"_s, u"Şehir: İSTANBUL"_s, u"Bilgisayar ID: YENI-PC-7"_s})
            QVERIFY2(body.contains(line), qPrintable(body));
        for (const SmtpSink::Mail &m : sink.mails())
            QVERIFY2(!m.data.contains(typed.toUtf8()) && !m.body().contains(typed), qPrintable(m.body()));

        // The request answered: the notice goes to the dealer who asked.
        QString out;
        QVERIFY(runAdmin({u"--database"_s, server.databasePath(), u"istek"_s, u"liste"_s}, &out) == 0);
        const QString request = QRegularExpression(u"(P\\d+)\\t[^\\t]*\\tYENI-PC-7"_s).match(out).captured(1);
        QVERIFY2(!request.isEmpty(), qPrintable(out));
        QCOMPARE(runAdmin({u"--database"_s, server.databasePath(), u"istek"_s, u"reddet"_s, request, u"--sebep"_s,
                           u"Bölgemizde bayimiz var."_s},
                          &out),
                 0);
        QTRY_COMPARE_WITH_TIMEOUT(sink.mails().size(), 3, 15000);
        const SmtpSink::Mail notice = sink.mails().last();
        QCOMPARE(notice.to, QStringList{u"kuzey@bayi.example"_s});
        QVERIFY2(notice.body().contains(u"Bölgemizde bayimiz var."_s), qPrintable(notice.body()));
        QVERIFY(notice.header(u"Reply-To"_s).isEmpty());

        QSqlDatabase db = openStore(server.databasePath());
        // The relay has the mail before the row is marked sent.
        QTRY_COMPARE_WITH_TIMEOUT(
            server::store::scalar(db, u"SELECT COUNT(*) FROM posta_teslim WHERE durum = 'gonderildi'"_s).toInt(), 3, 15000);
        QCOMPARE(runAdmin({u"--database"_s, server.databasePath(), u"posta"_s, u"liste"_s}, &out), 0);
        QVERIFY2(out.contains(u"Gönderilmemiş posta yok."_s), qPrintable(out));
        // One line per mail in the log, and the secrets in none.
        QTRY_COMPARE_WITH_TIMEOUT(server.log().count(u" gönderildi"_s), 3, 5000);
        const QString log = server.log();
        QVERIFY(!log.contains(typed) && !log.contains(u"röle şifresi"_s));
    }

    // What the relay answers decides what happens next.
    void relayAnswers_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("received");
        // Refused for now: tried again after the back-off, sent once.
        QTest::newRow("451 for now") << int(SmtpSink::RcptTo) << QByteArray("451 4.3.0 try later") << false << u"gonderildi"_s << 2
                                     << QString() << 1;
        QTest::newRow("421 at the end of data")
            << int(SmtpSink::EndOfData) << QByteArray("421 4.3.2 shutting down") << false << u"gonderildi"_s << 2 << QString() << 1;
        // Refused for good: not tried again, the relay's words kept.
        QTest::newRow("550 no such user") << int(SmtpSink::RcptTo) << QByteArray("550 5.1.1 no such user") << false
                                          << u"basarisiz"_s << 1 << u"550"_s << 0;
        // The data went out and no answer came: it may have been delivered,
        // so it is never sent again by itself.
        QTest::newRow("silent after the data") << int(SmtpSink::EndOfData) << QByteArray() << true << u"basarisiz"_s << 1
                                               << u"bilinmiyor"_s << 0;
    }

    void relayAnswers()
    {
        QFETCH(int, step);
        QFETCH(QByteArray, reply);
        QFETCH(bool, drop);
        QFETCH(QString, state);
        QFETCH(int, attempts);
        QFETCH(QString, reason);
        QFETCH(int, received);
        SmtpSink sink;
        QVERIFY(sink.start());
        if (drop)
            sink.dropAfterData();
        else
            sink.script(SmtpSink::Step(step), reply);
        ServerFixture server;
        QVERIFY2(server.start(mailArgs(sink)), qPrintable(server.log()));
        QSqlDatabase db = openStore(server.databasePath());
        const qint64 id = queue(db, u"Deneme"_s);
        QTRY_VERIFY_WITH_TIMEOUT(QStringList({u"gonderildi"_s, u"basarisiz"_s}).contains(stateOf(db, id).value(0)), 20000);
        const QStringList s = stateOf(db, id);
        QCOMPARE(s.value(0), state);
        QCOMPARE(s.value(1).toInt(), attempts);
        QVERIFY2(s.value(2).contains(reason), qPrintable(s.value(2)));
        QCOMPARE(sink.mails().size(), received);
        QCOMPARE(sink.attempts(), attempts);

        if (state == u"basarisiz") {
            // Sent again only when the operator says so.
            QString out;
            QCOMPARE(runAdmin({u"--database"_s, server.databasePath(), u"posta"_s, u"liste"_s}, &out), 0);
            QVERIFY2(out.contains(u"basarisiz"_s) && out.contains(reason), qPrintable(out));
            QCOMPARE(runAdmin({u"--database"_s, server.databasePath(), u"posta"_s, u"yeniden"_s, QString::number(id)}, &out), 0);
            QTRY_COMPARE_WITH_TIMEOUT(stateOf(db, id).value(0), u"gonderildi"_s, 20000);
            QCOMPARE(sink.mails().size(), 1);
            QCOMPARE(runAdmin({u"--database"_s, server.databasePath(), u"posta"_s, u"yeniden"_s, QString::number(id)}, &out), 3);
        }
    }

    // STARTTLS is required: a relay that does not offer it gets neither the
    // password nor the mail. One that does gets both, encrypted.
    void startTlsIsRequired()
    {
        const server::TlsIdentity identity = server::makeTlsIdentity(u"localhost"_s);
        QTemporaryDir dir;
        const QString ca = dir.filePath(u"relay.pem"_s);
        {
            QFile f(ca);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(identity.certificatePem);
        }
        SmtpSink plain;
        QVERIFY(plain.start());
        plain.requireLogin(u"b2b"_s, u"pw"_s);
        const QStringList login{u"--mail-user"_s, u"b2b"_s, u"--mail-password"_s, u"pw"_s, u"--mail-ca-file"_s, ca};
        ServerFixture server;
        QVERIFY2(server.start(mailArgs(plain, u"starttls"_s) + login), qPrintable(server.log()));
        QSqlDatabase db = openStore(server.databasePath());
        const qint64 id = queue(db, u"Gizli"_s);
        QTRY_VERIFY_WITH_TIMEOUT(stateOf(db, id).value(2).contains(u"STARTTLS"_s), 20000);
        QCOMPARE(stateOf(db, id).value(0), u"bekliyor"_s);
        QCOMPARE(plain.attempts(), 0);
        QVERIFY2(!plain.commands().join(u'\n').contains(u"AUTH"_s), qPrintable(plain.commands().join(u'\n')));
        server.stop();
        db = QSqlDatabase();

        SmtpSink secure;
        QVERIFY(secure.start());
        secure.requireLogin(u"b2b"_s, u"pw"_s);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(identity.certificatePem));
        tls.setPrivateKey(QSslKey(identity.keyPem, QSsl::Ec));
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        secure.offerStartTls(tls);
        ServerFixture again;
        QVERIFY2(again.start(mailArgs(secure, u"starttls"_s) + login), qPrintable(again.log()));
        QSqlDatabase db2 = openStore(again.databasePath());
        const qint64 id2 = queue(db2, u"Gizli"_s);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(db2, id2).value(0), u"gonderildi"_s, 20000);
        QCOMPARE(secure.mails().size(), 1);
        QVERIFY(secure.mails().first().overTls);
        QCOMPARE(secure.mails().first().user, u"b2b"_s);
    }

    // Rows the delivery finds on its first look that it must not send: one
    // an instance claimed and never finished (it may have gone out), and one
    // older than the give-up time; a fresh one goes.
    void leftoversAreNotSent()
    {
        SmtpSink sink;
        QVERIFY(sink.start());
        ServerFixture server;
        QVERIFY2(server.start(mailArgs(sink)), qPrintable(server.log()));
        server.stop();
        QSqlDatabase db = openStore(server.databasePath());
        const qint64 claimed = queue(db, u"Yarım kalan"_s);
        server::store::exec(db, u"INSERT INTO posta_teslim (id, durum, deneme, sonraki, baslangic, sebep, sahip, zaman)"
                                " VALUES (?, 'gonderiliyor', 1, 1, 1, '', 'eski:1:1', '')"_s,
                            {claimed});
        const qint64 old = queue(db, u"Eski"_s, QDateTime::currentDateTime().addDays(-3).toString(Qt::ISODate));
        const qint64 fresh = queue(db, u"Yeni"_s);
        QVERIFY2(server.restart(), qPrintable(server.log()));
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(db, fresh).value(0), u"gonderildi"_s, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(db, old).value(0), u"basarisiz"_s, 20000);
        QVERIFY2(stateOf(db, old).value(2).contains(u"48 saatten eski"_s), qPrintable(stateOf(db, old).value(2)));
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(db, claimed).value(0), u"basarisiz"_s, 20000);
        QVERIFY(stateOf(db, claimed).value(2).contains(u"bilinmiyor"_s));
        QCOMPARE(sink.mails().size(), 1);
        QCOMPARE(sink.mails().first().header(u"Subject"_s), u"Yeni"_s);
    }

    // Instances on one database race for the same rows; each mail goes once.
    void severalInstancesSendEachMailOnce_data()
    {
        QTest::addColumn<QString>("pg");
        QTest::newRow("SQLite, two instances") << QString();
        QTest::newRow("PostgreSQL, two instances") << scratchPostgres(u"mail"_s, &m_pgWhy);
    }

    void severalInstancesSendEachMailOnce()
    {
        QFETCH(QString, pg);
        if (QByteArray(QTest::currentDataTag()).startsWith("PostgreSQL") && pg.isEmpty())
            POSTGRES_UNAVAILABLE(m_pgWhy);
        SmtpSink sink;
        QVERIFY(sink.start());
        QStringList args = mailArgs(sink);
        args << u"--mail-poll"_s << u"20"_s;
        if (!pg.isEmpty())
            args << u"--pg"_s << pg << u"--demo"_s;
        ServerFixture first, second;
        QVERIFY2(first.start(args), qPrintable(first.log()));
        QVERIFY2(second.start(pg.isEmpty() ? args + QStringList{u"--database"_s, first.databasePath()} : args),
                 qPrintable(second.log()));
        QSqlDatabase db = openStore(first.databasePath(), pg);
        const int before = server::store::scalar(db, u"SELECT COUNT(*) FROM giden_posta"_s).toInt();
        constexpr int Mails = 40;
        {
            server::store::Transaction t(db);
            for (int i = 0; i < Mails; ++i)
                queue(db, u"Toplu %1"_s.arg(i));
            t.commit();
        }
        QTRY_COMPARE_WITH_TIMEOUT(server::store::scalar(db, u"SELECT COUNT(*) FROM posta_teslim WHERE durum = 'gonderildi'"_s).toInt(),
                                  before + Mails, 30000);
        QCOMPARE(sink.mails().size(), before + Mails);
        QSet<QString> ids;
        for (const SmtpSink::Mail &m : sink.mails())
            ids.insert(m.header(u"Message-ID"_s));
        QCOMPARE(ids.size(), before + Mails);
        // Both took part (each logs the mails it sent).
        QVERIFY2(first.log().contains(u" gönderildi"_s) && second.log().contains(u" gönderildi"_s),
                 qPrintable(first.log() + second.log()));
    }
};

QTEST_GUILESS_MAIN(TestMail)
#include "test_mail.moc"
