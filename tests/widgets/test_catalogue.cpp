// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The new-stock, campaign, announcement and document pages and the opening
// announcements of a signed-in main window, against the real server.
#include "announcements/acilisreklamu.h"
#include "core/utils.h"
#include "mainwindow/Unit1.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/os/folders.h"
#include "platform/os/system.h"
#include "platform/rpc/connection.h"
#include "platform/ui/gifanimator.h"
#include "platform/ui/pictures.h"
#include "remote/proxim.h"
#include "support/dialogs.h"
#include "support/direct.h"
#include "support/mainwindow.h"
#include "support/network.h"
#include "support/serverfixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kConnectionFailed = u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_s;

// Rows the tests add to the server's own database, as a distributor would.
class Database
{
public:
    // Each instance opens its own Qt connection, named from the shared counter, so the run-wide
    // instance and the short-lived one in secondDownloadAndServerDeath never share a name; calling
    // addDatabase again with a name that is in use would replace that connection.
    explicit Database(const QString &path)
        : m_name(u"catalogue-test-%1"_s.arg(++s_count))
    {
        m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        m_db.setDatabaseName(path);
        // SQLite's busy timeout is 10000 ms, so the tests' writes wait while the running server
        // holds a lock on the same file instead of failing at once.
        m_db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=10000"_s);
        m_db.open();
    }
    // The steps run in this order because Qt's removeDatabase warns while any QSqlDatabase handle
    // still refers to the connection, so m_db gives up its handle first.
    ~Database()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    // Binds are positional and fill the ? placeholders in list order. Returns true when the last
    // execution recorded no error; an error's text is also logged, so a failing QVERIFY on the
    // result has a cause in the output.
    bool run(const QString &sql, const QVariantList &binds = {})
    {
        QSqlQuery q(m_db);
        q.prepare(sql);
        for (const QVariant &v : binds)
            q.addBindValue(v);
        if (!q.exec())
            qWarning("%s", qPrintable(q.lastError().text()));
        return !q.lastError().isValid();
    }
    // The description becomes "Deneme belgesi N", which the download question is expected to
    // quote. The file path is the same for every row. The name adi is what ends up on the desktop,
    // as the hostileNames cases show.
    bool addDocument(int sirano, const QString &adi, const QByteArray &bytes)
    {
        return run(u"INSERT INTO belge (sirano, aciklama, dosyayol, adi, veri) VALUES (?, ?, ?, ?, ?)"_s,
                   {sirano, u"Deneme belgesi %1"_s.arg(sirano), u"D:\\B2B\\deneme.pdf"_s, adi, bytes});
    }

private:
    // Incremented before use, so the first connection is named catalogue-test-1 and later ones
    // never repeat a name within the run.
    static inline int s_count = 0;
    QString m_name;
    QSqlDatabase m_db;
};

// Deterministic content, so a saved file can be compared with a second call of the same size: byte
// i is (i * 31 + 7) cast to char, e.g. byte 0 is 7 and byte 1 is 38.
QByteArray bytesOf(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char(i * 31 + 7);
    return b;
}

// Every file under the home folder but the desktop, with its size.
QMap<QString, qint64> filesOutsideDesktop()
{
    QMap<QString, qint64> files;
    const QString desktop = os::desktopFolder();
    // Hidden and System take in dotfiles and special entries as well, and Subdirectories walks the
    // whole tree under home.
    QDirIterator it(QDir::homePath(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        // The '/' is appended so only entries inside the desktop folder are skipped, not a sibling
        // whose path merely starts with the same text. The size is kept so a changed file shows up
        // as well as a new one.
        if (!info.absoluteFilePath().startsWith(desktop + u'/'))
            files.insert(info.absoluteFilePath(), info.size());
    }
    return files;
}

} // namespace

// Runs against one ServerFixture started in initTestCase. Each case builds its own signed-in
// window, while the message, modal and action recorders are rebuilt around each case by init and
// cleanup.
class TestCatalogue : public QObject
{
    Q_OBJECT

private:
    // Started once for the whole run; m_dealer is the workstation registered on it, and its ident
    // signs in every window that makeWindow builds.
    ServerFixture m_server;
    ServerFixture::Account m_dealer;
    // The database handle lives for the run. The three recorders below are made fresh in init and
    // dropped in cleanup, so counts such as m_answers->count() start at 0 in every case.
    std::unique_ptr<Database> m_db;
    std::unique_ptr<os::ActionLog> m_actions;
    std::unique_ptr<testsupport::DialogAnswerer> m_answers;
    std::unique_ptr<testsupport::ModalAnswerer> m_modals;

    // tweak can change the sign-in result before the window starts
    // (campaignMarkerWithoutCampaignPage sets customer type 4). The window is returned only after
    // start-up, so the opening announcements have already been answered by m_modals.
    std::unique_ptr<TForm1> makeWindow(const std::function<void(TSonucBilgisi &)> &tweak = {})
    {
        auto w = testsupport::newWindowSignedInAs(m_dealer.ident, tweak);
        testsupport::showAndWaitForStartup(*w);
        return w;
    }

    // Shows a page and waits for its load to end.
    static bool showPage(TForm1 &w, QWidget *page)
    {
        // The spy is made before the switch because the switch is what starts the page's load.
        QSignalSpy done(&w, &TForm1::pageLoadFinished);
        // Setting the page that is already current would not show it anew, so the window first
        // goes to the stock list; this makes a second call for the same page load again.
        if (w.sPageControl1->currentWidget() == page)
            w.sPageControl1->setCurrentWidget(w.sstoklistesi);
        w.sPageControl1->setCurrentWidget(page);
        // True only if pageLoadFinished arrives within 20 seconds.
        return done.wait(20000);
    }

