// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <utility>

class QAction;
class QCloseEvent;
class QEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QPushButton;
class QTabWidget;
class QToolButton;
class QFrame;
class QFontMetrics;

class TSonucBilgisi;
class TSiparisDipAyrinti;
namespace quickorder {
struct AddRequest;
struct Candidate;
struct Entry;
}
class Tbakiyesiparisler;

namespace rpc {
class Connection;
}
namespace ds {
class DataSet;
}
namespace grid {
class GridView;
struct CellPaint;
struct GridStyle;
}
namespace ui {
class GifAnimator;
class ScrollingText;
}

// The main window: top bar, search bar, the ten pages, the status legend and
// the scrolling text band. Each page's code lives in its own source file
// (Unit1_<page>.cpp); this file's own code is start-up, role rules, menus,
// notification counts and the stock search page.
class TForm1 : public QMainWindow
{
    Q_OBJECT
public:
    /// Builds the window and runs FormCreate: sign-in, role rules, and the
    /// start-up loading chain in the background. When sign-in fails the
    /// process is ended (under a test's action log the window stays unshown
    /// and signedIn() is false).
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    bool signedIn() const { return m_signedIn; }
    /// True once the start-up chain's continuation has run.
    bool startupDone() const { return m_startupDone; }

    // --- state shared by every page
    std::unique_ptr<rpc::Connection> bagc; ///< template connection; workers clone it
    std::unique_ptr<TSonucBilgisi> sbilgi; ///< the sign-in record
    int _acilisadet = 0;
    bool _acilisgoruldu = false;
    bool _indirmeyapiliyormu = false;

    // --- result sets (owned by the window; held shared so that a worker still
    //     writing into one cannot outlive it)
    ds::DataSet *stok = nullptr;
    ds::DataSet *sepet = nullptr;
    ds::DataSet *kargo = nullptr;
    ds::DataSet *ONCEKILER = nullptr;
    ds::DataSet *EKSTRE = nullptr;
    ds::DataSet *YENILER = nullptr;
    ds::DataSet *kampstok = nullptr;
    ds::DataSet *dosyatable = nullptr;

    // --- controls
    QFrame *Panel1 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *kullanicilbl = nullptr;
    QLabel *cariadilbl = nullptr;
    QLabel *saticilbl = nullptr;
    QToolButton *Button3 = nullptr;
    ui::GifAnimator *RxGIFAnimator1 = nullptr;
    QLineEdit *araedit = nullptr;
    QToolButton *SpeedButton1 = nullptr; ///< "Temizle"
    QToolButton *SpeedButton2 = nullptr; ///< "Ara"
    QPushButton *musteritus = nullptr;   ///< "Başka Cari Seç"
    ui::GifAnimator *gifstokara = nullptr;
    ui::GifAnimator *gifyeniler = nullptr;
    ui::GifAnimator *gifkampanyali = nullptr;
    ui::GifAnimator *gifduyuru = nullptr;
    ui::GifAnimator *gifoncekiler = nullptr;
    ui::GifAnimator *gifdosyalar = nullptr;
    ui::GifAnimator *gifekstre = nullptr;
    QTabWidget *sPageControl1 = nullptr;
    QWidget *sstoklistesi = nullptr;
    QWidget *ssepet = nullptr;
    QWidget *sonceki = nullptr;
    QWidget *sccariekstre = nullptr;
    QWidget *syeniler = nullptr;
    QWidget *skampanyali = nullptr;
    QWidget *sTabSheetduyuru = nullptr;
    QWidget *sTabbakiyeler = nullptr;
    QWidget *sanaltab = nullptr;
    QWidget *tabdosya = nullptr;
    ui::ScrollingText *kayanyazi = nullptr;

    grid::GridView *cxGrid1DBTableView1 = nullptr;       ///< stock grid
    grid::GridView *cxGridDBTableView5 = nullptr;        ///< new-stock grid
    grid::GridView *cxGridDBTableViewkampanyali = nullptr; ///< campaign grid

    // --- menus
    QMenu *Genelmenu = nullptr;
    QAction *M1 = nullptr;
    QAction *N4 = nullptr;
    QAction *WebSitesi1 = nullptr;
    QAction *G1 = nullptr;
    QAction *R1 = nullptr;
    QMenu *popstok = nullptr;
    QAction *S2 = nullptr;
    QAction *B1 = nullptr;
    QAction *S3 = nullptr;

