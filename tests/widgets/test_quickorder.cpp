// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Quick order, reorder, equivalent parts and what the dealer usually buys,
// through the real windows against the real server: a pasted list to basket
// lines, bad lists, the server dying during the lookup, an order again,
// the items sharing an OEM number, the ranking of the account's history.
#include "core/utils.h"
#include "mainwindow/Unit1.h"
#include "orders/ayrinti_siparisu.h"
#include "orders/hizlisiparisu.h"
#include "orders/muadilleru.h"
#include "orders/sikalinanlaru.h"
#include "orders/stokayarintiU.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/os/system.h"
#include "platform/rpc/connection.h"
#include "platform/ui/messagedialog.h"
#include "remote/proxim.h"
#include "support/dialogs.h"
#include "support/direct.h"
#include "support/mainwindow.h"
#include "support/serverfixture.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <xlsxwriter.h>

using testsupport::Direct;
using namespace Qt::StringLiterals;

namespace {

// item() returns stokno 0 and empty strings when the catalogue has no such stock.
struct Item
{
    int stokno = 0;
    QString kod, barkod, oem1;
};

// One line of the basket as the server holds it.
struct BasketLine
{
    double miktar = 0;
    double birimfiyat = 0;
};

// Holds the server basket keyed by STOKNO. If a stock appeared on two rows, the later row would
// win. value() of an absent stock gives zero quantity and zero price.
QHash<int, BasketLine> basketOf(Direct &direct)
{
    ds::DataSet set;
    direct.basket(set);
    QHash<int, BasketLine> lines;
    for (int row = 0; row < set.recordCount(); ++row)
        lines[set.findField(u"STOKNO"_s)->asInteger(row)] = {set.findField(u"MIKTAR"_s)->asFloat(row),
                                                            set.findField(u"BIRIMFIYAT"_s)->asFloat(row)};
    return lines;
}

// The price the stock search gives the account for an item.
double listPrice(Direct &direct, const QString &code, int stokno)
{
    // Searches the stock as the account with code, and returns FIYAT of the row for stokno. It
    // returns -1 when no row matches, so a price comparison then fails rather than matching a
    // zero.
    auto proxy = direct.proxy();
    ds::DataSet rows;
    rows.loadPacket(proxy->StokAraGetir(code, direct.copy().release()));
    for (int row = 0; row < rows.recordCount(); ++row)
        if (rows.findField(u"STOK_STOKNO"_s)->asInteger(row) == stokno)
            return rows.findField(u"FIYAT"_s)->asFloat(row);
    return -1;
}

// Waits up to 30 s for the quick order's lookup to end. It returns false on timeout.
bool lookedUp(Thizlisiparis &d)
{
    return QTest::qWaitFor([&d] { return !d.lookupRunning(); }, 30000);
}

} // namespace

// Item data is read straight from the server's SQLite file through the "stok" connection, and init
// empties the server basket before every test. equivalents writes OEM numbers into stocks 30 and
// 31, and those rows stay changed for the tests after it.
class TestQuickOrder : public QObject
{
    Q_OBJECT

private:
    ServerFixture m_server;
    ServerFixture::Account m_dealer;
    std::unique_ptr<Direct> m_direct;
    std::unique_ptr<os::ActionLog> m_actions;
    std::unique_ptr<testsupport::DialogAnswerer> m_answers;
    std::unique_ptr<testsupport::ModalAnswerer> m_modals;

    std::unique_ptr<TForm1> makeWindow()
    {
        auto w = testsupport::shownWindowSignedInAs(m_dealer.ident);
        m_modals->clearSeen(); // the opening announcements of the start-up
        return w;
    }

    // Waits up to 20 s for the main window to finish its basket work.
    static bool settled(TForm1 &w)
    {
        return QTest::qWaitFor([&w] { return !w.basketBusy(); }, 20000);
    }

