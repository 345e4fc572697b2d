// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The main window against the real server: sign-in step, role rules, the
// start-up chain's captions, closing, and the stock search page.
#include "core/utils.h"
#include "deployment.h"
#include "mainwindow/Unit1.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/os/system.h"
#include "platform/rpc/connection.h"
#include "platform/ui/gifanimator.h"
#include "platform/ui/messagedialog.h"
#include "platform/ui/scrollingtext.h"
#include "remote/proxim.h"
#include "remote/signinidentity.h"
#include "signin/girisformu.h"
#include "support/dialogs.h"
#include "support/mainwindow.h"
#include "support/serverfixture.h"

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

// The exact text of the error box expected whenever the window cannot reach the server;
// startupWithoutServer expects it four times, and searchFailsWhenServerStops expects it once.
const QString kConnectionFailed = QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!");

// What the server itself answers for a sign-in record, asked directly.
struct Direct
{
    // The constructor opens the connection itself, so a Direct is ready to call as soon as it
    // exists. Its connection is separate from the window's own and lasts as long as the Direct
    // object.
    Direct(const ServerFixture &server, const ServerFixture::Account &as) : con(server.connectionAs(as)) { con->open(); }
    std::unique_ptr<rpc::Connection> con;
};

// Types text key by key, Turkish letters included (QTest::keyClicks takes
// Latin-1 only).
void typeText(QWidget *widget, const QString &text)
{
    // One key event per QChar, carrying the character as the event's text with no key code.
    // Iterating QChar walks UTF-16 units, so a character outside the basic plane would arrive as
    // two events; the callers type only basic-plane text this way.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}


// Whether the grid's visible columns follow the proportional rule above
// their floors: every column at least at its floor, and those above it all
// weight x the same unit, within the grid's width less 30.
bool sharesByWeight(grid::GridView &view)
{
    // -1 marks that no column above its floor has been seen yet; if it stays so, the result is
    // false.
    int unit = -1;
    int total = 0;
    for (grid::Column *c : view.columns()) {
        if (!c->visible())
            continue;
        // Columns sitting at their floor still count toward the total width, even though they take
        // no part in the unit check.
        total += c->width();
        if (c->width() < view.floorWidth(c))
            return false;
        if (c->width() == view.floorWidth(c))
            continue;
        // Example: weights 2 and 3 with widths 40 and 60 both give unit 20 and pass; a width of 61
        // fails the modulo test, and 80 for weight 3 would not divide evenly either.
        if (c->width() % c->weight() != 0 || (unit >= 0 && c->width() / c->weight() != unit))
            return false;
        unit = c->width() / c->weight();
    }
    // Example: for a view 500 wide, the visible columns may sum to at most 470.
    return unit > 0 && total <= view.width() - 30;
}
} // namespace

