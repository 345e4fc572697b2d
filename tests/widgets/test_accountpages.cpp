// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The statement page, the invoice and collection windows and the card
// payment page of the main window, against the real server: loading with
// the running balance, opening the document behind a row, the receipt PDF,
// the payment page's address and the whole loop of paying and finding the
// payment in the statement.
#include "account/ayrinti_faturau.h"
#include "account/ayrinti_tahsilatu.h"
#include "core/utils.h"
#include "deployment.h"
#include "mainwindow/Unit1.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/os/system.h"
#include "platform/os/workstation.h"
#include "platform/rpc/connection.h"
#include "platform/ui/gifanimator.h"
#include "remote/proxim.h"
#include "support/dialogs.h"
#include "support/mainwindow.h"
#include "support/network.h"
#include "support/serverfixture.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kConnectionFailed = u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_s;

QStringList column(ds::DataSet &set, const char *field)
{
    QStringList values;
    const ds::Field *f = set.findField(QLatin1StringView(field));
    for (int row = 0; f && row < set.recordCount(); ++row)
        values << f->displayText(row);
    return values;
}

int rowOf(ds::DataSet &set, const char *field, const QString &value)
{
    return int(column(set, field).indexOf(value));
}

// What a document window showed when it was opened.
struct Opened
{
    QString className;
    QStringList header, totals;
    int rows = -1;
    bool pdfOffered = false;
    QString firstType;
};

} // namespace

class TestAccountPages : public QObject
{
    Q_OBJECT

private:
    ServerFixture m_server;
    ServerFixture::Account m_dealer;
    std::unique_ptr<os::ActionLog> m_actions;
    std::unique_ptr<testsupport::DialogAnswerer> m_answers;
    std::unique_ptr<testsupport::ModalAnswerer> m_modals;
    std::unique_ptr<TForm1> m_window;
    QTemporaryDir m_browserDir;

    TForm1 &window()
    {
        if (!m_window) {
            m_window = testsupport::newWindowSignedInAs(m_dealer.ident);
            testsupport::showAndWaitForStartup(*m_window);
        }
        return *m_window;
    }

    // Shows the statement page (again) and waits for its load to end.
    static bool showStatement(TForm1 &w)
    {
        QSignalSpy loaded(&w, &TForm1::pageLoadFinished);
        if (w.sPageControl1->currentWidget() == w.sccariekstre)
            w.sPageControl1->setCurrentWidget(w.sstoklistesi);
        w.sPageControl1->setCurrentWidget(w.sccariekstre);
        return QTest::qWaitFor([&] {
            return std::any_of(loaded.cbegin(), loaded.cend(),
                               [&](const QList<QVariant> &args) { return args.value(0).value<QWidget *>() == w.sccariekstre; });
        }, 20000);
    }

    // Opens a statement row through the context menu's action and records
    // what the window showed; \a inside runs while it is open.
    Opened openRow(TForm1 &w, int row, const std::function<void(QDialog *)> &inside = {})
    {
        Opened seen;
        m_modals->setHandler([&](QDialog *d) -> std::optional<int> {
            if (auto *files = qobject_cast<QFileDialog *>(d)) {
                files->selectFile(QDir(m_browserDir.path()).filePath(u"ekstre.xls"_s));
                return QDialog::Accepted;
            }
            seen.className = QString::fromLatin1(d->metaObject()->className());
            if (auto *invoice = qobject_cast<Tayrinti_fatura *>(d)) {
                seen.header = invoice->headerTexts();
                seen.totals = invoice->totalTexts();
                seen.rows = invoice->fatura->recordCount();
            } else if (auto *collection = qobject_cast<Tayrinti_tahsilat *>(d)) {
                seen.rows = collection->TAH->recordCount();
                seen.pdfOffered = !collection->belgeyaz()->isHidden();
                seen.firstType = collection->TAH->FieldByName(u"Türü"_s).AsString();
            }
            if (inside)
                inside(d);
            return QDialog::Rejected;
        });
        w.cxGridDBTableView4->setFocusedRow(row);
        w.H1->trigger();
        m_modals->setHandler({});
        return seen;
    }

