// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The sales representative's workspace against the real server: the
// customer selection and status board (counts, search, status lists, the
// card, choosing, "Vazgeç"), its reports into the Documents folder (a short
// download saved nowhere), the balances of the focused customer, the server
// going away with the window open, the main window's customer switch, and
// the reports window with its groups.
#include "account/raporformu.h"
#include "core/utils.h"
#include "mainwindow/Unit1.h"
#include "orders/bakiyesiparisleru.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/os/system.h"
#include "platform/rpc/connection.h"
#include "platform/rpc/daynumber.h"
#include "platform/rpc/frame.h"
#include "platform/ui/messagedialog.h"
#include "remote/proxim.h"
#include "salesrep/seccariu.h"
#include "salesrep/tarihsecu.h"
#include "support/dialogs.h"
#include "support/direct.h"
#include "support/fakeserver.h"
#include "support/mainwindow.h"
#include "support/network.h"
#include "support/serverfixture.h"

#include <QCborArray>
#include <QCborMap>
#include <QDir>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTcpSocket>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <chrono>
#include <csignal>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Demo representative accounts handed to ServerFixture::demoAccount. The search and status-list
// expectations below are Rep1's customers. Rep2 is used for the "type 2" balances row and for the
// basket-emptying test that runs last.
constexpr int Rep1 = 1001;
constexpr int Rep2 = 1002;
// The dealer account that the reports and balances tests focus in the list. It must be one of the
// rows sBitBtn2Click lists, or focus() fails.
constexpr int Dealer = ServerFixture::DealerAccount;

// Collects the CARINO of every record in row order. The active() check comes first in the loop
// condition, so a set that was never opened gives an empty list and compares equal to an empty
// expectation.
QList<int> carinos(const ds::DataSet &set)
{
    QList<int> out;
    // The field index is looked up again for each row. The list keeps the set's own order, so
    // expectations are written in that order.
    for (int r = 0; set.active() && r < set.recordCount(); ++r)
        out << set.field(set.fieldIndex(u"CARINO"_s))->asInteger(r);
    return out;
}

// Sets the whole text at once and then presses Return on the box. Only the window's Enter handling
// runs, not any per-keystroke handling, and the box keeps focus for the checks that follow.
void typeEnter(QLineEdit *box, const QString &text)
{
    box->setText(text);
    QTest::keyClick(box, Qt::Key_Return);
}

} // namespace

// Each test builds its own window against the one ServerFixture started in initTestCase, so all
// tests share the server's data. emptyBasketCountLeavesTheButtonBlank changes that data and is
// declared last, because Qt Test runs slots in declaration order.
class TestSalesRep : public QObject
{
    Q_OBJECT

    ServerFixture m_server;
    // Rebuilt in init, so processEnds and shellOpens count only what the current test caused.
    std::unique_ptr<os::ActionLog> m_actions;
    // Catches message boxes. Tests read how many were shown and their texts, kinds and styles; a
    // count of zero means no message appeared.
    std::unique_ptr<testsupport::DialogAnswerer> m_answers;
    // Answers modal dialogs through setHandler, and the handler's return value becomes the
    // dialog's result.
    std::unique_ptr<testsupport::ModalAnswerer> m_modals;
    // Owned here because the window receives only a raw pointer. Each selection() call replaces
    // it, so a window from an earlier call must not be used after another call.
    std::unique_ptr<rpc::Connection> m_bag;
    // The record the selection window writes a choice into. selection() refills it from the server
    // for the representative, so before any choice it holds the representative's own CARINO.
    TSonucBilgisi m_bilgi;

    // The selection window of a demo representative, prepared as its openers do.
    std::unique_ptr<Tseccari> selection(int account = Rep1)
    {
        // The demo account supplies the user, password and number for both the window's connection
        // and the direct record below.
        const ServerFixture::Account rep = ServerFixture::demoAccount(account);
        m_bag = m_server.connectionAs(rep);
        // Direct reaches the server as the same representative without any window, giving the
        // record the window starts from.
        testsupport::Direct direct(m_server, rep);
        m_bilgi.Kopyala(direct.bilgi());
        auto w = std::make_unique<Tseccari>();
        // Both pointers are raw, so m_bag and m_bilgi must outlive the returned window.
        w->bag = m_bag.get();
        w->bilgim = &m_bilgi;
        // These two calls prepare the window before it is shown: the basket count on sepettus and
        // the status counts on the buttons, as preparedWindow checks.
        w->SepetSayisiYaz();
        w->TusSonuclari();
        return w;
    }