    // --- start-up (Unit1.cpp)
    /// Test seam for the sign-in step: when set, it runs instead of the sign-in
    /// dialog, fills the record and returns the modal result (ui::mrOk signs in).
    using SignInRunner = std::function<int(rpc::Connection &bagim, TSonucBilgisi &Bilgim)>;
    static void setSignInRunner(SignInRunner runner);

    void FormCreate();
    void FormCloseQuery(bool &CanClose);
    void ApplyRoleRules(int musteriTipi);
    /// The opening-announcement step, run after the start-up chain.
    void AcilisReklamGoster();
    // The start-up loaders run on the chain's worker with their own clone of
    // bagc; they reach the window only through hand-overs that check `self`.
    static void AnaBilgiAl(const QPointer<TForm1> &self, const TSonucBilgisi &bilgi);
    /// The three top labels: user, customer account, representative.
    void ShowSignInLabels(const TSonucBilgisi &bilgi);
    static void KayanYaziAl(const QPointer<TForm1> &self, rpc::Connection &con);
    static void BannerREsimAl(const QPointer<TForm1> &self, rpc::Connection &con);
    static void AcilisReklamAdetAl(const QPointer<TForm1> &self, rpc::Connection &con);
    static void BalonYaz(const QPointer<TForm1> &self, rpc::Connection &con, const TSonucBilgisi &bilgi);
    /// The balances value as its tab shows it: shortest form, locale separator.
    static QString BalanceText(double value);

    // --- general menu and search bar (Unit1.cpp)
    void SpeedButton1Click();
    void SpeedButton2Click();
    /// Down in the search box: the keyboard goes to the shown page's grid,
    /// on its focused row (the first when none is). False when the page has
    /// no rows to go to.
    bool EnterPageGrid();
    void WebSitesi1Click();
    void G1Click();
    void M1Click();
    void N4Click();
    // --- the representative's customer switch and reports (Unit1_temsilci.cpp)
    void R1Click();
    void musteritusClick();
    /// Every page for the customer now in sbilgi: labels, basket, counts;
    /// the stock list emptied and shown.
    void CustomerChanged();
    /// The notification counts again, on a worker, for the current customer.
    void RefreshCounts();
    void cxGrid1Resize();
    void cxGrid6Resize();
    void cxkampanyaliResize();

    /// The basket, new-stock and campaign grids' width rule: proportional
    /// widths on a screen wider than 1152 pixels, else best fit.
    void FitListGrid(grid::GridView *view);
    /// Width of the screen the window is on (tests may fix it).
    int ScreenWidth() const;
    static void setScreenWidthOverride(int width);

    /// "<count>=<name>".
    static QString CountCaption(int count, const QString &name);
    void SetTabCaption(QWidget *page, const QString &caption);
    QString TabCaption(QWidget *page) const;

    // --- stock search page (Unit1_stok.cpp)
    /// Maps a typed Turkish letter in place; Enter ('\r') starts the search.
    void araeditKeyPress(QChar &Key);
    void StokAra();
    /// The stock search loader (worker): fills \a set from StokAraGetir over
    /// \a baglanti; false when the connection or the call failed.
    static bool StokAraYukle(ds::DataSet &set, const QString &aranan, const TSonucBilgisi &bilgi,
                             rpc::Connection &baglanti, int &adet);
    void StokAraBitti(bool basarili, int adet);
    bool searchRunning() const { return m_searchRunning; }
    static QString FiyatBilgisiText(ds::DataSet &set, int row);
    /// The price cell's width that shows its widest line whole.
    static int FiyatBilgisiWidth(ds::DataSet &set, const QFontMetrics &metrics);
    void cxGrid1DBTableView1FiyatBilgisiCustomDrawCell(QPainter *painter, const grid::CellPaint &cell, bool &ADone);
    void S2Click();
    void S3Click();
    /// The stock picture loader: fetches the picture of \a stokno over bagc
    /// (ResimVer5) and decodes it as JPEG. False when no picture came; errors
    /// have been reported.
    bool StokResmiAl(qint32 stokno, QImage &resim);
    /// The same, assigning the picture to \a resim only when one came.
    void StokResimYukle(qint32 stokno, QLabel *resim);

    // --- other pages' show events (content in later work)
    void soncekiShow();
    void sccariekstreShow();
    void sTabbakiyelerShow();
    void sanaltabShow();

