// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "core/beklesinu.h"
#include "core/utils.h"
#include "deployment.h"
#include "platform/os/workstation.h"
#include "platform/rpc/connection.h"
#include "remote/baglantiu.h"
#include "remote/proxim.h"
#include "signin/formistekyeniu.h"
#include "signin/kullanicikayitu.h"
#include "signin/mailformu.h"
#include "signin/virgullumetin.h"
#include "support/dialogs.h"
#include "support/network.h"
#include "support/serverfixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Qt Test suite that drives the password-change request window, the mail form and the request-form
// host against a running server fixture, then reads the server's SQLite database to check what was
// stored. initTestCase starts the server, registers a dealer workstation, fakes the disk serial to
// Ident and reads the card through the shared connection m_bag. Before every test, init configures
// the server with that connection and installs a fresh DialogAnswerer, which records message boxes
// instead of showing them. Each test finds widgets by object name, clicks buttons, then compares
// the recorded dialogs and the rows of giden_posta or istek_formu. Row counts are taken before and
// after each test, so mails left by earlier tests do not matter. Ident is the faked disk serial
// that every window reads as its workstation identifier.
const QString Ident = u"REQTEST0001"_s;

// One row of giden_posta as read back; alanlar is parsed from that column's JSON text and is an
// empty object when the text is not a JSON object.
struct Mail
{
    QString idsi;
    QString baslik;
    QString konu;
    QJsonObject alanlar;
};

