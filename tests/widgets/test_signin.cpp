// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "core/utils.h"
#include "deployment.h"
#include "platform/dataset/dataset.h"
#include "platform/os/inifile.h"
#include "platform/os/system.h"
#include "platform/os/workstation.h"
#include "platform/rpc/connection.h"
#include "platform/rpc/error.h"
#include "remote/baglantiu.h"
#include "remote/proxim.h"
#include "salesrep/seccariu.h"
#include "signin/adressorgu.h"
#include "signin/dosyaindiru.h"
#include "signin/formistekyeniu.h"
#include "signin/girisformu.h"
#include "support/dialogs.h"
#include "support/network.h"
#include "support/serverfixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Changes the server's data behind its back, as the distributor's staff would.
bool runSql(const QString &databasePath, const QString &statement)
{
    // Opens a throwaway named SQLite connection on the server's database file, runs one statement
    // and reports whether it ran. The result is also false when the file cannot be opened.
    bool ok = false;
    {
        // The connection name is fixed, so calls must not overlap. The inner block destroys db and
        // the query before removeDatabase, which Qt expects when a connection is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"signin-test"_s);
        db.setDatabaseName(databasePath);
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(statement);
            // The error text goes to the test log, so callers that ignore the result can still see
            // why it failed.
            if (!ok)
                qWarning() << q.lastError().text();
        }
        db.close();
    }
    // Removed each time so the next call can add the same name again.
    QSqlDatabase::removeDatabase(u"signin-test"_s);
    return ok;
}

// Types text key by key, letters outside Latin-1 included.
void typeText(QWidget *w, const QString &text)
{
    // Sends a press and a release per character, with Key_unknown and the character as the event
    // text. The line edit then inserts exactly that character, İ or ş included, through its normal
    // key handling.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Answers every connection with the same raw bytes, then closes.
class RawHttpServer : public QObject
{
public:
    // Listens on the loopback interface on a port the system picks; port() tells tests which one.
    explicit RawHttpServer(const QByteArray &answer)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        // Every pending connection is handled the same way, and the answer is captured by value
        // into each lambda.
        connect(&m_server, &QTcpServer::newConnection, this, [this, answer] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // The request is read and discarded without parsing; the fixed answer is written
                // and the socket closed.
                connect(socket, &QTcpSocket::readyRead, socket, [socket, answer] {
                    socket->readAll();
                    socket->write(answer);
                    socket->disconnectFromHost();
                });
                // Sockets delete themselves once disconnected.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // Returns 0 if listening failed.
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
};

// Finds a child widget by objectName; returns null when there is none of that name and type.
template <class T>
T *child(QWidget *w, const char *name)
{
    return w->findChild<T *>(QLatin1StringView(name));
}

} // namespace

// Sign-in tests against one ServerFixture started once. init gives each test a new connection,
// record, message and modal answerers, fake machine facts, and no remember file.
class TestSignin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void layout();
    void firstStartWithoutRememberFile();
    void rememberFile_data();
    void rememberFile();
    void upperCaseBoxes_data();
    void upperCaseBoxes();
    void enterKey_data();
    void enterKey();
    void hostChoice_data();
    void hostChoice();
    void requestFormAddress_data();
    void requestFormAddress();

    void addressAnswers_data();
    void addressAnswers();
    void blankAddressOffersSignInAgain();

    void signIn_data();
    void signIn();
    void successWritesRememberFileWithBoxCleared();
    void otherVersionOpensUpdateThenGoesOn();
    void unregisteredWorkstationGetsRequestForm();
    void representativeCustomerSelection_data();
    void representativeCustomerSelection();
    void selectionThatCannotBePreparedOffersSignInAgain();
    void serverDownOffersSignInAgain();
    void accountQueryErrorShowsItsText();
    void guessingMakesTheUserWait();
    void addressServiceDownKeepsRetryingAndVazgecEnds();

private:
    std::unique_ptr<Tgirisform> newForm();
    void startSignIn(Tgirisform &form, const QString &user, const QString &password);
    bool waitForOutcome(Tgirisform &form);
    QString freshIdent();

    // Started once in initTestCase. A test that needs other server options starts a second
    // fixture.
    ServerFixture m_server;
    // The deployment settings as they were before any test, restored in cleanupTestCase because
    // tests rewrite deployment() fields.
    Deployment m_savedDeployment;
    // The connection template the forms use. It is rebuilt in init, so a port changed by one test
    // does not carry over.
    std::unique_ptr<rpc::Connection> m_bag;
    // The record a sign-in fills; reset in init.
    TSonucBilgisi m_record;
    std::unique_ptr<testsupport::DialogAnswerer> m_dialogs;
    std::unique_ptr<os::ActionLog> m_actions;
    std::unique_ptr<testsupport::ModalAnswerer> m_modals;
    // Numbers the fake disk serials.
    int m_identCounter = 0;
};

void TestSignin::initTestCase()
{
    // Saved before start() so that the restore undoes everything the tests change.
    m_savedDeployment = deployment();
    QVERIFY2(m_server.start(), qPrintable(m_server.log()));
    // Shorter waits between connection attempts; the count stays eleven.
    SetOpenRetryWait([](int) { QThread::msleep(5); });
}