    // --- new, campaign and announcement pages, opening announcements and
    //     documents (Unit1_yeniler.cpp, Unit1_kampanyali.cpp, Unit1_duyuru.cpp,
    //     Unit1_dosya.cpp, pageload.cpp)
    grid::GridView *cxGridduyuruBandedDuyuru = nullptr;  ///< announcement grid
    ds::DataSet *duyurular = nullptr;                     ///< its rows: picture, title, marker
    grid::GridView *cxGridDBTableViewdosyalar = nullptr; ///< document grid

    void syenilerShow();
    void skampanyaliShow();
    void sTabSheetduyuruShow();
    void tabdosyaShow();
    /// The list loaders (worker): fill \a set from the server over \a baglanti;
    /// false when the connection did not open. Errors of the call leave them.
    static bool YeniStokYukle(ds::DataSet &set, const TSonucBilgisi &bilgi, rpc::Connection &baglanti, int &adet);
    static bool KampanyaliYukle(ds::DataSet &set, const TSonucBilgisi &bilgi, rpc::Connection &baglanti, int &adet);
    static bool DosyaListesiYukle(ds::DataSet &set, rpc::Connection &baglanti, int &adet);
    void cxGridduyuruBandedDuyuruDblClick();
    /// Follows an announcement's marker: "#KAMPANYA#" the campaign page,
    /// "#YENİ#" the new-stock page, any other text a stock search for it.
    void FollowMarker(const QString &arama);
    /// The document kind 0-6 of a file name, by its extension.
    static int DocumentKind(const QString &fileName);
    void cxGridDBTableViewdosyalarBUTTONPropertiesButtonClick(int AButtonIndex);
    /// Downloads document \a sirano to the desktop folder and opens it.
    void DownloadDocument(int sirano);
    /// The name a server-given file name is saved under on the desktop (its
    /// last path part); empty when it names no plain file there.
    static QString SafeDocumentName(const QString &serverName);

    // --- basket page (Unit1_sepet.cpp) and stock detail entry points (Unit1_stokayrinti.cpp)
    // Owned by the basket/stock-detail work: add declarations here only.
    grid::GridView *cxGridDBTableView1 = nullptr; ///< basket grid, built by setupBasketPage
    QMenu *PopupMenu1 = nullptr;
    QAction *Deitir1 = nullptr;     ///< "Satır Değiştir"
    QAction *SatrSil1 = nullptr;    ///< "Satır Sil"
    QAction *HepsiniSil1 = nullptr; ///< "Hepsini Sil"
    QFrame *panelsec = nullptr;
    QPushButton *Button4 = nullptr; ///< "Hepsini Seç"
    QPushButton *Button5 = nullptr; ///< "Seçimleri Kaldır"
    QLabel *lblbakiyebilgi = nullptr;
    QFrame *Panel4 = nullptr;
    class TRadioGroup *teslimbox = nullptr;
    class QPlainTextEdit *aciklamagir = nullptr;
    class OrderTotalsBox *toplampanel = nullptr;
    QLabel *aratoplaml = nullptr;
    QLabel *indiriml = nullptr;
    QLabel *nettutarl = nullptr;
    QLabel *vergil = nullptr;
    QLabel *geneltoplaml = nullptr;
    QPushButton *Button1 = nullptr; ///< "Gönder"
    QPushButton *Button2 = nullptr; ///< "Excel Kaydet"

    ui::GifAnimator *gifsepet = nullptr; ///< turns while the basket waits for the server

    void setupBasketPage();
    void ssepetShow();

    /// What a basket job brings back from its worker: whether its write
    /// reached the server and what the server answered, the basket as the
    /// server then holds it, the delivery types, an error of a call.
    struct BasketJob
    {
        bool reached = false;   ///< the write's connection opened and the call returned
        int result = 0;         ///< the write's answer (1: done), or the number of ticks stored
        bool saved = false;     ///< SiparisKaydet's answer
        bool reloaded = false;  ///< packet holds the basket (SepetVer2)
        QByteArray packet;
        bool deliveriesLoaded = false;
        QList<std::pair<int, QString>> deliveries; ///< TeslimVer: id and name
        QString error;          ///< a remote error of a call, for the general error report
    };
    using BasketWork = std::function<void(rpc::Connection &connection, BasketJob &job)>;
    /// Runs \a work on a worker over a clone of bagc (the open-with-retry
    /// messages shown through this thread), then, here, shows the basket it
    /// fetched, reports its error and calls \a done. Jobs run one at a time in
    /// the order asked; meanwhile the basket grid and buttons wait and
    /// gifsepet turns, and the window goes on painting and answering.
    void RunBasketJob(BasketWork work, std::function<void(const BasketJob &)> done = {});
    /// True while a basket job runs or waits.
    bool basketBusy() const;
    /// A basket job has ended and its result is on screen.
    Q_SIGNAL void basketJobFinished();