// Reads a table of the server's database as the distributor's staff would.
QList<QStringList> selectRows(const QString &databasePath, const QString &sql, int columns)
{
    // Empty when the file cannot be opened or the query fails.
    QList<QStringList> rows;
    {
        // The inner scope destroys db and the query before removeDatabase runs below; a connection
        // still held at that point makes Qt warn that it is in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"requests-test"_s);
        db.setDatabaseName(databasePath);
        if (db.open()) {
            QSqlQuery q(db);
            // A failed query is only logged; next() then yields nothing, so the caller gets an
            // empty list.
            if (!q.exec(sql))
                qWarning() << q.lastError().text();
            while (q.next()) {
                QStringList row;
                // Every value is read as a string; an index past the selected columns gives an
                // invalid QVariant and so an empty string.
                for (int i = 0; i < columns; ++i)
                    row << q.value(i).toString();
                rows << row;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(u"requests-test"_s);
    return rows;
}

// Mails come back in id order, so the last element is the newest and index "before" is the first
// mail queued by the current test.
QList<Mail> outbox(const ServerFixture &server)
{
    QList<Mail> mails;
    const auto rows = selectRows(server.databasePath(),
                                 u"SELECT idsi, baslik, konu, alanlar FROM giden_posta ORDER BY id"_s, 4);
    for (const QStringList &r : rows)
        mails << Mail{r[0], r[1], r[2], QJsonDocument::fromJson(r[3].toUtf8()).object()};
    return mails;
}

// findChild searches all descendants and returns nullptr when no widget has that object name.
template <class T>
T *child(QWidget *w, const QString &name)
{
    return w->findChild<T *>(name);
}

} // namespace

using testsupport::formBody;
using testsupport::httpCall;
using testsupport::HttpResult;

// QtTest runs these slots in declaration order; the server, connection, record and card are set
// once in initTestCase and shared by every test.
class TestRequests : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void commaText_data();
    void commaText();
    void memoLines_data();
    void memoLines();

    void passwordRequestFilledFromCard();
    void passwordRequestRequiredBoxes_data();
    void passwordRequestRequiredBoxes();
    void passwordRequestWithEmptyOptionalBoxes();

    void mailValidation_data();
    void mailValidation();
    void twoMailsInARow();
    void mailFailure_data();
    void mailFailure();
    void mailWindowFreedDuringSend();

    void requestFormHost();
    void requestFormPage();

private:
    Tkullanicikayit *openPasswordRequest();
    void fillRequired(Tkullanicikayit *w);

    // Lives for the whole run; its database collects the mails and forms of all tests.
    ServerFixture m_server;
    // The connection handed to every window under test; initTestCase leaves it closed.
    std::unique_ptr<rpc::Connection> m_bag;
    // Sign-in result passed to each window: ADI is DEMO and CariAdi is copied from the card.
    TSonucBilgisi m_record;
    // The card as the server returns it, used as the expected contents of the boxes.
    TMobilCariBilgisi m_card;
    // Recreated in init and dropped in cleanup, so count() and texts() cover only the current test
    // or data row.
    std::unique_ptr<testsupport::DialogAnswerer> m_dialogs;
};

void TestRequests::initTestCase()
{
    // Fails the whole run with the server's log when it does not start.
    QVERIFY2(m_server.start(), qPrintable(m_server.log()));
    // Registers Ident as a dealer workstation with user DEMO and password DEMO123; an empty ident
    // means registration failed.
    const ServerFixture::Account account =
        m_server.registerWorkstationFor(Ident, ServerFixture::DealerAccount, u"DEMO"_s, u"DEMO123"_s);
    QVERIFY(!account.ident.isEmpty());
    // Code that asks for the disk serial now gets Ident, so the windows present this registered
    // workstation.
    os::FakeFacts facts;
    facts.diskSerial = Ident;
    os::setFakeFacts(facts);
    // Each retry wait becomes a 2 ms sleep, which keeps the unreachable-server row of mailFailure
    // short.
    SetOpenRetryWait([](int) { QThread::msleep(2); });

    // The card as the server tells it, to compare the boxes with.
    // The main window's connection, signed in.
    m_bag = m_server.connectionAs(account);
    m_bag->open();
    TServerMethods1Client proxy(m_bag.get());
    // Card number 0 with the workstation identifier; a null result fails the run before any test.
    const TMobilCariBilgisi *card = proxy.MobilCariBilgisiGetir(0, Ident);
    QVERIFY(card);
    m_card.Kopyala(*card);
    // Left closed so passwordRequestFilledFromCard can check that opening a window closes it
    // again.
    m_bag->close();
    // An empty address would make the box comparisons pass trivially.
    QVERIFY(!m_card.ADRES1().isEmpty());
    m_record.setADI(u"DEMO"_s);
    m_record.setCariAdi(m_card.CARIADI());
}

// Undoes the two process-wide overrides set in initTestCase.
void TestRequests::cleanupTestCase()
{
    SetOpenRetryWait({});
    os::setFakeFacts(std::nullopt);
}

// Runs before every test function and before each of its data rows.
void TestRequests::init()
{
    m_server.configure(*m_bag);
    m_dialogs = std::make_unique<testsupport::DialogAnswerer>();
}

void TestRequests::cleanup()
{
    m_dialogs.reset();
}

// A line is quoted when it is empty or holds a blank, quote, comma or tab, and inner quotes are
// doubled; e.g. {"a", "", "b"} gives a,,b, but a single empty line gives "" so the text is not
// empty.
void TestRequests::commaText_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("text");

    QTest::newRow("word, then two words") << QStringList{u"Merhaba"_s, u"iki kelime"_s} << u"Merhaba,\"iki kelime\""_s;
    QTest::newRow("one empty line") << QStringList{QString()} << u"\"\""_s;
    QTest::newRow("no lines") << QStringList{} << QString();
    QTest::newRow("empty line between") << QStringList{u"a"_s, QString(), u"b"_s} << u"a,,b"_s;
    QTest::newRow("double quote doubled") << QStringList{u"5\" jant"_s} << u"\"5\"\" jant\""_s;
    QTest::newRow("lone quote") << QStringList{u"a\"b"_s} << u"\"a\"\"b\""_s;
    QTest::newRow("comma") << QStringList{u"1,5"_s} << u"\"1,5\""_s;
    QTest::newRow("tab") << QStringList{u"a\tb"_s} << u"\"a\tb\""_s;
    QTest::newRow("leading blank") << QStringList{u" a"_s} << u"\" a\""_s;
    // Non-ASCII letters alone do not cause quoting.
    QTest::newRow("turkish letters as they are") << QStringList{u"Güneş"_s, u"ÇİĞ"_s} << u"Güneş,ÇİĞ"_s;
}

