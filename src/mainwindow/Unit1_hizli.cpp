// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Quick order from the main window: opened from the basket page, by pasting
// a list on the stock list and for an earlier order's lines; its lines go
// into the basket on the basket's own worker, one reload after them all.
#include "mainwindow/Unit1.h"

#include "core/beklesinu.h"
#include "core/datasetutils.h"
#include "core/quickorder.h"
#include "orders/hizlisiparisu.h"
#include "orders/muadilleru.h"
#include "orders/sikalinanlaru.h"
#include "orders/stokayarintiU.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/rpc/connection.h"
#include "platform/rpc/error.h"
#include "platform/ui/messagedialog.h"
#include "remote/baglantiu.h"
#include "remote/proxim.h"
#include "windowkit/remotecall.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

namespace {

// Ctrl+V on a control of the stock page, handed to the main window.
class PasteWatcher : public QObject
{
public:
    // The parent owns the watcher. The callback answers whether the main window took the paste.
    PasteWatcher(QObject *parent, std::function<bool()> paste) : QObject(parent), m_paste(std::move(paste)) {}

protected:
    // A paste key press is swallowed only when the callback takes it. Otherwise the control gets
    // it as usual, so pasting a single code into the search field still just fills the field.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste)
            && m_paste())
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    // Called on every paste key press on a watched control. True means the event stops here.
    std::function<bool()> m_paste;
};

// More than one line with text: a list, not a search.
bool isList(const QString &text)
{
    // Counts non-blank lines and stops at the second. For example, "A 2\n\nB 3" gives true, while
    // "A 2\n  \n" gives false.
    int lines = 0;
    for (const QStringView line : QStringView(text).split(u'\n'))
        if (!line.trimmed().isEmpty() && ++lines > 1)
            return true;
    return false;
}

} // namespace

void TForm1::setupQuickOrder()
{
    // The button goes right after Button5, but only when the panel's layout is a horizontal box.
    // With any other layout it is created but never placed.
    HizliSiparis1 = new QPushButton(QStringLiteral("Hızlı Sipariş"), panelsec);
    HizliSiparis1->setObjectName(QStringLiteral("HizliSiparis1"));
    HizliSiparis1->setFixedWidth(150);
    HizliSiparis1->setToolTip(QStringLiteral("Kod ve adet listesini yapıştırarak sepete ekleyin"));
    if (auto *strip = qobject_cast<QHBoxLayout *>(panelsec->layout()))
        strip->insertWidget(strip->indexOf(Button5) + 1, HizliSiparis1);
    connect(HizliSiparis1, &QPushButton::clicked, this, &TForm1::HizliSiparis1Click);
    // Sık Alınanlar is inserted after Hızlı Sipariş, so it depends on that button already being in
    // the strip.
    SikAlinanlar1 = new QPushButton(QStringLiteral("Sık Alınanlar"), panelsec);
    SikAlinanlar1->setObjectName(QStringLiteral("SikAlinanlar1"));
    SikAlinanlar1->setFixedWidth(150);
    SikAlinanlar1->setToolTip(QStringLiteral("Siparişlerinizde en sık aldığınız ürünler"));
    if (auto *strip = qobject_cast<QHBoxLayout *>(panelsec->layout()))
        strip->insertWidget(strip->indexOf(HizliSiparis1) + 1, SikAlinanlar1);
    connect(SikAlinanlar1, &QPushButton::clicked, this, &TForm1::SikAlinanlar1Click);

    TekrarSiparisVer1 = new QAction(QStringLiteral("Tekrar Sipariş Ver"), poponceki);
    TekrarSiparisVer1->setObjectName(QStringLiteral("TekrarSiparisVer1"));
    const QList<QAction *> orderItems = poponceki->actions();
    // The new item becomes the menu's second entry. With fewer than two entries, a null "before"
    // appends it at the end.
    poponceki->insertAction(orderItems.size() > 1 ? orderItems.at(1) : nullptr, TekrarSiparisVer1);
    connect(TekrarSiparisVer1, &QAction::triggered, this, &TForm1::TekrarSiparisVer1Click);

    Muadiller1 = new QAction(QStringLiteral("Muadiller"), popstok);
    Muadiller1->setObjectName(QStringLiteral("Muadiller1"));
    const QList<QAction *> stockItems = popstok->actions();
    // Placed the same way as the earlier-order item: second entry, or last in a short menu.
    popstok->insertAction(stockItems.size() > 1 ? stockItems.at(1) : nullptr, Muadiller1);
    connect(Muadiller1, &QAction::triggered, this, &TForm1::Muadiller1Click);

    // One watcher serves both the stock grid's view and the search field, and the window owns it.
    auto *watcher = new PasteWatcher(this, [this] { return PasteToQuickOrder(); });
    cxGrid1DBTableView1->view()->installEventFilter(watcher);
    araedit->installEventFilter(watcher);
}