    // Focuses the row of a customer in the window's list.
    static void focus(Tseccari &w, int carino)
    {
        // QVERIFY in a helper only returns from focus. The failure is recorded and the test fails,
        // but the caller's remaining lines still run.
        QVERIFY(w.CARILER->locate(u"CARINO"_s, carino));
    }

private slots:
    void initTestCase()
    {
        // Turkish locale, so numbers come out as "12.640,10" and upper-casing maps i to İ, as the
        // card and search rows expect.
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        QVERIFY2(m_server.start(), qPrintable(m_server.log()));
        m_server.applyToDeployment();
        // The wait between connection attempts ignores its argument and returns at once, so
        // failing opens in serverGoneWindowStays retry without sleeping.
        SetOpenRetryWait([](int) {});
    }

    void init()
    {
        // Fresh per test, so counts and handlers from one test never reach the next.
        m_actions = std::make_unique<os::ActionLog>();
        m_answers = std::make_unique<testsupport::DialogAnswerer>();
        m_modals = std::make_unique<testsupport::ModalAnswerer>();
    }

    void cleanup()
    {
        // Released in reverse order of creation.
        m_modals.reset();
        m_answers.reset();
        m_actions.reset();
    }

    void preparedWindow()
    {
        auto w = selection();
        QCOMPARE(w->windowTitle(), u"Cari Seçimi"_s);
        // The counts as the server gives them, on the buttons in order.
        testsupport::Direct direct(m_server, ServerFixture::demoAccount(Rep1));
        // The expected counts come from the server itself, so this check holds whatever order data
        // the fixture contains. copy().release() hands the call a raw record.
        TTusSonuclari counts;
        counts.Kopyala(*direct.proxy()->TusSonuclariVer(direct.copy().release()));
        // The basket count is fixed at 3 because emptyBasketCountLeavesTheButtonBlank, which
        // empties those baskets, runs after this test.
        QCOMPARE(w->sepettus->text(), u"3"_s);
        const QStringList shown{w->alinditus->text(), w->onaylanditus->text(), w->goruldutus->text(),
                                w->parcalihazirlandi->text(), w->hazirlanditus->text(), w->sevktus->text()};
        QCOMPARE(shown, QStringList({QString::number(counts.Alindi()), QString::number(counts.Onaylandi()),
                                     QString::number(counts.Goruldu()), QString::number(counts.ParcaliHazirlandi()),
                                     QString::number(counts.Hazirlandi()), QString::number(counts.SevkEdildi())}));
        QCOMPARE(w->sepettus->toolTip(), u"Sipariş sepetinde \nstok olan carileri listeler."_s);
        // sBitBtn2 carries no caption.
        QCOMPARE(w->sBitBtn2->text(), QString());
        // Nothing listed, no card, until the user asks.
        QVERIFY(!w->CARILER->active() || w->CARILER->recordCount() == 0);
        QVERIFY(w->GroupBox1->isHidden());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QCOMPARE(QApplication::focusWidget(), w->NEdit1);
    }