void TestRequests::commaText()
{
    QFETCH(QStringList, lines);
    QTEST(CommaText(lines), "text");
}

// Lines split on \n or \r\n; one trailing break adds no empty line, so "a\n\n" gives ["a", ""],
// "\n" gives [""] and empty text gives no lines.
void TestRequests::memoLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("two lines") << u"a\nb"_s << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("break at the end") << u"a\n"_s << QStringList{u"a"_s};
    QTest::newRow("one empty line") << u"\n"_s << QStringList{QString()};
    QTest::newRow("empty") << QString() << QStringList{};
    QTest::newRow("windows breaks") << u"a\r\nb"_s << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("empty last line kept once") << u"a\n\n"_s << QStringList{u"a"_s, QString()};
}

void TestRequests::memoLines()
{
    QFETCH(QString, text);
    QTEST(MemoLines(text), "lines");
}

// Ac is given no parent, so the caller owns the window; the tests wrap it in unique_ptr.
Tkullanicikayit *TestRequests::openPasswordRequest()
{
    return Tkullanicikayit::Ac(nullptr, *m_bag, m_record);
}

// The card leaves these three boxes empty; filling them means only the box a test blanks can fail
// validation.
void TestRequests::fillRequired(Tkullanicikayit *w)
{
    child<QLineEdit>(w, u"yetkili"_s)->setText(u"Kemal Toprakçı"_s);
    child<QLineEdit>(w, u"sifre"_s)->setText(u"YENI123"_s);
    child<QLineEdit>(w, u"mail"_s)->setText(u"kemal@demo.example"_s);
}

void TestRequests::passwordRequestFilledFromCard()
{
    std::unique_ptr<Tkullanicikayit> w(openPasswordRequest());
    QCOMPARE(w->windowTitle(), u"Şifre Değiştirme İsteği"_s);
    QCOMPARE(child<QLabel>(w.get(), u"lblid"_s)->text(), u"Bilgisayar ID: "_s + Ident);
    // firmaadi comes from the record, not the card, and kullaniciadi from the record's ADI.
    const QList<QPair<QString, QString>> expected{
        {u"firmaadi"_s, m_record.CariAdi()}, {u"adres1"_s, m_card.ADRES1()},   {u"adres2"_s, m_card.ADRES2()},
        {u"ilce"_s, m_card.ILCE()},          {u"sehir"_s, m_card.SEHIR()},     {u"telefon"_s, m_card.TEL1()},
        {u"fax"_s, m_card.FAX1()},           {u"vd"_s, m_card.VERGIDAIRESI()}, {u"vn"_s, m_card.VERGINO()},
        {u"yetkili"_s, QString()},           {u"kullaniciadi"_s, u"DEMO"_s},   {u"sifre"_s, QString()},
        {u"mail"_s, QString()},              {u"kargoambar"_s, QString()},
    };
    for (const auto &[box, value] : expected)
        QCOMPARE(child<QLineEdit>(w.get(), box)->text(), value);
    // Opening the window must leave the shared connection closed again.
    QVERIFY(!m_bag->isOpen());
    QCOMPARE(m_dialogs->count(), 0);
}

// Rows follow the window's check order; message texts, double blanks included, must match exactly.
void TestRequests::passwordRequestRequiredBoxes_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("message");
    QTest::newRow("firmaadi") << u"firmaadi"_s << u"Firma Adı boş olamaz !"_s;
    QTest::newRow("adres1") << u"adres1"_s << u"Adres boş olamaz !"_s;
    QTest::newRow("ilce") << u"ilce"_s << u"İlçe Adı boş olamaz !"_s;
    QTest::newRow("sehir") << u"sehir"_s << u"Şehir Adı boş olamaz !"_s;
    QTest::newRow("telefon") << u"telefon"_s << u"Telefon  boş olamaz !"_s;
    QTest::newRow("yetkili") << u"yetkili"_s << u"Yetkili  boş olamaz !"_s;
    QTest::newRow("kullaniciadi") << u"kullaniciadi"_s << u"Kullanıcı  boş olamaz !"_s;
    QTest::newRow("sifre") << u"sifre"_s << u"Şifre  boş olamaz !"_s;
    QTest::newRow("mail") << u"mail"_s << u"Mail  boş olamaz !"_s;
}