void TestSignin::cleanupTestCase()
{
    // Undoes the three global changes: the retry wait, the fake machine facts and the deployment.
    SetOpenRetryWait({});
    os::setFakeFacts(std::nullopt);
    deployment() = m_savedDeployment;
}

void TestSignin::init()
{
    // Reapplied for every test because hostChoice, requestFormAddress, guessingMakesTheUserWait
    // and addressServiceDownKeepsRetryingAndVazgecEnds change the deployment.
    m_server.applyToDeployment();
    m_bag = m_server.connection();
    m_record = TSonucBilgisi();
    m_dialogs = std::make_unique<testsupport::DialogAnswerer>();
    m_actions = std::make_unique<os::ActionLog>();
    // No window a sign-in opens may wait for a user; tests that look at one
    // give their own handler.
    m_modals = std::make_unique<testsupport::ModalAnswerer>();
    // No remember file at the start of each test, so firstStartWithoutRememberFile sees a first
    // start.
    QFile::remove(Tgirisform::RememberFilePath());
    // A new disk serial per test, plus the computer name and local address that signIn expects in
    // the record.
    os::FakeFacts facts;
    facts.diskSerial = freshIdent();
    facts.computerName = u"BAYI-PC"_s;
    facts.userName = u"muhasebe"_s;
    facts.localAddress = u"192.168.1.20"_s;
    os::setFakeFacts(facts);
}

void TestSignin::cleanup()
{
    m_modals.reset();
    m_actions.reset();
    m_dialogs.reset();
}

QString TestSignin::freshIdent()
{
    // Pre-increment, so the first call gives 1 padded to four digits, "SGN0001TEST", then
    // "SGN0002TEST".
    return u"SGN%1TEST"_s.arg(++m_identCounter, 4, 10, QLatin1Char('0'));
}

std::unique_ptr<Tgirisform> TestSignin::newForm()
{
    auto form = std::make_unique<Tgirisform>();
    // The form gets raw pointers to the shared connection and record, which outlive any form made
    // in the test.
    form->bagim = m_bag.get();
    form->Bilgim = &m_record;
    return form;
}

void TestSignin::startSignIn(Tgirisform &form, const QString &user, const QString &password)
{
    // The boxes are filled with setText, not typing, and Button1 is clicked to start the attempt.
    child<QLineEdit>(&form, "adi")->setText(user);
    child<QLineEdit>(&form, "sifre")->setText(password);
    child<QPushButton>(&form, "Button1")->click();
}

// Until a message, OK or the end of the process says how the sign-in went.
bool TestSignin::waitForOutcome(Tgirisform &form)
{
    // True once a message was shown, the form accepted, or a process end logged; false after 30 s.
    return QTest::qWaitFor(
        [&] { return m_dialogs->count() > 0 || form.result() == QDialog::Accepted || m_actions->processEnds() > 0; },
        30000);
}

void TestSignin::layout()
{
    auto form = newForm();
    QCOMPARE(form->windowTitle(), u"Giriş"_s);
    // The window keeps a fixed size.
    QCOMPARE(form->size(), QSize(368, 550));
    QCOMPARE(child<QLineEdit>(form.get(), "sifre")->echoMode(), QLineEdit::Password);
    QVERIFY(!child<QLabel>(form.get(), "Image1")->pixmap().isNull());
    auto *address = child<QLabel>(form.get(), "RxLabel1");
    QVERIFY(address);
    QVERIFY(address->text().contains(u"Zelvar Otomotiv"_s));
    // The whole address, wrapped, fits its place inside the window.
    QVERIFY(address->heightForWidth(address->width()) <= address->height());
    // The label's right edge must stay more than 10 px inside the window.
    QVERIFY(address->geometry().right() < form->width() - 10);
    // The animator is hidden while no sign-in runs.
    QVERIFY(child<QWidget>(form.get(), "RxGIFAnimator1")->isHidden());

    // Tab order: "Giriş", "Vazgeç", the check box, the user name, the password.
    QStringList chain;
    // Walks the focus chain from Button1, skipping widgets that take no focus, and records five
    // names.
    QWidget *w = child<QWidget>(form.get(), "Button1");
    for (int i = 0; i < 5; ++i) {
        chain << w->objectName();
        w = w->nextInFocusChain();
        while (w->focusPolicy() == Qt::NoFocus)
            w = w->nextInFocusChain();
    }
    QCOMPARE(chain, QStringList({u"Button1"_s, u"Button2"_s, u"benihatirla"_s, u"adi"_s, u"sifre"_s}));

    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    // Once the window is active, the user name box has focus.
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(form.get(), "adi"));
}

void TestSignin::firstStartWithoutRememberFile()
{
    QVERIFY(!QFile::exists(Tgirisform::RememberFilePath()));
    auto form = newForm();
    // With no file, the box starts ticked and both text boxes empty.
    QVERIFY(child<QCheckBox>(form.get(), "benihatirla")->isChecked());
    QVERIFY(child<QLineEdit>(form.get(), "adi")->text().isEmpty());
    QVERIFY(child<QLineEdit>(form.get(), "sifre")->text().isEmpty());
    QCOMPARE(form->idsi, os::workstationId());
}

