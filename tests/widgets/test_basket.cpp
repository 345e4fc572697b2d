// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The basket page and the stock detail entry points of the main window,
// against the real server: adding and changing lines, ticks and totals,
// delivery choice, the order confirmation and sending, deleting, the
// acceptance line and the spreadsheet export.
#include "core/utils.h"
#include "mainwindow/Unit1.h"
#include "orders/ONAYSIPU.h"
#include "orders/stokayarintiU.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/os/system.h"
#include "platform/rpc/connection.h"
#include "platform/ui/gifanimator.h"
#include "platform/ui/messagedialog.h"
#include "platform/ui/moneybox.h"
#include "remote/proxim.h"
#include "support/dialogs.h"
#include "support/direct.h"
#include "support/mainwindow.h"
#include "support/serverfixture.h"
#include "support/vatcases.h"
#include "windowkit/radiogroup.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace {

const QString kRefusal = QStringLiteral("Siparişiniz Sistem Tarafından Alınmıyor !");

QList<int> column(ds::DataSet &set, const char *field)
{
    QList<int> values;
    const ds::Field *f = set.findField(QLatin1StringView(field));
    for (int row = 0; f && row < set.recordCount(); ++row)
        values << qRound(f->asFloat(row));
    return values;
}

QStringList totals(const TForm1 &w)
{
    return {w.aratoplaml->text(), w.indiriml->text(), w.nettutarl->text(), w.vergil->text(), w.geneltoplaml->text()};
}

} // namespace

using testsupport::Direct;

class TestBasket : public QObject
{
    Q_OBJECT

private:
    ServerFixture m_server;
    ServerFixture::Account m_dealer;
    ServerFixture::Account m_refused;
    std::unique_ptr<Direct> m_direct;
    std::unique_ptr<os::ActionLog> m_actions;
    std::unique_ptr<testsupport::DialogAnswerer> m_answers;
    std::unique_ptr<testsupport::ModalAnswerer> m_modals;

    std::unique_ptr<TForm1> makeWindow(const QString &ident, const std::function<void(TSonucBilgisi &)> &tweak = {})
    {
        auto w = testsupport::shownWindowSignedInAs(ident, tweak);
        m_modals->clearSeen(); // the opening announcements of the start-up
        return w;
    }

    // Waits (with a bound) until the basket's jobs are done and on screen.
    static bool settled(TForm1 &w)
    {
        return QTest::qWaitFor([&w] { return !w.basketBusy(); }, 20000);
    }

    // Shows the basket page and waits for its acceptance check and its load.
    static bool showBasket(TForm1 &w)
    {
        QSignalSpy checked(&w, &TForm1::orderAcceptanceChecked);
        if (w.sPageControl1->currentWidget() == w.ssepet)
            w.ssepetShow();
        else
            w.sPageControl1->setCurrentWidget(w.ssepet);
        return (checked.count() > 0 || checked.wait(20000)) && settled(w);
    }

    // The server offers what its delivery table holds; the test changes it
    // beside the running server.
    bool setDeliveryTypes(const QStringList &names)
    {
        bool ok = true;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_qs, u"teslim"_qs);
            db.setDatabaseName(m_server.databasePath());
            ok = db.open();
            QSqlQuery q(db);
            ok = ok && q.exec(u"DELETE FROM teslim"_qs);
            for (int i = 0; ok && i < names.size(); ++i) {
                q.prepare(u"INSERT INTO teslim (id, adi) VALUES (?, ?)"_qs);
                q.addBindValue(i + 1);
                q.addBindValue(names[i]);
                ok = q.exec();
            }
        }
        QSqlDatabase::removeDatabase(u"teslim"_qs);
        return ok;
    }

    // Orders stored for an account, read from the server's database.
    int orderCount(int carino)
    {
        int count = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_qs, u"orders"_qs);
            db.setDatabaseName(m_server.databasePath());
            QSqlQuery q(db);
            if (db.open() && q.exec(u"SELECT COUNT(*) FROM siparis WHERE carino = %1"_qs.arg(carino)) && q.next())
                count = q.value(0).toInt();
        }
        QSqlDatabase::removeDatabase(u"orders"_qs);
        return count;
    }

    // Prices an item beside the running server; its barcode, to search it by.
    QString setStockPrice(int stokno, double fiyat, int kampanyali, double kampfiyat, double kdv)
    {
        QString barkod;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_qs, u"stok"_qs);
            db.setDatabaseName(m_server.databasePath());
            const bool open = db.open();
            QSqlQuery q(db);
            const bool prepared =
                open && q.prepare(u"UPDATE stok SET fiyat = ?, kampanyali = ?, kampfiyat = ?, kdv = ? WHERE stokno = ?"_qs);
            q.addBindValue(fiyat);
            q.addBindValue(kampanyali);
            q.addBindValue(kampfiyat);
            q.addBindValue(kdv);
            q.addBindValue(stokno);
            if (prepared && q.exec() && q.exec(u"SELECT barkod FROM stok WHERE stokno = %1"_qs.arg(stokno)) && q.next())
                barkod = q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(u"stok"_qs);
        return barkod;
    }

    // The text a grid shows in the row of a result-set row, under a field.
    static QString shownText(grid::GridView *grid, int dataSetRow, const char *field)
    {
        QAbstractItemModel *model = grid->view()->model();
        const int columnIndex = grid->columnByField(QLatin1StringView(field))->index();
        for (int visual = 0; visual < model->rowCount(); ++visual) {
            if (grid->dataSetRow(visual) == dataSetRow)
                return model->index(visual, columnIndex).data().toString();
        }
        return {};
    }

    static int visualRowOf(grid::GridView *grid, int dataSetRow)
    {
        for (int visual = 0; visual < grid->view()->model()->rowCount(); ++visual) {
            if (grid->dataSetRow(visual) == dataSetRow)
                return visual;
        }
        return -1;
    }

    // The stock numbers of the account's latest order, from the server's database.
    QList<int> lastOrderLines(int carino)
    {
        QList<int> stocks;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_qs, u"lines"_qs);
            db.setDatabaseName(m_server.databasePath());
            QSqlQuery q(db);
            if (db.open()
                && q.exec(u"SELECT stokno FROM siparis_satir WHERE siparisno = (SELECT MAX(siparisno) FROM siparis"
                          u" WHERE carino = %1) ORDER BY idno"_qs.arg(carino))) {
                while (q.next())
                    stocks << q.value(0).toInt();
            }
        }
        QSqlDatabase::removeDatabase(u"lines"_qs);
        return stocks;
    }

    // Answers every modal window with OK; the order confirmation's summary
    // lands in \a summary.
    void acceptKeepingSummary(QString &summary)
    {
        m_modals->setHandler([&summary](QDialog *d) -> std::optional<int> {
            if (auto *confirmation = qobject_cast<TONAYSIP *>(d))
                summary = confirmation->Label2()->text();
            return QDialog::Accepted;
        });
    }

    // The centre of a grid cell on screen.
    static QPoint cellCentre(grid::GridView *grid, int visualRow, const char *field)
    {
        QTableView *view = grid->view();
        const grid::Column *column = grid->columnByField(QLatin1StringView(field));
        const QRect rect = view->visualRect(view->model()->index(visualRow, column->index()));
        return rect.center();
    }

    static QString tabText(TForm1 &w, QWidget *page) { return w.sPageControl1->tabText(w.sPageControl1->indexOf(page)); }

    // Focuses a basket row and the cell of a column, then double-clicks it.
    static void doubleClickBasket(TForm1 &w, int row, const char *field)
    {
        w.cxGridDBTableView1->setFocusedRow(row);
        w.cxGridDBTableView1->setFocusedColumn(w.cxGridDBTableView1->columnByField(QLatin1StringView(field)));
        w.cxGridDBTableView1DblClick();
        settled(w);
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        QVERIFY2(m_server.start(), qPrintable(m_server.log()));
        m_server.applyToDeployment();
        m_dealer = m_server.registerWorkstation(QStringLiteral("BASKET-TEST"), 5);
        m_refused = m_server.registerWorkstationFor(QStringLiteral("BASKET-REFUSED"), ServerFixture::RefusedAccount,
                                                    QStringLiteral("BORCLU"), QStringLiteral("BORCLU123"));
        QVERIFY(!m_dealer.ident.isEmpty());
        SetOpenRetryWait([](int) {});
        m_direct = std::make_unique<Direct>(m_server, m_dealer);
        QCOMPARE(m_direct->carino(), m_dealer.carino);
    }

    void init()
    {
        m_direct->clearBasket();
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

    void acceptanceText_data();
    void acceptanceText();
    void totals_data();
    void totals();
    void addThenChangeLine();
    void cancelSendsNothing();
    void ticksAndTotals();
    void orderDateFits();
    void selectAllAndNone();
    void deliveryOptions_data();
    void deliveryOptions();
    void orderSummary();
    void nothingToSend();
    void sendOrder();
    void refusedAccount();
    void deleteLines();
    void exportReadBack();
    void newAndCampaignLists();
    void samePriceEverywhere_data();
    void samePriceEverywhere();
    void serverOutOfReach();
    void stoppedServerDoesNotFreezeATick();
    void ticksDuringOutage();
    void ticksChangedElsewhere();
    void typicalRequest();
    void keyboardPathToAnOrder();
    void representativesOwnPrice();
};