void TestRequests::passwordRequestRequiredBoxes()
{
    QFETCH(QString, box);
    const qsizetype before = outbox(m_server).size();
    std::unique_ptr<Tkullanicikayit> w(openPasswordRequest());
    fillRequired(w.get());
    w->show();
    // focusWidget is checked below, which needs the window to be active.
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    // Blanks alone count as empty.
    child<QLineEdit>(w.get(), box)->setText(u"   "_s);
    // Button2 sends; the first empty required box stops the send with one warning.
    child<QPushButton>(w.get(), u"Button2"_s)->click();

    QCOMPARE(m_dialogs->count(), 1);
    QTEST(m_dialogs->last().text, "message");
    QCOMPARE(m_dialogs->last().caption, u"Uyarı"_s);
    QCOMPARE(m_dialogs->last().buttonCaptions, QStringList{u"Tamam"_s});
    // Focus moves to the box that failed.
    QCOMPARE(QApplication::focusWidget()->objectName(), box);
    // A failed check must queue no mail.
    QCOMPARE(outbox(m_server).size(), before);
}

void TestRequests::passwordRequestWithEmptyOptionalBoxes()
{
    const qsizetype before = outbox(m_server).size();
    std::unique_ptr<Tkullanicikayit> w(openPasswordRequest());
    fillRequired(w.get());
    // Optional boxes that the card may have filled are emptied to check that the send still goes
    // through.
    for (const QString &box : {u"adres2"_s, u"fax"_s, u"vd"_s, u"vn"_s, u"kargoambar"_s})
        child<QLineEdit>(w.get(), box)->clear();
    // Surrounding blanks only fail the emptiness check; the stored value keeps them.
    child<QLineEdit>(w.get(), u"yetkili"_s)->setText(u"  Kemal Toprakçı  "_s);
    w->show();
    child<QPushButton>(w.get(), u"Button2"_s)->click();

    QCOMPARE(m_dialogs->texts(), QStringList{u"İsteğiniz Gönderildi!"_s});
    QCOMPARE(m_dialogs->last().kind, int(ui::Information));
    // The window stays open after a successful request.
    QVERIFY(w->isVisible());

    const QList<Mail> mails = outbox(m_server);
    QCOMPARE(mails.size(), before + 1);
    const Mail &m = mails.last();
    QCOMPARE(m.idsi, Ident);
    QCOMPARE(m.baslik, u"Şifre Değiştirme İsteği"_s);
    // Emptied optional boxes are stored as empty strings, not left out.
    for (const char *key : {"adres2", "fax", "vd", "vn", "kargoambar"})
        QCOMPARE(m.alanlar.value(QLatin1StringView(key)).toString(), QString());
    QCOMPARE(m.alanlar.value(u"yetkili"_s).toString(), u"  Kemal Toprakçı  "_s);
    QCOMPARE(m.alanlar.value(u"firmaadi"_s).toString(), m_record.CariAdi());
    QCOMPARE(m.alanlar.value(u"adres1"_s).toString(), m_card.ADRES1());
    QCOMPARE(m.alanlar.value(u"kullaniciadi"_s).toString(), u"DEMO"_s);
    // The password asked for is kept as its hash only (test_trust checks that it verifies).
    QVERIFY(m.alanlar.value(u"sifre"_s).toString().startsWith(u"$argon2id$"_s));
    QVERIFY(!m.alanlar.value(u"sifre"_s).toString().contains(u"YENI123"_s));
    QCOMPARE(m.alanlar.value(u"mail"_s).toString(), u"kemal@demo.example"_s);

    // Button1 hides the window without destroying it.
    child<QPushButton>(w.get(), u"Button1"_s)->click();
    QVERIFY(w->isHidden());
}