void TForm1::HizliSiparis1Click()
{
    OpenQuickOrder(QString());
}

bool TForm1::PasteToQuickOrder()
{
    // An empty or one-line clipboard returns false, so the key press goes on to the control as a
    // normal paste.
    const QString text = QApplication::clipboard()->text();
    if (!isList(text))
        return false;
    OpenQuickOrder(text);
    return true;
}

void TForm1::TekrarSiparisVer1Click()
{
    reportingErrors([this] {
        const int row = cxGridDBTableView2->focusedRow();
        // Nothing happens while the previous orders are still loading or their list is empty. The
        // order's lines are fetched from the server by its IDNO.
        if (row < 0 || previousOrdersLoading() || !HasRows(*ONCEKILER))
            return;
        const int idno = ONCEKILER->FieldByName(QStringLiteral("IDNO")).field()->asInteger(row);
        ds::DataSet lines;
        if (!LoadOrderLines(lines, idno))
            return;
        OpenQuickOrder(QString(), quickorder::orderEntries(lines));
    });
}

void TForm1::OpenQuickOrder(const QString &text, const QList<quickorder::Entry> &entries)
{
    // The window says which lines are in the basket already: it waits for
    // the basket on screen to be the server's.
    const auto open = [this, text, entries] {
        reportingErrors([&] {
            Thizlisiparis dialog(this);
            dialog.bagim = bagc->clone();
            dialog.bilgi = std::make_unique<TSonucBilgisi>();
            dialog.bilgi->Kopyala(*sbilgi);
            if (sepet->active()) {
                const ds::Field *stokno = sepet->findField(QStringLiteral("STOKNO"));
                const ds::Field *miktar = sepet->findField(QStringLiteral("MIKTAR"));
                // Quantities are summed per STOKNO, so a product on two basket lines shows their
                // total. If either field is missing, the loop does not run.
                for (int row = 0; stokno && miktar && row < sepet->recordCount(); ++row)
                    dialog.sepettekiler[stokno->asInteger(row)] += miktar->asFloat(row);
            }
            // The dialog hands its chosen lines here. The done callback receives one reason per
            // line.
            dialog.sepeteEkle = [this](const QList<quickorder::AddRequest> &lines,
                                       std::function<void(const QStringList &)> done) {
                AddQuickOrderLines(lines, std::move(done));
            };
            if (!entries.isEmpty())
                dialog.AddEntries(entries);
            if (!text.isEmpty())
                dialog.AddText(text);
            ui::execModal(&dialog);
        });
    };
    // If the basket is not loaded or is busy, the window opens after the load, whether or not the
    // load succeeded.
    if (!sepet->active() || basketBusy())
        LoadBasket([open](bool) { open(); });
    else
        open();
}