    /// Reloads the basket in the background, then \a then (with whether it
    /// loaded) here.
    void LoadBasket(std::function<void(bool loaded)> then = {});
    /// Worker side: fetches the basket of \a carino into \a job (SepetVer2,
    /// open-with-retry, message on); false when the connection did not open.
    static bool FetchBasket(rpc::Connection &connection, int carino, BasketJob &job);
    /// Shows a fetched basket: the rows, their formats, the tab caption and
    /// the totals.
    void ShowBasket(const QByteArray &packet);
    void ComputeBasketTotals();
    /// Worker side: the delivery types into \a job (TeslimVer).
    static bool LoadDeliveryOptions(rpc::Connection &connection, BasketJob &job);
    /// Fills teslimbox from a job's delivery types, the second one chosen.
    void ShowDeliveryOptions(const BasketJob &job);
    /// Worker side: stores one line's tick; false when the connection did
    /// not open or the call failed (the error then in \a error).
    static bool SetBasketLineSelection(rpc::Connection &connection, int sirano, int secim, QString *error = nullptr);
    /// Ticks (1) or unticks (0) the current basket line at once and stores
    /// it in the background; when the server did not store it the line goes
    /// back to what it was.
    void TickCurrentBasketLine(int secim);
    /// Ticks or unticks every line and stores them in turn, stopping at the
    /// first the server could not store; the lines not stored go back.
    void SelectAllBasketLines(int secim);
    /// Worker side: sends the order of the ticked lines; the server's answer.
    static bool SaveOrder(rpc::Connection &connection, const TSonucBilgisi &bilgi, int teslim, const QString &note);
    /// Asks the server over \a connection (opened and closed here, on the
    /// calling worker) whether orders of \a carino are accepted; the text
    /// for lblbakiyebilgi, empty when they are or when the server is out of reach.
    static QString CheckOrderAcceptance(rpc::Connection &connection, int carino);
    /// The server's acceptance text as the label shows it: trimmed, without
    /// the refusal sentence and its line break, on one line.
    static QString AcceptanceText(const QString &serverText);
    /// The summary shown in the order confirmation.
    QString OrderSummary() const;
    void Button4Click();
    void Button5Click();
    void cxGridDBTableView1DblClick();
    void Deitir1Click();
    void SatrSil1Click();
    void HepsiniSil1Click();
    void Button1Click();
    void Button2Click();
    void cxGrid2Resize();
    /// Runs when a showing's acceptance check has set lblbakiyebilgi.
    Q_SIGNAL void orderAcceptanceChecked(const QString &text);

    /// A stock item as a new basket line is sent: the values of its list row.
    struct NewBasketLine
    {
        int stokno = 0;
        QString barkod, adi;
        double kdv = 0;
        double fiyat = 0;
        double ind[4] = {0, 0, 0, 0};
        int k = 0;
        /// The focused row of a stock, new-item or campaign list.
        static NewBasketLine FromRow(ds::DataSet &source);
    };

    void cxGrid1DBTableView1DblClick();
    void cxGridDBTableView5DblClick();
    void cxGridDBTableViewkampanyaliDblClick();
    void ShowStockDetailForStock(int stokno);
    void ShowStockDetailForNewItem(int stokno);
    void ShowStockDetailForCampaignItem(int stokno);
    void ShowStockDetailForBasketLine(int sirano);
    /// Sends a new line (SepetEkle2) of \a q at \a price in the background and
    /// shows the basket after it; \a then hears whether the server took it.
    /// What the detail dialog does on OK, for any caller that adds an item.
    void AddToBasket(const NewBasketLine &line, double q, double price, std::function<void(bool added)> then = {});
    void AddToBasket(ds::DataSet &source, double q, double price);
    /// Sends a changed line (SepetGuncelle2) in the background and shows the
    /// basket after it.
    void UpdateBasketLine(int sirano, double q, double price);
    // --- end of basket page section