    // Asks the server directly, in a separate session as the same dealer, so the window's list can
    // be checked against an independent count. The column chooses the figure: listPages uses 1 for
    // new stock and 2 for campaign stock, read from the first row.
    int serverCount(int column)
    {
        const testsupport::Direct session(m_server, m_dealer);
        TServerMethods1Client proxy(&session.connection());
        return proxy.BalonGetir(session.copy().release())->field(column)->asInteger(0);
    }

    // The document grid's progress values written during a download.
    static QList<int> progressOf(TForm1 &w, const std::function<void()> &download)
    {
        // Collects, in order, every value written to the row's ILERI field while the download
        // runs.
        QList<int> steps;
        const int ileri = w.dosyatable->fieldIndex(u"ILERI"_s);
        // The lambda captures steps by reference, so it is disconnected before returning; a later
        // write would otherwise reach a list that no longer exists.
        auto c = QObject::connect(w.dosyatable, &ds::DataSet::valueChanged, &w, [&](int row, int field) {
            if (field == ileri)
                steps << w.dosyatable->value(row, field).toInt();
        });
        download();
        QObject::disconnect(c);
        return steps;
    }

    // Both the load finishing and the data set being open are required, so a load that ended in an
    // error counts as failure.
    bool loadDocuments(TForm1 &w)
    {
        return showPage(w, w.tabdosya) && w.dosyatable->active();
    }