void TestSignin::rememberFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");

    // Each row writes a remember file under the kullanici group: name, password and the hatırla
    // flag.
    QTest::newRow("ticked") << "[kullanici]\nisim=DEMO\nsifre=DEMO123\nhatırla=1\n"_ba << true << u"DEMO"_s
                            << u"DEMO123"_s;
    // A cleared flag leaves the boxes empty even though the file has names.
    QTest::newRow("cleared keeps the boxes empty") << "[kullanici]\nisim=DEMO\nsifre=DEMO123\nhatırla=0\n"_ba << false
                                                   << QString() << QString();
    // A file without hatırla counts as ticked and fills the boxes.
    QTest::newRow("missing key means ticked") << "[kullanici]\nisim=DEMO\nsifre=DEMO123\n"_ba << true << u"DEMO"_s
                                              << u"DEMO123"_s;
    QTest::newRow("missing names") << "[kullanici]\nhatırla=1\n"_ba << true << QString() << QString();
    // The explicit length keeps the embedded zero bytes. A file that does not parse gives the
    // defaults: ticked and empty.
    QTest::newRow("garbled") << QByteArray("\x00\xff\xfe[[=\n\x01", 9) << true << QString() << QString();
}

void TestSignin::rememberFile()
{
    QFETCH(QByteArray, content);
    QFile file(Tgirisform::RememberFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    auto form = newForm();
    QTEST(child<QCheckBox>(form.get(), "benihatirla")->isChecked(), "ticked");
    QTEST(child<QLineEdit>(form.get(), "adi")->text(), "user");
    QTEST(child<QLineEdit>(form.get(), "sifre")->text(), "password");
}

void TestSignin::upperCaseBoxes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("latin") << u"demo1"_s << u"DEMO1"_s;
    QTest::newRow("turkish dotted i") << u"ali şeker"_s << u"ALİ ŞEKER"_s;
    QTest::newRow("already upper") << u"KAYA"_s << u"KAYA"_s;
}

void TestSignin::upperCaseBoxes()
{
    QFETCH(QString, typed);
    auto form = newForm();
    // Both boxes upper-case what is typed by Turkish rules: "ali şeker" becomes "ALİ ŞEKER", with
    // a dotted capital İ.
    for (const char *box : {"adi", "sifre"}) {
        QLineEdit *edit = child<QLineEdit>(form.get(), box);
        // Typed key by key so the boxes' own input handling runs.
        typeText(edit, typed);
        QTEST(edit->text(), "shown");
    }
}

void TestSignin::enterKey_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focused");
    QTest::addColumn<bool>("signInStarted");

    // Enter in an empty or blank-only box warns and keeps focus there. Enter in the user name box
    // with text moves to the password box; Enter in the password box with text starts the sign-in.
    QTest::newRow("empty user name") << u"adi"_s << QString() << u"Lütfen kullanıcı adını giriniz !"_s << u"adi"_s
                                     << false;
    QTest::newRow("blank user name") << u"adi"_s << u"   "_s << u"Lütfen kullanıcı adını giriniz !"_s << u"adi"_s
                                     << false;
    QTest::newRow("user name given") << u"adi"_s << u"DEMO"_s << QString() << u"sifre"_s << false;
    QTest::newRow("empty password") << u"sifre"_s << QString() << u"Lütfen kullanıcı şifresini giriniz !"_s
                                    << u"sifre"_s << false;
    QTest::newRow("blank password") << u"sifre"_s << u"  "_s << u"Lütfen kullanıcı şifresini giriniz !"_s
                                    << u"sifre"_s << false;
    QTest::newRow("password given") << u"sifre"_s << u"X"_s << QString() << QString() << true;
}

void TestSignin::enterKey()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(QString, focused);
    QFETCH(bool, signInStarted);

    auto form = newForm();
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    // The box name from the row is converted for child's const char * parameter.
    QLineEdit *edit = child<QLineEdit>(form.get(), box.toLatin1().constData());
    edit->setText(text);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);

    if (message.isEmpty()) {
        QCOMPARE(m_dialogs->count(), 0);
        QVERIFY(m_actions->beeps().isEmpty());
    } else {
        // A warning comes with a stop beep and selects the box's text for retyping.
        QCOMPARE(m_dialogs->texts(), QStringList{message});
        QCOMPARE(m_dialogs->last().style, ui::MessageStyle::Standard);
        QCOMPARE(m_dialogs->last().kind, int(ui::Warning));
        QCOMPARE(m_actions->beeps(), QList<int>{os::StopSound});
        QCOMPARE(edit->selectedText(), edit->text());
    }
    if (!focused.isEmpty())
        QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    // isSigningIn and a disabled Button1 go together.
    QCOMPARE(form->isSigningIn(), signInStarted);
    QCOMPARE(child<QPushButton>(form.get(), "Button1")->isEnabled(), !signInStarted);
    if (signInStarted) {
        // The workstation is unknown to nobody here: let the attempt finish.
        QVERIFY(waitForOutcome(*form));
    }
}

void TestSignin::hostChoice_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("host");
    // Rows for ChooseHost: the server's public IP or the public host name gives the LAN address,
    // and anything else gives the public host name. The comparison is case-sensitive, so the host
    // name in capitals counts as anything else.
    QTest::newRow("server's public address") << u"203.0.113.10"_s << u"10.0.0.5"_s;
    QTest::newRow("public host name itself") << u"b2b.zelvar.example"_s << u"10.0.0.5"_s;
    QTest::newRow("anything else") << u"198.51.100.7"_s << u"b2b.zelvar.example"_s;
    QTest::newRow("case differs") << u"B2B.ZELVAR.EXAMPLE"_s << u"b2b.zelvar.example"_s;
}

