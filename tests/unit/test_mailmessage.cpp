// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The mail made from an outbox row: what a dealer typed cannot become a
// header or a second recipient, a password field is never written, the
// same row gives the same Message-ID, addresses are checked narrowly.
#include "server/mail/message.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using server::mail::OutboxRow;

namespace {

// The header block, split into logical header lines (folds joined).
QStringList headers(const QByteArray &mail)
{
    const QString head = QString::fromUtf8(mail.left(mail.indexOf("\r\n\r\n")));
    // Lines are split on CRLF and rejoined with LF, then a break followed by a space is replaced
    // by a space, so "Subject: a\r\n b" becomes the one line "Subject: a b".
    return head.split(u"\r\n"_s).join(u"\n"_s).replace(u"\n "_s, u" "_s).split(u'\n');
}

QString decodedSubject(const QByteArray &mail)
{
    for (const QString &h : headers(mail)) {
        if (!h.startsWith(u"Subject: "_s))
            continue;
        QByteArray bytes;
        // Every encoded word on the Subject line is base64-decoded and the bytes are joined before
        // UTF-8 decoding, so a character split across two words still decodes whole.
        static const QRegularExpression word(u"=\\?UTF-8\\?B\\?([^?]*)\\?="_s);
        for (auto it = word.globalMatch(h); it.hasNext();)
            bytes += QByteArray::fromBase64(it.next().captured(1).toLatin1());
        return QString::fromUtf8(bytes);
    }
    // A mail without a Subject header gives an empty string.
    return {};
}

} // namespace

class TestMailMessage : public QObject
{
    Q_OBJECT

private slots:
    void subjectsStayOneHeader_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << u"Kayıt İsteği"_s << u"Kayıt İsteği"_s;
        // The CRLF must turn into a blank inside the subject rather than start a Bcc header of its
        // own.
        QTest::newRow("a header smuggled in") << u"Soru\r\nBcc: herkes@example.com"_s << u"Soru Bcc: herkes@example.com"_s;
        QTest::newRow("bare line feeds") << u"a\nb\n\nc"_s << u"a b c"_s;
        // Multibyte letters and an emoji must survive folding into several encoded words and come
        // back unchanged.
        QTest::newRow("long, Turkish and emoji")
            << u"Şirketimizin çalıştığı ürün gruplarında güncel fiyat listesi 😀 ğüşöçıİ ve kampanyalı ürünler"_s
            << u"Şirketimizin çalıştığı ürün gruplarında güncel fiyat listesi 😀 ğüşöçıİ ve kampanyalı ürünler"_s;
        // An empty subject is replaced by the default "B2B istek".
        QTest::newRow("empty") << QString() << u"B2B istek"_s;
    }

    void subjectsStayOneHeader()
    {
        QFETCH(QString, subject);
        QFETCH(QString, expected);
        OutboxRow row;
        row.id = 7;
        row.subject = subject;
        // The mail field carries a CRLF and a Bcc, so it is not a single address: no Reply-To and
        // no Bcc header may appear.
        row.fields = u"{\"mail\":\"bayi@example.com\\r\\nBcc: x@example.com\"}"_s;
        const QByteArray mail = server::mail::compose(row, u"b2b@zelvar.example"_s, u"siparis@zelvar.example"_s,
                                                      QDateTime(QDate(2026, 5, 4), QTime(10, 0)));
        const QStringList lines = headers(mail);
        for (const QString &h : lines) {
            // Each logical header must begin "Name: "; a line of any other shape means typed text
            // started a line of its own.
            static const QRegularExpression header(u"^[A-Za-z-]+: "_s);
            QVERIFY2(header.match(h).hasMatch(), qPrintable(h));
            QVERIFY2(!h.startsWith(u"Bcc"_s), qPrintable(h));
        }
        QCOMPARE(decodedSubject(mail), expected);
        // A reply-to that is no single address is left out.
        QVERIFY(!mail.contains("Reply-To"));
        // Every line within the 78 characters mail wants, headers folded.
        for (const QByteArray &line : mail.split('\n'))
            QVERIFY2(line.size() <= 79, line.constData());
    }

    void passwordsAreNeverWritten()
    {
        OutboxRow row;
        row.id = 3;
        row.subject = u"Kayıt İsteği"_s;
        row.workstation = u"PC-9"_s;
        // Three password-style keys, all with values containing GIZLI, sit among known keys and an
        // unknown key "ozel".
        row.fields = u"{\"firmaadi\":\"KUZEY OTO\",\"sifre\":\"GIZLI1\",\"yeniSifre\":\"GIZLI2\",\"parola\":\"GIZLI3\","
                     "\"mail\":\"kuzey@bayi.example\",\"kargoambar\":\"Aras\",\"ozel\":\"x\"}"_s;
        const QString body = server::mail::bodyText(row);
        QVERIFY(!body.contains(u"GIZLI"_s));
        // Known keys are written under their labels, e.g. "firmaadi" as "Firma Adı".
        QVERIFY(body.contains(u"Firma Adı: KUZEY OTO"_s));
        QVERIFY(body.contains(u"Kargo Ambar: Aras"_s));
        QVERIFY(body.contains(u"ozel: x"_s)); // unknown fields by name
        QVERIFY(body.indexOf(u"Firma Adı"_s) < body.indexOf(u"Mail:"_s));
        const QDateTime when(QDate(2026, 5, 4), QTime(10, 0));
        const QByteArray a = server::mail::compose(row, u"b2b@zelvar.example"_s, u"s@zelvar.example"_s, when);
        // The same row sent a minute later must keep its Message-ID, so the ID does not depend on
        // the send time.
        const QByteArray b = server::mail::compose(row, u"b2b@zelvar.example"_s, u"s@zelvar.example"_s, when.addSecs(60));
        const auto id = [](const QByteArray &m) {
            return QRegularExpression(u"Message-ID: (<[^>]+>)"_s).match(QString::fromUtf8(m)).captured(1);
        };
        QVERIFY(!id(a).isEmpty());
        QCOMPARE(id(a), id(b));
        // A field that holds one valid address becomes the Reply-To header.
        QVERIFY(a.contains("Reply-To: kuzey@bayi.example\r\n"));
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("ok");
        QTest::newRow("plain") << u"bayi@example.com.tr"_s << true;
        QTest::newRow("plus and dots") << u"a.b+c@mail.example"_s << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("no domain") << u"bayi@"_s << false;
        // A list is refused, so one field cannot name two recipients.
        QTest::newRow("two") << u"a@x.example,b@y.example"_s << false;
        // A line break followed by an SMTP command is refused.
        QTest::newRow("a line break") << u"a@x.example\r\nRCPT TO:<b@y.example>"_s << false;
        QTest::newRow("brackets") << u"<a@x.example>"_s << false;
        QTest::newRow("blank") << u"a b@x.example"_s << false;
        // The check is narrow: a non-ASCII letter in the local part is refused.
        QTest::newRow("Turkish letter") << u"şirket@x.example"_s << false;
    }

    void addresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, ok);
        QCOMPARE(server::mail::isMailAddress(address), ok);
    }
};

QTEST_GUILESS_MAIN(TestMailMessage)
#include "test_mailmessage.moc"