    // locate moves the data set's current record, and its recNo is then used as the row for grid
    // and value lookups; -1 when no row has that SIRANO.
    int rowOf(TForm1 &w, int sirano)
    {
        return w.dosyatable->locate(u"SIRANO"_s, sirano) ? w.dosyatable->recNo() : -1;
    }

private slots:
    // The order matters: the server must run before the deployment is pointed at it and the
    // workstation is registered, and the database is opened on the file the running server uses.
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.log()));
        m_server.applyToDeployment();
        m_dealer = m_server.registerWorkstation(u"CATALOGUE-TEST"_s, 5);
        m_db = std::make_unique<Database>(m_server.databasePath());
        SetOpenRetryWait([](int) {});
        // Small documents for the download cases, and one of size 0.
        QVERIFY(m_db->addDocument(101, u"dort-bin.bin"_s, bytesOf(4096)));
        // Documents 101 and 102 give the two progress patterns in download; 103 has zero bytes for
        // downloadDeclinedOrEmpty. All three live for the whole run.
        QVERIFY(m_db->addDocument(102, u"bin.bin"_s, bytesOf(1000)));
        QVERIFY(m_db->addDocument(103, u"bos.txt"_s, QByteArray("")));
    }

    // Closes the test's SQLite connection before the fixture member is destroyed with the test
    // object.
    void cleanupTestCase() { m_db.reset(); }

    void init()
    {
        // Each case starts from an empty desktop.
        QDir desktop(os::desktopFolder());
        // Only top-level files are removed, hidden and system ones included, because later cases
        // compare the desktop's file list with an exact expected list.
        for (const QString &f : desktop.entryList(QDir::Files | QDir::Hidden | QDir::System))
            desktop.remove(f);
        // Made before any window, so every beep and shell open of the case is recorded.
        m_actions = std::make_unique<os::ActionLog>();
        m_answers = std::make_unique<testsupport::DialogAnswerer>();
        // The opening announcements after sign-in are closed at once.
        m_modals = std::make_unique<testsupport::ModalAnswerer>([](QDialog *) { return std::optional<int>(ui::mrCancel); });
    }

    // Tears down in the reverse order of init.
    void cleanup()
    {
        m_modals.reset();
        m_answers.reset();
        m_actions.reset();
    }

    // --- new and campaign pages

    void listPages_data()
    {
        // One flag chooses the page, data set, grid and caption text; each row's name is that
        // caption text.
        QTest::addColumn<bool>("campaign");
        QTest::newRow("Yeni Stoklar") << false;
        QTest::newRow("Kampanyalı") << true;
    }

    void listPages()
    {
        QFETCH(bool, campaign);
        auto w = makeWindow();
        // The two pages are handled identically, so each pointer below picks that page's own
        // widget.
        QWidget *page = campaign ? w->skampanyali : w->syeniler;
        ds::DataSet *set = campaign ? w->kampstok : w->YENILER;
        grid::GridView *view = campaign ? w->cxGridDBTableViewkampanyali : w->cxGridDBTableView5;
        const QString caption = campaign ? u"=Kampanyalı"_s : u"=Yeni Stoklar"_s;
        // Every showing loads again.
        for (int showing = 0; showing < 2; ++showing) {
            QVERIFY(showPage(*w, page));
            // The window's count must equal the server's, e.g. 7 new stocks give 7 records and the
            // caption "7=Yeni Stoklar".
            QCOMPARE(set->recordCount(), serverCount(campaign ? 2 : 1));
            QCOMPARE(w->TabCaption(page), QString::number(set->recordCount()) + caption);
            QCOMPARE(view->rowCount(), set->recordCount());
            // After the load the grid must be attached and enabled again, and the page's gif
            // widget hidden.
            QVERIFY(view->attached() && view->isEnabled());
            QVERIFY((campaign ? w->gifkampanyali : w->gifyeniler)->isHidden());
            QCOMPARE(set->findField(u"NETFIYAT"_s)->displayFormat(), u"#,###,##0.00"_s);
            // The grid's footer item, named after the grid plus "OEM1", shows the same row count.
            QCOMPARE(view->footerText(view->objectName() + u"OEM1"_s), QString::number(set->recordCount()));
        }
        // The old-price column is only checked on the campaign page.
        if (campaign)
            QVERIFY(view->columnByField(u"ESKIFIYAT"_s)->visible());
        // Two loads must raise no message box.
        QCOMPARE(m_answers->count(), 0);

        // A double-click opens the stock detail for the row.
        view->setFocusedRow(0);
        // A single click on the ADI cell comes before the double-click so the double-click lands
        // on the focused row 0.
        QTableView *table = view->view();
        const QRect cell = table->visualRect(table->model()->index(0, view->columnByField(u"ADI"_s)->index()));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        // The basket is looked at first, in the background; then it opens.
        QTRY_COMPARE(m_modals->seen().count(u"Tstokayarinti"_s), 1);
        // Waits for the background basket work to end before the window is destroyed with the
        // test.
        QVERIFY(QTest::qWaitFor([&] { return !w->basketBusy(); }, 20000));
    }

    void emptyNewList()
    {
        // Marks every new stock with 2 so the list comes back empty; 2 is used so the change can
        // be undone exactly.
        QVERIFY(m_db->run(u"UPDATE stok SET yeni = 2 WHERE yeni = 1"_s));
        auto w = makeWindow();
        const bool shown = showPage(*w, w->syeniler);
        // Restored before any check, because a failed QVERIFY returns at once and would leave the
        // shared server with no new stock for later cases.
        QVERIFY(m_db->run(u"UPDATE stok SET yeni = 1 WHERE yeni = 2"_s));
        QVERIFY(shown);
        QCOMPARE(w->YENILER->recordCount(), 0);
        // An empty result still gives the caption, with 0 as the count.
        QCOMPARE(w->TabCaption(w->syeniler), u"0=Yeni Stoklar"_s);
    }

    // The first showing loads normally. The second runs against a loopback port nobody listens on
    // and must still end with pageLoadFinished.
    void listPageWithoutServer()
    {
        auto w = makeWindow();
        QVERIFY(showPage(*w, w->skampanyali));
        const int rows = w->kampstok->recordCount();
        const QString caption = w->TabCaption(w->skampanyali);
        // The port is changed only on this window's connection, so later windows reach the server
        // again.
        w->bagc->setParam(u"Port"_s, QString::number(testsupport::closedLoopbackPort()));
        QVERIFY(showPage(*w, w->skampanyali));
        // Exactly one message is raised, carrying kConnectionFailed.
        QCOMPARE(m_answers->texts(), QStringList{kConnectionFailed});
        QCOMPARE(m_answers->last().caption, u"Hata"_s);
        // The last list stays.
        QCOMPARE(w->kampstok->recordCount(), rows);
        QCOMPARE(w->TabCaption(w->skampanyali), caption);
        QVERIFY(w->cxGridDBTableViewkampanyali->isEnabled());
    }

    // --- announcements

    void announcementPage()
    {
        // One announcement whose picture is no picture, one without any.
        QVERIFY(m_db->run(u"INSERT INTO duyuru (sirano, baslik, arama, resim) VALUES (90, 'Bozuk', '', ?), (91, 'Boş', '', ?)"_s,
                          {QByteArray("bu bir resim değil"), QByteArray("")}));
        // The rows 90 and 91 are already in the table when the window is built.
        auto w = makeWindow();
        const QString caption = w->TabCaption(w->sTabSheetduyuru);
        const bool shown = showPage(*w, w->sTabSheetduyuru);
        // Deleted before any check, for the same reason as in emptyNewList: a failed check returns
        // at once.
        QVERIFY(m_db->run(u"DELETE FROM duyuru WHERE sirano >= 90"_s));
        QVERIFY(shown);
        // Five rows are expected once the two added ones are counted.
        QCOMPARE(w->duyurular->recordCount(), 5);
        // Unlike the list pages, this caption is not rewritten by the load.
        QCOMPARE(w->TabCaption(w->sTabSheetduyuru), caption);
        // Rows 0 to 2 must hold bytes that decode as an image.
        for (int row = 0; row < 3; ++row)
            QVERIFY(!QImage::fromData(w->duyurular->value(row, 0).toByteArray()).isNull());
        // Row 3 is expected to carry the placeholder picture's bytes in place of its undecodable
        // data; row 4, whose data was empty, stays empty.
        QFile placeholder(ui::picturePath(u"no-picture"_s));
        QVERIFY(placeholder.open(QIODevice::ReadOnly));
        QCOMPARE(w->duyurular->value(3, 0).toByteArray(), placeholder.readAll());
        QVERIFY(w->duyurular->value(4, 0).toByteArray().isEmpty());

        // A double-click on the campaign announcement opens the campaign page;
        // on one without a marker nothing happens.
        grid::GridView *view = w->cxGridduyuruBandedDuyuru;
        QTableView *table = view->view();
        // Scrolls first because visualRect of a row outside the viewport is empty, then focuses,
        // clicks and double-clicks the row's first cell.
        const auto doubleClick = [&](int row) {
            view->setFocusedRow(row);
            table->scrollTo(table->model()->index(row, 0));
            const QPoint centre = table->visualRect(table->model()->index(row, 0)).center();
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre);
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, centre);
        };
        // Row 3 has an empty ARAMA, so the page must not change.
        doubleClick(3);
        QCOMPARE(w->sPageControl1->currentWidget(), w->sTabSheetduyuru);
        // The campaign row is found by its ARAMA value rather than by position.
        const int campaignRow = w->duyurular->locate(u"ARAMA"_s, u"#KAMPANYA#"_s) ? w->duyurular->recNo() : -1;
        QVERIFY(campaignRow >= 0);
        // Made before the double-click, because the page switch starts the campaign load.
        QSignalSpy loaded(w.get(), &TForm1::pageLoadFinished);
        doubleClick(campaignRow);
        QCOMPARE(w->sPageControl1->currentWidget(), w->skampanyali);
        QVERIFY(loaded.wait(20000));
        QVERIFY(w->kampstok->recordCount() > 0);
    }

    void markers_data()
    {
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("page"); // objectName of the page that ends up active
        QTest::addColumn<QString>("search"); // the text searched for, if any
        QTest::addColumn<QString>("warning");
        QTest::newRow("campaign") << u"#KAMPANYA#"_s << u"skampanyali"_s << QString() << QString();
        QTest::newRow("new, dotted İ") << u"#YENİ#"_s << u"syeniler"_s << QString() << QString();
        QTest::newRow("new, plain I: a search") << u"#YENI#"_s << u"sstoklistesi"_s << u"#YENI#"_s << QString();
        // A leading blank stops the campaign marker from matching, and the blank is kept in the
        // search text.
        QTest::newRow("blank before campaign: a search") << u" #KAMPANYA#"_s << u"sstoklistesi"_s << u" #KAMPANYA#"_s << QString();
        QTest::newRow("part group") << u"FİLTRE"_s << u"sstoklistesi"_s << u"FİLTRE"_s << QString();
        // The expected search text is upper-cased ("stok" becomes "STOK") and otherwise passed on
        // as it is.
        QTest::newRow("sql in the text") << u"'; DROP TABLE stok; --"_s << u"sstoklistesi"_s << u"'; DROP TABLE STOK; --"_s
                                         << QString();
        // Fewer than three letters give a warning and start no search.
        QTest::newRow("two letters") << u"AB"_s << u"sstoklistesi"_s << QString() << u"Lütfen en az 3 harf giriniz !"_s;
    }

    void markers()
    {
        QFETCH(QString, marker);
        QFETCH(QString, page);
        QFETCH(QString, search);
        QFETCH(QString, warning);
        auto w = makeWindow();
        // Starts from a page that no row expects, so every page switch is visible.
        w->sPageControl1->setCurrentWidget(w->sonceki);
        QSignalSpy started(w.get(), &TForm1::searchStarted);
        QSignalSpy finished(w.get(), &TForm1::searchFinished);
        QSignalSpy loaded(w.get(), &TForm1::pageLoadFinished);
        // Drops anything said during start-up, so the final count covers only FollowMarker.
        m_answers->clear();
        w->FollowMarker(marker);
        // FollowMarker has already switched the page when it returns.
        QCOMPARE(w->sPageControl1->currentWidget()->objectName(), page);
        // A search must be started exactly once with the expected text, end with true, and leave
        // that text in the search box.
        if (!search.isEmpty()) {
            QCOMPARE(started.count(), 1);
            QCOMPARE(started.at(0).at(0).toString(), search);
            QVERIFY(finished.wait(20000));
            QCOMPARE(finished.at(0).at(0).toBool(), true);
            QCOMPARE(w->araedit->text(), search);
        } else if (!warning.isEmpty()) {
            QCOMPARE(m_answers->texts(), QStringList{warning});
        } else {
            // The page's show loads it (the page left may finish a load of its own).
            const auto loadedPage = [&loaded, &page] {
                // Only a load reported for the target page counts, since the page left behind may
                // report a load of its own.
                for (const QList<QVariant> &args : loaded) {
                    if (args.at(0).value<QWidget *>()->objectName() == page)
                        return true;
                }
                return false;
            };
            QVERIFY(QTest::qWaitFor(loadedPage, 20000));
            QCOMPARE(started.count(), 0);
        }
        // Exactly one message in the warning case, none otherwise.
        QCOMPARE(m_answers->count(), warning.isEmpty() ? 0 : 1);
    }

    void campaignMarkerWithoutCampaignPage()
    {
        // With customer type 4 set before start-up, the campaign marker leaves the stock list
        // active.
        auto w = makeWindow([](TSonucBilgisi &b) { b.setMusteriTipi(4); });
        w->FollowMarker(u"#KAMPANYA#"_s);
        QCOMPARE(w->sPageControl1->currentWidget(), w->sstoklistesi);
    }

    // --- opening announcements

    void viewerMoves()
    {
        auto w = makeWindow();
        // The viewer uses the window's own connection and sign-in info; the test owns it through
        // the unique_ptr.
        std::unique_ptr<Tacilisreklam> viewer(Tacilisreklam::Ac(w.get(), *w->bagc, *w->sbilgi));
        QSignalSpy loaded(viewer.get(), &Tacilisreklam::loadFinished);
        viewer->show();
        QVERIFY(loaded.wait(20000));
        // The counter reads "position / total"; three announcements are expected.
        QCOMPARE(viewer->counter(), u"1 / 3"_s);
        QVERIFY(!viewer->title().isEmpty());
        QVERIFY(!viewer->picture().isNull());
        // Waits only when the key started a load, since a key at either end moves nothing.
        const auto press = [&](Qt::Key key, const QString &expected) {
            loaded.clear();
            QTest::keyClick(viewer.get(), key);
            if (viewer->loading())
                QVERIFY(loaded.wait(20000));
            QCOMPARE(viewer->counter(), expected);
        };
        // Left at the first one stays at 1.
        press(Qt::Key_Left, u"1 / 3"_s);
        press(Qt::Key_Right, u"2 / 3"_s);
        const QString second = viewer->title();
        press(Qt::Key_Right, u"3 / 3"_s);
        // Right at the last one stays at 3.
        press(Qt::Key_Right, u"3 / 3"_s);
        press(Qt::Key_Left, u"2 / 3"_s);
        QCOMPARE(viewer->title(), second);
        // The buttons do the same; while a load runs, nothing moves.
        viewer->Button2Click();
        // Button2 at the last one behaves like Right there.
        QCOMPARE(viewer->counter(), u"3 / 3"_s);
        viewer->Button1Click();
        viewer->Button2Click();
        // sirasi holds the same 1-based position as the counter and is still 3 after these clicks.
        QCOMPARE(viewer->sirasi, 3);
        // A load is still running here and is awaited before the next click.
        QVERIFY(loaded.wait(20000));
        QTRY_VERIFY(!viewer->loading());
        viewer->Button1Click();
        QVERIFY(loaded.wait(20000));
        QCOMPARE(viewer->counter(), u"2 / 3"_s);
        QVERIFY(viewer->isVisible());
        QCOMPARE(m_answers->count(), 0);
    }

    void viewerCloses_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("marker"); // for a picture click: the marker shown
        QTest::addColumn<int>("result");
        // key > 0 presses that key, 0 clicks the Kapat button, -1 clicks the picture with the
        // given marker.
        QTest::newRow("Escape") << int(Qt::Key_Escape) << QString() << int(ui::mrCancel);
        QTest::newRow("Enter") << int(Qt::Key_Return) << QString() << int(ui::mrCancel);
        QTest::newRow("Tab") << int(Qt::Key_Tab) << QString() << int(ui::mrCancel);
        QTest::newRow("letter") << int(Qt::Key_A) << QString() << int(ui::mrCancel);
        QTest::newRow("Shift") << int(Qt::Key_Shift) << QString() << int(ui::mrCancel);
        // Every key, like the button, closes with mrCancel.
        QTest::newRow("Kapat") << 0 << QString() << int(ui::mrCancel);
        // A picture click closes with mrOk only when the marker has more than blanks.
        QTest::newRow("picture with a marker") << -1 << u"#KAMPANYA#"_s << int(ui::mrOk);
        QTest::newRow("picture with blanks only") << -1 << u"   "_s << int(ui::mrCancel);
    }

    void viewerCloses()
    {
        QFETCH(int, key);
        QFETCH(QString, marker);
        QFETCH(int, result);
        auto w = makeWindow();
        std::unique_ptr<Tacilisreklam> viewer(Tacilisreklam::Ac(w.get(), *w->bagc, *w->sbilgi));
        QSignalSpy loaded(viewer.get(), &Tacilisreklam::loadFinished);
        viewer->show();
        QVERIFY(loaded.wait(20000));
        // Made after the first load, so only the closing is counted.
        QSignalSpy finished(viewer.get(), &QDialog::finished);
        if (key > 0) {
            QTest::keyClick(viewer.get(), Qt::Key(key));
        } else if (key == 0) {
            QTest::mouseClick(viewer->findChild<QWidget *>(u"Button1xxx"_s), Qt::LeftButton);
        } else {
            // The marker is set directly before the click, in place of the one the shown
            // announcement would carry.
            viewer->arama = marker;
            QWidget *picture = viewer->findChild<QWidget *>(u"cxImage1"_s);
            QTest::mouseClick(picture, Qt::LeftButton, {}, picture->rect().center());
        }
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), result);
        QVERIFY(!viewer->isVisible());
    }

    void openingStep()
    {
        // Start-up has already shown the viewer once, and m_modals closed it with mrCancel.
        auto w = makeWindow();
        // The start-up showed the viewer once, as the count is not 0.
        QCOMPARE(m_modals->seen(), QStringList{u"Tacilisreklam"_s});
        QCOMPARE(w->_acilisadet, 3);
        // A picture click that follows the campaign marker.
        m_modals->setHandler([](QDialog *d) -> std::optional<int> {
            // Waits until the viewer has loaded before answering; otherwise, or for any other
            // dialog, it cancels.
            auto *viewer = qobject_cast<Tacilisreklam *>(d);
            if (!viewer || !QTest::qWaitFor([viewer] { return !viewer->loading(); }, 20000))
                return ui::mrCancel;
            // Returning mrOk with a campaign marker makes the window follow it to the campaign
            // page.
            viewer->arama = u"#KAMPANYA#"_s;
            return ui::mrOk;
        });
        QSignalSpy loaded(w.get(), &TForm1::pageLoadFinished);
        // The modal runs inside this call, so the page has already switched when it returns; the
        // campaign load is awaited afterwards.
        w->AcilisReklamGoster();
        QCOMPARE(w->sPageControl1->currentWidget(), w->skampanyali);
        QVERIFY(loaded.wait(20000));
        // No count, or seen already: no viewer.
        w->_acilisadet = 0;
        // A count of 0 shows no viewer, and neither does the seen flag when the count is 3.
        w->AcilisReklamGoster();
        w->_acilisadet = 3;
        w->_acilisgoruldu = true;
        w->AcilisReklamGoster();
        // One viewer from start-up plus the one from the first call.
        QCOMPARE(m_modals->seen().size(), 2);
    }

    // --- documents

    void documentKind_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        // Case is ignored for these ASCII extensions: PDF and pdf both give 4, as Png and PPT
        // below give their kinds.
        QTest::newRow("RAPOR.PDF") << u"RAPOR.PDF"_s << 4;
        QTest::newRow("rapor.pdf") << u"rapor.pdf"_s << 4;
        QTest::newRow("liste.xlsx") << u"liste.xlsx"_s << 6;
        QTest::newRow("eski.xls") << u"eski.xls"_s << 6;
        QTest::newRow("a.bmp a.png a.jpg") << u"x.Png"_s << 2;
        // jpeg is not among the picture extensions, so it gives 0.
        QTest::newRow("resim.jpeg") << u"resim.jpeg"_s << 0;
        // Folders before the name do not matter, only the final extension.
        QTest::newRow("form.docx") << u"D:\\Belgeler\\form.docx"_s << 3;
        QTest::newRow("form.doc") << u"form.doc"_s << 3;
        QTest::newRow("sunum.pptx") << u"sunum.pptx"_s << 5;
        QTest::newRow("sunum.ppt") << u"sunum.PPT"_s << 5;
        QTest::newRow("veri.mdb") << u"veri.mdb"_s << 1;
        QTest::newRow("no dot") << u"belge"_s << 0;
        // A dot followed by a backslash or a colon does not start an extension, so these give 0.
        QTest::newRow("dot then backslash") << u"belgeler.2024\\liste"_s << 0;
        QTest::newRow("dot then colon") << u"c.pdf:akis"_s << 0;
        // The dotless ı is not folded to i, so "pdı" is no PDF.
        QTest::newRow("dotless i stays") << u"dosya.pdı"_s << 0;
        QTest::newRow("empty") << QString() << 0;
    }

    void documentKind()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        // DocumentKind is static, so no window is needed.
        QCOMPARE(TForm1::DocumentKind(name), kind);
    }

    void documentList()
    {
        auto w = makeWindow();
        QVERIFY(loadDocuments(*w));
        const int rows = w->dosyatable->recordCount();
        // At least seven rows are expected, the three added in initTestCase among them.
        QVERIFY(rows >= 7);
        QCOMPARE(w->TabCaption(w->tabdosya), QString::number(rows) + u"=Dosyalar"_s);
        // Every row's TUR must equal DocumentKind of its DOSYAYOL, and ILERI starts at 0 before
        // any download.
        for (int row = 0; row < rows; ++row) {
            QCOMPARE(w->dosyatable->FieldByName(u"TUR"_s).field()->asInteger(row),
                     TForm1::DocumentKind(w->dosyatable->FieldByName(u"DOSYAYOL"_s).field()->asString(row)));
            QCOMPARE(w->dosyatable->FieldByName(u"ILERI"_s).field()->asInteger(row), 0);
        }
        // Loaded once for the run: a later showing, or one during a download,
        // does not start a load.
        for (bool downloading : {false, true}) {
            // With the download flag both clear and set, showing the page again must start no
            // load: the gif stays hidden and the grid enabled.
            w->_indirmeyapiliyormu = downloading;
            w->sPageControl1->setCurrentWidget(w->sstoklistesi);
            w->sPageControl1->setCurrentWidget(w->tabdosya);
            QVERIFY(w->gifdosyalar->isHidden());
            QVERIFY(w->cxGridDBTableViewdosyalar->isEnabled());
        }
        // Cleared so the window is left with no download marked as running.
        w->_indirmeyapiliyormu = false;
    }

    void download_data()
    {
        QTest::addColumn<int>("sirano");
        QTest::addColumn<QList<int>>("steps");
        // 4096 bytes are reported in four equal quarters after the starting 0.
        QTest::newRow("4096 bytes") << 101 << QList<int>{0, 25, 50, 75, 100};
        // 1000 bytes go from 0 to 100 in one step.
        QTest::newRow("1000 bytes") << 102 << QList<int>{0, 100};
    }

    void download()
    {
        QFETCH(int, sirano);
        QFETCH(QList<int>, steps);
        auto w = makeWindow();
        QVERIFY(loadDocuments(*w));
        // The document's row depends on the server's list, so it is looked up by SIRANO.
        const int row = rowOf(*w, sirano);
        QVERIFY(row >= 0);
        // The row's own button, clicked; "Evet" is the default answer.
        grid::GridView *view = w->cxGridDBTableViewdosyalar;
        QTableView *table = view->view();
        // The button is the row's cell in the grid's button column, scrolled into view so its rect
        // is valid for the click.
        const QModelIndex button = table->model()->index(row, view->column(u"cxGridDBTableViewdosyalarBUTTON"_s)->index());
        table->scrollTo(button);
        QList<int> written = progressOf(*w, [&] {
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(button).center());
        });
        QCOMPARE(m_answers->count(), 1);
        const ui::MessageRecord asked = m_answers->last();
        // The question quotes the document description from addDocument, with CRLF before the
        // second line.
        QCOMPARE(asked.text, u"Belge: Deneme belgesi %1\r\nİndirmek İstiyor musunuz ?"_s.arg(sirano));
        QCOMPARE(asked.caption, u"Soru"_s);
        QCOMPARE(asked.buttonCaptions, (QStringList{u"Evet"_s, u"Hayır"_s}));
        QCOMPARE(asked.focusedCaption, u"Evet"_s);
        // Progress writes arrive while the click is being handled, in exactly the expected order.
        QCOMPARE(written, steps);

        // The file is saved on the desktop under the document's adi.
        const QString path = os::desktopFolder() + (sirano == 101 ? u"/dort-bin.bin"_s : u"/bin.bin"_s);
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), bytesOf(sirano == 101 ? 4096 : 1000));
        // The question's own sound, then the information beep of the saved file.
        QCOMPARE(m_actions->beeps(), (QList<int>{os::QuestionSound, os::AsteriskSound}));
        // The saved file is handed to the shell exactly once, by its full desktop path.
        QCOMPARE(m_actions->shellOpens().size(), 1);
        QCOMPARE(m_actions->shellOpens().at(0).target, path);
        QVERIFY(!w->_indirmeyapiliyormu);
        saved.remove();
    }

    void downloadDeclinedOrEmpty()
    {
        auto w = makeWindow();
        QVERIFY(loadDocuments(*w));
        // "Hayır": nothing.
        w->cxGridDBTableViewdosyalar->setFocusedRow(rowOf(*w, 101));
        // Makes the next question answered with "Hayır".
        m_answers->answerNext(ui::mrNo);
        // A declined download writes no progress at all.
        const QList<int> declined = progressOf(*w, [&] { w->cxGridDBTableViewdosyalarBUTTONPropertiesButtonClick(0); });
        QVERIFY(declined.isEmpty());
        // Size 0: nothing saved, nothing said.
        const QList<int> empty = progressOf(*w, [&] { w->DownloadDocument(103); });
        // Calling DownloadDocument directly asks nothing; a zero-byte document writes only the
        // starting 0 and saves no file.
        QCOMPARE(empty, QList<int>{0});
        // The only message remains the declined question.
        QCOMPARE(m_answers->count(), 1);
        QVERIFY(!QFile::exists(os::desktopFolder() + u"/bos.txt"_s));
        QVERIFY(!QFile::exists(os::desktopFolder() + u"/dort-bin.bin"_s));
        QVERIFY(m_actions->shellOpens().isEmpty());
    }

    void hostileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("saved"); // the desktop file written; empty: refused
        QTest::newRow("parent folder") << u"../kacak.txt"_s << u"kacak.txt"_s;
        QTest::newRow("parent, backslash") << u"..\\..\\kacak.txt"_s << u"kacak.txt"_s;
        QTest::newRow("absolute") << u"/tmp/kacak.txt"_s << u"kacak.txt"_s;
        QTest::newRow("drive") << u"C:\\Windows\\kacak.txt"_s << u"kacak.txt"_s;
        QTest::newRow("drive relative") << u"C:kacak.txt"_s << u"kacak.txt"_s;
        QTest::newRow("subfolder") << u"alt/klasor/kacak.txt"_s << u"kacak.txt"_s;
        // Names that leave nothing usable, dot names, a trailing separator and control characters
        // are refused.
        QTest::newRow("empty") << u""_s << QString();
        QTest::newRow("dot dot") << u".."_s << QString();
        QTest::newRow("dot") << u"."_s << QString();
        QTest::newRow("folder only") << u"klasor/"_s << QString();
        QTest::newRow("line feed") << u"kacak\n.txt"_s << QString();
        QTest::newRow("NUL") << u"kacak\u0000.txt"_s << QString();
        QTest::newRow("plain") << u"Fiyat Listesi.xlsx"_s << u"Fiyat Listesi.xlsx"_s;
    }

    void hostileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, saved);
        // Static, so each data row inserts a new document number, 201 upward, across the rows of
        // the run.
        static int sirano = 200;
        ++sirano;
        QVERIFY(m_db->addDocument(sirano, name, bytesOf(3000)));
        auto w = makeWindow();
        // Snapshots of home outside the desktop and of the desktop itself, so writes outside the
        // desktop and files added on it can both be seen.
        const QMap<QString, qint64> before = filesOutsideDesktop();
        const QStringList desktopBefore = QDir(os::desktopFolder()).entryList(QDir::Files | QDir::Hidden);
        w->DownloadDocument(sirano);
        // Nothing outside the desktop may be created, removed or resized.
        QCOMPARE(filesOutsideDesktop(), before);
        // Removing the earlier names leaves only the files this download added.
        QStringList added = QDir(os::desktopFolder()).entryList(QDir::Files | QDir::Hidden);
        for (const QString &f : desktopBefore)
            added.removeOne(f);
        // A refused name gives one error message in the window, no file and no shell open; an
        // accepted one gives exactly the expected file and no message.
        if (saved.isEmpty()) {
            QVERIFY(added.isEmpty());
            QCOMPARE(m_answers->count(), 1);
            QVERIFY(m_answers->last().text.startsWith(u"Hata: EDosyaHatasi: Sunucunun verdiği dosya adı kullanılamıyor"_s));
            QCOMPARE(m_answers->last().caption, u"Hata"_s);
            QVERIFY(m_actions->shellOpens().isEmpty());
        } else {
            QCOMPARE(added, QStringList{saved});
            QCOMPARE(m_answers->count(), 0);
            QFile::remove(os::desktopFolder() + u'/' + saved);
        }
        QVERIFY(!w->_indirmeyapiliyormu);
        // Removed so later windows do not list this row; a failed check above returns first and
        // leaves it in place.
        QVERIFY(m_db->run(u"DELETE FROM belge WHERE sirano = ?"_s, {sirano}));
    }

    void replacesFileAndLink()
    {
        auto w = makeWindow();
        // The link target lives outside the desktop, in a folder removed when the case ends.
        QTemporaryDir outside;
        const QString target = outside.filePath(u"hedef.bin"_s);
        QFile original(target);
        QVERIFY(original.open(QIODevice::WriteOnly) && original.write("dokunulmamalı") > 0);
        original.close();
        const QString desktop = os::desktopFolder();
        // A file of the same name is overwritten; a link of that name is
        // replaced by the file, and what it pointed at stays as it was.
        QFile old(desktop + u"/bin.bin"_s);
        // An ordinary file with the name of document 102 must be overwritten with the document's
        // bytes.
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("eski") > 0);
        old.close();
        // A link named like document 101 must be replaced by a plain file, leaving its target
        // untouched.
        QVERIFY(QFile::link(target, desktop + u"/dort-bin.bin"_s));
        // Direct calls ask no question, so no message is expected.
        w->DownloadDocument(102);
        w->DownloadDocument(101);
        QCOMPARE(m_answers->count(), 0);
        QFile file(desktop + u"/bin.bin"_s);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytesOf(1000));
        // Checked as a link first, so the size below belongs to the new plain file.
        QVERIFY(!QFileInfo(desktop + u"/dort-bin.bin"_s).isSymLink());
        QCOMPARE(QFileInfo(desktop + u"/dort-bin.bin"_s).size(), 4096);
        QVERIFY(original.open(QIODevice::ReadOnly));
        // The link target still holds what it was written with.
        QCOMPARE(original.readAll(), QByteArray("dokunulmamalı"));
        QFile::remove(desktop + u"/bin.bin"_s);
        QFile::remove(desktop + u"/dort-bin.bin"_s);
    }

    // Uses a server of its own so killing it leaves m_server running for the other cases.
    void secondDownloadAndServerDeath()
    {
        // A server of its own, stopped half way through a larger document.
        ServerFixture own;
        QVERIFY2(own.start(), qPrintable(own.log()));
        {
            // Scoped so this second SQLite connection is closed as soon as the row is inserted.
            Database db(own.databasePath());
            // 64 << 20 is 67108864 bytes, so the download is still under way when progress reaches
            // 10.
            QVERIFY(db.addDocument(300, u"buyuk.bin"_s, bytesOf(64 << 20)));
        }
        // The window's workstation is registered there too.
        QVERIFY(!own.registerWorkstation(m_dealer.ident, 5).ident.isEmpty());
        auto w = makeWindow();
        // Points the window's connection at the second server before the documents are loaded.
        own.configure(*w->bagc);
        QVERIFY(loadDocuments(*w));
        const int row = rowOf(*w, 300);
        w->cxGridDBTableViewdosyalar->setFocusedRow(row);
        int clicksDuring = 0;
        const int ileri = w->dosyatable->fieldIndex(u"ILERI"_s);
        // Runs once: from the first write of at least 10 for this row, the server is no longer
        // running and the guard returns.
        auto c = QObject::connect(w->dosyatable, &ds::DataSet::valueChanged, w.get(), [&](int r, int field) {
            if (r != row || field != ileri || w->dosyatable->value(r, field).toInt() < 10 || !own.isRunning())
                return;
            // A second click is ignored, without a question; then the server dies.
            w->cxGridDBTableViewdosyalarBUTTONPropertiesButtonClick(0);
            // The page switch happens during the download as well.
            w->sPageControl1->setCurrentWidget(w->sstoklistesi);
            ++clicksDuring;
            // Kills the server in the middle of the transfer.
            own.kill();
        });
        w->DownloadDocument(300);
        QObject::disconnect(c);
        // The hook ran once, so the second click came during the download.
        QCOMPARE(clicksDuring, 1);
        // The download ends below 100 % and says so; nothing is kept.
        QCOMPARE(m_answers->count(), 1);
        // One error message is shown, and no partial file is left on the desktop.
        QCOMPARE(m_answers->last().caption, u"Hata"_s);
        QVERIFY2(m_answers->last().text.contains(u"Belge eksik geldi, kaydedilmedi."_s), qPrintable(m_answers->last().text));
        QVERIFY(!QFile::exists(os::desktopFolder() + u"/buyuk.bin"_s));
        QCOMPARE(QDir(os::desktopFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
        // Progress stops where the transfer broke, at least 10 and below 100.
        const int left = w->dosyatable->value(row, ileri).toInt();
        // The window ends the download: no shell open, the flag cleared and the search box enabled
        // again.
        QVERIFY(left >= 10 && left < 100);
        QVERIFY(m_actions->shellOpens().isEmpty());
        QVERIFY(!w->_indirmeyapiliyormu);
        QVERIFY(w->araedit->isEnabled());
    }
};

// Builds the main function that creates the application and runs every private slot in order; the
// moc file is included because the class is declared in this file.
QTEST_MAIN(TestCatalogue)
#include "test_catalogue.moc"