void TestRequests::mailValidation_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focused");
    // The subject is checked before the body; a subject or body of blanks and line breaks counts
    // as empty.
    QTest::newRow("no subject") << QString() << u"metin"_s << u"Lütfen Başlık Giriniz !"_s << u"baslik"_s;
    QTest::newRow("blank subject") << u"   "_s << u"metin"_s << u"Lütfen Başlık Giriniz !"_s << u"baslik"_s;
    QTest::newRow("blank message") << u"Konu"_s << u"  \n \n"_s << u"Lütfen Konu Giriniz !"_s << u"konu"_s;
}

void TestRequests::mailValidation()
{
    QFETCH(QString, subject);
    QFETCH(QString, body);
    const qsizetype before = outbox(m_server).size();
    std::unique_ptr<Tmailform> w(Tmailform::Ac(nullptr, *m_bag, m_record));
    QCOMPARE(w->windowTitle(), u"Mail Gönder"_s);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    child<QLineEdit>(w.get(), u"baslik"_s)->setText(subject);
    child<QPlainTextEdit>(w.get(), u"konu"_s)->setPlainText(body);
    child<QPushButton>(w.get(), u"Button2"_s)->click();
    QCOMPARE(m_dialogs->count(), 1);
    QTEST(m_dialogs->last().text, "message");
    QCOMPARE(m_dialogs->last().kind, int(ui::Warning));
    QTEST(QApplication::focusWidget()->objectName(), "focused");
    // Validation stops the send before any background work starts.
    QVERIFY(!w->isSending());
    // Lets any background send finish so the outbox count below is final.
    QVERIFY(WaitForBackgroundWork(20000));
    QCOMPARE(outbox(m_server).size(), before);
}

void TestRequests::twoMailsInARow()
{
    const qsizetype before = outbox(m_server).size();
    std::unique_ptr<Tmailform> w(Tmailform::Ac(nullptr, *m_bag, m_record));
    w->show();
    auto *subject = child<QLineEdit>(w.get(), u"baslik"_s);
    auto *body = child<QPlainTextEdit>(w.get(), u"konu"_s);
    auto *send = child<QPushButton>(w.get(), u"Button2"_s);
    auto *close = child<QPushButton>(w.get(), u"Button1"_s);

    // The first subject keeps its leading blank, and its two-line body becomes the comma text
    // Merhaba,"iki kelime", as in the commaText rows.
    const QList<QPair<QString, QString>> mails{{u" Sipariş hakkında"_s, u"Merhaba\niki kelime"_s},
                                               {u"İkinci"_s, u"tek"_s}};
    for (const auto &[s, b] : mails) {
        // Clears earlier dialogs so texts() below belongs to this round.
        m_dialogs->clear();
        subject->setText(s);
        body->setPlainText(b);
        send->click();
        // The send runs in the background: right after the click the window reports sending and
        // the send button is disabled.
        QVERIFY(w->isSending());
        QVERIFY(!send->isEnabled());
        // "Kapat", Escape and the title bar wait for the send.
        close->click();
        QTest::keyClick(w.get(), Qt::Key_Escape);
        w->close();
        QVERIFY(w->isVisible());
        // Up to 20 s for the result dialog, which appears only when the send ends.
        QVERIFY(QTest::qWaitFor([&] { return m_dialogs->count() > 0; }, 20000));
        QCOMPARE(m_dialogs->texts(), QStringList{u"Mail Gönderildi !"_s});
        QCOMPARE(m_dialogs->last().kind, int(ui::Information));
        QVERIFY(send->isEnabled());
        // Fields are not cleared after a success, so the same window can send again.
        QCOMPARE(subject->text(), s);
        QCOMPARE(body->toPlainText(), b);
    }

    const QList<Mail> sent = outbox(m_server);
    QCOMPARE(sent.size(), before + 2);
    // The first mail this test queued.
    const Mail &first = sent.at(before);
    QCOMPARE(first.idsi, Ident);
    QCOMPARE(first.baslik, u" Sipariş hakkında"_s);
    QCOMPARE(first.konu, u"Merhaba,\"iki kelime\""_s);
    // The mail's fields come from the card, including the user name and an empty kargoambar.
    QCOMPARE(first.alanlar.value(u"firmaadi"_s).toString(), m_card.CARIADI());
    QCOMPARE(first.alanlar.value(u"telefon"_s).toString(), m_card.TEL1());
    QCOMPARE(first.alanlar.value(u"kullaniciadi"_s).toString(), m_card.KULLANICIADI());
    QCOMPARE(first.alanlar.value(u"kargoambar"_s).toString(), QString());
    QCOMPARE(sent.at(before + 1).konu, u"tek"_s);

    close->click();
    QVERIFY(w->isHidden());
}