    // Reads the code, barcode and first OEM number of a stock. An empty Item is returned if the
    // query fails or finds no row.
    Item item(int stokno)
    {
        QSqlDatabase db = QSqlDatabase::database(u"stok"_s);
        QSqlQuery q(db);
        q.prepare(u"SELECT kod, barkod, oem1 FROM stok WHERE stokno = ?"_s);
        q.addBindValue(stokno);
        if (!q.exec() || !q.next())
            return {};
        return {stokno, q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
    }

    // A barcode two items of the demo catalogue share.
    QList<int> sharedBarcode(QString *barcode)
    {
        QSqlQuery q(QSqlDatabase::database(u"stok"_s));
        // Takes the first barcode held by exactly two stocks and returns their lower and higher
        // stock numbers. If there is none, the list is empty and *barcode is left as it was.
        if (!q.exec(u"SELECT barkod, MIN(stokno), MAX(stokno) FROM stok GROUP BY barkod HAVING COUNT(*) = 2 LIMIT 1"_s)
            || !q.next())
            return {};
        *barcode = q.value(0).toString();
        return {q.value(1).toInt(), q.value(2).toInt()};
    }

    // Runs the quick order window through \a use when it opens; it is then closed.
    void onQuickOrder(std::function<void(Thizlisiparis &)> use)
    {
        // Every modal is rejected after use has run, so the opening call returns.
        m_modals->setHandler([use](QDialog *d) -> std::optional<int> {
            if (auto *q = qobject_cast<Thizlisiparis *>(d))
                use(*q);
            return QDialog::Rejected;
        });
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        QVERIFY2(m_server.start(), qPrintable(m_server.log()));
        m_server.applyToDeployment();
        m_dealer = m_server.registerWorkstation(u"QUICK-TEST"_s, 5);
        SetOpenRetryWait([](int) {});
        m_direct = std::make_unique<Direct>(m_server, m_dealer);
        // The same database file the server uses, opened in-process under the name "stok".
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"stok"_s);
        db.setDatabaseName(m_server.databasePath());
        QVERIFY(db.open());
    }

    void init()
    {
        m_actions = std::make_unique<os::ActionLog>();
        m_answers = std::make_unique<testsupport::DialogAnswerer>();
        m_modals = std::make_unique<testsupport::ModalAnswerer>();
        // Every test starts from an empty server basket.
        m_direct->clearBasket();
    }

    void cleanup()
    {
        m_modals.reset();
        m_answers.reset();
        m_actions.reset();
    }

    void pastedListToBasket();
    void badLists();
    void fileList();
    void serverDiesDuringLookup();
    void reorder();
    void equivalents();
    void usuallyBought();
};