    // --- previous orders page (Unit1_oncekiler.cpp) and the balances page
    //     and window openers (Unit1_bakiyeler.cpp)
    grid::GridView *cxGridDBTableView2 = nullptr; ///< previous-orders grid
    QMenu *poponceki = nullptr;
    QAction *S1 = nullptr;                   ///< "Siparişi İncele"
    QAction *SipariBakiyeleriniz1 = nullptr; ///< "Sipariş Bakiyeleriniz"
    QAction *T1 = nullptr;                   ///< "Tüm Siparişler"
    /// The balances window while it is shown inside the "Bakiyeler" page.
    QPointer<Tbakiyesiparisler> benimbakiyesiparisler;

    void setupPreviousOrdersPage();
    /// The previous-orders loader (worker): fills \a set from
    /// OncekiSiparisler over \a baglanti; false when it could not.
    static bool LoadPreviousOrders(ds::DataSet &set, rpc::Connection &baglanti, int carino);
    /// True while the previous orders load (the grid is disabled meanwhile).
    bool previousOrdersLoading() const;
    void S1Click();
    void cxGridDBTableView2DblClick();
    void T1Click();
    void SipariBakiyeleriniz1Click();
    /// An order's lines and footer over bagc (opened with retries and their
    /// message); false when the connection would not open.
    bool LoadOrderLines(ds::DataSet &target, int idnosu);
    bool LoadOrderFooter(TSiparisDipAyrinti &target, int siranosu);
    /// The order movements of a stock item (0: every item), modally.
    void ShowAllOrders(int stokno);
    void OpenOrderBalances();
    void sTabbakiyelerHide();
    /// The "Bakiyeler" caption from a loaded balance list.
    void BalancesLoaded(int count);
    // --- end of previous orders and balances section

    // --- account statement and its document windows (Unit1_ekstre.cpp), card
    //     payment page (Unit1_sanalpos.cpp)
    grid::GridView *cxGridDBTableView4 = nullptr; ///< statement grid
    QMenu *popekstre = nullptr;
    QAction *H1 = nullptr; ///< "Hareket İncele"

    /// The statement's background load (worker): CariEkstreVer of \a carino
    /// over \a baglanti into \a set; false when the connection or the call failed.
    static bool EkstreYukle(ds::DataSet &set, int carino, rpc::Connection &baglanti);
    /// The end of a load, ahead of its pageLoadFinished: the balance, the
    /// formats, and the connection message when it failed.
    void EkstreYuklendi(bool basarili);
    /// The running balance, in the set's row order: BAKIYE = the previous
    /// balance + BORC - ALACAK, to the kuruş, and D "B" (owes), "A" (is owed)
    /// or " " (settled).
    static void EkstreBakiyeHesapla(ds::DataSet &set);
    /// Which window a statement row opens, by its type text.
    enum class HareketTuru { Yok, Fatura, Tahsilat };
    static HareketTuru HareketTuruBul(const QString &turAdi);
    void H1Click();
    void cxGridDBTableView4DblClick();
    void FaturaAc(int idno);
    void TahsilatAc(int idno);
    /// The document windows' loads, over bagc with the connection message on;
    /// false (or 0) when the connection did not open.
    bool FaturaSatirlariYukle(ds::DataSet &set, int idno);
    bool FaturaAltYukle(ds::DataSet &set, int idno);
    /// Returns the card-payment record number (0 when none or not loaded).
    int TahsilatYukle(ds::DataSet &set, int idno);

    /// The account's balance text from CariDurumVer; empty when the server is
    /// out of reach or the call fails.
    QString CariDurumAl();
    /// The payment page's address before encoding.
    static QString SanalPosAdresi(int carino, const QString &cariAdi, const QString &bakiye);
    // --- end of account section

    // --- quick order, reorder and equivalent parts (Unit1_hizli.cpp)
    QPushButton *HizliSiparis1 = nullptr;  ///< "Hızlı Sipariş" on the basket page
    QAction *TekrarSiparisVer1 = nullptr;  ///< "Tekrar Sipariş Ver" in the previous-orders menu
    QAction *Muadiller1 = nullptr;         ///< "Muadiller" in the stock list menu
    QPushButton *SikAlinanlar1 = nullptr;  ///< "Sık Alınanlar" on the basket page