// Two ways to fail: the window's connection points at a closed port, or the server is reached but
// the identifier is not registered.
void TestRequests::mailFailure_data()
{
    QTest::addColumn<bool>("serverReachable");
    QTest::newRow("server unreachable") << false;
    QTest::newRow("workstation unknown") << true;
}

void TestRequests::mailFailure()
{
    QFETCH(bool, serverReachable);
    const qsizetype before = outbox(m_server).size();
    // The identifier is taken when the window is made.
    os::FakeFacts facts;
    // Only the reachable row builds the window with an unregistered identifier; the faked serial
    // is set back at once so later tests see Ident.
    facts.diskSerial = serverReachable ? u"UNKNOWN0001"_s : Ident;
    os::setFakeFacts(facts);
    std::unique_ptr<Tmailform> sender(Tmailform::Ac(nullptr, *m_bag, m_record));
    facts.diskSerial = Ident;
    os::setFakeFacts(facts);
    // Only this window's own connection is redirected to the closed loopback port; m_bag keeps the
    // real port.
    if (!serverReachable)
        sender->con->setParam(u"Port"_s, QString::number(testsupport::closedLoopbackPort()));

    child<QLineEdit>(sender.get(), u"baslik"_s)->setText(u"Konu"_s);
    child<QPlainTextEdit>(sender.get(), u"konu"_s)->setPlainText(u"metin"_s);
    child<QPushButton>(sender.get(), u"Button2"_s)->click();
    // 30 s leaves room for the open retries against the closed port.
    QVERIFY(QTest::qWaitFor([&] { return m_dialogs->count() > 0; }, 30000));
    QCOMPARE(m_dialogs->texts(), QStringList{u"Mail Göndermede Hata\r\nLütfen Tekrar Deneyin !"_s});
    QCOMPARE(m_dialogs->last().kind, int(ui::Error));
    QCOMPARE(m_dialogs->last().caption, u"Hata"_s);
    // After the error the send button is enabled again and the text is kept for another try.
    QVERIFY(child<QPushButton>(sender.get(), u"Button2"_s)->isEnabled());
    QCOMPARE(child<QLineEdit>(sender.get(), u"baslik"_s)->text(), u"Konu"_s);
    QCOMPARE(child<QPlainTextEdit>(sender.get(), u"konu"_s)->toPlainText(), u"metin"_s);
    QCOMPARE(outbox(m_server).size(), before);
}

void TestRequests::mailWindowFreedDuringSend()
{
    const qsizetype before = outbox(m_server).size();
    // Raw pointer so the window can be deleted while its send is still running.
    auto *w = Tmailform::Ac(nullptr, *m_bag, m_record);
    w->show();
    child<QLineEdit>(w, u"baslik"_s)->setText(u"Son"_s);
    child<QPlainTextEdit>(w, u"konu"_s)->setPlainText(u"pencere kapanıyor"_s);
    child<QPushButton>(w, u"Button2"_s)->click();
    QVERIFY(w->isSending());
    delete w;
    // The send finishes on its own connection and shows nothing.
    QVERIFY(QTest::qWaitFor([&] { return outbox(m_server).size() == before + 1; }, 20000));
    // Waits for the background work to end before checking dialogs.
    QVERIFY(WaitForBackgroundWork(20000));
    QCoreApplication::sendPostedEvents(); // the continuation, had anyone kept it
    // The deleted window shows no result dialog.
    QCOMPARE(m_dialogs->count(), 0);
}