void TestSignin::hostChoice()
{
    QFETCH(QString, address);
    Deployment &d = deployment();
    d.publicHost = u"b2b.zelvar.example"_s;
    d.lanAddress = u"10.0.0.5"_s;
    d.serverPublicIp = u"203.0.113.10"_s;
    QTEST(Tgirisform::ChooseHost(address), "host");
}

void TestSignin::requestFormAddress_data()
{
    QTest::addColumn<QString>("disip");
    QTest::addColumn<QString>("address");
    // The request form address uses the host ChooseHost picks for disip, the web port, carino=0, a
    // blank kullanici and the id passed in.
    QTest::newRow("inside, by host name") << u"b2b.zelvar.example"_s
                                          << u"http://10.0.0.5:8080/formmailgonder.aspx?carino=0&kullanici= &id=ID7"_s;
    QTest::newRow("outside") << u"198.51.100.7"_s
                             << u"http://b2b.zelvar.example:8080/formmailgonder.aspx?carino=0&kullanici= &id=ID7"_s;
}

void TestSignin::requestFormAddress()
{
    QFETCH(QString, disip);
    Deployment &d = deployment();
    d.publicHost = u"b2b.zelvar.example"_s;
    d.lanAddress = u"10.0.0.5"_s;
    d.webPort = 8080;
    QTEST(Tgirisform::RequestFormAddress(disip, u"ID7"_s), "address");
}

void TestSignin::addressAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");

    QTest::newRow("with length") << "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n203.0.113.7"_ba << true
                                 << u"203.0.113.7"_s;
    // The body comes back as sent, trailing newline included.
    QTest::newRow("until closed") << "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n198.51.100.2\n"_ba << true
                                  << u"198.51.100.2\n"_s;
    QTest::newRow("chunked") << "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\n10.0\r\n4\r\n.0.9\r\n0\r\n\r\n"_ba
                             << true << u"10.0.0.9"_s;
    // A non-200 status gives no value. So does a body shorter than announced (40 promised and 5
    // sent, or a chunk of 8 with 4 sent) and a reply that is not HTTP.
    QTest::newRow("server error") << "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 2\r\n\r\nno"_ba << false
                                  << QString();
    QTest::newRow("cut short") << "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n203.0"_ba << false << QString();
    QTest::newRow("chunked, cut short") << "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n8\r\n10.0"_ba
                                        << false << QString();
    QTest::newRow("not http") << "SSH-2.0-OpenSSH\r\n\r\n"_ba << false << QString();
}

void TestSignin::addressAnswers()
{
    QFETCH(QByteArray, answer);
    // The server lives on this thread and answers only while its event loop runs.
    RawHttpServer server(answer);
    // HttpGetText blocks, so it runs on a worker thread while qWaitFor below spins this thread's
    // event loop for the server. Joining straight away would leave the server unable to reply.
    std::optional<QString> got;
    std::atomic_bool done{false};
    // The lookup blocks; the server answers from this thread's event loop.
    std::thread worker([&] {
        got = HttpGetText(u"127.0.0.1"_s, server.port(), u"/ip.php"_s, 5000, 1500);
        done = true;
    });
    const bool finished = QTest::qWaitFor([&] { return done.load(); }, 10000);
    // Joined before QVERIFY so a failure cannot destroy a joinable thread. Joining also makes the
    // worker's write to got visible here.
    worker.join();
    QVERIFY(finished);
    QTEST(got.has_value(), "ok");
    if (got)
        QTEST(*got, "text");
}