    void setupQuickOrder();
    /// Opens quick order with \a text pasted and \a entries (an earlier
    /// order's lines) looked up, once the basket on screen is current.
    void OpenQuickOrder(const QString &text, const QList<quickorder::Entry> &entries = {});
    void HizliSiparis1Click();
    void TekrarSiparisVer1Click();
    /// Ctrl+V on the stock list: a clipboard of several lines goes to quick
    /// order; true when it did.
    bool PasteToQuickOrder();
    /// Sends quick order's lines one after another over one connection, on
    /// the basket's worker, and shows the basket once after them; \a done
    /// hears one text per line (empty: added, else the server's reason).
    void AddQuickOrderLines(const QList<quickorder::AddRequest> &lines, std::function<void(const QStringList &)> done);
    void Muadiller1Click();
    /// What this dealer usually buys; an item chosen there goes into quick order.
    void SikAlinanlar1Click();
    /// The equivalents window for \a item; an item chosen there opens the
    /// stock detail as from the stock list.
    void OpenEquivalents(const quickorder::Candidate &item);
    /// The stock detail for the current row of a stock-shaped set of a
    /// window's own (copied first): its basket line when the item is in the
    /// basket, else a new line on OK.
    void ShowStockDetailForListRow(const ds::DataSet &set);
    // --- end of quick order section

signals:
    /// The start-up chain's continuation has run.
    void startupFinished();
    /// A stock search is handed to the worker with this text.
    void searchStarted(const QString &text);
    /// A stock search has completed (successfully or not).
    void searchFinished(bool success);
    /// A page's background load has ended (successfully or not).
    void pageLoadFinished(QWidget *page);
    /// A document download has ended, whatever its outcome.
    void downloadFinished(int sirano);
    /// The card-payment page was handed to a browser (or none would start).
    void paymentPageOpened(bool started);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void buildTopBar(QWidget *parent);
    void buildSearchBar(QWidget *parent);
    void buildPages();
    void buildMenus();
    void buildStockPage();
    void buildNewStockPage();
    void buildCampaignPage();
    /// Opens the stock detail for a list grid's focused row: as its basket
    /// line when the stock is in the basket already, else with \a showForListRow.
    void OpenStockDetail(grid::GridView *view, ds::DataSet *set, void (TForm1::*showForListRow)(int));
    /// Shows (and offers) or hides (and withdraws) a column, by objectName.
    static void ShowColumn(grid::GridView *view, const char *objectName, bool shown);
    void ClearStockFilter();
    bool SignInStep();
    void StartupChain();
    void onPageChanged(int index);

    /// Runs one page load: the busy indicator shows and the grid is disabled
    /// (and detached from its set when \a detach) while \a work runs on a
    /// worker; then \a done gets work's answer on the user-interface thread.
    /// Work that threw is reported by the background runner and done is not
    /// called. While a page's load runs, its next showing loads nothing.
    void LoadPage(QWidget *page, grid::GridView *view, ui::GifAnimator *gif, bool detach,
                  std::function<bool()> work, std::function<void(bool)> done);
    /// The usual end of a list load: the count caption, or the connection error.
    void ListLoaded(QWidget *page, const QString &name, bool ok, int rows);
    /// A stock list page's load: \a loader fills \a set on a worker with a
    /// clone of bagc and a copy of sbilgi; the tab then reads
    /// "<rows>=<name>"; \a after runs at the end of a successful load.
    using ListLoader = bool (*)(ds::DataSet &, const TSonucBilgisi &, rpc::Connection &, int &);
    void LoadListPage(QWidget *page, grid::GridView *view, ui::GifAnimator *gif, std::shared_ptr<ds::DataSet> set,
                      const QString &name, ListLoader loader, std::function<void()> after = {});
    void buildAnnouncementPage();
    void buildDocumentPage();

    void buildStatementPage();
    std::shared_ptr<ds::DataSet> m_stokHolder;
    std::shared_ptr<ds::DataSet> m_yenilerHolder;
    std::shared_ptr<ds::DataSet> m_kampstokHolder;
    std::shared_ptr<ds::DataSet> m_dosyaHolder;
    std::shared_ptr<ds::DataSet> m_ekstreHolder;
    std::shared_ptr<ds::DataSet> m_oncekilerHolder;
    bool m_signedIn = false;
    bool m_startupDone = false;
    bool m_searchRunning = false;
    // Basket jobs waiting behind the one running (the front).
    struct QueuedBasketJob
    {
        BasketWork work;
        std::function<void(const BasketJob &)> done;
    };
    std::deque<QueuedBasketJob> m_basketJobs;
    bool m_basketJobRunning = false;
    void StartNextBasketJob();
    void SetBasketWaiting(bool waiting);
};