void TestBasket::acceptanceText_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("shown");
    QTest::newRow("accepted") << QString() << QString();
    QTest::newRow("blanks only") << u"  \r\n "_qs << QString();
    QTest::newRow("refusal, A, B") << kRefusal + u"\r\nA\r\nB"_qs << u"A B"_qs;
    QTest::newRow("no refusal sentence") << u"Vadesi geçmiş\r\nbakiye var"_qs << u"Vadesi geçmiş bakiye var"_qs;
    // The trimming takes the line break away first, so the sentence no
    // longer matches and stays.
    QTest::newRow("refusal alone") << kRefusal + u"\r\n"_qs << kRefusal;
    QTest::newRow("control characters trimmed") << u"\x01\tMetin\x02 "_qs << u"Metin"_qs;
    QTest::newRow("case-sensitive") << u"siparişiniz sistem tarafından alınmıyor !\r\nA"_qs
                                    << u"siparişiniz sistem tarafından alınmıyor ! A"_qs;
}

void TestBasket::acceptanceText()
{
    QFETCH(QString, server);
    QTEST(TForm1::AcceptanceText(server), "shown");
}

void TestBasket::totals_data()
{
    QTest::addColumn<testsupport::VatCase>("lines");
    for (const testsupport::VatCase &c : testsupport::vatCases())
        QTest::newRow(qPrintable(c.name)) << c;
}

// The panel shows the ticked lines' totals, each line taxed at its own rate;
// the confirmation asks for the same grand total and the server stores the
// same figures for the order it makes of those lines.
void TestBasket::totals()
{
    QFETCH(testsupport::VatCase, lines);
    QVERIFY(testsupport::fillBasket(m_server, *m_direct, lines));
    auto w = makeWindow(m_dealer.ident);
    QVERIFY(w->signedIn());
    QVERIFY(showBasket(*w));
    QCOMPARE(::totals(*w), lines.totals);

    QString summary;
    acceptKeepingSummary(summary);
    w->Button1Click();
    QVERIFY(settled(*w));
    QCOMPARE(m_answers->texts(), QStringList{u"Siparişiniz Gönderildi !"_qs});
    QCOMPARE(summary.split(u"\r\n"_qs).value(4), u"Tutar    : "_qs + lines.totals[4]);
    const QList<QVariantList> stored = testsupport::sqlBeside(
        m_server,
        u"SELECT toplam, indirim, toplam - indirim, vergi, net FROM siparis WHERE siparisno ="
        " (SELECT MAX(siparisno) FROM siparis WHERE carino = ?)"_qs,
        {m_dealer.carino});
    QStringList storedTotals;
    for (const QVariant &v : stored.value(0))
        storedTotals << testsupport::moneyText(v.toDouble());
    QCOMPARE(storedTotals, lines.totals);
}

void TestBasket::addThenChangeLine()
{
    auto w = makeWindow(m_dealer.ident);
    QVERIFY(w->signedIn());
    // Start from the stock list filled by a search.
    w->araedit->setFocus();
    QTest::keyClicks(w->araedit, u"FILTRESI"_qs);
    QSignalSpy searched(w.get(), &TForm1::searchFinished);
    QTest::keyClick(w->araedit, Qt::Key_Return);
    QVERIFY(searched.wait(20000));
    QVERIFY(w->stok->recordCount() > 1);
    w->cxGrid1DBTableView1->setFocusedRow(1);
    const int stokno = w->stok->field(w->stok->fieldIndex(u"STOK_STOKNO"_qs))->asInteger(1);

    // Cancelling or closing the dialog sends nothing.
    for (int result : {int(QDialog::Rejected), int(ui::mrNone)}) {
        m_modals->setHandler([result](QDialog *) { return std::optional<int>(result); });
        w->cxGrid1DBTableView1DblClick();
        QVERIFY(settled(*w));
    }
    QCOMPARE(m_modals->seen(), QStringList(2, u"Tstokayarinti"_qs));
    ds::DataSet lines;
    m_direct->basket(lines);
    QCOMPARE(lines.recordCount(), 0);

    // Not in the basket: quantity 1, the stock variant; OK adds.
    QString label2;
    int shownQuantity = 0;
    m_modals->setHandler([&](QDialog *d) -> std::optional<int> {
        auto *dialog = qobject_cast<Tstokayarinti *>(d);
        if (!dialog)
            return QDialog::Rejected;
        shownQuantity = dialog->adet()->value();
        label2 = dialog->Label2()->text();
        dialog->adet()->setValue(3);
        return QDialog::Accepted;
    });
    w->cxGrid1DBTableView1DblClick();
    QVERIFY(settled(*w));
    QCOMPARE(shownQuantity, 1);
    QCOMPARE(w->stok->recNo(), 1);
    m_direct->basket(lines);
    QCOMPARE(lines.recordCount(), 1);
    QCOMPARE(column(lines, "STOKNO"), QList<int>{stokno});
    QCOMPARE(column(lines, "MIKTAR"), QList<int>{3});
    QCOMPARE(tabText(*w, w->ssepet), u"1=Sepet"_qs);
    const int sirano = column(lines, "SIRANO").constFirst();

    bool priceReadOnly = false;
    // Already in the basket: the basket-line variant with the basket's
    // quantity; OK replaces the quantity of that line (an add would have
    // made it 3 + 5).
    m_modals->setHandler([&](QDialog *d) -> std::optional<int> {
        auto *dialog = qobject_cast<Tstokayarinti *>(d);
        if (!dialog)
            return QDialog::Rejected;
        shownQuantity = dialog->adet()->value();
        label2 = dialog->Label2()->text();
        priceReadOnly = dialog->birimfiyat()->isReadOnly();
        dialog->adet()->setValue(5);
        return QDialog::Accepted;
    });
    w->cxGrid1DBTableView1DblClick();
    QVERIFY(settled(*w));
    QCOMPARE(shownQuantity, 3);
    QCOMPARE(label2, u"Fiyat:"_qs);
    QVERIFY(priceReadOnly);
    m_direct->basket(lines);
    QCOMPARE(column(lines, "SIRANO"), QList<int>{sirano});
    QCOMPARE(column(lines, "MIKTAR"), QList<int>{5});
    QCOMPARE(column(*w->sepet, "MIKTAR"), QList<int>{5});
    QCOMPARE(m_answers->count(), 0);
}