void TestSignin::blankAddressOffersSignInAgain()
{
    auto form = newForm();
    // Devamet with an address of blanks only shows one error with a single button, leaves Button1
    // enabled and records no Disip.
    form->Devamet(u"  "_s);
    QCOMPARE(m_dialogs->texts(), QStringList{u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyiniz !"_s});
    QCOMPARE(m_dialogs->last().kind, int(ui::Error));
    QCOMPARE(m_dialogs->last().buttonCaptions, QStringList{u"Tamam"_s});
    QVERIFY(child<QPushButton>(form.get(), "Button1")->isEnabled());
    QVERIFY(m_record.Disip().isEmpty());
}

void TestSignin::signIn_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("accepted");

    // The right pair signs in, also when typed in lower case. A wrong password, a trailing blank
    // in the user name or an inactive account does not.
    QTest::newRow("right user and password") << u"DEMO"_s << u"DEMO123"_s << true << true;
    QTest::newRow("wrong password") << u"DEMO"_s << u"DEMO124"_s << true << false;
    QTest::newRow("trailing blank in user name") << u"DEMO "_s << u"DEMO123"_s << true << false;
    QTest::newRow("typed in lower case") << u"demo"_s << u"demo123"_s << true << true;
    QTest::newRow("inactive account") << u"DEMO"_s << u"DEMO123"_s << false << false;
    QTest::newRow("inactive account, wrong password") << u"DEMO"_s << u"NO"_s << false << false;
}

void TestSignin::signIn()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, active);
    QFETCH(bool, accepted);

    // Type 4 (a plain dealer) on an account of its own, so activity can change.
    const int carino = ServerFixture::accountOfType(4);
    const QString ident = os::workstationId();
    // This test's workstation is registered for that account with DEMO/DEMO123, then the account's
    // aktif flag is set for the row.
    QVERIFY(!m_server.registerWorkstationFor(ident, carino, u"DEMO"_s, u"DEMO123"_s).ident.isEmpty());
    QVERIFY(runSql(m_server.databasePath(),
                   u"UPDATE musteri SET aktif = %1 WHERE carino = %2"_s.arg(active ? 1 : 0).arg(carino)));

    auto form = newForm();
    startSignIn(*form, user, password);
    // While the attempt runs, Button1 reads "Bağlanıyor..." and is disabled.
    QCOMPARE(child<QPushButton>(form.get(), "Button1")->text(), u"Bağlanıyor..."_s);
    QVERIFY(!child<QPushButton>(form.get(), "Button1")->isEnabled());
    QVERIFY(waitForOutcome(*form));
    // Activity is restored right after the wait and before any check can return early, so later
    // tests find the account active.
    runSql(m_server.databasePath(), u"UPDATE musteri SET aktif = 1 WHERE carino = %1"_s.arg(carino));

    QCOMPARE(form->result() == QDialog::Accepted, accepted);
    QCOMPARE(m_actions->processEnds(), 0);
    QVERIFY(child<QWidget>(form.get(), "RxGIFAnimator1")->isHidden());
    if (accepted) {
        QCOMPARE(m_dialogs->count(), 0);
        QCOMPARE(m_record.ADI(), u"DEMO"_s);
        QCOMPARE(m_record.CARINO(), carino);
        // The record takes the loopback address, the workstation id, the fake computer name and
        // local address, and the client version. The template connection's HostName is set to the
        // same address.
        QCOMPARE(m_record.Disip(), u"127.0.0.1"_s);
        QCOMPARE(m_record.BILGISAYARID(), ident);
        QCOMPARE(m_record.BilgiSayarAdi(), u"BAYI-PC"_s);
        QCOMPARE(m_record.Icip(), u"192.168.1.20"_s);
        QCOMPARE(m_record.Version(), Tgirisform::ClientVersion);
        QCOMPARE(m_bag->param(u"HostName"_s), u"127.0.0.1"_s);
    }
    // From a sign-in on, every connection cloned from the template is served
    // as the signed-in user; before it, none is.
    auto clone = m_bag->clone();
    // A clone of the template is opened and asked for the basket. It loads after a sign-in and
    // throws rpc::Error otherwise.
    clone->open();
    TServerMethods1Client proxy(clone.get());
    if (accepted) {
        ds::DataSet basket;
        QVERIFY(basket.loadPacket(proxy.SepetVer2(carino)));
    } else {
        QVERIFY_THROWS_EXCEPTION(rpc::Error, proxy.SepetVer2(carino));
    }
    if (!accepted) {
        // A failed attempt shows one warning captioned "Uyarı", re-enables Button1, selects the
        // user name and ends the signing-in state.
        QCOMPARE(m_dialogs->texts(), QStringList{u"Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !"_s});
        QCOMPARE(m_dialogs->last().kind, int(ui::Warning));
        QCOMPARE(m_dialogs->last().caption, u"Uyarı"_s);
        QPushButton *button = child<QPushButton>(form.get(), "Button1");
        QVERIFY(button->isEnabled());
        // Ready for another attempt, the button reads as it did at first.
        QCOMPARE(button->text(), u"Giriş"_s);
        QLineEdit *adi = child<QLineEdit>(form.get(), "adi");
        QCOMPARE(adi->selectedText(), adi->text());
        QVERIFY(!form->isSigningIn());
    }
}