// Codes, a barcode, an OEM number written with other blanks, a barcode two
// items share, an unknown code and an item already in the basket, pasted
// on the stock list: every chosen line in the basket at the server's price.
void TestQuickOrder::pastedListToBasket()
{
    const Item byCode = item(1), byBarcode = item(2), byOem = item(5), inBasket = item(7);
    QString shared;
    const QList<int> twins = sharedBarcode(&shared);
    QCOMPARE(twins.size(), 2);
    // Stock 7 already holds 2, so the pasted 5 must raise it to 7 rather than replace it.
    m_direct->add(inBasket.stokno, 2);
    // The OEM number is typed without its blanks, so matching must ignore them.
    const QString oemTyped = QString(byOem.oem1).remove(u' ');

    auto w = makeWindow();
    QVERIFY(w->signedIn());
    // The paste has a header line, a lower-case code with a tab and CRLF, a barcode with ';', a
    // blank line, the OEM number with spaces, the shared barcode with ',', an unknown code and the
    // basket item with ','. Only the six item lines count, as maxProgress shows.
    QApplication::clipboard()->setText(
        u"Kod\tAdet\n"_s + byCode.kod.toLower() + u"\t3\r\n"_s + byBarcode.barkod + u";2\n\n"_s + oemTyped
        + u"   4\n"_s + shared + u",1\nQQZZXX-4711 5\n"_s + inBasket.kod + u",5\n"_s);

    QStringList notes;
    QList<int> stocks, counts;
    int maxProgress = 0, picked = 0;
    bool done = false;
    onQuickOrder([&](Thizlisiparis &d) {
        QVERIFY(lookedUp(d));
        maxProgress = d.ProgressBar1->maximum();
        for (int i = 0; i < d.lineCount(); ++i) {
            notes << d.lineNote(i);
            stocks << d.chosenStock(i);
            counts << d.candidateCount(i);
        }
        // The shared barcode: the dealer picks the second item.
        d.cxGridHizli->setFocusedRow(3);
        QCOMPARE(d.secim->count(), 3);
        QVERIFY(d.secim->isEnabled());
        // Takes candidate 1, the second one. The order of the candidates is not fixed, so the
        // result is only checked against the two twins.
        d.ChooseCandidate(3, 1);
        picked = d.chosenStock(3);
        QSignalSpy added(&d, &Thizlisiparis::addFinished);
        d.Button1->click();
        QVERIFY(added.count() > 0 || added.wait(20000));
        // Notes after the add are appended, so entries 6 to 11 are the after-add notes.
        for (int i = 0; i < d.lineCount(); ++i)
            notes << d.lineNote(i);
        done = true;
    });
    // Ctrl+V on the stock grid with a list on the clipboard.
    w->cxGrid1DBTableView1->view()->setFocus();
    // Ctrl+V on the stock grid opens the quick order with the clipboard text. The handler runs the
    // whole flow inside that window.
    QTest::keyClick(w->cxGrid1DBTableView1->view(), Qt::Key_V, Qt::ControlModifier);
    QVERIFY(QTest::qWaitFor([&] { return done; }, 60000));
    QCOMPARE(m_modals->seen(), QStringList{u"Thizlisiparis"_s});
    QVERIFY(twins.contains(picked));
    QCOMPARE(maxProgress, 6);
    // Both stock 0 entries are unresolved: the shared barcode has 2 candidates and the unknown
    // code has 0.
    QCOMPARE(stocks, (QList<int>{1, 2, 5, 0, 0, 7}));
    QCOMPARE(counts, (QList<int>{1, 1, 1, 2, 0, 1}));
    QCOMPARE(notes.mid(0, 6), (QStringList{u""_s, u""_s, u""_s, u"2 ürün bulundu: aşağıdan seçiniz"_s,
                                           u"bulunamadı"_s, u"Sepette 2 adet var; 7 olacak"_s}));
    QCOMPARE(notes.mid(6), (QStringList{u"sepete eklendi"_s, u"sepete eklendi"_s, u"sepete eklendi"_s,
                                        u"sepete eklendi"_s, u"bulunamadı"_s, u"sepete eklendi"_s}));
    // Six lines less the unknown one give the single summary of 5 added lines.
    QCOMPARE(m_answers->texts(), QStringList{u"5 satır sepete eklendi."_s});

    const QHash<int, BasketLine> basket = basketOf(*m_direct);
    QCOMPARE(basket.size(), 5);
    QCOMPARE(basket.value(1).miktar, 3.0);
    QCOMPARE(basket.value(2).miktar, 2.0);
    QCOMPARE(basket.value(5).miktar, 4.0);
    QCOMPARE(basket.value(picked).miktar, 1.0);
    QCOMPARE(basket.value(7).miktar, 7.0);
    // The prices must equal what the stock search gives the account. The OEM line is searched by
    // the OEM number as the catalogue writes it.
    QCOMPARE(basket.value(1).birimfiyat, listPrice(*m_direct, byCode.kod, 1));
    QCOMPARE(basket.value(5).birimfiyat, listPrice(*m_direct, byOem.oem1, 5));
    // The basket page shows the server's basket after the adds.
    QVERIFY(settled(*w));
    QCOMPARE(w->sepet->recordCount(), 5);
    // The basket tab's caption carries the line count.
    QCOMPARE(w->TabCaption(w->ssepet), u"5=Sepet"_s);
}