void TestBasket::cancelSendsNothing()
{
    m_direct->add(12, 2);
    auto w = makeWindow(m_dealer.ident);
    QVERIFY(w->signedIn());
    QVERIFY(showBasket(*w));
    QCOMPARE(w->sepet->recordCount(), 1);

    // Changing the line through the menu, then cancelling or closing.
    for (int result : {int(QDialog::Rejected), int(ui::mrNone)}) {
        m_modals->setHandler([result](QDialog *d) -> std::optional<int> {
            if (auto *dialog = qobject_cast<Tstokayarinti *>(d))
                dialog->adet()->setValue(9);
            return result;
        });
        w->cxGridDBTableView1->setFocusedRow(0);
        w->cxGridDBTableView1->setFocusedColumn(w->cxGridDBTableView1->columnByField(u"MIKTAR"_qs));
        w->Deitir1Click();
        QVERIFY(settled(*w));
        ds::DataSet lines;
        m_direct->basket(lines);
        QCOMPARE(column(lines, "MIKTAR"), QList<int>{2});
    }
    QCOMPARE(m_modals->seen(), (QStringList{u"Tstokayarinti"_qs, u"Tstokayarinti"_qs}));
}

void TestBasket::ticksAndTotals()
{
    m_direct->add(5, 1);
    m_direct->add(6, 2);
    auto w = makeWindow(m_dealer.ident);
    QVERIFY(w->signedIn());
    QVERIFY(showBasket(*w));
    QCOMPARE(tabText(*w, w->ssepet), u"2=Sepet"_qs);
    QCOMPARE(::totals(*w).constLast(), u"0,00"_qs);

    // Double-click on "Seç" ticks, stored on the server, totals follow.
    doubleClickBasket(*w, 0, "SEC");
    ds::DataSet lines;
    m_direct->basket(lines);
    QCOMPARE(column(lines, "SEC"), (QList<int>{1, 0}));
    const double net = lines.field(lines.fieldIndex(u"NETTUTAR"_qs))->asFloat(0);
    QCOMPARE(w->nettutarl->text(), ds::formatNumber(net, u"#,###,##0.00"_qs));
    QVERIFY(w->geneltoplaml->text() != u"0,00"_qs);

    // Any other cell opens the change dialog and leaves the tick alone.
    m_modals->setHandler([](QDialog *) { return std::optional<int>(QDialog::Rejected); });
    doubleClickBasket(*w, 0, "STOKADI");
    QCOMPARE(m_modals->seen(), QStringList{u"Tstokayarinti"_qs});
    QCOMPARE(column(*w->sepet, "SEC"), (QList<int>{1, 0}));

    // A second double-click on "Seç" unticks.
    doubleClickBasket(*w, 0, "SEC");
    m_direct->basket(lines);
    QCOMPARE(column(lines, "SEC"), (QList<int>{0, 0}));
    QCOMPARE(::totals(*w), QStringList(5, u"0,00"_qs));

    // Ticks are the server's: a reload shows what it stored.
    doubleClickBasket(*w, 1, "SEC");
    w->LoadBasket();
    QVERIFY(settled(*w));
    QCOMPARE(column(*w->sepet, "SEC"), (QList<int>{0, 1}));
}

// "Sipariş Tarihi" shows the date, which fits the column's width of 84
// pixels in the grid's font (date and time would be cut to "12.12....").
void TestBasket::orderDateFits()
{
    m_direct->add(7, 1);
    auto w = makeWindow(m_dealer.ident);
    QVERIFY(w->signedIn());
    QVERIFY(showBasket(*w));
    const QString shown = shownText(w->cxGridDBTableView1, 0, "VERILISTARIHI");
    const QDateTime stored = w->sepet->field(w->sepet->fieldIndex(u"VERILISTARIHI"_qs))->asDateTime(0);
    QVERIFY(stored.isValid());
    QCOMPARE(shown, stored.toString(u"dd.MM.yyyy"_qs));
    const QTableView *view = w->cxGridDBTableView1->view();
    const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    QVERIFY(QFontMetrics(view->font()).horizontalAdvance(shown) + margins <= 84);
}

void TestBasket::selectAllAndNone()
{
    for (int stokno : {21, 22, 23, 24})
        m_direct->add(stokno, 1);
    auto w = makeWindow(m_dealer.ident);
    QVERIFY(w->signedIn());
    QVERIFY(showBasket(*w));

    w->Button4->click();
    QVERIFY(settled(*w));
    ds::DataSet lines;
    m_direct->basket(lines);
    QCOMPARE(column(lines, "SEC"), (QList<int>{1, 1, 1, 1}));
    QCOMPARE(column(*w->sepet, "SEC"), (QList<int>{1, 1, 1, 1}));
    QVERIFY(w->geneltoplaml->text() != u"0,00"_qs);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->araedit));

    w->Button5->click();
    QVERIFY(settled(*w));
    m_direct->basket(lines);
    QCOMPARE(column(lines, "SEC"), (QList<int>{0, 0, 0, 0}));
    QCOMPARE(::totals(*w), QStringList(5, u"0,00"_qs));
}

void TestBasket::deliveryOptions_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("selected");
    QTest::newRow("three") << QStringList{u"Kargo ile Gönderim"_qs, u"Depodan Teslim Alınacak"_qs, u"Servis Aracı ile"_qs} << 1;
    QTest::newRow("one") << QStringList{u"Kargo"_qs} << 0;
    QTest::newRow("none") << QStringList{} << -1;
}

void TestBasket::deliveryOptions()
{
    QFETCH(QStringList, names);
    QFETCH(int, selected);
    if (names.size() != 3)
        QVERIFY(setDeliveryTypes(names));
    m_direct->add(30, 1, true);
    auto w = makeWindow(m_dealer.ident);
    QVERIFY(w->signedIn());
    QVERIFY(showBasket(*w));
    QStringList shown;
    for (int i = 0; i < w->teslimbox->Count(); ++i)
        shown << w->teslimbox->ItemText(i);
    QCOMPARE(shown, names);
    QCOMPARE(w->teslimbox->ItemIndex(), selected);

    bool confirmationShown = false;
    m_modals->setHandler([&](QDialog *) {
        confirmationShown = true;
        return std::optional<int>(QDialog::Rejected);
    });
    w->Button1->click();
    QVERIFY(settled(*w));
    if (names.isEmpty()) {
        QCOMPARE(m_answers->texts(), QStringList{u"Lütfen Teslim Durumu Seçiniz !"_qs});
        QCOMPARE(m_answers->last().caption, u"Uyarı"_qs);
        QVERIFY(!confirmationShown);
    } else {
        QVERIFY(confirmationShown);
    }
    if (names.size() != 3)
        QVERIFY(setDeliveryTypes({u"Kargo ile Gönderim"_qs, u"Depodan Teslim Alınacak"_qs, u"Servis Aracı ile"_qs}));
}