    void search_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("found");
        // Matching follows Turkish case rules: lower-case "güneş" finds the upper-case name,
        // surrounding blanks are dropped, and a dotless ı matches the capital İ.
        QTest::newRow("a name in lower case") << u"güneş"_s << QList<int>{1009};
        QTest::newRow("blanks around the text") << u"  İLKER  "_s << QList<int>{1010};
        QTest::newRow("a dotless i where an i is meant") << u"ılker"_s << QList<int>{1010};
        // An empty box lists all six of Rep1's customers, in CARINO order.
        QTest::newRow("empty: every customer") << QString() << QList<int>{1003, 1005, 1007, 1008, 1009, 1010};
        QTest::newRow("nobody") << u"XYZQ"_s << QList<int>{};
        // Text shaped like SQL is searched as a name and matches nobody, rather than every row.
        QTest::newRow("SQL in the text") << u"' OR 1=1 --"_s << QList<int>{};
    }

    void search()
    {
        QFETCH(QString, typed);
        auto w = selection();
        // Shown and exposed, so the focus and selection checks after Enter are meaningful.
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        typeEnter(w->NEdit1, typed);
        QTEST(carinos(*w->CARILER), "found");
        // Enter leaves the text selected in the box for the next search.
        QCOMPARE(QApplication::focusWidget(), w->NEdit1);
        QCOMPARE(w->NEdit1->selectedText(), w->NEdit1->text());
        // The footer under CARIKOD shows the row count: six rows give "6", no rows give "0".
        QCOMPARE(w->cxGrid1DBTableView1->footerText(u"cxGrid1DBTableView1CARIKOD"_s),
                 QString::number(carinos(*w->CARILER).size()));
        // The card follows the list: hidden when nothing is listed, shown otherwise.
        QCOMPARE(w->GroupBox1->isHidden(), carinos(*w->CARILER).isEmpty());
        // Turkish captions, not the server's field names.
        for (grid::Column *c : w->cxGrid1DBTableView1->columns())
            QVERIFY2(c->caption() != c->fieldName(), qPrintable(c->fieldName()));
        QCOMPARE(w->cxGrid1DBTableView1->columnByField(u"TLBAKIYE"_s)->caption(), u"Bakiye"_s);
        // No search raises a message box, an empty result included.
        QCOMPARE(m_answers->count(), 0);
    }

    void everyCustomerClearsTheBox()
    {
        auto w = selection();
        w->NEdit1->setText(u"GÜNEŞ"_s);
        // sBitBtn2 lists every customer and clears what was typed, so the six rows come from the
        // button, not from the text.
        w->sBitBtn2->click();
        QVERIFY(w->NEdit1->text().isEmpty());
        QCOMPARE(carinos(*w->CARILER).size(), 6);
    }

    void statusButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QList<int>>("found");
        // Each button lists the customers that have orders in that state; 1005 appears in every
        // list.
        QTest::newRow("basket") << u"sepettus"_s << QList<int>{1005, 1007, 1009};
        QTest::newRow("new") << u"alinditus"_s << QList<int>{1005, 1007};
        QTest::newRow("approved") << u"onaylanditus"_s << QList<int>{1003, 1005, 1008};
        QTest::newRow("seen") << u"goruldutus"_s << QList<int>{1005, 1007};
        QTest::newRow("partly prepared") << u"parcalihazirlandi"_s << QList<int>{1005, 1009};
        QTest::newRow("prepared") << u"hazirlanditus"_s << QList<int>{1005, 1010};
        QTest::newRow("dispatched") << u"sevktus"_s << QList<int>{1003, 1005, 1008, 1010};
    }

    void statusButtons()
    {
        QFETCH(QString, button);
        auto w = selection();
        // Text is typed first to show that the status buttons ignore it.
        w->NEdit1->setText(u"KAYALAR"_s);
        // The button is found by the objectName from the data row.
        w->findChild<QToolButton *>(button)->click();
        QTEST(carinos(*w->CARILER), "found");
        // The box is not a filter of the lists.
        QCOMPARE(w->NEdit1->text(), u"KAYALAR"_s);
        // The first row is focused after each list.
        QCOMPARE(w->cxGrid1DBTableView1->focusedRow(), 0);
    }

    void customerCard()
    {
        auto w = selection();
        // The full list comes first, so focus() can find 1009.
        w->sBitBtn2Click();
        focus(*w, 1009);
        QVERIFY(!w->GroupBox1->isHidden());
        QCOMPARE(w->CardText(u"CARIKOD"_s), u"120.02.009"_s);
        QCOMPARE(w->CardText(u"CARIADI"_s), u"GÜNEŞ OTOMOTİV SAN. TİC."_s);
        // The card joins the address fields with newlines and leaves a trailing newline after the
        // single phone number. The balance uses Turkish separators followed by " (B)".
        QCOMPARE(w->CardText(u"ADRES1"_s), u"Sanayi Sitesi 9. Blok No: 39\nKat 1\nSEYHAN/ADANA"_s);
        QCOMPARE(w->CardText(u"VERGIDAIRESI"_s), u"ADANA/1007990271"_s);
        QCOMPARE(w->CardText(u"TEL1"_s), u"0269 444 1009\n"_s);
        QCOMPARE(w->CardText(u"INDIRIM"_s), u"40+5"_s);
        QCOMPARE(w->CardText(u"VADE"_s), u"90"_s);
        QCOMPARE(w->CardText(u"TLBAKIYE"_s), u"12.640,10 (B)"_s);
        // A list that comes back empty takes the card away.
        typeEnter(w->NEdit1, u"XYZQ"_s);
        QVERIFY(w->GroupBox1->isHidden());
    }

    void choosing_data()
    {
        QTest::addColumn<int>("carino");
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("Seç on a customer") << 1007 << false << true;
        QTest::newRow("double-click on a customer") << 1009 << true << true;
        // A row whose CARINO is 0 must not be chosen: the dialog stays unaccepted and the record
        // keeps its values.
        QTest::newRow("a row numbered 0") << 0 << false << false;
    }

    void choosing()
    {
        QFETCH(int, carino);
        QFETCH(bool, doubleClick);
        QFETCH(bool, chosen);
        auto w = selection();
        w->sBitBtn2Click();
        if (carino == 0) {
            // A row the server could send: a customer without a number.
            w->CARILER->setValue(0, w->CARILER->fieldIndex(u"CARINO"_s), 0);
            w->cxGrid1DBTableView1->setFocusedRow(0);
        } else {
            focus(*w, carino);
        }
        // A separate snapshot of the record taken before choosing, built in a lambda so it can be
        // const. Comparing against it shows which fields the choice changed.
        const TSonucBilgisi before = [this] {
            TSonucBilgisi b;
            b.Kopyala(m_bilgi);
            return b;
        }();
        if (doubleClick) {
            const int row = w->cxGrid1DBTableView1->focusedRow();
            // Emits the grid's own doubleClicked signal for the focused row on the CARIADI column,
            // as a real double click would.
            emit w->cxGrid1DBTableView1->doubleClicked(row, w->cxGrid1DBTableView1->column(u"cxGrid1DBTableView1CARIADI"_s));
        } else {
            w->Button1->click();
        }
        // The dialog is accepted exactly when the row is chosen.
        QCOMPARE(w->result() == QDialog::Accepted, chosen);
        if (!chosen) {
            QCOMPARE(m_bilgi.CARINO(), before.CARINO());
            QCOMPARE(m_bilgi.CariAdi(), before.CariAdi());
            return;
        }
        QCOMPARE(m_bilgi.CARINO(), carino);
        // The code is built from the last three digits, zero padded: 1007 % 1000 = 7 gives
        // "120.02.007", and 1009 gives "120.02.009".
        QCOMPARE(m_bilgi.carikod(), u"120.02.%1"_s.arg(carino % 1000, 3, 10, QChar(u'0')));
        QVERIFY(!m_bilgi.CariAdi().isEmpty() && m_bilgi.CariAdi() != before.CariAdi());
        // Everything else is still the representative's.
        QCOMPARE(m_bilgi.ADI(), before.ADI());
        QCOMPARE(m_bilgi.Sirano(), before.Sirano());
        QCOMPARE(m_bilgi.MusteriTipi(), before.MusteriTipi());
        QCOMPARE(m_bilgi.SaticiAdi(), before.SaticiAdi());
        QCOMPARE(m_bilgi.BILGISAYARID(), before.BILGISAYARID());
    }

    void vazgecEndsTheProgram()
    {
        auto w = selection();
        // Button2 at start ends the program: one process end, the dialog not accepted, and the
        // record still the representative's.
        w->Button2->click();
        QCOMPARE(m_actions->processEnds(), 1);
        QVERIFY(w->result() != QDialog::Accepted);
        QCOMPARE(m_bilgi.CARINO(), Rep1);
    }

    void reports_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("twoDates");
        QTest::addColumn<QString>("file");
        // Each row names the QAction by objectName, says whether the date dialog shows its second
        // picker, and gives the file name expected in the Documents folder.
        QTest::newRow("account summary of the focused customer") << u"C1"_s << false << u"rapor1011.pdf"_s;
        // The focused row only opens it: the report is the signed-in account's.
        QTest::newRow("sales table") << u"CariAlSatTablosuSatcl1"_s << true << u"rapor1008.pdf"_s;
        QTest::newRow("portfolio receivables") << u"CariTopluAlacakVadeleri1"_s << false << u"rapor6.pdf"_s;
    }

    void reports()
    {
        QFETCH(QString, item);
        QFETCH(bool, twoDates);
        QFETCH(QString, file);
        auto w = selection();
        w->sBitBtn2Click();
        focus(*w, Dealer);
        // Removed first, so a file left by an earlier run cannot satisfy the checks.
        const QString path = QDir(DocumentsFolder()).filePath(file);
        QFile::remove(path);
        bool secondShown = false;
        // Only the date dialog is accepted, with its first picker set 30 days back; any other
        // dialog is rejected. Whether the second picker was visible is recorded for the twoDates
        // column.
        m_modals->setHandler([&](QDialog *d) -> std::optional<int> {
            auto *dates = qobject_cast<Ttarihsec *>(d);
            if (!dates)
                return QDialog::Rejected;
            secondShown = !dates->DateTimePicker2()->isHidden();
            dates->DateTimePicker1()->setDate(QDate::currentDate().addDays(-30));
            return QDialog::Accepted;
        });
        w->findChild<QAction *>(item)->trigger();
        QCOMPARE(secondShown, twoDates);
        // Opened on the desktop; without a main window's status line a
        // message says where it is.
        QCOMPARE(m_answers->texts(), QStringList{u"Dosya kaydedildi: %1"_s.arg(QDir::toNativeSeparators(path))});
        // Exactly one shell open, of the saved file itself.
        QCOMPARE(m_actions->shellOpens().size(), 1);
        QCOMPARE(m_actions->shellOpens().constFirst().target, path);
        QFile saved(path);
        QVERIFY2(saved.open(QIODevice::ReadOnly), qPrintable(path));
        // The saved bytes start with the PDF header, so a real report arrived rather than an empty
        // file.
        QVERIFY(saved.readAll().startsWith("%PDF-"));
        QCOMPARE(m_actions->shellOpens().size(), 1);
        QCOMPARE(m_actions->shellOpens().first().target, path);

        // Closed without "Seç": nothing asked of the server, nothing opened.
        m_modals->setHandler([](QDialog *) { return QDialog::Rejected; });
        // Second run: the date dialog is rejected, so the shell-open count stays at one.
        w->findChild<QAction *>(item)->trigger();
        QCOMPARE(m_actions->shellOpens().size(), 1);
    }

    void reportCutShortIsNotSaved()
    {
        // RaporDosyasi gives the path a report of that number for that account is saved to. A file
        // written there beforehand shows whether the cut-short download replaces it.
        const QString path = Tseccari::RaporDosyasi(6, Dealer);
        QFile older(path);
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("%PDF-1.4 an older report");
        older.close();
        // The report is announced at 4,000 bytes; 100 come before the line drops.
        FakeServer fake([](QTcpSocket &socket, rpc::FrameChannel &channel) {
            // Reads one request frame, then answers with seven empty values, the size 4000 and a
            // stream entry announcing 4000 bytes. It sends only 100 of them: "%PDF-1.4" is 8
            // bytes, plus 92 'x'.
            channel.read();
            QCborArray values;
            for (int i = 0; i < 7; ++i)
                values.append(QCborValue());
            values.append(qint64(4000));
            values.append(QCborMap{{u"stream"_s, qint64(4000)}});
            channel.write(QCborMap{{u"values"_s, values}});
            channel.write(QCborValue(QByteArray("%PDF-1.4").append(QByteArray(92, 'x'))));
            // Flushed before abort so the 100 bytes leave; abort then drops the connection without
            // a normal close.
            socket.flush();
            socket.abort();
        });
        auto w = selection();
        // A connection of its own, pointed at the fake server's port on the loopback host. The
        // window's bag is switched to it for the one download.
        rpc::Connection fakeBag;
        fakeBag.setParam(u"HostName"_s, u"127.0.0.1"_s);
        fakeBag.setParam(u"Port"_s, QString::number(fake.port()));
        w->bag = &fakeBag;
        // RaporIndir returns false for the short stream and shows one error message.
        QVERIFY(!w->RaporIndir(6, Dealer, u"Selim Aydınlı"_s, QDate::currentDate(), QDate::currentDate()));
        QCOMPARE(m_answers->texts(), QStringList{u"Rapor eksik geldi, kaydedilmedi. Lütfen tekrar deneyiniz."_s});
        QCOMPARE(m_answers->last().kind, int(ui::Error));
        // The older file is left unchanged, and nothing is opened.
        QVERIFY(older.open(QIODevice::ReadOnly));
        QCOMPARE(older.readAll(), QByteArray("%PDF-1.4 an older report"));
        QVERIFY(m_actions->shellOpens().isEmpty());
    }

    void balancesOfTheFocusedCustomer_data()
    {
        QTest::addColumn<int>("account");
        QTest::addColumn<bool>("repricing");
        QTest::newRow("type 1") << Rep1 << false;
        QTest::newRow("type 2 may reprice") << Rep2 << true;
    }

    void balancesOfTheFocusedCustomer()
    {
        QFETCH(int, account);
        QFETCH(bool, repricing);
        auto w = selection(account);
        w->sBitBtn2Click();
        focus(*w, Dealer);
        // Defaults that fail the comparisons if the dialog never appears: no customer number and
        // -1 rows.
        int shownFor = 0;
        int rows = -1;
        bool priceItem = false;
        m_modals->setHandler([&](QDialog *d) -> std::optional<int> {
            // Only Tbakiyesiparisler is inspected: its record's CARINO, the rows in bakiyesepet
            // and whether F1 is visible. Every dialog is rejected.
            if (auto *b = qobject_cast<Tbakiyesiparisler *>(d)) {
                shownFor = b->bilgi->CARINO();
                rows = b->bakiyesepet->recordCount();
                priceItem = b->F1->isVisible();
            }
            return QDialog::Rejected;
        });
        w->B1Click();
        // Expected rows come from a direct call as the dealer for its own account, so the check
        // follows the fixture's data.
        testsupport::Direct dealer(m_server, ServerFixture::demoAccount(Dealer));
        ds::DataSet open;
        open.copyFrom(*dealer.proxy()->BakiyelerVer2(Dealer));
        QCOMPARE(shownFor, Dealer);
        QCOMPARE(rows, open.recordCount());
        QCOMPARE(priceItem, repricing);
        QCOMPARE(m_bilgi.CARINO(), account); // the record itself is left alone
    }

    // A busy server that takes longer than a moment to greet (here stopped
    // for 700 ms) still answers the search; only a hung one fails it.
    void slowServerStillSearched()
    {
        auto w = selection();
        // SIGSTOP freezes the server process. A thread sends SIGCONT after 700 ms while the main
        // thread sits in the search, so the search must wait out the pause.
        const pid_t pid = pid_t(m_server.pid());
        QCOMPARE(::kill(pid, SIGSTOP), 0);
        std::thread resume([pid] {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            ::kill(pid, SIGCONT);
        });
        typeEnter(w->NEdit1, u"GÜNEŞ"_s);
        // Joined before any check, because a std::thread still joinable at destruction calls
        // std::terminate, and a failing QCOMPARE would return early.
        resume.join();
        QCOMPARE(carinos(*w->CARILER), QList<int>{1009});
        // The pause raised no message.
        QCOMPARE(m_answers->count(), 0);
    }

    void serverGoneWindowStays()
    {
        auto w = selection();
        w->sBitBtn2Click();
        QCOMPARE(w->CARILER->recordCount(), 6);
        // The window shares m_bag, so pointing its port at a closed loopback port makes both calls
        // that follow fail.
        m_bag->setParam(u"Port"_s, QString::number(testsupport::closedLoopbackPort()));
        w->sevktusClick();
        typeEnter(w->NEdit1, u"GÜNEŞ"_s);
        // Two failures give two messages in error-report style. The list keeps its six earlier
        // rows, and the program is not ended.
        QCOMPARE(m_answers->count(), 2);
        QCOMPARE(m_answers->last().style, ui::MessageStyle::ErrorReport);
        QCOMPARE(w->CARILER->recordCount(), 6);
        QVERIFY(w->result() != QDialog::Accepted);
        QCOMPARE(m_actions->processEnds(), 0);
    }

    void mainWindowSwitchesCustomer()
    {
        // A main window shown and signed in with that user name.
        auto w = testsupport::shownWindowSignedInAs(u"DEMO-1001"_s);
        QVERIFY(w->signedIn());
        QVERIFY(w->musteritus->isVisible());
        QVERIFY(w->R1->isVisible());
        // Cleared so that seen() later lists only the dialogs opened by the switch.
        m_modals->clearSeen();
        w->araedit->setText(u"FREN"_s);
        w->SpeedButton2Click();
        // The search runs in the background, so this waits until it finishes before reading stok.
        QVERIFY(QTest::qWaitFor([&] { return !w->searchRunning(); }, 20000));
        QVERIFY(w->stok->recordCount() > 0);
        // Searches inside the selection window and chooses the single match with Button1Click. The
        // window's own result becomes the modal result.
        m_modals->setHandler([](QDialog *d) -> std::optional<int> {
            auto *selection = qobject_cast<Tseccari *>(d);
            if (!selection)
                return QDialog::Rejected;
            typeEnter(selection->NEdit1, u"GÜNEŞ"_s);
            selection->Button1Click();
            return selection->result();
        });
        w->musteritusClick();
        QCOMPARE(m_modals->seen(), QStringList{u"Tseccari"_s});
        // After the switch the record holds 1009 and the labels show the new customer, while the
        // user stays the representative's. The basket reloads in the background, and the stock
        // list is emptied and made current.
        QCOMPARE(w->sbilgi->CARINO(), 1009);
        QCOMPARE(w->cariadilbl->text(), u"GÜNEŞ OTOMOTİV SAN. TİC."_s);
        QCOMPARE(w->kullanicilbl->text(), u"PAZARLAMA1"_s);
        QVERIFY(w->saticilbl->text().startsWith(u"Selim Aydınlı Telefonu: "_s));
        QVERIFY(QTest::qWaitFor([&] { return !w->basketBusy(); }, 20000));
        QCOMPARE(w->sepet->recordCount(), 1);
        // Tab captions read as the count, "=", then the title.
        QCOMPARE(w->TabCaption(w->ssepet), u"1=Sepet"_s);
        QCOMPARE(w->stok->recordCount(), 0);
        QCOMPARE(w->TabCaption(w->sstoklistesi), u"0=Stok Listesi"_s);
        QCOMPARE(w->sPageControl1->currentWidget(), w->sstoklistesi);
        // The counts follow the new customer: its open balance lines.
        testsupport::Direct rep(m_server, ServerFixture::demoAccount(Rep1));
        ds::DataSet open;
        // The expected balance count comes from the server for 1009, asked as the representative.
        open.copyFrom(*rep.proxy()->BakiyelerVer2(1009));
        QVERIFY(QTest::qWaitFor(
            [&] { return w->TabCaption(w->sTabbakiyeler) == u"%1=Bakiyeler"_s.arg(open.recordCount()); }, 10000));
        // Every page works for it: the previous orders are its own.
        bool loaded = false;
        // Connected before the page is made current, so the signal is not missed. loaded only ever
        // turns true, so later loads of other pages cannot reset it.
        connect(w.get(), &TForm1::pageLoadFinished, this, [&](QWidget *page) { loaded = loaded || page == w->sonceki; });
        w->sPageControl1->setCurrentWidget(w->sonceki);
        QVERIFY(QTest::qWaitFor([&] { return loaded; }, 10000));
        const QList<int> orders = carinos(*w->ONCEKILER);
        // Every previous order belongs to 1009. The orders are compared as a set, so duplicates
        // and order do not matter.
        QCOMPARE(QSet<int>(orders.cbegin(), orders.cend()), QSet<int>{1009});
        QCOMPARE(m_answers->count(), 0);

        // Closed from its title bar: the customer stays, the pages start again.
        w->sPageControl1->setCurrentWidget(w->ssepet);
        // The basket page was made current before this rejected switch, so the check after it
        // shows the pages reset to the stock list while the customer stays.
        m_modals->setHandler([](QDialog *) { return QDialog::Rejected; });
        w->musteritusClick();
        QCOMPARE(w->sbilgi->CARINO(), 1009);
        QCOMPARE(w->sPageControl1->currentWidget(), w->sstoklistesi);
        QCOMPARE(w->TabCaption(w->sstoklistesi), u"0=Stok Listesi"_s);
        QCOMPARE(m_actions->processEnds(), 0);

        // "Vazgeç" when switching: the window closes, the customer stays and
        // the program goes on.
        m_modals->setHandler([](QDialog *d) -> std::optional<int> {
            // Typing a search and pressing Button2 during a switch closes only the selection
            // window. The customer and labels stay and processEnds remains 0, unlike
            // vazgecEndsTheProgram at start.
            auto *selection = qobject_cast<Tseccari *>(d);
            if (!selection)
                return QDialog::Rejected;
            typeEnter(selection->NEdit1, u"ÇAĞLAR"_s);
            selection->Button2->click();
            return selection->result();
        });
        w->musteritusClick();
        QCOMPARE(w->sbilgi->CARINO(), 1009);
        QCOMPARE(w->cariadilbl->text(), u"GÜNEŞ OTOMOTİV SAN. TİC."_s);
        QCOMPARE(m_actions->processEnds(), 0);
    }

    void reportsWindowGroupsByRepresentative()
    {
        // Signed in as the second representative, with the record's CARINO set to the dealer
        // before the window starts.
        auto w = testsupport::shownWindowSignedInAs(u"DEMO-1002"_s, [](TSonucBilgisi &b) { b.setCARINO(Dealer); });
        QVERIFY(w->signedIn());
        bool opened = false;
        m_modals->setHandler([&](QDialog *d) -> std::optional<int> {
            // The window's connection is its own; the record is the main window's.
            auto *form = qobject_cast<Traporform *>(d);
            // True only for a Traporform that has a connection of its own, different from the main
            // window's bagc, shares the main window's sbilgi, and is titled "Raporlar".
            opened = form && form->bag && form->bag.get() != w->bagc.get() && form->sbilgi == w->sbilgi.get()
                     && form->windowTitle() == u"Raporlar"_s;
            return QDialog::Rejected;
        });
        w->R1Click();
        QVERIFY(opened);
        // The modal form was rejected, so a second one is built the same way by hand, with a
        // cloned connection, to drive its loading and wait for it.
        Traporform r;
        r.bag = w->bagc->clone();
        r.sbilgi = w->sbilgi.get();
        // reportLoaded carries one bool, true for a successful load.
        QSignalSpy loaded(&r, &Traporform::reportLoaded);
        // An early start date, so every order falls inside the range.
        r.tarih1->setDate(QDate(2000, 1, 1));
        r.Button1->click();
        QVERIFY(loaded.wait(10000));
        QCOMPARE(loaded.takeFirst().value(0).toBool(), true);

        grid::GridView &orders = *r.cxGrid1DBTableView1;
        // Two groups, each header starting with the representative's name.
        QCOMPARE(orders.groupCount(), 2);
        QCOMPARE(orders.groupValue(0), u"Derya Kocabaş"_s);
        QVERIFY(orders.groupHeaderText(0).startsWith(u"Temsilci: Derya Kocabaş"_s));
        // Every header is a Turkish caption, not the server's field name.
        for (grid::GridView *view : {r.cxGrid1DBTableView1, r.cxGrid2DBTableView1}) {
            for (grid::Column *c : view->columns())
                QVERIFY2(c->caption() != c->fieldName(), qPrintable(c->fieldName()));
        }
        QCOMPARE(orders.groupValue(1), u"Selim Aydınlı"_s);
        int rows = 0;
        // Each group starts collapsed. Its TUTAR footer must equal the sum of that group's TUTAR
        // values formatted "#,###,##0.00", and its TARIH footer must equal the group's row count.
        for (int g = 0; g < 2; ++g) {
            QVERIFY(!orders.groupExpanded(g));
            double sum = 0;
            for (int row : orders.groupRows(g))
                sum += r.siparis->field(r.siparis->fieldIndex(u"TUTAR"_s))->asFloat(row);
            rows += orders.groupRowCount(g);
            QCOMPARE(orders.groupFooterText(g, u"cxGrid1DBTableView1TUTAR"_s), ds::formatNumber(sum, u"#,###,##0.00"_s));
            QCOMPARE(orders.groupFooterText(g, u"cxGrid1DBTableView1TARIH"_s), QString::number(orders.groupRowCount(g)));
        }
        // The two groups together hold every order row.
        QCOMPARE(rows, r.siparis->recordCount());
        // A range that ends on the last day a date can have still finds them.
        {
            Traporform last;
            last.bag = w->bagc->clone();
            last.sbilgi = w->sbilgi.get();
            QSignalSpy lastLoaded(&last, &Traporform::reportLoaded);
            last.tarih1->setDate(QDate(2000, 1, 1));
            last.tarih2->setDate(QDate(9999, 12, 31));
            last.Button1->click();
            QVERIFY(lastLoaded.wait(10000));
            QCOMPARE(last.siparis->recordCount(), r.siparis->recordCount());
        }
        // Collapsed, every group still shows its footer line under its header.
        const QAbstractItemModel *tree = orders.groupView()->model();
        // Four rows in the group tree, each group's header followed by its footer line. Row 1 is
        // therefore the first group's footer, showing its count.
        QCOMPARE(tree->rowCount(), 4);
        QVERIFY(!orders.groupView()->isRowHidden(1, QModelIndex()));
        QCOMPARE(tree->index(1, 0).data().toString(), QString::number(orders.groupRowCount(0)));

        // The items sold load into their own tab and leave the orders alone;
        // one day in both pickers is that day's alone.
        r.cxPageControl1->setCurrentWidget(r.tabstok);
        // With the stock tab current, Button1 loads the items sold, and the orders keep their
        // grouped rows.
        r.tarih1->setDate(QDate::currentDate());
        r.Button1->click();
        QVERIFY(loaded.wait(10000));
        QCOMPARE(orders.groupRowCount(0) + orders.groupRowCount(1), rows);
        testsupport::Direct rep(m_server, ServerFixture::demoAccount(Rep2));
        ds::DataSet today;
        // The expected items come from the server with today's day number as both start and end.
        today.copyFrom(*rep.proxy()->RaporEnCokSatilanStoklar(rep.copy().release(), rpc::dayNumber(QDate::currentDate()),
                                                             rpc::dayNumber(QDate::currentDate())));
        QCOMPARE(r.stok->recordCount(), today.recordCount());
        // The first item is current.
        QCOMPARE(r.stok->recNo(), 0);

        // The server out of reach: the rows stay and the user is told.
        r.bag->setParam(u"Port"_s, QString::number(testsupport::closedLoopbackPort()));
        // The form's connection now points at a closed port. reportLoaded reports false, the
        // earlier item rows stay, and exactly one connection-failed message is shown.
        r.Button1->click();
        QVERIFY(loaded.wait(20000));
        QCOMPARE(loaded.takeLast().value(0).toBool(), false);
        QCOMPARE(r.stok->recordCount(), today.recordCount());
        QCOMPARE(m_answers->texts(), QStringList{ConnectionFailedText()});
    }
    // Last: it empties baskets the other tests count.
    void emptyBasketCountLeavesTheButtonBlank()
    {
        // Rep2 starts with a basket count of 3.
        auto w = selection(Rep2);
        QCOMPARE(w->sepettus->text(), u"3"_s);
        // The representative's customers' baskets are emptied meanwhile.
        for (int carino : {1005, 1011, 1013, 1004, 1006}) {
            // Each customer's basket is emptied directly on the server as Rep2, with the record's
            // CARINO switched to that customer.
            testsupport::Direct as(m_server, ServerFixture::demoAccount(Rep2));
            auto record = as.copy();
            record->setCARINO(carino);
            as.proxy()->SepetHepsiniSil(record.release());
        }
        // With no baskets left, the count leaves the button text blank rather than "0".
        w->SepetSayisiYaz();
        QCOMPARE(w->sepettus->text(), QString());
        // The basket list is then empty and the card hidden.
        w->sepettusClick();
        QCOMPARE(w->CARILER->recordCount(), 0);
        QVERIFY(w->GroupBox1->isHidden());
    }
};

QTEST_MAIN(TestSalesRep)
#include "test_salesrep.moc"