// Quantities that cannot be a line, a line the server refuses beside one it
// takes, more lines than are taken, a binary clipboard.
void TestQuickOrder::badLists()
{
    const Item a = item(11), b = item(12), full = item(13);
    // Stock 13 is filled to 9999 so that the server refuses 2 more.
    m_direct->add(full.stokno, 9999);
    auto w = makeWindow();
    QVERIFY(w->signedIn());

    QStringList notes;
    QString taken;
    bool done = false;
    onQuickOrder([&](Thizlisiparis &d) {
        // Seven lines: quantities 0, -3, 1e9 and 2,5 for one code, a lone "5", the full stock and
        // one valid line. The first five are refused in the window, the sixth by the server, and
        // the seventh is added.
        d.AddText(a.kod + u";0\n"_s + a.kod + u";-3\n"_s + a.kod + u" 1e9\n"_s + a.kod + u";2,5\n"_s + u"5\n"_s
                  + full.kod + u";2\n"_s + b.kod + u";1\n"_s);
        QVERIFY(lookedUp(d));
        QSignalSpy added(&d, &Thizlisiparis::addFinished);
        d.Button1->click();
        QVERIFY(added.count() > 0 || added.wait(20000));
        for (int i = 0; i < d.lineCount(); ++i)
            notes << d.lineNote(i);

        // A list far too long: the first lines are taken and the dealer is told.
        QString many;
        for (int i = 0; i < 10000; ++i)
            many += u"X"_s + QString::number(i % 10) + u"\t1\n"_s;
        m_answers->clear();
        d.AddText(many);
        taken = m_answers->texts().join(u'|');
        // Seven lines are already in the list, so 500 − 7 = 493 are taken and 10000 − 493 = 9507
        // are not. The list then holds MaxLines lines.
        QCOMPARE(d.lineCount(), quickorder::MaxLines);
        m_answers->clear();
        // Twenty-four bytes with embedded zeros, kept by giving the length explicitly. Latin-1
        // turns each byte into one character.
        d.AddText(QString::fromLatin1(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 24)));
        QCOMPARE(m_answers->texts(), QStringList{u"Yapıştırılan bilgi metin değil; kod ve adet listesi okunamadı."_s});
        done = true;
    });
    w->HizliSiparis1->click();
    QVERIFY(QTest::qWaitFor([&] { return done; }, 60000));
    QCOMPARE(notes.size(), 7);
    QCOMPARE(notes.mid(0, 5), (QStringList{u"Adet 0 olamaz."_s, u"Adet eksi olamaz."_s,
                                           u"Adet en çok 10000 olabilir."_s, u"Adet tam sayı olmalı."_s,
                                           u"Kod en az 3 karakter olmalı."_s}));
    QVERIFY2(notes.at(5).startsWith(u"eklenmedi: Bu stok sepetinizde zaten 9999 adet var"_s), qPrintable(notes.at(5)));
    QCOMPARE(notes.at(6), u"sepete eklendi"_s);
    QCOMPARE(taken, u"Listede 10000 satır var; bir seferde en çok 500 satır alınır. İlk 493 satır alındı, 9507 satır "
                    "alınmadı."_s);
    const QHash<int, BasketLine> basket = basketOf(*m_direct);
    QCOMPARE(basket.size(), 2);
    // Only the full stock at its unchanged 9999 and the valid line are in the basket.
    QCOMPARE(basket.value(full.stokno).miktar, 9999.0);
    QCOMPARE(basket.value(b.stokno).miktar, 1.0);
}

// A workshop's spreadsheet with a merged title above its header, opened
// with "Dosya Aç"; a file that is no table is refused.
void TestQuickOrder::fileList()
{
    const Item a = item(21), b = item(22);
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(u"atolye.xlsx"_s);
    // Row 0 is a title merged across three columns and row 1 is the header. Row 2 has a's code, a
    // description and 3; row 3 has b's barcode, no description and 2.
    lxw_workbook *book = workbook_new(xlsx.toUtf8().constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    worksheet_merge_range(sheet, 0, 0, 0, 2, "Atölye Sipariş Listesi", nullptr);
    worksheet_write_string(sheet, 1, 0, "Parça No", nullptr);
    worksheet_write_string(sheet, 1, 1, "Açıklama", nullptr);
    worksheet_write_string(sheet, 1, 2, "Adet", nullptr);
    worksheet_write_string(sheet, 2, 0, a.kod.toUtf8().constData(), nullptr);
    worksheet_write_string(sheet, 2, 1, "filtre", nullptr);
    worksheet_write_number(sheet, 2, 2, 3, nullptr);
    worksheet_write_string(sheet, 3, 0, b.barkod.toUtf8().constData(), nullptr);
    worksheet_write_number(sheet, 3, 2, 2, nullptr);
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);
    const QString binary = dir.filePath(u"resim.xlsx"_s);
    {
        QFile f(binary);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Sixteen header bytes followed by 4000 bytes of 0x01, under an .xlsx name like the real
        // spreadsheet.
        f.write(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + QByteArray(4000, '\x01'));
    }

    auto w = makeWindow();
    QVERIFY(w->signedIn());
    QList<int> stocks;
    QList<double> quantities;
    QStringList refused;
    QString next;
    bool done = false;
    // One handler serves both windows. File dialogs select next and accept; the quick order opens
    // the two files in turn.
    m_modals->setHandler([&](QDialog *d) -> std::optional<int> {
        if (auto *files = qobject_cast<QFileDialog *>(d)) {
            files->selectFile(next);
            return QDialog::Accepted;
        }
        auto *q = qobject_cast<Thizlisiparis *>(d);
        if (!q)
            return QDialog::Rejected;
        for (const QString &path : {xlsx, binary}) {
            QSignalSpy read(q, &Thizlisiparis::fileRead);
            next = path;
            m_answers->clear();
            q->DosyaAc->click();
            // Each file must be read and looked up within the time limits. Otherwise the window is
            // rejected and done stays false.
            if (!read.wait(20000) || !lookedUp(*q))
                return QDialog::Rejected;
            // Only messages raised for the current file are kept, since the answers are cleared
            // before each click.
            refused << m_answers->texts();
        }
        // After both files, only the spreadsheet's two lines are present.
        for (int i = 0; i < q->lineCount(); ++i) {
            stocks << q->chosenStock(i);
            quantities << q->lineQuantity(i);
        }
        done = true;
        return QDialog::Rejected;
    });
    w->HizliSiparis1->click();
    QVERIFY(QTest::qWaitFor([&] { return done; }, 60000));
    QCOMPARE(stocks, (QList<int>{a.stokno, b.stokno}));
    QCOMPARE(quantities, (QList<double>{3, 2}));
    QCOMPARE(refused.size(), 1);
    QVERIFY2(refused.first().startsWith(u"Dosya okunamadı: "_s) && refused.first().contains(u"metin dosyası değil"_s),
             qPrintable(refused.first()));
}