void TestBasket::orderSummary()
{
    m_direct->add(31, 1, true);
    auto w = makeWindow(m_dealer.ident, [](TSonucBilgisi &b) {
        b.setADI(u"ALI"_qs);
        b.setCariAdi(u"ABC LTD"_qs);
    });
    QVERIFY(w->signedIn());
    QVERIFY(showBasket(*w));
    w->teslimbox->Clear();
    w->teslimbox->AddItem(u"Kargo"_qs, 1);
    w->teslimbox->SetItemIndex(0);
    w->geneltoplaml->setText(u"106,20"_qs);
    const QStringList expected{u"Kullanıcı: ALI"_qs, u"Cari     : ABC LTD"_qs, u"Teslim   : Kargo"_qs, QString(),
                               u"Tutar    : 106,20"_qs, u"Açıklama : "_qs};
    QCOMPARE(w->OrderSummary().split(u"\r\n"_qs), expected);

    // "Hayır" sends nothing and keeps the note.
    w->aciklamagir->setPlainText(u"Öğleden sonra"_qs);
    w->ComputeBasketTotals();
    QString summary;
    QString title;
    QSize size;
    m_modals->setHandler([&](QDialog *d) -> std::optional<int> {
        if (auto *c = qobject_cast<TONAYSIP *>(d)) {
            summary = c->Label2()->text();
            title = c->windowTitle();
            size = c->size();
        }
        return QDialog::Rejected;
    });
    const int before = orderCount(m_dealer.carino);
    w->Button1->click();
    QVERIFY(settled(*w));
    QCOMPARE(title, u"Sipariş Onay"_qs);
    QCOMPARE(size, QSize(527, 334));
    QCOMPARE(summary.split(u"\r\n"_qs).constLast(), u"Açıklama : Öğleden sonra"_qs);
    QCOMPARE(summary.split(u"\r\n"_qs).at(4), u"Tutar    : "_qs + w->geneltoplaml->text());
    QCOMPARE(orderCount(m_dealer.carino), before);
    QCOMPARE(w->aciklamagir->toPlainText(), u"Öğleden sonra"_qs);
    QCOMPARE(m_answers->count(), 0);
}

void TestBasket::nothingToSend()
{
    auto w = makeWindow(m_dealer.ident);
    QVERIFY(w->signedIn());
    QVERIFY(showBasket(*w));
    QCOMPARE(tabText(*w, w->ssepet), u"0=Sepet"_qs);
    w->Button1->click();
    QVERIFY(settled(*w));
    m_direct->add(40, 1);
    w->LoadBasket();
    QVERIFY(settled(*w));
    w->Button1->click();
    QVERIFY(settled(*w));
    QCOMPARE(m_answers->texts(), QStringList(2, u"Gönderilecek Parça Yok "_qs));
    QCOMPARE(m_answers->last().caption, u"Uyarı"_qs);
    QVERIFY(m_modals->seen().isEmpty());
}

void TestBasket::sendOrder()
{
    m_direct->add(41, 2, true);
    m_direct->add(42, 1, false);
    auto w = makeWindow(m_dealer.ident);
    QVERIFY(w->signedIn());
    QVERIFY(showBasket(*w));
    QCOMPARE(w->lblbakiyebilgi->text(), QString());
    w->aciklamagir->setPlainText(u"Acele"_qs);
    m_modals->setHandler([](QDialog *) { return std::optional<int>(QDialog::Accepted); });
    const int before = orderCount(m_dealer.carino);
    w->Button1->click();
    QVERIFY(settled(*w));
    QCOMPARE(m_answers->texts(), QStringList{u"Siparişiniz Gönderildi !"_qs});
    QCOMPARE(m_answers->last().caption, u"Bilgi"_qs);
    QCOMPARE(orderCount(m_dealer.carino), before + 1);
    // The ticked line became the order; the other stays in the basket.
    QCOMPARE(column(*w->sepet, "STOKNO"), QList<int>{42});
    QCOMPARE(tabText(*w, w->ssepet), u"1=Sepet"_qs);
    QCOMPARE(w->aciklamagir->toPlainText(), QString());
}

void TestBasket::refusedAccount()
{
    Direct refused(m_server, m_refused);
    refused.clearBasket();
    refused.add(50, 1, true);
    refused.add(51, 3, true);
    auto w = makeWindow(m_refused.ident);
    QVERIFY(w->signedIn());
    QVERIFY(showBasket(*w));
    // The demo server's text starts with the refusal sentence, which the
    // label leaves out; the reason's two lines become one.
    QCOMPARE(w->lblbakiyebilgi->text(), u"Cari hesabınızda vadesi geçmiş bakiye bulunduğundan siparişiniz alınamıyor."
                                        u" Lütfen muhasebe ile görüşünüz."_qs);

    w->aciklamagir->setPlainText(u"Not"_qs);
    m_modals->setHandler([](QDialog *) { return std::optional<int>(QDialog::Accepted); });
    w->Button1->click();
    QVERIFY(settled(*w));
    QCOMPARE(m_answers->texts(), QStringList{u"Sipariş Göndermede Hata"_qs});
    QCOMPARE(m_answers->last().caption, u"Hata"_qs);
    ds::DataSet lines;
    refused.basket(lines);
    QCOMPARE(column(lines, "STOKNO"), (QList<int>{50, 51}));
    QCOMPARE(column(lines, "SEC"), (QList<int>{1, 1}));
    QCOMPARE(w->aciklamagir->toPlainText(), u"Not"_qs);
}

void TestBasket::deleteLines()
{
    for (int stokno : {60, 61, 62})
        m_direct->add(stokno, 1);
    auto w = makeWindow(m_dealer.ident);
    QVERIFY(w->signedIn());
    QVERIFY(showBasket(*w));
    ds::DataSet lines;

    // "Hayır" (the focused button) keeps the line.
    w->cxGridDBTableView1->setFocusedRow(1);
    w->SatrSil1Click();
    QVERIFY(settled(*w));
    QCOMPARE(m_answers->last().text, u"Satırı silmek istiyor musunuz "_qs);
    QCOMPARE(m_answers->last().focusedCaption, u"Hayır"_qs);
    m_direct->basket(lines);
    QCOMPARE(lines.recordCount(), 3);

    m_answers->clear();
    m_answers->answerNext(ui::mrYes);
    w->cxGridDBTableView1->setFocusedRow(1);
    w->SatrSil1Click();
    QVERIFY(settled(*w));
    QCOMPARE(m_answers->texts(), (QStringList{u"Satırı silmek istiyor musunuz "_qs, u"Satır silindi !"_qs}));
    m_direct->basket(lines);
    QCOMPARE(column(lines, "STOKNO"), (QList<int>{60, 62}));
    QCOMPARE(tabText(*w, w->ssepet), u"2=Sepet"_qs);

    // The whole basket: closing the question deletes nothing.
    m_answers->clear();
    m_answers->answerNext(ui::mrCancel);
    w->HepsiniSil1Click();
    QVERIFY(settled(*w));
    QCOMPARE(m_answers->texts(), QStringList{u"Tüm Sepeti Silmek İstiyor musunuz "_qs});
    m_direct->basket(lines);
    QCOMPARE(lines.recordCount(), 2);

    m_answers->clear();
    m_answers->answerNext(ui::mrYes);
    w->HepsiniSil1Click();
    QVERIFY(settled(*w));
    QCOMPARE(m_answers->texts(), (QStringList{u"Tüm Sepeti Silmek İstiyor musunuz "_qs, u"Sepet Silindi !"_qs}));
    m_direct->basket(lines);
    QCOMPARE(lines.recordCount(), 0);
    QCOMPARE(tabText(*w, w->ssepet), u"0=Sepet"_qs);

    // An empty basket asks nothing.
    m_answers->clear();
    w->HepsiniSil1Click();
    QVERIFY(settled(*w));
    QCOMPARE(m_answers->count(), 0);
}