    std::unique_ptr<rpc::Connection> direct()
    {
        auto con = m_server.connectionAs(m_dealer);
        con->open();
        return con;
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        QVERIFY2(m_server.start(), qPrintable(m_server.log()));
        m_server.applyToDeployment();
        m_dealer = m_server.registerWorkstation(u"ACCOUNT-TEST"_s, 5);
        QVERIFY(!m_dealer.ident.isEmpty());
        SetOpenRetryWait([](int) {});
        // A browser the lookup finds: any existing file will do, it is never run.
        const QString browser = m_browserDir.filePath(u"chromium"_s);
        QFile f(browser);
        QVERIFY(f.open(QIODevice::WriteOnly));
        os::FakeFacts facts;
        facts.browserCandidates = QStringList{m_browserDir.filePath(u"chrome-yok"_s), browser};
        os::setFakeFacts(facts);
    }

    void cleanupTestCase()
    {
        m_window.reset();
        os::setFakeFacts(std::nullopt);
    }

    void init()
    {
        m_actions = std::make_unique<os::ActionLog>();
        m_answers = std::make_unique<testsupport::DialogAnswerer>();
        m_modals = std::make_unique<testsupport::ModalAnswerer>();
    }

    void cleanup()
    {
        m_modals.reset();
        m_answers.reset();
        m_actions.reset();
    }