// The server ends while the lines are looked up: what was found stays, the
// rest is marked, and nothing reaches the basket half.
void TestQuickOrder::serverDiesDuringLookup()
{
    QString list;
    // MaxLines codes cycling through stocks 1 to 400, so the lookup runs long enough to be cut
    // short.
    for (int i = 0; i < quickorder::MaxLines; ++i)
        list += item(i % 400 + 1).kod + u"\t1\n"_s;
    auto w = makeWindow();
    QVERIFY(w->signedIn());
    int found = 0, unreached = 0, total = 0;
    QStringList afterAdd;
    bool done = false;
    onQuickOrder([&](Thizlisiparis &d) {
        d.AddText(list);
        // The server is killed once at least 20 lines have been looked up.
        QVERIFY(QTest::qWaitFor([&d] { return d.ProgressBar1->value() >= 20; }, 20000));
        m_server.kill();
        QVERIFY(lookedUp(d));
        total = d.lineCount();
        for (int i = 0; i < total; ++i) {
            // A line is found if it has a stock, or unreached if it carries that note. The check
            // below requires every line to be one or the other.
            if (d.chosenStock(i) > 0)
                ++found;
            else if (d.lineNote(i) == u"aranamadı: sunucuya ulaşılamadı"_s)
                ++unreached;
        }
        m_answers->clear();
        QSignalSpy added(&d, &Thizlisiparis::addFinished);
        d.Button1->click();
        QVERIFY(added.count() > 0 || added.wait(30000));
        // The first line was found before the kill, yet it is not added. The last line keeps its
        // unreached note.
        afterAdd << d.lineNote(0) << d.lineNote(total - 1);
        done = true;
    });
    w->HizliSiparis1->click();
    QVERIFY(QTest::qWaitFor([&] { return done; }, 90000));
    QCOMPARE(total, quickorder::MaxLines);
    QVERIFY2(found >= 20 && unreached > 0 && found + unreached == total,
             qPrintable(u"%1 found, %2 unreached"_s.arg(found).arg(unreached)));
    QCOMPARE(afterAdd.at(0), u"eklenmedi: bağlantı kurulamadı"_s);
    QCOMPARE(afterAdd.at(1), u"aranamadı: sunucuya ulaşılamadı"_s);
    QVERIFY2(m_server.restart(), qPrintable(m_server.log()));
    // A new Direct is made against the restarted server before the basket is read.
    m_direct = std::make_unique<Direct>(m_server, m_dealer);
    // An empty basket means no line was added in part.
    QVERIFY(basketOf(*m_direct).isEmpty());
}