void TestBasket::exportReadBack()
{
    const QString unzip = QStandardPaths::findExecutable(u"unzip"_qs);
    if (unzip.isEmpty())
        QSKIP("unzip is needed to read the workbook back");
    m_direct->add(70, 4);
    auto w = makeWindow(m_dealer.ident);
    QVERIFY(w->signedIn());
    QVERIFY(showBasket(*w));

    QTemporaryDir dir;
    const QString path = dir.filePath(u"sepet.xls"_qs);
    QString filter;
    m_modals->setHandler([&](QDialog *d) -> std::optional<int> {
        auto *files = qobject_cast<QFileDialog *>(d);
        if (!files)
            return QDialog::Rejected;
        filter = files->nameFilters().join(u';');
        files->selectFile(path);
        return QDialog::Accepted;
    });
    w->Button2->click();
    QVERIFY(filter.contains(u"*.xls*"_qs));
    QCOMPARE(m_answers->count(), 0);
    const QString written = dir.filePath(u"sepet.xlsx"_qs);
    QVERIFY(QFile::exists(written));

    QProcess p;
    p.start(unzip, {u"-p"_qs, written, u"xl/worksheets/sheet1.xml"_qs});
    QVERIFY(p.waitForFinished());
    const QString sheet = QString::fromUtf8(p.readAllStandardOutput());
    QProcess s;
    s.start(unzip, {u"-p"_qs, written, u"xl/sharedStrings.xml"_qs});
    QVERIFY(s.waitForFinished());
    const QString strings = QString::fromUtf8(s.readAllStandardOutput());
    // Texts may be shared or inline, depending on how the workbook is written.
    const QString texts = strings + sheet;
    QVERIFY(texts.contains(u"Stok Açıklama"_qs));
    QVERIFY(texts.contains(w->sepet->FieldByName(u"BARKOD"_qs).AsString()));
    // The quantity and the amounts are numbers, not texts.
    QVERIFY2(sheet.contains(u"<v>4</v>"_qs), qPrintable(sheet.left(2000)));
    const double tutar = w->sepet->FieldByName(u"TUTAR"_qs).AsFloat();
    QVERIFY(sheet.contains(u"<v>%1</v>"_qs.arg(QString::number(tutar, 'g', 15))));
}

void TestBasket::newAndCampaignLists()
{
    // The new-item and campaign lists carry the stock list's columns; fill
    // them from a search as their own loads would.
    auto w = makeWindow(m_dealer.ident);
    QVERIFY(w->signedIn());
    {
        auto con = m_server.connectionAs(m_dealer);
        con->open();
        TServerMethods1Client proxy(con.get());
        const QByteArray rows = proxy.StokAraGetir(u"BALATASI"_qs, m_direct->copy().release());
        QVERIFY(w->YENILER->loadPacket(rows));
        QVERIFY(w->kampstok->loadPacket(rows));
    }
    QVERIFY(w->YENILER->recordCount() > 2);
    const auto stokno = [](ds::DataSet *set, int row) { return set->field(set->fieldIndex(u"STOK_STOKNO"_qs))->asInteger(row); };

    QStringList captions;
    m_modals->setHandler([&](QDialog *d) -> std::optional<int> {
        auto *dialog = qobject_cast<Tstokayarinti *>(d);
        if (!dialog)
            return QDialog::Rejected;
        captions << dialog->Label2()->text() + u'|' + dialog->indirimoran()->text().left(10);
        return QDialog::Accepted;
    });
    w->cxGridDBTableView5->setFocusedRow(0);
    w->cxGridDBTableView5DblClick();
    QVERIFY(settled(*w));
    w->cxGridDBTableViewkampanyali->setFocusedRow(1);
    w->cxGridDBTableViewkampanyaliDblClick();
    QVERIFY(settled(*w));
    ds::DataSet lines;
    m_direct->basket(lines);
    QCOMPARE(column(lines, "STOKNO"), (QList<int>{stokno(w->YENILER, 0), stokno(w->kampstok, 1)}));
    QCOMPARE(captions.size(), 2);
    QVERIFY(captions[1].startsWith(u"Kampanyalı Fiyat:|Kampanyalı"_qs));

    // The same new item again: the basket line opens, never a second add.
    w->cxGridDBTableView5->setFocusedRow(0);
    w->cxGridDBTableView5DblClick();
    QVERIFY(settled(*w));
    QCOMPARE(captions.constLast(), u"Fiyat:|İndirim:"_qs);
    m_direct->basket(lines);
    QCOMPARE(lines.recordCount(), 2);
    QCOMPARE(column(lines, "MIKTAR"), (QList<int>{1, 1}));
}

void TestBasket::samePriceEverywhere_data()
{
    QTest::addColumn<double>("fiyat");
    QTest::addColumn<int>("kampanyali");
    QTest::addColumn<double>("kampfiyat");
    QTest::addColumn<double>("kdv");
    QTest::addColumn<QString>("net");
    QTest::addColumn<QString>("withVat");
    QTest::addColumn<QString>("vat");
    // The demo dealer's discounts (40 + 10 + 5) take 19,98 to 10,25, whose
    // 18 % VAT is 1,845: a half kuruş.
    QTest::newRow("discounted, half kuruş VAT") << 19.98 << 0 << 0.0 << 18.0 << u"10,25"_qs << u"12,10"_qs << u"1,85"_qs;
    QTest::newRow("campaign, half kuruş VAT") << 50.0 << 1 << 10.25 << 18.0 << u"10,25"_qs << u"12,10"_qs << u"1,85"_qs;
    QTest::newRow("1 % VAT on a half") << 100.0 << 1 << 10.50 << 1.0 << u"10,50"_qs << u"10,61"_qs << u"0,11"_qs;
    QTest::newRow("no half") << 100.0 << 0 << 0.0 << 18.0 << u"51,30"_qs << u"60,53"_qs << u"9,23"_qs;
    // 430,92 at 8 %: 34,4736 of tax, where 18 % would give 77,57.
    QTest::newRow("8 % VAT") << 840.0 << 0 << 0.0 << 8.0 << u"430,92"_qs << u"465,39"_qs << u"34,47"_qs;
}