// All slots share one server fixture and one registered dealer, both set up once in initTestCase.
// The action log and the two dialog answerers are rebuilt in init and dropped in cleanup, so every
// count a test checks starts from zero.
class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Started once for the whole run; a failed start aborts the case with the server's log as the
    // message.
    ServerFixture m_server;
    // The workstation registered at start-up; makeWindow signs in with its ident, and Direct
    // connects as it.
    ServerFixture::Account m_dealer;
    // Records process ends and shell opens, which tests read back through processEnds() and
    // shellOpens().
    std::unique_ptr<os::ActionLog> m_actions;
    // Records every message box shown; it can also supply the answer for the next one through
    // answerNext().
    std::unique_ptr<testsupport::DialogAnswerer> m_answers;
    // Decides modal dialogs. The default set in init cancels every one, and seen() lists the class
    // names of the dialogs it has handled.
    std::unique_ptr<testsupport::ModalAnswerer> m_modals;

    // Signs in as the demo dealer; tweak may change the record the sign-in
    // step receives (e.g. the customer type) before the role rules run.
    std::unique_ptr<TForm1> makeWindow(const std::function<void(TSonucBilgisi &)> &tweak = {}, int result = ui::mrOk)
    {
        // result is the outcome handed to the sign-in step; it defaults to mrOk, so only
        // signInStep passes anything else.
        return testsupport::newWindowSignedInAs(m_dealer.ident, tweak, result);
    }

    std::unique_ptr<TForm1> makeShownWindow(const std::function<void(TSonucBilgisi &)> &tweak = {})
    {
        // The window is shown and the start-up awaited only when sign-in succeeded; a refused
        // window stays hidden.
        auto w = makeWindow(tweak);
        if (w->signedIn())
            testsupport::showAndWaitForStartup(*w);
        m_modals->clearSeen(); // the opening announcements of the start-up
        return w;
    }

    // Types into the search box as a user would, then Enter; waits for the
    // search's end when one starts.
    bool search(TForm1 &w, const QString &typed)
    {
        // Clearing and focusing first makes the key events land in an empty box, so the text seen
        // is exactly what was typed, after the box's own mapping.
        w.araedit->clear();
        w.araedit->setFocus();
        typeText(w.araedit, typed);
        // The spy is made before Return so a finish signal emitted during the key handling is not
        // missed.
        QSignalSpy done(&w, &TForm1::searchFinished);
        QTest::keyClick(w.araedit, Qt::Key_Return);
        // A refused search (for instance under the three-letter rule) never starts, so there is
        // nothing to wait for and the result is false at once.
        if (!w.searchRunning())
            return false;
        // True only if searchFinished arrived within 20 seconds.
        return done.wait(20000);
    }

    // Returns null when the view itself is absent, as for a grid whose page has not been built
    // yet.
    static grid::Column *col(grid::GridView *view, const QString &name) { return view ? view->column(name) : nullptr; }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.log()));
        // Applied before any window exists, so every window made later in the run takes the
        // fixture's settings; searchFailsWhenServerStops reapplies it after using a server of its
        // own.
        m_server.applyToDeployment();
        m_dealer = m_server.registerWorkstation(QStringLiteral("MAINWINDOW-TEST"), 5);
        // An empty ident would make every later sign-in meaningless, so the whole case stops here.
        QVERIFY(!m_dealer.ident.isEmpty());
        // Failing opens give up at once; the attempts are still made.
        SetOpenRetryWait([](int) {});
    }

    void init()
    {
        // Fresh per test so processEnds(), counts and seen lists refer only to the current test.
        m_actions = std::make_unique<os::ActionLog>();
        m_answers = std::make_unique<testsupport::DialogAnswerer>();
        // By default every modal dialog is cancelled, so no test blocks on one it did not expect.
        m_modals = std::make_unique<testsupport::ModalAnswerer>([](QDialog *) { return std::optional<int>(ui::mrCancel); });
    }

    void cleanup()
    {
        // Released in the reverse order of their creation in init.
        m_modals.reset();
        m_answers.reset();
        m_actions.reset();
    }

    void signInStep_data()
    {
        // result is what the sign-in step returns; disip is the public address placed in the
        // sign-in record.
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("disip");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("cancelled") << int(ui::mrCancel) << QStringLiteral("127.0.0.1") << false;
        QTest::newRow("closed") << int(ui::mrNone) << QStringLiteral("127.0.0.1") << false;
        // An address made only of blanks counts as none, so even an mrOk result leaves the window
        // signed out.
        QTest::newRow("no public address") << int(ui::mrOk) << QStringLiteral("   ") << false;
        QTest::newRow("signed in") << int(ui::mrOk) << QStringLiteral("85.1.2.3") << true;
    }

    void signInStep()
    {
        QFETCH(int, result);
        QFETCH(QString, disip);
        QFETCH(bool, signedIn);
        // No title left over from an earlier window: the start-up must set it.
        QGuiApplication::setApplicationDisplayName(QString());
        // The tweak sets disip on the record before the role rules run.
        auto w = makeWindow([disip](TSonucBilgisi &b) { b.setDisip(disip); }, result);
        QCOMPARE(w->signedIn(), signedIn);
        // A failed sign-in ends the process exactly once; a successful one ends nothing.
        QCOMPARE(m_actions->processEnds(), signedIn ? 0 : 1);
        // The sign-in step alone never shows the window, whatever the outcome.
        QVERIFY(!w->isVisible());
        if (signedIn)
            QTRY_VERIFY_WITH_TIMEOUT(w->startupDone(), 20000);
        // The title and the message font size are expected in every row, signed in or not.
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelvar Otomotiv B2B Programı"));
        QCOMPARE(ui::messageFontSize(), 15);
        // The boxes that carry the application's title show it as their caption.
        m_answers->clear();
        ui::plainMessage(QStringLiteral("Resim alınamadı"));
        ui::reportError(QStringLiteral("Sunucu hatası"));
        // Both a plain message and an error report are expected, each with the same caption, which
        // is shorter than the window title.
        const QList<ui::MessageRecord> shown = m_answers->messages();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].caption, QStringLiteral("Zelvar Otomotiv B2B"));
        QCOMPARE(shown[1].caption, QStringLiteral("Zelvar Otomotiv B2B"));
    }

    void signsInThroughItsOwnDialog()
    {
        // The path a dealer takes: the window asks its own sign-in dialog on
        // its own connection, the dealer types name and password and presses
        // "Giriş", and the start-up runs on what that dialog found.
        os::FakeFacts facts;
        // The faked disk serial equals the registered ident, so the sign-in dialog sees the
        // registered workstation.
        facts.diskSerial = m_dealer.ident;
        facts.computerName = QStringLiteral("BAYI-PC");
        facts.userName = QStringLiteral("muhasebe");
        facts.localAddress = QStringLiteral("192.168.1.20");
        os::setFakeFacts(facts);
        // Removed before and after the test, so a remembered sign-in neither affects this run nor
        // leaks into later tests.
        QFile::remove(Tgirisform::RememberFilePath());
        // Copied by value because the timer lambda runs after the handler has returned.
        const ServerFixture::Account dealer = m_dealer;
        int signInDialogs = 0;
        m_modals->setHandler([&](QDialog *dialog) -> std::optional<int> {
            auto *form = qobject_cast<Tgirisform *>(dialog);
            if (!form)
                return ui::mrCancel; // the opening announcements
            ++signInDialogs;
            // Deferred with a zero timer so the typing happens once the dialog is running, not
            // inside the handler.
            QTimer::singleShot(0, form, [form, dealer] {
                auto *name = form->findChild<QLineEdit *>(QStringLiteral("adi"));
                auto *password = form->findChild<QLineEdit *>(QStringLiteral("sifre"));
                name->clear();
                password->clear();
                typeText(name, dealer.user);
                typeText(password, dealer.password);
                // The sign-in button; clicking it after the fields are filled lets the dialog
                // finish on its own.
                form->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
            });
            return std::nullopt; // runs for real
        });

        // Constructing the window runs its sign-in, so the dialog count and the record can be
        // checked right after.
        TForm1 w;
        // Facts are cleared at once so the rest of the test and later tests use the real ones.
        os::setFakeFacts(std::nullopt);
        QFile::remove(Tgirisform::RememberFilePath());
        QCOMPARE(signInDialogs, 1);
        // On failure, the texts of every message box shown are joined with '|' to explain why.
        QVERIFY2(w.signedIn(), qPrintable(m_answers->texts().join(u'|')));
        QCOMPARE(m_actions->processEnds(), 0);
        // The record the window keeps must carry the registered workstation and its customer
        // number.
        QCOMPARE(w.sbilgi->BILGISAYARID(), m_dealer.ident);
        QCOMPARE(w.sbilgi->CARINO(), m_dealer.carino);
        QVERIFY(!w.sbilgi->Disip().trimmed().isEmpty());
        testsupport::showAndWaitForStartup(w);
        QVERIFY(w.startupDone());
        // A clean start-up shows no message box at all.
        QCOMPARE(m_answers->count(), 0);
        QCOMPARE(w.kullanicilbl->text(), w.sbilgi->ADI());
        // The counts come over the window's own connection, which must carry
        // the signed-in user: the server answers them only to a proven caller.
        Direct direct(m_server, m_dealer);
        TServerMethods1Client proxy(direct.con.get());
        // A separate record filled from the window's own is passed to the call, rather than the
        // window's record itself.
        auto *copy = new TSonucBilgisi;
        copy->Kopyala(*w.sbilgi);
        ds::DataSet *counts = proxy.BalonGetir(copy);
        QVERIFY(counts && counts->recordCount() > 0);
        // The basket tab shows the first field of the last count record, in the form count=Sepet.
        QCOMPARE(w.TabCaption(w.ssepet),
                 QString::number(counts->field(0)->asInteger(counts->recordCount() - 1)) + u"=Sepet"_qs);
        // And a search from the window works as the dealer.
        QVERIFY(search(w, QStringLiteral("FİLTRE")));
        QVERIFY(w.stok->recordCount() > 0);
    }

    void roleRules_data()
    {
        QTest::addColumn<int>("type");
        // These flags list where each role rule shows up in the window.
        QTest::addColumn<bool>("rep");        // KALAN / order columns, "Başka Cari Seç", "Raporlar"
        QTest::addColumn<bool>("campaign");   // campaign tab and campaign columns of stock and new-stock grids
        QTest::addColumn<bool>("basketDurum");
        // Only types 1 and 2 get the representative features; type 4 loses the campaign parts, and
        // type 3 loses the basket's DURUM column.
        QTest::newRow("1 representative") << 1 << true << true << true;
        QTest::newRow("2 representative") << 2 << true << true << true;
        QTest::newRow("3") << 3 << false << true << false;
        QTest::newRow("4") << 4 << false << false << true;
        QTest::newRow("5") << 5 << false << true << true;
        // Type 0 behaves like type 5.
        QTest::newRow("0") << 0 << false << true << true;
    }

    void roleRules()
    {
        QFETCH(int, type);
        QFETCH(bool, rep);
        QFETCH(bool, campaign);
        QFETCH(bool, basketDurum);
        // Only the customer type is changed; the window is not shown.
        auto w = makeWindow([type](TSonucBilgisi &b) { b.setMusteriTipi(type); });
        QVERIFY(w->signedIn());
        QTRY_VERIFY_WITH_TIMEOUT(w->startupDone(), 20000);

        // isHidden reads the widget's own flag, because isVisible would be false for any child of
        // this unshown window.
        QCOMPARE(!w->musteritus->isHidden(), rep);
        QCOMPARE(w->R1->isVisible(), rep);
        const struct
        {
            grid::GridView *view;
            const char *name;
        } repColumns[] = {
            {w->cxGrid1DBTableView1, "cxGrid1DBTableView1KALAN"},
            {w->cxGrid1DBTableView1, "cxGrid1DBTableView1ALINANSIPARIS"},
            {w->cxGrid1DBTableView1, "cxGrid1DBTableView1VERILENSIPARIS"},
            {w->cxGridDBTableView5, "cxGridDBColumn19"},
            {w->cxGridDBTableView5, "cxGridDBColumn22"},
            {w->cxGridDBTableView5, "cxGridDBColumn23"},
            {w->cxGridDBTableViewkampanyali, "cxGridDBColumnKALAN"},
            {w->cxGridDBTableViewkampanyali, "cxGridDBColumn49"},
            {w->cxGridDBTableViewkampanyali, "cxGridDBColumn50"},
        };
        for (const auto &c : repColumns) {
            grid::Column *column = col(c.view, QLatin1StringView(c.name));
            // Every listed column must exist, and its visible and offered flags must both follow
            // the representative rule.
            QVERIFY2(column, c.name);
            QVERIFY2(column->visible() == rep, c.name);
            QVERIFY2(column->offered() == rep, c.name);
        }
        QCOMPARE(w->sPageControl1->isTabVisible(w->sPageControl1->indexOf(w->skampanyali)), campaign);
        // When the campaign is on, only offered is fixed here; visibility is left to the layout,
        // which hides KAMPFIYAT on narrow screens (see stockLayouts).
        for (const char *name : {"cxGrid1DBTableView1KAMPFIYAT", "cxGrid1DBTableView1K"}) {
            grid::Column *column = col(w->cxGrid1DBTableView1, QLatin1StringView(name));
            QVERIFY2(column->offered() == campaign, name);
            if (!campaign)
                QVERIFY2(!column->visible(), name);
        }
        // In the new-stock grid, both flags follow the campaign rule directly.
        for (const char *name : {"cxGridDBTableView5K", "cxGridDBTableView5KAMPFIYAT"}) {
            grid::Column *column = col(w->cxGridDBTableView5, QLatin1StringView(name));
            QVERIFY2(column->visible() == campaign && column->offered() == campaign, name);
        }
        // The campaign grid's own columns stay as designed.
        QVERIFY(col(w->cxGridDBTableViewkampanyali, QStringLiteral("cxGridDBTableViewkampanyaliK"))->visible());
        QVERIFY(col(w->cxGridDBTableViewkampanyali, QStringLiteral("cxGridDBTableViewkampanyaliFIYAT"))->visible());

        // The basket grid belongs to the basket page; check it once it is built.
        if (w->cxGridDBTableView1) {
            grid::Column *kalan = col(w->cxGridDBTableView1, QStringLiteral("cxGridDBTableView1KALAN"));
            grid::Column *durum = col(w->cxGridDBTableView1, QStringLiteral("cxGridDBTableView1DURUM"));
            QVERIFY(kalan && durum);
            QCOMPARE(kalan->visible(), rep);
            QCOMPARE(durum->visible(), basketDurum);
        }
    }

    void closeQuery_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("ends");
        // "Evet" must end the process once; "Hayır" ends nothing.
        QTest::newRow("Evet") << int(ui::mrYes) << 1;
        QTest::newRow("Hayır") << int(ui::mrNo) << 0;
    }

    void closeQuery()
    {
        QFETCH(int, answer);
        QFETCH(int, ends);
        auto w = makeShownWindow();
        m_answers->clear();
        m_answers->answerNext(answer);
        // The menu action that asks the exit question.
        w->G1->trigger();
        QCOMPARE(m_answers->count(), 1);
        const ui::MessageRecord asked = m_answers->last();
        QCOMPARE(asked.text, QStringLiteral("Programdan Çıkmak İstiyor musunuz ?"));
        QCOMPARE(asked.caption, QStringLiteral("Soru"));
        // Two buttons in this order, with focus on the first, so Enter means "Evet".
        QCOMPARE(asked.buttonCaptions, (QStringList{QStringLiteral("Evet"), QStringLiteral("Hayır")}));
        QCOMPARE(asked.focusedCaption, QStringLiteral("Evet"));
        QCOMPARE(m_actions->processEnds(), ends);
        // The window never closes the ordinary way; after "Hayır" it still works.
        QVERIFY(w->isVisible());
        if (answer == ui::mrNo) {
            // After "Hayır" a full search still runs and fills the list.
            QVERIFY(search(*w, QStringLiteral("FREN")));
            QVERIFY(w->stok->recordCount() > 0);
        }
    }

    void requestWindowsFromMenu()
    {
        auto w = makeShownWindow();
        // Each dialog is cancelled, and its class name is recorded in the order opened.
        m_modals->setHandler([](QDialog *) { return std::optional<int>(ui::mrCancel); });
        w->M1->trigger();
        w->N4->trigger();
        // M1 opens the mail form and N4 the user registration, one dialog each.
        QCOMPARE(m_modals->seen(), (QStringList{u"Tmailform"_qs, u"Tkullanicikayit"_qs}));
        // The web-site item opens the distributor's site and returns to the box.
        w->WebSitesi1->trigger();
        // Exactly one shell open, whose target contains the deployment's web site; the menu item's
        // text is that site too.
        QCOMPARE(m_actions->shellOpens().size(), 1);
        QVERIFY(m_actions->shellOpens().at(0).target.contains(deployment().webSite));
        QCOMPARE(w->WebSitesi1->text(), deployment().webSite);
    }

    void startupCaptions()
    {
        auto w = makeShownWindow();
        QVERIFY(w->startupDone());

        Direct direct(m_server, m_dealer);
        TServerMethods1Client proxy(direct.con.get());
        auto *copy = new TSonucBilgisi;
        copy->Kopyala(*w->sbilgi);
        // The counts are fetched directly so the captions can be compared with what the server
        // returns now.
        ds::DataSet *counts = proxy.BalonGetir(copy);
        QVERIFY(counts && counts->recordCount() > 0);
        // Captions come from the last record: fields 0 to 3 are integer counts, and field 4 is a
        // balance formatted by BalanceText.
        const int last = counts->recordCount() - 1;
        QCOMPARE(w->TabCaption(w->ssepet), QString::number(counts->field(0)->asInteger(last)) + u"=Sepet"_qs);
        QCOMPARE(w->TabCaption(w->syeniler), QString::number(counts->field(1)->asInteger(last)) + u"=Yeni Stoklar"_qs);
        QCOMPARE(w->TabCaption(w->skampanyali), QString::number(counts->field(2)->asInteger(last)) + u"=Kampanyalı"_qs);
        QCOMPARE(w->TabCaption(w->sTabSheetduyuru), QString::number(counts->field(3)->asInteger(last)) + u"=Duyurular"_qs);
        QCOMPARE(w->TabCaption(w->sTabbakiyeler), TForm1::BalanceText(counts->field(4)->asFloat(last)) + u"=Bakiyeler"_qs);
        // Tabs without counts keep their names.
        QCOMPARE(w->TabCaption(w->sstoklistesi), u"Stok Listesi"_qs);
        QCOMPARE(w->TabCaption(w->sonceki), u"Önceki Siparişler"_qs);
        QCOMPARE(w->TabCaption(w->tabdosya), u"Dosyalar"_qs);

        // The scrolling band holds the server's text as its single item and is running.
        const QString band = proxy.KayanYaziGetir();
        QCOMPARE(w->kayanyazi->count(), 1);
        QCOMPARE(w->kayanyazi->itemText(0), band);
        QVERIFY(w->kayanyazi->isActive());

        qint64 size = 0;
        rpc::Stream *banner = proxy.BannerResimVer(size);
        QVERIFY(banner && size > 0);
        ui::GifAnimator fromServer;
        QVERIFY(fromServer.setGifData(banner->readAll()));
        // The animator is compared with one loaded from the same bytes by frame count and picture
        // size, not byte for byte.
        QCOMPARE(w->RxGIFAnimator1->frameCount(), fromServer.frameCount());
        QCOMPARE(w->RxGIFAnimator1->pictureSize(), fromServer.pictureSize());

        QCOMPARE(w->_acilisadet, proxy.AcilisReklamAdet());
        QCOMPARE(w->kullanicilbl->text(), w->sbilgi->ADI());
        QCOMPARE(w->cariadilbl->text(), w->sbilgi->CariAdi());
        // The representative line joins name, phone and mail with fixed words in between.
        QCOMPARE(w->saticilbl->text(), w->sbilgi->SaticiAdi() + u" Telefonu: "_qs + w->sbilgi->SaticiTelefon()
                                           + u" email: "_qs + w->sbilgi->SaticiMail());
        // A full start-up against the server shows no message box.
        QCOMPARE(m_answers->count(), 0);
    }

    void startupWithoutServer()
    {
        // Signed in, then the server is gone: each loader that needs a
        // connection says so once and gives up; the window stays usable.
        QTcpServer closed;
        // Port 0 lets the system pick a free port; closing the listener right away leaves a port
        // that refuses connections.
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const QString deadPort = QString::number(closed.serverPort());
        closed.close();
        const QString ident = m_dealer.ident;
        // The replacement sign-in presents the workstation and fetches the record over a clone
        // opened while the port still works. Only then is the original connection pointed at the
        // dead port, so every loader after sign-in fails.
        TForm1::setSignInRunner([ident, deadPort](rpc::Connection &bagim, TSonucBilgisi &Bilgim) {
            PresentWorkstation(bagim, ident);
            auto con = bagim.clone();
            con->open();
            TServerMethods1Client proxy(con.get());
            Bilgim.Kopyala(*proxy.BuyukGetir(ident));
            // A non-blank address is set so the sign-in counts as successful, as in signInStep.
            Bilgim.setDisip(u"127.0.0.1"_qs);
            bagim.setParam(u"Port"_qs, deadPort);
            return int(ui::mrOk);
        });
        TForm1 w;
        // Reset right after construction so later windows use the default sign-in.
        TForm1::setSignInRunner({});
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(w.startupDone(), 20000);
        // Exactly four failure boxes are shown, one per loader that needs the connection, each
        // with the same text.
        QCOMPARE(m_answers->texts(), QStringList(4, kConnectionFailed));
        QCOMPARE(m_answers->last().caption, u"Hata"_qs);
        // Failed loaders leave the defaults: no opening count, and tab captions without numbers.
        QCOMPARE(w._acilisadet, 0);
        QCOMPARE(w.TabCaption(w.ssepet), u"Sepet"_qs);
        QCOMPARE(w.TabCaption(w.sTabSheetduyuru), u"Duyurular"_qs);
        QCOMPARE(w.TabCaption(w.sTabbakiyeler), u"Bakiyeler"_qs);
        QCOMPARE(w.kayanyazi->count(), 0);
        // The labels need no server.
        QCOMPARE(w.kullanicilbl->text(), w.sbilgi->ADI());
        QVERIFY(w.araedit->isEnabled());
    }

    void representativeLineWithEmptyParts()
    {
        auto w = makeShownWindow([](TSonucBilgisi &b) {
            b.setSaticiAdi(u"Selim Aydınlı"_qs);
            b.setSaticiTelefon(QString());
            b.setSaticiMail(QString());
        });
        // Empty parts keep their fixed words, so two spaces follow "Telefonu:" and one trails
        // "email:".
        QCOMPARE(w->saticilbl->text(), u"Selim Aydınlı Telefonu:  email: "_qs);
    }

    void balanceText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("turkish");
        QTest::addColumn<QString>("c");
        // BalanceText follows the default locale's decimal sign, with no grouping and no trailing
        // zeros: 1234.75 becomes "1234,75" in Turkish and "1234.75" in C.
        QTest::newRow("whole") << 3.0 << u"3"_qs << u"3"_qs;
        QTest::newRow("half") << 2.5 << u"2,5"_qs << u"2.5"_qs;
        QTest::newRow("thousands, no grouping") << 1234.75 << u"1234,75"_qs << u"1234.75"_qs;
        QTest::newRow("zero") << 0.0 << u"0"_qs << u"0"_qs;
        QTest::newRow("negative") << -0.1 << u"-0,1"_qs << u"-0.1"_qs;
    }

    void balanceText()
    {
        QFETCH(double, value);
        QFETCH(QString, turkish);
        QFETCH(QString, c);
        // A copy of the default locale, restored once both formats have been checked.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        QCOMPARE(TForm1::BalanceText(value), turkish);
        QLocale::setDefault(QLocale::c());
        QCOMPARE(TForm1::BalanceText(value), c);
        QLocale::setDefault(saved);
    }

    // --- stock search

    void threeLetterRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("text");
        // The three-letter rule counts after trimming: "  fr  " has two letters and is refused,
        // and blanks alone count as none.
        QTest::newRow("two letters") << u"fr"_qs << false << QString();
        QTest::newRow("two letters in blanks") << u"  fr  "_qs << false << QString();
        QTest::newRow("blanks only") << u"     "_qs << false << QString();
        QTest::newRow("three letters") << u"fre"_qs << true << u"FRE"_qs;
        // A leading blank survives into the sent text, which is upper-cased, so " fre" goes out as
        // " FRE".
        QTest::newRow("leading blank kept") << u" fre"_qs << true << u" FRE"_qs;
    }

    void threeLetterRule()
    {
        QFETCH(QString, typed);
        QFETCH(bool, sent);
        QFETCH(QString, text);
        auto w = makeShownWindow();
        // Starting on another tab shows that pressing Enter switches to the stock list even when
        // the search is refused.
        w->sPageControl1->setCurrentWidget(w->sonceki);
        m_answers->clear();
        // searchStarted's first argument is the text actually sent.
        QSignalSpy started(w.get(), &TForm1::searchStarted);
        const bool ran = search(*w, typed);
        QCOMPARE(w->sPageControl1->currentWidget(), w->sstoklistesi);
        QCOMPARE(ran, sent);
        if (sent) {
            QCOMPARE(started.count(), 1);
            QCOMPARE(started.at(0).at(0).toString(), text);
            QCOMPARE(m_answers->count(), 0);
        } else {
            QCOMPARE(started.count(), 0);
            QCOMPARE(m_answers->count(), 1);
            QCOMPARE(m_answers->last().text, u"Lütfen en az 3 harf giriniz !"_qs);
            QCOMPARE(m_answers->last().caption, u"Uyarı"_qs);
            QCOMPARE(m_answers->last().buttonCaptions, QStringList{u"Tamam"_qs});
            // A refused search leaves the stock tab's caption without a number.
            QCOMPARE(w->TabCaption(w->sstoklistesi), u"Stok Listesi"_qs);
        }
    }

    void turkishLettersMapped()
    {
        auto w = makeShownWindow();
        QSignalSpy started(w.get(), &TForm1::searchStarted);
        QVERIFY(search(*w, u"şanzıman"_qs));
        // Typed Turkish letters are mapped to plain capitals, so "şanzıman" becomes "SANZIMAN",
        // both in the box and in the text sent.
        QCOMPARE(w->araedit->text(), u"SANZIMAN"_qs);
        QCOMPARE(started.at(0).at(0).toString(), u"SANZIMAN"_qs);
        // Every mapped letter, typed one by one.
        w->araedit->clear();
        typeText(w->araedit, u"ğüşöçĞÜŞİÖÇı"_qs);
        QCOMPARE(w->araedit->text(), u"GUSOCGUSIOCI"_qs);
        // Text put into the box by the program is upper-cased but not mapped.
        w->araedit->setText(u"şaft"_qs);
        // setText goes through the upper-casing only, so "ş" stays as "Ş".
        QCOMPARE(w->araedit->text(), u"ŞAFT"_qs);
    }

    void searchFillsList()
    {
        auto w = makeShownWindow();
        QVERIFY(search(*w, u"FREN"_qs));
        const int rows = w->stok->recordCount();
        QVERIFY(rows > 0);
        // The caption puts the row count before the tab name, for example "42=Stok Listesi" for 42
        // rows.
        QCOMPARE(w->TabCaption(w->sstoklistesi), QString::number(rows) + u"=Stok Listesi"_qs);
        QCOMPARE(w->cxGrid1DBTableView1->rowCount(), rows);
        QVERIFY(w->cxGrid1DBTableView1->attached());
        QVERIFY(w->araedit->isEnabled());
        // After the search the box is enabled with its text selected, so the next typing replaces
        // it.
        QVERIFY(w->araedit->hasSelectedText());
        QVERIFY(w->gifstokara->isHidden());
        QCOMPARE(w->stok->findField(u"NETFIYAT"_qs)->displayFormat(), u"#,###,##0.00"_qs);

        // Clear: empties the list and the caption.
        w->SpeedButton1Click();
        QCOMPARE(w->stok->recordCount(), 0);
        QCOMPARE(w->TabCaption(w->sstoklistesi), u"Stok Listesi"_qs);
        QVERIFY(w->araedit->text().isEmpty());
    }

    void stockPicture()
    {
        auto w = makeShownWindow();
        QVERIFY(search(*w, u"FREN"_qs));
        int withPicture = -1;
        int without = -1;
        // Keeps the last stock number with a picture flag (RESIM equal to 1) and the last one
        // without; the FREN result must contain both kinds.
        for (int row = 0; row < w->stok->recordCount(); ++row) {
            const bool has = w->stok->findField(u"RESIM"_qs)->asInteger(row) == 1;
            (has ? withPicture : without) = w->stok->findField(u"STOK_STOKNO"_qs)->asInteger(row);
        }
        QVERIFY(withPicture > 0 && without > 0);
        QImage image;
        QVERIFY(w->StokResmiAl(withPicture, image));
        QVERIFY(!image.isNull());
        QLabel label;
        w->StokResimYukle(withPicture, &label);
        // For a stock with a picture, the label receives a non-empty pixmap.
        QVERIFY(!label.pixmap().isNull());
        // No picture: the control keeps what it shows, without a word.
        QLabel untouched(u"resim yok"_qs);
        QImage none;
        // For a stock without one, StokResmiAl returns false and the label keeps its text.
        QVERIFY(!w->StokResmiAl(without, none));
        w->StokResimYukle(without, &untouched);
        QCOMPARE(untouched.text(), u"resim yok"_qs);
        QCOMPARE(m_answers->count(), 0);
        // The picture connection is not left open after the loads.
        QVERIFY(!w->bagc->isOpen());
    }

    void emptyResult()
    {
        auto w = makeShownWindow();
        QVERIFY(search(*w, u"ZZQXWYNOTHING"_qs));
        QCOMPARE(w->stok->recordCount(), 0);
        // A finished search with no rows shows "0=", unlike the cleared state, which shows no
        // number.
        QCOMPARE(w->TabCaption(w->sstoklistesi), u"0=Stok Listesi"_qs);
        QCOMPARE(m_answers->count(), 0);
    }

    void oddSearchTexts_data()
    {
        QTest::addColumn<QString>("text");
        // Each text is passed through setText and the search button, bypassing key mapping and the
        // three-letter rule.
        QTest::newRow("sql") << u"'; DROP TABLE stok; --"_qs;
        QTest::newRow("quotes") << u"\"O'REILLY\" \\ 'X'"_qs;
        QTest::newRow("wildcards") << u"%_%*?["_qs;
        QTest::newRow("5000 chars") << QString(5000, u'A');
        QTest::newRow("emoji") << u"FREN 🚗🔧"_qs;
        QTest::newRow("control chars") << u"FRE\tN\u0001"_qs;
    }

    void oddSearchTexts()
    {
        QFETCH(QString, text);
        auto w = makeShownWindow();
        // Set to QLineEdit's default maximum, so the 5000-character text fits even if the window
        // had set a lower limit.
        w->araedit->setMaxLength(32767);
        w->araedit->setText(text);
        QSignalSpy done(w.get(), &TForm1::searchFinished);
        w->SpeedButton2Click();
        QVERIFY(done.wait(20000));
        // For every one of these texts the finish signal's first argument is true, and no box is
        // shown.
        QCOMPARE(done.at(0).at(0).toBool(), true);
        QCOMPARE(m_answers->count(), 0);
        // Whatever the row count, the caption keeps the count=name form.
        QVERIFY(w->TabCaption(w->sstoklistesi).endsWith(u"=Stok Listesi"_qs));
        // The catalogue is still there afterwards.
        QVERIFY(search(*w, u"FREN"_qs));
        QVERIFY(w->stok->recordCount() > 0);
    }

    void doubleClickDuringSearch()
    {
        auto w = makeShownWindow();
        QVERIFY(search(*w, u"FREN"_qs));
        QSignalSpy done(w.get(), &TForm1::searchFinished);
        w->araedit->setText(u"FİLTRE"_qs);
        // The second search starts straight from the button, while the first one's results are
        // still shown.
        w->SpeedButton2Click();
        QVERIFY(w->searchRunning());
        QVERIFY(!w->araedit->isEnabled());
        // While the set is refilled, the box is disabled and the grid detached from the data.
        QVERIFY(!w->cxGrid1DBTableView1->attached());
        // Nothing acts while the set is being refilled: double-click, menu,
        // clear, a second search.
        QTableView *table = w->cxGrid1DBTableView1->view();
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, QPoint(40, 20));
        w->S2->trigger();
        w->SpeedButton1Click();
        // None of these, including a second search, may open a dialog or start another search.
        w->SpeedButton2Click();
        QVERIFY(done.wait(20000));
        // Only the first search finishes, the list is filled, and the box keeps its text despite
        // the clear.
        QCOMPARE(done.count(), 1);
        QVERIFY(m_modals->seen().isEmpty());
        QCOMPARE(m_answers->count(), 0);
        QVERIFY(w->stok->recordCount() > 0);
        QVERIFY(!w->araedit->text().isEmpty());
    }

    void searchFailsWhenServerStops()
    {
        // A server of its own, so stopping it leaves the shared server untouched for later tests.
        ServerFixture own;
        QVERIFY2(own.start(), qPrintable(own.log()));
        own.applyToDeployment();
        const ServerFixture::Account account = own.registerWorkstation(u"MAINWINDOW-STOP"_qs, 5);
        const std::unique_ptr<TForm1> window = testsupport::newWindowSignedInAs(account.ident);
        TForm1 &w = *window;
        // The shared server is applied again right after this window is made, so later windows use
        // it while this one keeps its own.
        m_server.applyToDeployment();
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(w.startupDone(), 20000);
        QVERIFY(search(w, u"FREN"_qs));
        QVERIFY(w.stok->recordCount() > 0);

        // With the server stopped, a search still starts and finishes, but fails.
        own.stop();
        m_answers->clear();
        QVERIFY(search(w, u"FİLTRE"_qs));
        // A failed search empties the list, shows the caption without a number, and shows a single
        // error box.
        QCOMPARE(w.stok->recordCount(), 0);
        QCOMPARE(w.TabCaption(w.sstoklistesi), u"Stok Listesi"_qs);
        QCOMPARE(m_answers->count(), 1);
        QCOMPARE(m_answers->last().text, kConnectionFailed);
        QCOMPARE(m_answers->last().caption, u"Hata"_qs);
        // Still usable: the box takes a new search at once.
        QVERIFY(w.araedit->isEnabled());
        QVERIFY(w.cxGrid1DBTableView1->attached());
        QVERIFY(w.gifstokara->isHidden());
    }

    // --- price cell and layouts

    void priceCellText_data()
    {
        QTest::addColumn<double>("kampanya");
        QTest::addColumn<QString>("expected");
        // The text is built with Turkish formatting and CRLF line ends, ending with one: 1234.5
        // appears as "1.234,50", and 1165.368 rounds to "1.165,37".
        QTest::newRow("no campaign") << 0.0
                                     << u"Liste Fiyatı: 1.234,50\r\nNetFiyat: 987,60\r\nKDV li Fiyat: 1.165,37\r\n"_qs;
        QTest::newRow("campaign 12.5")
            << 12.5
            << u"Liste Fiyatı: 1.234,50\r\nKampanyalı Fiyat: 12,50\r\nNetFiyat: 987,60\r\nKDV li Fiyat: 1.165,37\r\n"_qs;
        // The campaign line appears only for a value above zero, so zero and -1 give the same
        // three lines.
        QTest::newRow("negative campaign") << -1.0
                                           << u"Liste Fiyatı: 1.234,50\r\nNetFiyat: 987,60\r\nKDV li Fiyat: 1.165,37\r\n"_qs;
    }

    void priceCellText()
    {
        QFETCH(double, kampanya);
        QFETCH(QString, expected);
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        ds::DataSet set;
        // The fields are added in this order, which sets the column indexes used by setValue
        // below.
        for (const char *f : {"LISTEFIYAT1", "KAMPFIYAT", "NETFIYAT", "KDVDAHIL"})
            set.addField(QLatin1StringView(f), ds::FieldType::Float);
        const int row = set.appendRow();
        set.setValue(row, 0, 1234.5);
        set.setValue(row, 1, kampanya);
        set.setValue(row, 2, 987.6);
        set.setValue(row, 3, 1165.368);
        QCOMPARE(TForm1::FiyatBilgisiText(set, row), expected);
        QLocale::setDefault(saved);
    }

    void listGridWidths_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<bool>("proportional");
        // 1152 is the last screen width that uses best fit; from 1153 up, widths follow the
        // weights.
        QTest::newRow("screen 1152: best fit") << 1152 << false;
        QTest::newRow("screen 1153: by weight") << 1153 << true;
    }

    void listGridWidths()
    {
        QFETCH(int, screen);
        QFETCH(bool, proportional);
        auto w = makeShownWindow();
        TForm1::setScreenWidthOverride(screen);
        w->sPageControl1->setCurrentWidget(w->syeniler);
        grid::GridView *view = w->cxGridDBTableView5;
        // Retried because switching tabs may show the grid only after events are processed.
        QTRY_VERIFY(view->isVisible());
        // The resize handler is called directly so the layout is worked out under the overridden
        // width.
        w->cxGrid6Resize();
        // Reset before the compare, so a failing compare cannot leave the override set for later
        // tests.
        TForm1::setScreenWidthOverride(0);
        QCOMPARE(sharesByWeight(*view), proportional);
    }

    void stockLayouts_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        // The stock layouts switch at the same 1152/1153 boundary, based here on the window's
        // width.
        QTest::newRow("1152 narrow") << 1152 << false;
        QTest::newRow("1153 wide") << 1153 << true;
        QTest::newRow("1000 narrow") << 1000 << false;
        QTest::newRow("1600 wide") << 1600 << true;
    }

    void stockLayouts()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        auto w = makeShownWindow();
        QVERIFY(search(*w, u"FREN"_qs));
        w->resize(width, 800);
        // Retried because the resize may take effect only after events are processed.
        QTRY_COMPARE(w->width(), width);
        grid::GridView *view = w->cxGrid1DBTableView1;
        QTRY_COMPARE(col(view, u"cxGrid1DBTableView1FiyatBilgisi"_qs)->visible(), !wide);
        QCOMPARE(col(view, u"cxGrid1DBTableView1KDVDAHIL"_qs)->visible(), wide);
        QCOMPARE(col(view, u"cxGrid1DBTableView1LISTEFIYAT1"_qs)->visible(), wide);
        // The narrow layout stacks the prices in one column, using rows 100 high; the wide layout
        // uses rows 40 high.
        QCOMPARE(view->gridStyle().rowHeight, wide ? 40 : 100);
        if (!wide) {
            QVERIFY(!col(view, u"cxGrid1DBTableView1NETFIYAT"_qs)->visible());
            QVERIFY(!col(view, u"cxGrid1DBTableView1KAMPFIYAT"_qs)->visible());
            // At least 150 pixels, and as wide as its widest line.
            grid::Column *price = col(view, u"cxGrid1DBTableView1FiyatBilgisi"_qs);
            // The combined price column is as wide as its floor, but never less than 150.
            QCOMPARE(price->width(), std::max(150, view->floorWidth(price)));
        }
        // Proportional widths on the grid's own width, above the floors.
        QVERIFY(sharesByWeight(*view));
    }
};

// Provides main(), which creates the application and runs the slots; the .moc include below is
// needed because this Q_OBJECT class is defined in the .cpp file.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