// An order of the demo again, from its detail window and from the menu:
// its lines, at their quantities, held to their own items.
void TestQuickOrder::reorder()
{
    constexpr int order = 2;
    ds::DataSet lines;
    // The order's lines, in server order, give the expected stocks and quantities.
    lines.copyFrom(*m_direct->proxy()->SiparisAyrintisi2(m_direct->carino(), order));
    QVERIFY(lines.recordCount() > 0);
    QList<int> orderStocks;
    QList<double> orderQuantities;
    for (int row = 0; row < lines.recordCount(); ++row) {
        orderStocks << lines.findField(u"STOKNO"_s)->asInteger(row);
        orderQuantities << lines.findField(u"MIKTAR"_s)->asFloat(row);
    }

    auto w = makeWindow();
    QVERIFY(w->signedIn());
    QSignalSpy loaded(w.get(), &TForm1::pageLoadFinished);
    w->sPageControl1->setCurrentWidget(w->sonceki);
    // Waits for the previous-orders page's own load, ignoring loads of other pages.
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const QList<QVariant> &args : loaded)
                if (args.value(0).value<QWidget *>() == w->sonceki)
                    return true;
            return false;
        },
        20000));
    QVERIFY(w->ONCEKILER->locate(u"IDNO"_s, order));
    w->cxGridDBTableView2->setFocusedRow(w->ONCEKILER->recNo());

    QList<QList<int>> stocks;
    QList<QList<double>> quantities;
    // The detail window's Button3 is clicked and its result returned. The quick order it leads to
    // reaches the same handler, which records its lines.
    m_modals->setHandler([&](QDialog *d) -> std::optional<int> {
        if (auto *detail = qobject_cast<Tayrinti_siparis *>(d)) {
            detail->Button3->click();
            return detail->result();
        }
        if (auto *q = qobject_cast<Thizlisiparis *>(d)) {
            if (!lookedUp(*q))
                return QDialog::Rejected;
            QList<int> s;
            QList<double> n;
            for (int i = 0; i < q->lineCount(); ++i) {
                s << q->chosenStock(i);
                n << q->lineQuantity(i);
            }
            stocks << s;
            quantities << n;
        }
        return QDialog::Rejected;
    });
    // The first route: the order's detail, then Button3 in it.
    w->S1Click();
    QVERIFY(QTest::qWaitFor([&] { return stocks.size() == 1; }, 30000));
    QCOMPARE(m_modals->seen(), (QStringList{u"Tayrinti_siparis"_s, u"Thizlisiparis"_s}));
    // The second route: the menu action for the focused order, with no detail window in between.
    w->TekrarSiparisVer1->trigger();
    QVERIFY(QTest::qWaitFor([&] { return stocks.size() == 2; }, 30000));
    // Both routes give the order's stocks and quantities in the same order.
    QCOMPARE(stocks, (QList<QList<int>>{orderStocks, orderStocks}));
    QCOMPARE(quantities, (QList<QList<double>>{orderQuantities, orderQuantities}));
    QCOMPARE(m_answers->count(), 0);
}