// One item's price as the stock list, the stock detail dialog (from the
// stock list, the new-items list and the basket line) and the basket show it.
void TestBasket::samePriceEverywhere()
{
    QFETCH(double, fiyat);
    QFETCH(int, kampanyali);
    QFETCH(double, kampfiyat);
    QFETCH(double, kdv);
    QFETCH(QString, net);
    QFETCH(QString, withVat);
    QFETCH(QString, vat);
    const int stokno = 150;
    const QString barkod = setStockPrice(stokno, fiyat, kampanyali, kampfiyat, kdv);
    QVERIFY(!barkod.isEmpty());
    auto w = makeWindow(m_dealer.ident);
    QVERIFY(w->signedIn());

    w->araedit->setFocus();
    QTest::keyClicks(w->araedit, barkod);
    QSignalSpy searched(w.get(), &TForm1::searchFinished);
    QTest::keyClick(w->araedit, Qt::Key_Return);
    QVERIFY(searched.wait(20000));
    QVERIFY(w->stok->locate(u"STOK_STOKNO"_qs, stokno));
    const int row = w->stok->recNo();
    QCOMPARE(shownText(w->cxGrid1DBTableView1, row, "NETFIYAT"), net);
    QCOMPARE(shownText(w->cxGrid1DBTableView1, row, "KDVDAHIL"), withVat);

    // The dialog from the stock list (cancelled), from the new-items list,
    // which forms the price itself for a normal item (added), and from the
    // basket line (the stock is in the basket now).
    QVERIFY(w->YENILER->loadPacket(w->stok->toPacket()));
    QVERIFY(w->YENILER->locate(u"STOK_STOKNO"_qs, stokno));
    QStringList dialogPrices;
    m_modals->setHandler([&](QDialog *d) -> std::optional<int> {
        auto *dialog = qobject_cast<Tstokayarinti *>(d);
        if (!dialog)
            return QDialog::Rejected;
        dialog->show(); // the total is formed when the dialog shows
        dialogPrices << dialog->indtutar()->text() + u'|' + dialog->kdvdahiltutar()->text() + u'|'
                            + dialog->geneltutar()->text();
        dialog->hide();
        return dialogPrices.size() == 2 ? QDialog::Accepted : QDialog::Rejected;
    });
    w->cxGrid1DBTableView1->setFocusedRow(visualRowOf(w->cxGrid1DBTableView1, row));
    w->cxGrid1DBTableView1DblClick();
    QVERIFY(settled(*w));
    w->cxGridDBTableView5->setFocusedRow(visualRowOf(w->cxGridDBTableView5, w->YENILER->recNo()));
    w->cxGridDBTableView5DblClick();
    QVERIFY(settled(*w));
    w->cxGrid1DBTableView1DblClick();
    QVERIFY(settled(*w));
    QCOMPARE(dialogPrices, QStringList(3, net + u'|' + withVat + u'|' + withVat));

    QVERIFY(showBasket(*w));
    QVERIFY(w->sepet->locate(u"STOKNO"_qs, stokno));
    const int line = w->sepet->recNo();
    QCOMPARE(shownText(w->cxGridDBTableView1, line, "NETBIRIMFIYAT"), net);
    QCOMPARE(shownText(w->cxGridDBTableView1, line, "NETTUTAR"), net);
    QCOMPARE(shownText(w->cxGridDBTableView1, line, "VERGITUTARI"), vat);
    // Ticked alone, the basket's totals carry the same tax and price, at
    // whatever rate the item is taxed.
    doubleClickBasket(*w, visualRowOf(w->cxGridDBTableView1, line), "SEC");
    QCOMPARE(w->vergil->text(), vat);
    QCOMPARE(w->geneltoplaml->text(), withVat);
    QCOMPARE(m_answers->count(), 0);
}

void TestBasket::serverOutOfReach()
{
    m_direct->add(80, 1, true);
    auto w = makeWindow(m_dealer.ident);
    QVERIFY(w->signedIn());
    QVERIFY(showBasket(*w));
    QCOMPARE(w->sepet->recordCount(), 1);
    const QString total = w->geneltoplaml->text();

    // Point the window at a port where nothing listens.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const QString deadPort = QString::number(probe.serverPort());
    probe.close();
    w->bagc->setParam(u"Port"_qs, deadPort);
    const QString failed = u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_qs;

    // Showing the page: the loads stop, the page keeps what it showed, the
    // worker's message comes through the user-interface thread, the label stays empty.
    QVERIFY(showBasket(*w));
    QCOMPARE(m_answers->texts(), QStringList(3, failed));
    QCOMPARE(w->sepet->recordCount(), 1);
    QCOMPARE(w->geneltoplaml->text(), total);
    QCOMPARE(w->lblbakiyebilgi->text(), QString());
    QCOMPARE(w->teslimbox->Count(), 3);

    // Sending: the connection message, then the send error; the note stays.
    m_answers->clear();
    w->aciklamagir->setPlainText(u"Not"_qs);
    m_modals->setHandler([](QDialog *) { return std::optional<int>(QDialog::Accepted); });
    w->Button1->click();
    QVERIFY(settled(*w));
    QCOMPARE(m_answers->texts(), (QStringList{failed, u"Sipariş Göndermede Hata"_qs}));
    QCOMPARE(w->aciklamagir->toPlainText(), u"Not"_qs);

    // A tick the server cannot store goes back to what the server holds.
    m_answers->clear();
    doubleClickBasket(*w, 0, "SEC");
    QCOMPARE(column(*w->sepet, "SEC"), QList<int>{1});
    QCOMPARE(w->geneltoplaml->text(), total);
    QCOMPARE(m_answers->texts(), QStringList{failed});
    ds::DataSet lines;
    m_direct->basket(lines);
    QCOMPARE(column(lines, "SEC"), QList<int>{1});
}

// A server that accepts connections but never answers (stopped, hung): the
// tick waits for it on a worker while the window goes on turning its event
// loop (a timer keeps firing, so it repaints and moves), with the busy
// indicator on and the grid waiting; when the attempts are spent the
// connection message comes and the tick goes back to what the server holds.
void TestBasket::stoppedServerDoesNotFreezeATick()
{
    m_direct->add(81, 1, true);
    auto w = makeWindow(m_dealer.ident);
    QVERIFY(w->signedIn());
    QVERIFY(showBasket(*w));
    QCOMPARE(::kill(pid_t(m_server.pid()), SIGSTOP), 0);
    const auto resume = qScopeGuard([this] { ::kill(pid_t(m_server.pid()), SIGCONT); });
    int fired = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&fired] { ++fired; });
    timer.start(10);
    w->cxGridDBTableView1->setFocusedRow(0);
    w->cxGridDBTableView1->setFocusedColumn(w->cxGridDBTableView1->columnByField(u"SEC"_qs));
    w->cxGridDBTableView1DblClick();
    QVERIFY(w->basketBusy());
    QCOMPARE(fired, 0);
    QTRY_VERIFY(fired >= 5);
    QVERIFY(w->basketBusy());
    QVERIFY(w->gifsepet->isVisible());
    QVERIFY(!w->cxGridDBTableView1->isEnabled());
    QCOMPARE(column(*w->sepet, "SEC"), QList<int>{0});
    QVERIFY(settled(*w));
    QCOMPARE(m_answers->texts(), QStringList{u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_qs});
    QCOMPARE(column(*w->sepet, "SEC"), QList<int>{1});
    QVERIFY(!w->gifsepet->isVisible());
    QVERIFY(w->cxGridDBTableView1->isEnabled());
}