void TForm1::AddQuickOrderLines(const QList<quickorder::AddRequest> &lines,
                                std::function<void(const QStringList &)> done)
{
    // The worker gets its own copy of the session info and never reads sbilgi. The reasons list is
    // shared between the worker and the completion step.
    auto bilgi = std::make_shared<TSonucBilgisi>();
    bilgi->Kopyala(*sbilgi);
    auto reasons = std::make_shared<QStringList>();
    RunBasketJob(
        [bilgi, lines, reasons](rpc::Connection &connection, BasketJob &job) {
            // Each line adds exactly one reason, in order. An empty reason means the server took
            // the line (result 1).
            const bool reached = callRemote(connection, [&](TServerMethods1Client &proxy) {
                for (const quickorder::AddRequest &line : lines) {
                    const quickorder::Candidate &c = line.item;
                    try {
                        auto bilgim = std::make_unique<TSonucBilgisi>();
                        bilgim->Kopyala(*bilgi);
                        // The line's values are the search row's, as the
                        // stock list sends them; the server prices it anew.
                        const int result = proxy.SepetEkle2(bilgim.release(), bilgi->CARINO(), c.stokno, c.barkod,
                                                            c.adi, line.quantity, double(qRound(c.kdv)), c.fiyat,
                                                            c.ind[0], bilgi->Sirano(), c.k, c.ind[1], c.ind[2],
                                                            c.ind[3]);
                        *reasons << (result == 1 ? QString() : QStringLiteral("sunucu satırı almadı"));
                    } catch (const rpc::Error &e) {
                        // An error whose class starts with "rpc." stops the loop and fills in the
                        // unsent lines. For example, with five lines and a break on the third, the
                        // reasons are "", "", then three "bağlantı koptu" entries. Any other error
                        // records its message and goes on to the next line.
                        if (e.className().startsWith(u"rpc.")) {
                            // What was sent before stays; the rest is not sent.
                            while (reasons->size() < lines.size())
                                *reasons << QStringLiteral("bağlantı koptu, gönderilmedi");
                            return;
                        }
                        *reasons << e.message();
                    }
                }
            });
            // Without a connection, every line still lacking a reason gets one, and the basket is
            // not fetched.
            if (!reached) {
                while (reasons->size() < lines.size())
                    *reasons << QStringLiteral("bağlantı kurulamadı");
                return;
            }
            // The basket is fetched once, after all the lines, on the same connection.
            FetchBasket(connection, bilgi->CARINO(), job);
        },
        [reasons, done = std::move(done)](const BasketJob &) {
            // done may be empty. Otherwise it gets the reasons once the job has finished.
            if (done)
                done(*reasons);
        });
}

void TForm1::SikAlinanlar1Click()
{
    reportingErrors([this] {
        Tsikalinanlar window(this);
        window.bagim = bagc->clone();
        window.carino = sbilgi->CARINO();
        window.Getir();
        // An accepted window sends its single selection to the quick order as one entry.
        if (ui::execModal(&window) == QDialog::Accepted)
            OpenQuickOrder(QString(), {window.secilen});
    });
}

// ---------------------------------------------------------------- equivalents

void TForm1::Muadiller1Click()
{
    const int row = cxGrid1DBTableView1->focusedRow();
    // Nothing happens during a search, when the grid is detached from the stock set, or when the
    // set has no rows.
    if (row < 0 || searchRunning() || !cxGrid1DBTableView1->attached() || !HasRows(*stok))
        return;
    // The stock set's current record follows the focused row before the candidate is read.
    stok->setRecNo(row);
    OpenEquivalents(quickorder::candidateAt(*stok, row));
}

void TForm1::OpenEquivalents(const quickorder::Candidate &item)
{
    reportingErrors([&] {
        Tmuadiller window(this);
        window.bagim = bagc->clone();
        window.bilgi = std::make_unique<TSonucBilgisi>();
        window.bilgi->Kopyala(*sbilgi);
        window.item = item;
        window.Getir();
        // An accepted window opens the detail of the chosen equivalent, taken from its muadilstok
        // set.
        if (ui::execModal(&window) == QDialog::Accepted)
            ShowStockDetailForListRow(*window.muadilstok);
    });
}

void TForm1::ShowStockDetailForListRow(const ds::DataSet &set)
{
    // The window that held the row is gone by the time the basket answers.
    auto row = std::make_shared<ds::DataSet>();
    // The copy also takes the current record, so the row read below is the one that was selected.
    row->copyFrom(set);
    row->setRecNo(set.recNo());
    const int stokno = row->FieldByName(QStringLiteral("STOK_STOKNO")).AsInteger();
    const auto open = [this, row, stokno] {
        reportingErrors([&] {
            // If the product is already in the basket, locate moves the basket's current record to
            // it. The SIRANO read next is then that line's, and its line detail opens instead of a
            // new line.
            if (sepet->active() && sepet->locate(QStringLiteral("STOKNO"), stokno)) {
                ShowStockDetailForBasketLine(sepet->FieldByName(QStringLiteral("SIRANO")).AsInteger());
                return;
            }
            Tstokayarinti dialog(this);
            // Equivalents are not offered again from inside this dialog.
            dialog.Muadiller()->hide();
            StokResimYukle(stokno, dialog.Image1());
            dialog.FillFromStock(*row, sbilgi->MusteriTipi());
            // An accepted dialog adds a new basket line from the row, with the quantity and unit
            // price entered in the dialog.
            if (ui::execModal(&dialog) == QDialog::Accepted)
                AddToBasket(NewBasketLine::FromRow(*row), dialog.Quantity(), dialog.UnitPrice());
        });
    };
    if (!sepet->active() || basketBusy())
        LoadBasket([open](bool) { open(); });
    else
        open();
}