void TestRequests::requestFormHost()
{
    Tformistekyeni form;
    form.setWindowTitle(u"Zelvar Otomotiv B2B İstek Formu"_s);
    // kullanici is a literal blank and id is the workstation identifier, as the host window is
    // expected to build it.
    const QString address = u"http://127.0.0.1:%1/formmailgonder.aspx?carino=0&kullanici= &id=%2"_s
                                .arg(m_server.webPort())
                                .arg(Ident);
    form.Navigate(address);
    // Address returns the navigated address unchanged.
    QCOMPARE(form.Address(), address);
    QVERIFY(form.findChild<QWidget *>(u"sitem"_s));
    // The host window has a fixed 780 by 555 size.
    QCOMPARE(form.size(), QSize(780, 555));
    auto *close = child<QPushButton>(&form, u"Button1"_s);
    QCOMPARE(close->text(), u"Kapat"_s);
    form.show();
    close->click();
    QVERIFY(form.isHidden());
}

void TestRequests::requestFormPage()
{
    const QString base = u"http://127.0.0.1:%1/formmailgonder.aspx"_s.arg(m_server.webPort());
    // The id AB<x> is sent percent-encoded.
    const HttpResult page = httpCall(QUrl(base + u"?carino=0&kullanici=%20&id=AB%3Cx%3E"_s));
    QCOMPARE(page.status, 200);
    // The id comes back HTML-escaped, both in the hidden field and in the label.
    QVERIFY(page.body.contains(u"name=\"id\" value=\"AB&lt;x&gt;\""_s));
    QVERIFY(page.body.contains(u"name=\"carino\" value=\"0\""_s));
    QVERIFY(page.body.contains(u"Bilgisayar ID: AB&lt;x&gt;"_s));

    // Counts istek_formu rows for an identifier; with no rows, the two value(0) calls fall back to
    // defaults and give 0.
    auto countFor = [&](const QString &id) {
        return selectRows(m_server.databasePath(), u"SELECT COUNT(*) FROM istek_formu WHERE idsi = '%1'"_s.arg(id), 1)
            .value(0)
            .value(0)
            .toInt();
    };
    // Deliberately has no firmaadi; the '&' in adres and, below, the '+' in firmaadi check that
    // formBody encodes them.
    QList<QPair<QString, QString>> form{
        {u"carino"_s, u"0"_s},
        {u"kullanici"_s, u" "_s},
        {u"id"_s, u"NEWPC42"_s},
        {u"yetkili"_s, u"Ayşe Yılmaz"_s},
        {u"telefon"_s, u"0 224 555 11 22"_s},
        {u"mail"_s, u"ayse@bayi.example"_s},
        {u"adres"_s, u"Sanayi Cd. 5 & 7"_s},
        {u"sehir"_s, u"BURSA"_s},
    };

    // Without a company name the form comes back with the reason.
    const HttpResult missing = httpCall(QUrl(base), formBody(form));
    QCOMPARE(missing.status, 200);
    QVERIFY(missing.body.contains(u"Firma Adı boş olamaz !"_s));
    // A rejected form is sent back with what was already typed.
    QVERIFY(missing.body.contains(u"value=\"Ayşe Yılmaz\""_s));
    QCOMPARE(countFor(u"NEWPC42"_s), 0);

    // Adding the company name is the only change, so it alone decides between the rejected and the
    // stored form.
    form.append({u"firmaadi"_s, u"Yılmaz+Oto"_s});
    const HttpResult stored = httpCall(QUrl(base), formBody(form));
    QCOMPARE(stored.status, 200);
    QVERIFY(stored.body.contains(u"İsteğiniz alınmıştır"_s));
    const auto rows = selectRows(m_server.databasePath(),
                                 u"SELECT firmaadi, yetkili, adres, kullanici FROM istek_formu WHERE idsi = 'NEWPC42'"_s, 4);
    QCOMPARE(rows.size(), 1);
    // '+' and '&' are stored as typed, and kullanici keeps its single blank.
    QCOMPARE(rows.first(), QStringList({u"Yılmaz+Oto"_s, u"Ayşe Yılmaz"_s, u"Sanayi Cd. 5 & 7"_s, u" "_s}));
    // The id from the earlier GET request is never stored.
    QCOMPARE(countFor(u"AB<x>"_s), 0);
}

// QTEST_MAIN creates the application object and runs the private slots of TestRequests in
// declaration order.
QTEST_MAIN(TestRequests)
#include "test_requests.moc"