// One line ticked while the server runs, two during an outage: those two do
// not stay ticked, and after the server is back the confirmation shows the
// amount of the one line that is then ordered.
void TestBasket::ticksDuringOutage()
{
    for (int stokno : {90, 91, 92})
        m_direct->add(stokno, 3);
    auto w = makeWindow(m_dealer.ident);
    QVERIFY(w->signedIn());
    QVERIFY(showBasket(*w));
    doubleClickBasket(*w, 0, "SEC");
    const QStringList oneLine = ::totals(*w);
    QVERIFY(oneLine.constLast() != u"0,00"_qs);

    m_direct.reset();
    m_server.stop();
    const QString failed = u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_qs;
    doubleClickBasket(*w, 1, "SEC");
    doubleClickBasket(*w, 2, "SEC");
    QCOMPARE(m_answers->texts(), QStringList(2, failed));
    QCOMPARE(column(*w->sepet, "SEC"), (QList<int>{1, 0, 0}));
    QCOMPARE(::totals(*w), oneLine);
    // "Hepsini Seç" stops at the first line it cannot store.
    m_answers->clear();
    w->Button4->click();
    QVERIFY(settled(*w));
    QCOMPARE(m_answers->texts(), QStringList{failed});
    QCOMPARE(column(*w->sepet, "SEC"), (QList<int>{1, 0, 0}));
    QCOMPARE(::totals(*w), oneLine);

    QVERIFY2(m_server.restart(), qPrintable(m_server.log()));
    m_direct = std::make_unique<Direct>(m_server, m_dealer);
    m_answers->clear();
    QString summary;
    acceptKeepingSummary(summary);
    w->Button1->click();
    QVERIFY(settled(*w));
    QCOMPARE(summary.split(u"\r\n"_qs).at(4), u"Tutar    : "_qs + oneLine.constLast());
    QCOMPARE(m_answers->texts(), QStringList{u"Siparişiniz Gönderildi !"_qs});
    QCOMPARE(lastOrderLines(m_dealer.carino), QList<int>{90});
    QCOMPARE(column(*w->sepet, "STOKNO"), (QList<int>{91, 92}));
}

// The server holds a tick the screen does not show (a reply lost on the way,
// or another session of the account): sending shows the server's ticks and
// asks the user to look again instead of confirming an amount it will not order.
void TestBasket::ticksChangedElsewhere()
{
    m_direct->add(93, 1, true);
    m_direct->add(94, 2);
    auto w = makeWindow(m_dealer.ident);
    QVERIFY(w->signedIn());
    QVERIFY(showBasket(*w));
    const QString oneLine = w->geneltoplaml->text();
    ds::DataSet lines;
    m_direct->basket(lines);
    lines.locate(u"STOKNO"_qs, 94);
    {
        auto con = m_server.connectionAs(m_dealer);
        con->open();
        TServerMethods1Client proxy(con.get());
        proxy.SepetSecimGuncelle(lines.FieldByName(u"SIRANO"_qs).AsInteger(), 1);
    }

    const int before = orderCount(m_dealer.carino);
    QString summary;
    acceptKeepingSummary(summary);
    w->Button1->click();
    QVERIFY(settled(*w));
    QCOMPARE(m_answers->texts().size(), 1);
    QCOMPARE(m_answers->last().caption, u"Uyarı"_qs);
    QVERIFY(summary.isEmpty());
    QCOMPARE(orderCount(m_dealer.carino), before);
    QCOMPARE(column(*w->sepet, "SEC"), (QList<int>{1, 1}));
    const QString bothLines = w->geneltoplaml->text();
    QVERIFY(bothLines != oneLine);

    // Sent again, the confirmation and the order are both lines.
    m_answers->clear();
    w->Button1->click();
    QVERIFY(settled(*w));
    QCOMPARE(summary.split(u"\r\n"_qs).at(4), u"Tutar    : "_qs + bothLines);
    QCOMPARE(m_answers->texts(), QStringList{u"Siparişiniz Gönderildi !"_qs});
    QCOMPARE(lastOrderLines(m_dealer.carino), (QList<int>{93, 94}));
}

// The whole typical request, as a user does it.
void TestBasket::typicalRequest()
{
    auto w = makeWindow(m_dealer.ident);
    QVERIFY(w->signedIn());
    QCOMPARE(w->sPageControl1->currentWidget(), w->sstoklistesi);

    w->araedit->setFocus();
    QTest::keyClicks(w->araedit, u"balata"_qs);
    QSignalSpy searched(w.get(), &TForm1::searchFinished);
    QTest::keyClick(w->araedit, Qt::Key_Return);
    QVERIFY(searched.wait(20000));
    QVERIFY(w->stok->recordCount() > 0);

    int quantityShown = 0;
    QString summary;
    m_modals->setHandler([&](QDialog *d) -> std::optional<int> {
        if (auto *detail = qobject_cast<Tstokayarinti *>(d)) {
            quantityShown = detail->adet()->value();
            detail->adet()->setValue(2);
            return QDialog::Accepted;
        }
        if (auto *confirmation = qobject_cast<TONAYSIP *>(d)) {
            summary = confirmation->Label2()->text();
            return QDialog::Accepted;
        }
        return QDialog::Rejected;
    });
    QTableView *stockView = w->cxGrid1DBTableView1->view();
    QTest::mouseClick(stockView->viewport(), Qt::LeftButton, {}, cellCentre(w->cxGrid1DBTableView1, 0, "ADI"));
    QTest::mouseDClick(stockView->viewport(), Qt::LeftButton, {}, cellCentre(w->cxGrid1DBTableView1, 0, "ADI"));
    QVERIFY(settled(*w));
    QCOMPARE(quantityShown, 1);
    const int stokno = w->stok->FieldByName(u"STOK_STOKNO"_qs).AsInteger();
    QCOMPARE(tabText(*w, w->ssepet), u"1=Sepet"_qs);

    QSignalSpy checked(w.get(), &TForm1::orderAcceptanceChecked);
    w->sPageControl1->setCurrentWidget(w->ssepet);
    QVERIFY(checked.wait(20000));
    QVERIFY(settled(*w));
    QCOMPARE(column(*w->sepet, "STOKNO"), QList<int>{stokno});
    QCOMPARE(column(*w->sepet, "MIKTAR"), QList<int>{2});

    QTableView *basketView = w->cxGridDBTableView1->view();
    QTest::mouseClick(basketView->viewport(), Qt::LeftButton, {}, cellCentre(w->cxGridDBTableView1, 0, "SEC"));
    QTest::mouseDClick(basketView->viewport(), Qt::LeftButton, {}, cellCentre(w->cxGridDBTableView1, 0, "SEC"));
    QVERIFY(settled(*w));
    QCOMPARE(column(*w->sepet, "SEC"), QList<int>{1});
    const QString total = w->geneltoplaml->text();
    QVERIFY(total != u"0,00"_qs);
    QCOMPARE(w->teslimbox->ItemText(w->teslimbox->ItemIndex()), u"Depodan Teslim Alınacak"_qs);

    const int before = orderCount(m_dealer.carino);
    QTest::mouseClick(w->Button1, Qt::LeftButton);
    QVERIFY(settled(*w));
    QCOMPARE(summary.split(u"\r\n"_qs).at(4), u"Tutar    : "_qs + total);
    QCOMPARE(m_answers->texts(), QStringList{u"Siparişiniz Gönderildi !"_qs});
    QCOMPARE(orderCount(m_dealer.carino), before + 1);
    QCOMPARE(tabText(*w, w->ssepet), u"0=Sepet"_qs);
}