void TestSignin::successWritesRememberFileWithBoxCleared()
{
    const QString ident = os::workstationId();
    QVERIFY(!m_server.registerWorkstationFor(ident, ServerFixture::DealerAccount, u"BAYI"_s, u"S3KR3T"_s).ident.isEmpty());
    // A remember file that an older version left readable by everyone.
    QVERIFY(os::IniFile(Tgirisform::RememberFilePath()).writeString(u"kullanici"_s, u"isim"_s, u"ESKI"_s));
    // The earlier file is readable by group and others, so the test can see whether the sign-in
    // tightens it.
    QVERIFY(QFile::setPermissions(Tgirisform::RememberFilePath(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    auto form = newForm();
    // The box is cleared before signing in.
    child<QCheckBox>(form.get(), "benihatirla")->setChecked(false);
    startSignIn(*form, u"BAYI"_s, u"S3KR3T"_s);
    QVERIFY(waitForOutcome(*form));
    QCOMPARE(form->result(), int(QDialog::Accepted));

    // The password is in it: nobody but its owner may read it.
    QCOMPARE(QFileInfo(Tgirisform::RememberFilePath()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());
    const os::IniFile ini(Tgirisform::RememberFilePath());
    // The file still stores the name and password, with hatırla written as false. readBool's
    // default of true would hide a missing key, so contains is checked first.
    QCOMPARE(ini.readString(u"kullanici"_s, u"isim"_s), u"BAYI"_s);
    QCOMPARE(ini.readString(u"kullanici"_s, u"sifre"_s), u"S3KR3T"_s);
    QVERIFY(ini.contains(u"kullanici"_s, u"hatırla"_s));
    QCOMPARE(ini.readBool(u"kullanici"_s, u"hatırla"_s, true), false);

    // The next start leaves the boxes empty but the box cleared.
    auto next = newForm();
    // The next form shows the box cleared and the name box empty.
    QVERIFY(!child<QCheckBox>(next.get(), "benihatirla")->isChecked());
    QVERIFY(child<QLineEdit>(next.get(), "adi")->text().isEmpty());
}

void TestSignin::otherVersionOpensUpdateThenGoesOn()
{
    const QString ident = os::workstationId();
    QVERIFY(!m_server.registerWorkstationFor(ident, ServerFixture::DealerAccount, u"DEMO"_s, u"DEMO123"_s).ident.isEmpty());
    // The server's version setting is raised to 15.
    QVERIFY(runSql(m_server.databasePath(), u"UPDATE ayar SET deger = '15' WHERE anahtar = 'version'"_s));

    QString message;
    rpc::Connection *given = nullptr;
    testsupport::ModalAnswerer &modals = *m_modals;
    // Records the update window's label and connection. Rejecting the window lets the sign-in
    // continue.
    modals.setHandler([&](QDialog *dialog) -> std::optional<int> {
        if (auto *update = qobject_cast<Tdosyaindir *>(dialog)) {
            message = update->findChild<QLabel *>(u"sLabel1"_s)->text();
            given = update->bag;
        }
        return QDialog::Rejected; // closed by the user: the sign-in goes on
    });
    auto form = newForm();
    startSignIn(*form, u"DEMO"_s, u"DEMO123"_s);
    QVERIFY(waitForOutcome(*form));
    // Restored right after the wait so later tests see the usual version.
    runSql(m_server.databasePath(), u"UPDATE ayar SET deger = '14' WHERE anahtar = 'version'"_s);

    QCOMPARE(modals.seen(), QStringList{u"Tdosyaindir"_s});
    // The label ends, after a CRLF, with "Version: 15-14".
    QVERIFY(message.endsWith(u"\r\nVersion: 15-14"_s));
    // The update window is given the form's own connection.
    QCOMPARE(given, m_bag.get());
    // The sign-in still succeeds.
    QCOMPARE(form->result(), int(QDialog::Accepted));
}

void TestSignin::unregisteredWorkstationGetsRequestForm()
{
    QString caption;
    QString address;
    testsupport::ModalAnswerer &modals = *m_modals;
    // Records the request form's caption and address.
    modals.setHandler([&](QDialog *dialog) -> std::optional<int> {
        if (auto *form = qobject_cast<Tformistekyeni *>(dialog)) {
            caption = form->windowTitle();
            address = form->Address();
        }
        return QDialog::Rejected;
    });
    auto form = newForm();
    // With no registration for this workstation, the request form opens once. Its address uses the
    // loopback host, the server's web port and this workstation's id, and the program then ends
    // once without any message.
    startSignIn(*form, u"KIMSE"_s, u"YOK"_s);
    QVERIFY(waitForOutcome(*form));

    QCOMPARE(modals.seen(), QStringList{u"Tformistekyeni"_s});
    QCOMPARE(caption, u"Zelvar Otomotiv B2B İstek Formu"_s);
    QCOMPARE(address, u"http://127.0.0.1:%1/formmailgonder.aspx?carino=0&kullanici= &id=%2"_s.arg(m_server.webPort())
                          .arg(os::workstationId()));
    QCOMPARE(m_actions->processEnds(), 1);
    QCOMPARE(m_dialogs->count(), 0);
    QVERIFY(form->result() != QDialog::Accepted);
    // Nothing was remembered for an unknown workstation.
    QVERIFY(!QFile::exists(Tgirisform::RememberFilePath()));
}

void TestSignin::representativeCustomerSelection_data()
{
    QTest::addColumn<int>("customerType");
    QTest::addColumn<QString>("answer"); // what the user does in the selection window
    QTest::addColumn<bool>("selectionShown");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("processEnds");

    // Type 1 choosing the dealer is accepted. Type 2 closing the window is not accepted and ends
    // the process once, and type 1 pressing Vazgeç ends it twice. Types 3 and 4 never see the
    // window and are accepted.
    QTest::newRow("type 1 chooses the demo dealer") << 1 << u"choose"_s << true << true << 0;
    QTest::newRow("type 2 closes the window") << 2 << u"close"_s << true << false << 1;
    QTest::newRow("type 1 says Vazgeç") << 1 << u"vazgec"_s << true << false << 2;
    QTest::newRow("type 3 passes by") << 3 << QString() << false << true << 0;
    QTest::newRow("type 4 passes by") << 4 << QString() << false << true << 0;
}

void TestSignin::representativeCustomerSelection()
{
    QFETCH(int, customerType);
    QFETCH(QString, answer);
    // The demo account of the given customer type, registered for this workstation.
    const ServerFixture::Account demo = ServerFixture::demoAccount(ServerFixture::accountOfType(customerType));
    QVERIFY(!m_server.registerWorkstationFor(os::workstationId(), demo.carino, demo.user, demo.password).ident.isEmpty());
    QString basketCount;
    bool ownRecord = false;
    m_modals->setHandler([&](QDialog *dialog) -> std::optional<int> {
        auto *window = qobject_cast<Tseccari *>(dialog);
        if (!window)
            return QDialog::Rejected;
        // Prepared before it shows: the representative's counts are on the
        // buttons, and it works on the dialog's own record and connection.
        basketCount = window->sepettus->text();
        // The window works on the sign-in form's own record and connection.
        ownRecord = window->bilgim == &m_record && window->bag == m_bag.get();
        if (answer == u"vazgec"_s) {
            window->Button2->click();
            return window->result();
        }
        // Any answer other than choose, here "close", rejects.
        if (answer != u"choose"_s)
            return QDialog::Rejected;
        // Lists everyone, focuses the dealer and presses Button1. If the dealer is missing, the
        // window is rejected.
        window->sBitBtn2->click();
        if (!window->CARILER->locate(u"CARINO"_s, ServerFixture::DealerAccount))
            return QDialog::Rejected;
        window->Button1->click();
        return window->result();
    });
    auto form = newForm();
    startSignIn(*form, demo.user, demo.password);
    QVERIFY(waitForOutcome(*form));

    QTEST(m_modals->seen().contains(u"Tseccari"_s), "selectionShown");
    QTEST(form->result() == QDialog::Accepted, "accepted");
    QTEST(m_actions->processEnds(), "processEnds");
    QCOMPARE(m_dialogs->count(), 0);
    // Choosing sets the customer fields to the dealer's, while the user name and customer type
    // stay the representative's.
    if (answer == u"choose"_s) {
        QVERIFY(ownRecord);
        QCOMPARE(basketCount, u"3"_s);
        // The customer is the chosen one; the user and role stay the representative's.
        QCOMPARE(m_record.CARINO(), ServerFixture::DealerAccount);
        QCOMPARE(m_record.carikod(), u"120.02.005"_s);
        QCOMPARE(m_record.CariAdi(), u"DEMO OTO PARÇA LTD. ŞTİ."_s);
        QCOMPARE(m_record.ADI(), demo.user);
        QCOMPARE(m_record.MusteriTipi(), customerType);
    } else if (customerType > 2) {
        QCOMPARE(m_record.CARINO(), demo.carino);
    }
}

void TestSignin::selectionThatCannotBePreparedOffersSignInAgain()
{
    const ServerFixture::Account demo = ServerFixture::demoAccount(ServerFixture::accountOfType(1));
    QVERIFY(!m_server.registerWorkstationFor(os::workstationId(), demo.carino, demo.user, demo.password).ident.isEmpty());
    // The server's data behind the counts is broken: the window is never shown.
    QVERIFY(runSql(m_server.databasePath(), u"ALTER TABLE portfoy RENAME TO portfoy_gecici"_s));
    auto form = newForm();
    startSignIn(*form, demo.user, demo.password);
    const bool done = waitForOutcome(*form);
    // Restored before the checks, so a failure cannot leave the table renamed for later tests.
    QVERIFY(runSql(m_server.databasePath(), u"ALTER TABLE portfoy_gecici RENAME TO portfoy"_s));
    QVERIFY(done);
    // The selection window is never shown. One error-report message appears, the form stays
    // unaccepted, the program goes on and Button1 is enabled.
    QVERIFY(!m_modals->seen().contains(u"Tseccari"_s));
    QCOMPARE(m_dialogs->count(), 1);
    QCOMPARE(m_dialogs->last().style, ui::MessageStyle::ErrorReport);
    QVERIFY(form->result() != QDialog::Accepted);
    QCOMPARE(m_actions->processEnds(), 0);
    QVERIFY(child<QPushButton>(form.get(), "Button1")->isEnabled());
}

void TestSignin::serverDownOffersSignInAgain()
{
    // The template's port points at a closed loopback port, so every open fails. The short retry
    // wait set in initTestCase keeps the attempts quick.
    m_bag->setParam(u"Port"_s, QString::number(testsupport::closedLoopbackPort()));
    auto form = newForm();
    startSignIn(*form, u"DEMO"_s, u"DEMO123"_s);
    // The window keeps answering while the attempts run.
    QVERIFY(QTest::qWaitFor([&] { return m_dialogs->count() > 0; }, 30000));
    // One error with a single button, after which the form is ready again.
    QCOMPARE(m_dialogs->texts(), QStringList{u"Bağlantı Kurulamadı !"_s});
    QCOMPARE(m_dialogs->last().kind, int(ui::Error));
    QCOMPARE(m_dialogs->last().buttonCaptions, QStringList{u"Tamam"_s});
    QVERIFY(child<QPushButton>(form.get(), "Button1")->isEnabled());
    QVERIFY(child<QWidget>(form.get(), "RxGIFAnimator1")->isHidden());
    QVERIFY(form->result() != QDialog::Accepted);

    // And the next attempt, with the server back, signs in.
    const QString ident = os::workstationId();
    QVERIFY(!m_server.registerWorkstationFor(ident, ServerFixture::DealerAccount, u"DEMO"_s, u"DEMO123"_s).ident.isEmpty());
    // configure points m_bag back at the server before the second click.
    m_server.configure(*m_bag);
    m_dialogs->clear();
    child<QPushButton>(form.get(), "Button1")->click();
    QVERIFY(waitForOutcome(*form));
    QCOMPARE(form->result(), int(QDialog::Accepted));
}

void TestSignin::accountQueryErrorShowsItsText()
{
    // The server's own query fails: its error reaches the user, then the usual message.
    QVERIFY(runSql(m_server.databasePath(), u"ALTER TABLE istasyon RENAME TO istasyon_gecici"_s));
    auto form = newForm();
    startSignIn(*form, u"DEMO"_s, u"DEMO123"_s);
    // Waits for two messages, then restores the table before any check.
    const bool shown = QTest::qWaitFor([&] { return m_dialogs->count() >= 2; }, 30000);
    QVERIFY(runSql(m_server.databasePath(), u"ALTER TABLE istasyon_gecici RENAME TO istasyon"_s));
    QVERIFY(shown);
    const QList<ui::MessageRecord> messages = m_dialogs->messages();
    QCOMPARE(messages.size(), 2);
    // The first message is the server's error text in plain style; the second is the usual
    // connection failure.
    QCOMPARE(messages.at(0).style, ui::MessageStyle::Plain);
    QVERIFY(!messages.at(0).text.isEmpty());
    QCOMPARE(messages.at(1).text, u"Bağlantı Kurulamadı !"_s);
    QVERIFY(child<QPushButton>(form.get(), "Button1")->isEnabled());
    QVERIFY(form->result() != QDialog::Accepted);
}

void TestSignin::guessingMakesTheUserWait()
{
    // A server of its own: one mistake is free, then a try waits 30 s.
    ServerFixture guarded;
    // A second fixture started with one free mistake and a 30000 ms delay. The deployment and
    // m_bag are pointed at it.
    QVERIFY2(guarded.start({u"--signin-free"_s, u"1"_s, u"--signin-delay"_s, u"30000"_s}), qPrintable(guarded.log()));
    guarded.applyToDeployment();
    guarded.configure(*m_bag);
    const QString ident = os::workstationId();
    QVERIFY(!guarded.registerWorkstationFor(ident, ServerFixture::DealerAccount, u"DEMO"_s, u"DEMO123"_s).ident.isEmpty());
    auto form = newForm();
    // Two wrong guesses, each with a fresh message list and the wrong-password message.
    for (const QString &guess : {u"TAHMIN1"_s, u"TAHMIN2"_s}) {
        m_dialogs->clear();
        startSignIn(*form, u"DEMO"_s, guess);
        QVERIFY(waitForOutcome(*form));
        QCOMPARE(m_dialogs->texts(), QStringList{u"Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !"_s});
    }
    // Even the right password now waits, and the user is told why.
    m_dialogs->clear();
    startSignIn(*form, u"DEMO"_s, u"DEMO123"_s);
    // The third attempt, with the right password, gets a plain message about too many failed
    // attempts and then the connection failure. Nothing is accepted or remembered.
    QVERIFY(QTest::qWaitFor([&] { return m_dialogs->count() >= 2; }, 30000));
    const QList<ui::MessageRecord> messages = m_dialogs->messages();
    QCOMPARE(messages.at(0).style, ui::MessageStyle::Plain);
    QVERIFY2(messages.at(0).text.startsWith(u"Çok fazla hatalı giriş denemesi yapıldı. Lütfen "_s), qPrintable(messages.at(0).text));
    QCOMPARE(messages.at(1).text, u"Bağlantı Kurulamadı !"_s);
    QVERIFY(form->result() != QDialog::Accepted);
    QVERIFY(child<QPushButton>(form.get(), "Button1")->isEnabled());
    QVERIFY(!QFile::exists(Tgirisform::RememberFilePath()));
    // The deployment goes back to the shared fixture; m_bag is rebuilt in init.
    m_server.applyToDeployment();
}

void TestSignin::addressServiceDownKeepsRetryingAndVazgecEnds()
{
    // Nothing listens on the web port, so each public-address lookup fails and another starts.
    deployment().webPort = testsupport::closedLoopbackPort();
    std::atomic_int attempts{0};
    // The observer counts each lookup attempt. It captures attempts by reference, so it is cleared
    // before the test returns.
    SetPublicAddressAttemptObserver([&] { ++attempts; });
    auto form = newForm();
    startSignIn(*form, u"DEMO"_s, u"DEMO123"_s);
    // After two attempts the form is still connecting, with the animator shown and no message.
    QVERIFY(QTest::qWaitFor([&] { return attempts >= 2; }, 10000));
    QCOMPARE(child<QPushButton>(form.get(), "Button1")->text(), u"Bağlanıyor..."_s);
    QVERIFY(!child<QPushButton>(form.get(), "Button1")->isEnabled());
    QVERIFY(!child<QWidget>(form.get(), "RxGIFAnimator1")->isHidden());
    QCOMPARE(m_dialogs->count(), 0);

    // Button2 stays usable during the retries and ends the process once.
    QVERIFY(child<QPushButton>(form.get(), "Button2")->isEnabled());
    child<QPushButton>(form.get(), "Button2")->click();
    QCOMPARE(m_actions->processEnds(), 1);

    // A freed window stops the retries.
    form.reset();
    // After the form is destroyed and 100 ms pass, the count is taken; over the next 1.5 s at most
    // one more attempt may start.
    QTest::qWait(100);
    const int before = attempts;
    QTest::qWait(1500);
    QVERIFY(attempts <= before + 1);
    SetPublicAddressAttemptObserver({});
}

QTEST_MAIN(TestSignin)
#include "test_signin.moc"