    // The statement in server order with the running balance and the side
    // letter, debit and credit summed in the footer, no sorting by a header.
    void statementLoads()
    {
        TForm1 &w = window();
        QVERIFY(showStatement(w));
        QCOMPARE(m_answers->count(), 0);
        QVERIFY(w.cxGridDBTableView4->isEnabled());
        QVERIFY(w.gifekstre->isHidden());
        ds::DataSet &set = *w.EKSTRE;
        QVERIFY(set.recordCount() > 8);
        QCOMPARE(w.cxGridDBTableView4->rowCount(), set.recordCount());
        qint64 cents = 0, debit = 0, credit = 0;
        for (int row = 0; row < set.recordCount(); ++row) {
            const qint64 b = qRound64(set.FieldByName(u"BORC"_s).field()->asFloat(row) * 100);
            const qint64 a = qRound64(set.FieldByName(u"ALACAK"_s).field()->asFloat(row) * 100);
            cents += b - a;
            debit += b;
            credit += a;
            QCOMPARE(set.findField(u"BAKIYE"_s)->asFloat(row), double(cents) / 100.0);
            QCOMPARE(set.findField(u"D"_s)->asString(row), cents > 0 ? u"B"_s : cents < 0 ? u"A"_s : u" "_s);
        }
        auto con = direct();
        TServerMethods1Client proxy(con.get());
        QCOMPARE(proxy.CariDurumVer(m_dealer.carino), QLocale().toString(double(cents) / 100.0, 'f', 2));
        QCOMPARE(w.cxGridDBTableView4->footerText(u"cxGridDBTableView4BORC"_s),
                 QLocale().toString(double(debit) / 100.0, 'f', 2));
        QCOMPARE(w.cxGridDBTableView4->footerText(u"cxGridDBTableView4ALACAK"_s),
                 QLocale().toString(double(credit) / 100.0, 'f', 2));
        QCOMPARE(set.findField(u"BAKIYE"_s)->displayFormat(), u"#,###,##0.00"_s);

        // A click on a header leaves the rows where the server put them.
        QHeaderView *header = w.cxGridDBTableView4->view()->horizontalHeader();
        const int borc = w.cxGridDBTableView4->columnByField(u"BORC"_s)->index();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(borc) + 10, header->height() / 2));
        for (int row = 0; row < 5; ++row)
            QCOMPARE(w.cxGridDBTableView4->dataSetRow(row), row);
    }

    // An account without movements: no rows, zero sums, nothing to open.
    void emptyStatement()
    {
        const ServerFixture::Account rep = m_server.registerWorkstation(u"ACCOUNT-EMPTY"_s, 1);
        auto w = testsupport::newWindowSignedInAs(rep.ident);
        testsupport::showAndWaitForStartup(*w);
        QVERIFY(showStatement(*w));
        QCOMPARE(w->EKSTRE->recordCount(), 0);
        QCOMPARE(w->cxGridDBTableView4->footerText(u"cxGridDBTableView4BORC"_s), u"0,00"_s);
        QCOMPARE(w->cxGridDBTableView4->footerText(u"cxGridDBTableView4ALACAK"_s), u"0,00"_s);
        QCOMPARE(openRow(*w, -1).className, QString());
        QCOMPARE(m_answers->count(), 0);
    }

    // An invoice row opens the invoice window with its header and totals; a
    // collection row the collection window, offering the receipt only for a
    // card payment; other rows open nothing.
    void rowsOpenTheirDocument()
    {
        TForm1 &w = window();
        QVERIFY(showStatement(w));
        ds::DataSet &set = *w.EKSTRE;
        const int invoice = rowOf(set, "TURADI", u"Toptan Satış Faturası"_s);
        QVERIFY(invoice >= 0);
        const Opened inv = openRow(w, invoice, [](QDialog *d) {
            // Saving the lines to a spreadsheet from inside the window.
            static_cast<Tayrinti_fatura *>(d)->ExcelButton()->click();
        });
        QCOMPARE(inv.className, u"Tayrinti_fatura"_s);
        QVERIFY(inv.rows > 0);
        QCOMPARE(inv.header.value(0), set.findField(u"TARIH"_s)->displayText(invoice));
        QCOMPARE(inv.header.value(1), u"Toptan Satış Faturası"_s);
        QCOMPARE(inv.header.value(2), u"Selim Aydınlı"_s);
        QCOMPARE(inv.header.value(3), set.findField(u"EVRAK"_s)->displayText(invoice));
        QCOMPARE(inv.header.value(4), u"30"_s);
        QCOMPARE(inv.totals.value(4), QLocale().toString(set.findField(u"BORC"_s)->asFloat(invoice), 'f', 2));
        QVERIFY(QFile::exists(QDir(m_browserDir.path()).filePath(u"ekstre.xlsx"_s)));
        QCOMPARE(m_answers->count(), 0);

        const int card = rowOf(set, "EVRAK", column(set, "EVRAK").filter(QRegularExpression(u"^SP-"_s)).value(0));
        const int cash = rowOf(set, "EVRAK", column(set, "EVRAK").filter(QRegularExpression(u"^THS-"_s)).value(0));
        const int refund = rowOf(set, "TURADI", u"Tediye"_s);
        QVERIFY(card >= 0 && cash >= 0 && refund >= 0);
        const Opened byCard = openRow(w, card);
        QCOMPARE(byCard.className, u"Tayrinti_tahsilat"_s);
        QCOMPARE(byCard.rows, 1);
        QVERIFY(byCard.pdfOffered);
        QCOMPARE(byCard.firstType, u"Kredi Kartı Tahsilatı"_s);
        const Opened byCash = openRow(w, cash);
        QCOMPARE(byCash.className, u"Tayrinti_tahsilat"_s);
        QVERIFY(!byCash.pdfOffered);
        QCOMPARE(openRow(w, refund).className, u"Tayrinti_tahsilat"_s);

        const QStringList silent = {u"Devir Bakiyesi"_s, u"Virman Fişi"_s};
        for (const QString &type : silent)
            QCOMPARE(openRow(w, rowOf(set, "TURADI", type)).className, QString());
        QCOMPARE(m_answers->count(), 0);
    }

    // "PDF Al" writes the receipt to the Documents folder under its record
    // number, replacing an older file of that name, and opens it.
    void receiptIsSavedAndOpened()
    {
        TForm1 &w = window();
        QVERIFY(showStatement(w));
        ds::DataSet &set = *w.EKSTRE;
        const int card = rowOf(set, "EVRAK", column(set, "EVRAK").filter(QRegularExpression(u"^SP-"_s)).value(0));
        int sirano = 0;
        QString path;
        openRow(w, card, [&](QDialog *d) {
            auto *form = static_cast<Tayrinti_tahsilat *>(d);
            sirano = form->sirano;
            path = Tayrinti_tahsilat::ReceiptPath(sirano);
            QFile old(path);
            if (old.open(QIODevice::WriteOnly))
                old.write("an older receipt");
            old.close();
            form->belgeyaz()->click();
        });
        QVERIFY(sirano > 0);
        QCOMPARE(QFileInfo(path).fileName(), u"sanalposodeme%1.pdf"_s.arg(sirano));
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(DocumentsFolder()).absolutePath());
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().startsWith("%PDF-"));
        QCOMPARE(m_actions->shellOpens().size(), 1);
        QCOMPARE(m_actions->shellOpens().first().target, path);
        QCOMPARE(m_answers->count(), 0);
        // Where it went shows in the main window's status line.
        QCOMPARE(w.statusBar()->currentMessage(), u"Dosya kaydedildi: %1"_s.arg(QDir::toNativeSeparators(path)));
        QVERIFY(w.statusBar()->isVisible());

        // Nothing on the desktop opens it: a warning says so, with the path.
        m_actions->setShellOpenResult(false);
        openRow(w, card, [&](QDialog *d) { static_cast<Tayrinti_tahsilat *>(d)->belgeyaz()->click(); });
        QCOMPARE(m_answers->count(), 1);
        QCOMPARE(m_answers->last().caption, u"Uyarı"_s);
        QVERIFY(m_answers->last().text.contains(QDir::toNativeSeparators(path)));
        QVERIFY(m_answers->last().text.contains(u"açılamadı"_s));
    }

    // The page opens the browser on the payment page with the account, the
    // firm and the balance; without a browser or a server it says why.
    void cardPaymentPage()
    {
        TForm1 &w = window();
        w.sPageControl1->setCurrentWidget(w.sanaltab);
        QCOMPARE(m_answers->count(), 0);
        QCOMPARE(m_actions->shellOpens().size(), 1);
        const os::ShellCall call = m_actions->shellOpens().first();
        QCOMPARE(call.target, m_browserDir.filePath(u"chromium"_s));
        QCOMPARE(call.arguments.size(), 1);
        auto con = direct();
        TServerMethods1Client proxy(con.get());
        QCOMPARE(call.arguments.first(),
                 u"https://127.0.0.1:%1/pomika.html?carino=1005&sube=MERKEZ&firmasi=DEMO%20OTO%20PAR%C3%87A%20LTD.%20"
                 u"%C5%9ET%C4%B0.&bakiye="_s.arg(m_server.webTlsPort())
                     + proxy.CariDurumVer(1005));
        QCOMPARE(w.sPageControl1->currentWidget(), w.sanaltab);

        // Showing the page again opens another browser window.
        w.sPageControl1->setCurrentWidget(w.sstoklistesi);
        w.sPageControl1->setCurrentWidget(w.sanaltab);
        QCOMPARE(m_actions->shellOpens().size(), 2);

        // No browser on disk and no desktop browser that opens it: the
        // warning, the page stays.
        os::FakeFacts none = *os::fakeFacts();
        const os::FakeFacts saved = none;
        none.browserCandidates = QStringList{m_browserDir.filePath(u"chrome-yok"_s)};
        os::setFakeFacts(none);
        m_actions->setShellOpenResult(false);
        w.sPageControl1->setCurrentWidget(w.sstoklistesi);
        w.sPageControl1->setCurrentWidget(w.sanaltab);
        os::setFakeFacts(saved);
        QCOMPARE(m_actions->shellOpens().size(), 3);
        QCOMPARE(m_actions->shellOpens().constLast().target, call.arguments.first());
        QCOMPARE(m_answers->count(), 1);
        QCOMPARE(m_answers->last().caption, u"Uyarı"_s);
        QCOMPARE(m_answers->last().text,
                 u"Sisteminiz Güvenli Değil\r\nÖdeme Alamıyoruz !\r\nLütfen Windows'u güncelleyiniz"_s);
        QCOMPARE(w.sPageControl1->currentWidget(), w.sanaltab);
    }

    // Stand-in browsers run for real: Chrome is missing and "Chromium" ends
    // at once with a failure, as Chromium does when started as root; the
    // page then goes to the desktop's default browser, and only when that
    // fails too does the warning come. A browser that starts is the last tried.
    void browserFallback()
    {
        TForm1 &w = window();
        QTemporaryDir dir;
        const auto script = [&dir](const QString &name, const QByteArray &body) {
            const QString path = dir.filePath(name);
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write("#!/bin/sh\n" + body + "\n");
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            return path;
        };
        const QString refusing = script(u"chromium"_s, "echo 'Running as root without --no-sandbox is not supported' >&2; exit 1");
        const QString seen = dir.filePath(u"seen.txt"_s);
        const QString working = script(u"chrome"_s, "echo \"$1\" > \"$(dirname \"$0\")/seen.txt\"; exit 0");
        const os::FakeFacts saved = *os::fakeFacts();
        const auto restore = qScopeGuard([saved] { os::setFakeFacts(saved); });
        os::FakeFacts facts = saved;
        m_actions->setRunPrograms(true);
        const auto show = [&w] {
            QSignalSpy opened(&w, &TForm1::paymentPageOpened);
            w.sPageControl1->setCurrentWidget(w.sstoklistesi);
            w.sPageControl1->setCurrentWidget(w.sanaltab);
            return opened.wait(20000) ? opened.constFirst().value(0).toBool() : false;
        };

        facts.browserCandidates = QStringList{dir.filePath(u"google-chrome"_s), refusing};
        os::setFakeFacts(facts);
        QVERIFY(show());
        QCOMPARE(m_actions->shellOpens().size(), 1);
        const QString address = m_actions->shellOpens().constFirst().target;
        QVERIFY(address.startsWith(u"https://"_s));
        QVERIFY(m_actions->shellOpens().constFirst().arguments.isEmpty());
        QCOMPARE(m_answers->count(), 0);

        m_actions->setShellOpenResult(false);
        QVERIFY(!show());
        QCOMPARE(m_answers->texts(),
                 QStringList{u"Sisteminiz Güvenli Değil\r\nÖdeme Alamıyoruz !\r\nLütfen Windows'u güncelleyiniz"_s});

        m_answers->clear();
        m_actions->clear();
        facts.browserCandidates = QStringList{working, refusing};
        os::setFakeFacts(facts);
        QVERIFY(show());
        QTRY_VERIFY(QFile::exists(seen));
        QFile f(seen);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll().trimmed()), address);
        QCOMPARE(m_actions->shellOpens().size(), 0);
        QCOMPARE(m_answers->count(), 0);
    }

    // Pay on the page the client opened, then find the payment in the
    // statement as a collection whose receipt downloads.
    void wholePaymentLoop()
    {
        TForm1 &w = window();
        QVERIFY(showStatement(w));
        const int rowsBefore = w.EKSTRE->recordCount();
        w.sPageControl1->setCurrentWidget(w.sanaltab);
        QCOMPARE(m_actions->shellOpens().size(), 1);
        const QUrl address = QUrl::fromEncoded(m_actions->shellOpens().first().arguments.first().toUtf8());
        const testsupport::HttpResult page = testsupport::httpCall(address);
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains(u"DEMO OTO PARÇA LTD. ŞTİ."_s));
        static const QRegularExpression key(u"name=\"anahtar\" value=\"([0-9a-f]{32})\""_s);
        const QUrl post(u"https://127.0.0.1:%1/pomika.html"_s.arg(m_server.webTlsPort()));
        const testsupport::HttpResult paid = testsupport::httpCall(
            post, testsupport::formBody({{u"carino"_s, u"1005"_s}, {u"sube"_s, u"MERKEZ"_s},
                                         {u"firmasi"_s, u"DEMO OTO PARÇA LTD. ŞTİ."_s}, {u"bakiye"_s, u"1,00"_s},
                                         {u"anahtar"_s, key.match(page.body).captured(1)}, {u"tutar"_s, u"777,77"_s},
                                         {u"sahibi"_s, u"KEMAL TOPRAKÇI"_s}, {u"kartno"_s, u"5555555555554444"_s},
                                         {u"skt"_s, u"10/%1"_s.arg(QDate::currentDate().year() % 100 + 3)},
                                         {u"cvc"_s, u"321"_s}}));
        QCOMPARE(paid.status, 200);
        const QString evrak = QRegularExpression(u"SP-\\d+"_s).match(paid.body).captured(0);
        QVERIFY(!evrak.isEmpty());

        QVERIFY(showStatement(w));
        QCOMPARE(w.EKSTRE->recordCount(), rowsBefore + 1);
        const int row = rowOf(*w.EKSTRE, "EVRAK", evrak);
        QCOMPARE(row, rowsBefore);
        QCOMPARE(w.EKSTRE->findField(u"ALACAK"_s)->asFloat(row), 777.77);
        QString path;
        const Opened opened = openRow(w, row, [&](QDialog *d) {
            auto *form = static_cast<Tayrinti_tahsilat *>(d);
            path = Tayrinti_tahsilat::ReceiptPath(form->sirano);
            form->belgeyaz()->click();
        });
        QVERIFY(opened.pdfOffered);
        QCOMPARE(m_actions->shellOpens().last().target, path);
        QFile receipt(path);
        QVERIFY(receipt.open(QIODevice::ReadOnly));
        QVERIFY(receipt.readAll().startsWith("%PDF-"));
    }

    // The server gone: the statement keeps what it had and says so; the
    // payment page says so and goes back to the stock list; the document
    // windows stay closed.
    void serverGone()
    {
        ServerFixture doomed;
        QVERIFY(doomed.start());
        const Deployment saved = deployment();
        doomed.applyToDeployment();
        const ServerFixture::Account dealer = doomed.registerWorkstation(u"ACCOUNT-DOOMED"_s, 5);
        auto w = testsupport::newWindowSignedInAs(dealer.ident);
        testsupport::showAndWaitForStartup(*w);
        deployment() = saved;
        QVERIFY(showStatement(*w));
        const int rows = w->EKSTRE->recordCount();
        QVERIFY(rows > 0);
        const QString lastBalance = w->EKSTRE->findField(u"BAKIYE"_s)->displayText(rows - 1);
        doomed.kill();
        m_answers->clear();

        QVERIFY(showStatement(*w));
        QCOMPARE(m_answers->texts(), QStringList{kConnectionFailed});
        QCOMPARE(m_answers->last().caption, u"Hata"_s);
        QCOMPARE(w->EKSTRE->recordCount(), rows);
        QCOMPARE(w->EKSTRE->findField(u"BAKIYE"_s)->displayText(rows - 1), lastBalance);
        QVERIFY(w->cxGridDBTableView4->isEnabled());
        QVERIFY(w->cxGridDBTableView4->attached());

        m_answers->clear();
        const int invoice = rowOf(*w->EKSTRE, "TURADI", u"Toptan Satış Faturası"_s);
        QCOMPARE(openRow(*w, invoice).className, QString());
        QCOMPARE(m_answers->texts().value(0), kConnectionFailed);

        m_answers->clear();
        w->sPageControl1->setCurrentWidget(w->sanaltab);
        QCOMPARE(m_answers->texts(), QStringList{u"Bağlantı Hatası \r\nLütfen Sonra Tekrar Deneyiniz !"_s});
        QCOMPARE(m_answers->last().caption, u"Hata"_s);
        QCOMPARE(w->sPageControl1->currentWidget(), w->sstoklistesi);
        QVERIFY(m_actions->shellOpens().isEmpty());
    }
};

QTEST_MAIN(TestAccountPages)
#include "test_accountpages.moc"