// From typing a code to a sent order with the keyboard alone: the search,
// Down into the list, Enter opens the item with its quantity selected, a
// typed quantity and Enter add it, Ctrl+Tab to the basket, the space bar
// ticks the line, Tab to "Gönder", the space bar sends and the confirmation
// is answered from the keyboard.
void TestBasket::keyboardPathToAnOrder()
{
    const QString barkod = setStockPrice(95, 100.0, 0, 0.0, 18.0);
    QVERIFY(!barkod.isEmpty());
    auto w = makeWindow(m_dealer.ident);
    QVERIFY(w->signedIn());
    w->activateWindow();
    w->araedit->setFocus();
    QSignalSpy searched(w.get(), &TForm1::searchFinished);
    QTest::keyClicks(w->araedit, barkod);
    QTest::keyClick(w->araedit, Qt::Key_Return);
    QVERIFY(searched.wait(20000));
    QCOMPARE(w->stok->recordCount(), 1);

    // Down enters the list, on the row, which shows selected.
    QTest::keyClick(w->araedit, Qt::Key_Down);
    QTableView *stockView = w->cxGrid1DBTableView1->view();
    QCOMPARE(QApplication::focusWidget(), stockView);
    QCOMPARE(w->cxGrid1DBTableView1->focusedRow(), 0);
    QVERIFY(stockView->selectionModel()->isRowSelected(0, {}));

    QString selectedOnOpen;
    QString summary;
    m_modals->setHandler([&](QDialog *d) -> std::optional<int> {
        // The keys go where the dialog's focus is.
        if (auto *detail = qobject_cast<Tstokayarinti *>(d)) {
            detail->show();
            QWidget *focus = detail->focusWidget();
            if (!focus || (focus != detail->adet() && focus->parentWidget() != detail->adet()))
                return QDialog::Rejected;
            selectedOnOpen = detail->adet()->findChild<QLineEdit *>()->selectedText();
            QTest::keyClicks(focus, u"3"_qs);
            QTest::keyClick(focus, Qt::Key_Return);
            detail->hide();
            return detail->result();
        }
        if (auto *confirmation = qobject_cast<TONAYSIP *>(d)) {
            summary = confirmation->Label2()->text();
            confirmation->show();
            QWidget *focus = confirmation->focusWidget();
            if (!focus || focus->objectName() != u"Button1"_qs)
                return QDialog::Rejected;
            QTest::keyClick(focus, Qt::Key_Space);
            confirmation->hide();
            return confirmation->result();
        }
        return QDialog::Rejected;
    });
    QTest::keyClick(stockView, Qt::Key_Return);
    // The basket is looked at first (in the background), then the dialog opens.
    QTRY_COMPARE(selectedOnOpen, u"1"_qs);
    QVERIFY(settled(*w));
    ds::DataSet lines;
    m_direct->basket(lines);
    QCOMPARE(column(lines, "STOKNO"), QList<int>{95});
    QCOMPARE(column(lines, "MIKTAR"), QList<int>{3});

    // The dialog was answered without a modal loop: the main window is the
    // active one again, as after a real dialog.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QCOMPARE(QApplication::focusWidget(), stockView);

    // Ctrl+Tab to the basket; Tab to its list; the space bar ticks the line.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(w->sPageControl1->currentWidget(), w->ssepet);
    QVERIFY(showBasket(*w));
    QTableView *basketView = w->cxGridDBTableView1->view();
    for (int i = 0; i < 30 && QApplication::focusWidget() != basketView; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), basketView);
    QTest::keyClick(basketView, Qt::Key_Space);
    QVERIFY(settled(*w));
    QCOMPARE(column(*w->sepet, "SEC"), QList<int>{1});
    const QString total = w->geneltoplaml->text();
    QCOMPARE(total, u"181,60"_qs); // 3 x 51,30 = 153,90 and 18 % of it, 27,70 (27,702)

    // Tab to "Gönder" and the space bar: the confirmation, then the order.
    for (int i = 0; i < 30 && QApplication::focusWidget() != w->Button1; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->Button1);
    const int before = orderCount(m_dealer.carino);
    QTest::keyClick(w->Button1, Qt::Key_Space);
    QVERIFY(settled(*w));
    QTRY_VERIFY(!summary.isEmpty());
    QCOMPARE(summary.split(u"\r\n"_qs).value(4), u"Tutar    : "_qs + total);
    QCOMPARE(m_answers->texts(), QStringList{u"Siparişiniz Gönderildi !"_qs});
    QCOMPARE(orderCount(m_dealer.carino), before + 1);
    QCOMPARE(lastOrderLines(m_dealer.carino), QList<int>{95});
}

// A representative types a unit price of their own: the dialog shows at
// once the net, VAT-inclusive price and total that price gives (the
// account's discounts, the item's 8 % VAT), and the basket line the server
// stores carries the same figures.
void TestBasket::representativesOwnPrice()
{
    const QString barkod = setStockPrice(96, 300.0, 0, 0.0, 8.0);
    QVERIFY(!barkod.isEmpty());
    auto w = makeWindow(u"DEMO-1002"_qs, [this](TSonucBilgisi &b) { b.setCARINO(m_dealer.carino); });
    QVERIFY(w->signedIn());
    w->araedit->setText(barkod);
    QSignalSpy searched(w.get(), &TForm1::searchFinished);
    w->SpeedButton2Click();
    QVERIFY(searched.wait(20000));
    QCOMPARE(w->stok->recordCount(), 1);
    QStringList before, after;
    m_modals->setHandler([&](QDialog *d) -> std::optional<int> {
        auto *dialog = qobject_cast<Tstokayarinti *>(d);
        if (!dialog)
            return QDialog::Rejected;
        dialog->show();
        const auto shown = [dialog] {
            return QStringList{testsupport::moneyText(dialog->birimfiyat()->value()), dialog->indtutar()->text(),
                               dialog->kdvdahiltutar()->text(), dialog->geneltutar()->text()};
        };
        before = shown();
        dialog->adet()->setValue(2);
        dialog->birimfiyat()->setFocus();
        dialog->birimfiyat()->selectAll();
        QTest::keyClicks(dialog->birimfiyat(), u"250"_qs);
        after = shown();
        dialog->hide();
        return QDialog::Accepted;
    });
    w->cxGrid1DBTableView1->setFocusedRow(0);
    w->cxGrid1DBTableView1DblClick();
    QVERIFY(settled(*w));
    // 300 less 40+10+5 % is 153,90, at 8 % 166,21; typed 250: 128,25, 138,51,
    // and two of them 277,02.
    QCOMPARE(before, (QStringList{u"300,00"_qs, u"153,90"_qs, u"166,21"_qs, u"166,21"_qs}));
    QCOMPARE(after, (QStringList{u"250,00"_qs, u"128,25"_qs, u"138,51"_qs, u"277,02"_qs}));
    ds::DataSet lines;
    m_direct->basket(lines);
    QVERIFY(lines.locate(u"STOKNO"_qs, 96));
    const auto stored = [&lines](const char *field) {
        return testsupport::moneyText(lines.FieldByName(QLatin1StringView(field)).AsFloat());
    };
    QCOMPARE((QStringList{stored("BIRIMFIYAT"), stored("NETBIRIMFIYAT"), stored("VERGITUTARI"), stored("KDVLITUTAR")}),
             (QStringList{u"250,00"_qs, u"128,25"_qs, u"20,52"_qs, u"277,02"_qs}));
}

QTEST_MAIN(TestBasket)
#include "test_basket.moc"