// Two more items carry an OEM number of item 1 (one written with dashes):
// the stock list's "Muadiller" shows exactly those, and a double-click adds
// one as the stock list does.
void TestQuickOrder::equivalents()
{
    const Item first = item(1);
    {
        QSqlQuery q(QSqlDatabase::database(u"stok"_s));
        // Stock 30 gets item 1's OEM number as written. Stock 31 gets it with each blank replaced
        // by a dash.
        QVERIFY(q.exec(u"UPDATE stok SET oem3 = '%1' WHERE stokno = 30"_s.arg(first.oem1)));
        QVERIFY(q.exec(u"UPDATE stok SET oem4 = '%1' WHERE stokno = 31"_s.arg(QString(first.oem1).replace(u' ', u'-'))));
    }
    auto w = makeWindow();
    QVERIFY(w->signedIn());
    QSignalSpy searched(w.get(), &TForm1::searchFinished);
    w->araedit->setText(first.kod);
    w->StokAra();
    QVERIFY(searched.wait(20000));
    QVERIFY(w->stok->locate(u"STOK_STOKNO"_s, 1));
    w->cxGrid1DBTableView1->setFocusedRow(w->stok->recNo());

    QList<int> shown;
    QString heading;
    m_modals->setHandler([&](QDialog *d) -> std::optional<int> {
        if (auto *m = qobject_cast<Tmuadiller *>(d)) {
            if (!QTest::qWaitFor([m] { return !m->loading(); }, 20000))
                return QDialog::Rejected;
            heading = m->baslik->text();
            for (int row = 0; row < m->muadilstok->recordCount(); ++row)
                shown << m->muadilstok->findField(u"STOK_STOKNO"_s)->asInteger(row);
            // The double-click on row 1 opens the stock detail. The row order is not fixed, so the
            // basket may hold 30 or 31.
            m->cxGridMuadil->setFocusedRow(1);
            emit m->cxGridMuadil->doubleClicked(1, nullptr);
            return m->result();
        }
        if (auto *detail = qobject_cast<Tstokayarinti *>(d)) {
            // The stock detail is accepted with quantity 3.
            detail->adet()->setValue(3);
            return QDialog::Accepted;
        }
        return QDialog::Rejected;
    });
    w->Muadiller1->trigger();
    QVERIFY(QTest::qWaitFor([&] { return m_modals->seen().size() == 2; }, 20000));
    QCOMPARE(m_modals->seen(), (QStringList{u"Tmuadiller"_s, u"Tstokayarinti"_s}));
    // Sorted, because the order of the list is not what is tested.
    std::sort(shown.begin(), shown.end());
    QCOMPARE(shown, (QList<int>{30, 31}));
    QVERIFY2(heading.contains(first.oem1), qPrintable(heading));
    QVERIFY(settled(*w));
    const QHash<int, BasketLine> basket = basketOf(*m_direct);
    QCOMPARE(basket.size(), 1);
    QCOMPARE(basket.begin().value().miktar, 3.0);
    QVERIFY(basket.contains(30) || basket.contains(31));

    // The stock detail's own "Muadiller" opens the same list.
    m_modals->clearSeen();
    // Returning MuadillerSonucu from the stock detail must open the equivalents list.
    m_modals->setHandler([&](QDialog *d) -> std::optional<int> {
        if (qobject_cast<Tstokayarinti *>(d))
            return Tstokayarinti::MuadillerSonucu;
        return QDialog::Rejected;
    });
    w->cxGrid1DBTableView1DblClick();
    QVERIFY(QTest::qWaitFor([&] { return m_modals->seen().size() == 2; }, 20000));
    QCOMPARE(m_modals->seen(), (QStringList{u"Tstokayarinti"_s, u"Tmuadiller"_s}));
}

// The account's history ranked: an item ordered three times today comes
// first, at the quantity it is usually ordered in, and goes to quick order.
void TestQuickOrder::usuallyBought()
{
    const Item often = item(78);
    // Three orders of item 78 with quantities 4, 4 and 6, saved directly through the proxy.
    for (double n : {4.0, 4.0, 6.0}) {
        m_direct->clearBasket();
        m_direct->add(often.stokno, n, true);
        auto proxy = m_direct->proxy();
        QVERIFY(proxy->SiparisKaydet(m_direct->copy().release(), m_direct->carino(), 1, 3, u"sık alınan"_s, 0, 3));
    }
    // Emptied again so that the last saved basket does not reach the window.
    m_direct->clearBasket();
    auto w = makeWindow();
    QVERIFY(w->signedIn());
    QStringList first;
    int rows = 0;
    QList<int> quick;
    m_modals->setHandler([&](QDialog *d) -> std::optional<int> {
        if (auto *s = qobject_cast<Tsikalinanlar *>(d)) {
            if (!QTest::qWaitFor([s] { return !s->loading(); }, 20000))
                return QDialog::Rejected;
            rows = s->sikstok->recordCount();
            // The first row's rank, barcode, times ordered and quantity, as displayed.
            for (const char *f : {"SIRA", "BARKOD", "KEZ", "ADET"})
                first << s->sikstok->findField(QLatin1StringView(f))->displayText(0);
            s->cxGridSik->setFocusedRow(0);
            // With row 0 focused, Button1 passes the item on to the quick order.
            s->Button1->click();
            return s->result();
        }
        if (auto *q = qobject_cast<Thizlisiparis *>(d)) {
            if (!lookedUp(*q))
                return QDialog::Rejected;
            quick << q->chosenStock(0) << int(q->lineQuantity(0));
        }
        return QDialog::Rejected;
    });
    w->SikAlinanlar1->click();
    QVERIFY(QTest::qWaitFor([&] { return !quick.isEmpty(); }, 30000));
    QVERIFY(rows > 1);
    // Rank 1, ordered 3 times, quantity 4: the quantity two of the three orders used, not 6, the
    // last one.
    QCOMPARE(first, (QStringList{u"1"_s, often.barkod, u"3"_s, u"4"_s}));
    QCOMPARE(quick, (QList<int>{often.stokno, 4}));
}

QTEST_MAIN(TestQuickOrder)
#include "test_quickorder.moc"
