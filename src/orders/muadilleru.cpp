// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "orders/muadilleru.h"

#include "core/beklesinu.h"
#include "core/datasetutils.h"
#include "core/utils.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/rpc/connection.h"
#include "platform/ui/messagedialog.h"
#include "remote/baglantiu.h"
#include "remote/proxim.h"
#include "windowkit/stockcolumns.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace {

// The rows of \a found sharing an OEM number with \a item, appended to
// \a into (same columns: the same search), each item once.
void takeEquivalents(ds::DataSet &into, const ds::DataSet &found, const quickorder::Candidate &item, QSet<int> &seen)
{
    // On the first call (the first OEM number's search) the empty target takes the found set's
    // field names and types and is opened; later calls reuse those fields, so every appended row
    // has the same columns.
    if (into.fieldCount() == 0) {
        for (int f = 0; f < found.fieldCount(); ++f)
            into.addField(found.field(f)->name(), found.field(f)->type());
        into.open();
    }
    // The item's OEM numbers are put into the form codeKey gives, and each row's OEM numbers are
    // compared in that same form.
    QSet<QString> keys;
    for (const QString &o : item.oems)
        keys.insert(quickorder::codeKey(o));
    for (int row = 0; row < found.recordCount(); ++row) {
        const quickorder::Candidate c = quickorder::candidateAt(found, row);
        bool shares = false;
        // A row counts when any one of its OEM numbers matches any of the item's; rows that share
        // none are skipped.
        for (const QString &o : c.oems)
            shares = shares || keys.contains(quickorder::codeKey(o));
        // `seen` comes in already holding the item's own stock number, so the item never lists
        // itself, and a row that two OEM searches both return is appended only once.
        if (!shares || seen.contains(c.stokno))
            continue;
        seen.insert(c.stokno);
        const int to = into.appendRow();
        // Only the columns both sets have are copied, which guards against a reply with more
        // fields than the first one.
        for (int f = 0; f < found.fieldCount() && f < into.fieldCount(); ++f)
            into.setValue(to, f, found.value(row, f));
    }
}

} // namespace

Tmuadiller::Tmuadiller(QWidget *parent)
    : QDialog(parent)
    , muadilstok(new ds::DataSet(this))
{
    setObjectName(QStringLiteral("muadiller"));
    setWindowTitle(QStringLiteral("Muadiller"));
    resize(1000, 480);
    muadilstok->setObjectName(QStringLiteral("muadilstok"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    baslik = new QLabel(this);
    baslik->setObjectName(QStringLiteral("baslik"));
    baslik->setContentsMargins(8, 8, 8, 8);
    baslik->setWordWrap(true);
    page->addWidget(baslik);

    const stockcolumns::ColumnMaker col(QStringLiteral("cxGridMuadil"), grid::CellKind::Text);
    using stockcolumns::kCentred;
    using stockcolumns::kPrice;
    const QList<grid::ColumnSpec> columns = {
        col("DURUM", QStringLiteral("Durum"), 1, true, true, grid::CellKind::StatusPicture, kCentred),
        col("KOD", QStringLiteral("Kod"), 2, true, true),
        col("BARKOD", QStringLiteral("Barkod"), 2, true, true),
        col("ADI", QStringLiteral("Açıklama"), 3, true, true),
        col("MARKA", QStringLiteral("Marka"), 2, true, true),
        col("OEMNO", QStringLiteral("Oem No"), 2, true, true),
        col("INDIRIMYAZI", QStringLiteral("İndirim Oran"), 2, true, true, grid::CellKind::Text, kCentred),
        col("NETFIYAT", QStringLiteral("Net Fiyatı"), 2, true, true, grid::CellKind::Text, kPrice),
        col("KDVDAHIL", QStringLiteral("KDV Dahil Fiyat"), 2, true, true, grid::CellKind::Text, kPrice),
        col("STOK_STOKNO", QString(), 1, false, false),
    };
    // The grid fills its own holder widget; the holder is added with stretch 1 so the grid takes
    // the height the heading and buttons leave.
    cxGridMuadil = grid::GridView::filling(new QWidget(this), QStringLiteral("cxGridMuadil"),
                                           stockcolumns::listGridStyle(QStringLiteral("Arial"), 13, true), columns);
    stockcolumns::setPictureColumns(cxGridMuadil);
    // A count summary on the code column shows how many equivalents were found.
    cxGridMuadil->setSummaries({{QStringLiteral("cxGridMuadilKOD"), grid::SummarySpec::Count, {}, {}}});
    cxGridMuadil->setDataSet(muadilstok);
    cxGridMuadil->setAutoWidth(true);
    page->addWidget(cxGridMuadil->parentWidget(), 1);

    auto *strip = new QFrame(this);
    strip->setObjectName(QStringLiteral("Panel1"));
    auto *buttons = new QHBoxLayout(strip);
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("Sepete Ekle"), strip);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Kapat"), strip);
    Button2->setObjectName(QStringLiteral("Button2"));
    for (QPushButton *b : {Button1, Button2}) {
        b->setFixedSize(130, 40);
        buttons->addWidget(b);
    }
    page->addWidget(strip);
    // A double-click, Enter and "Sepete Ekle" all go through cxGridMuadilDblClick, which refuses
    // while loading or when no row is focused.
    connect(cxGridMuadil, &grid::GridView::doubleClicked, this, [this] { cxGridMuadilDblClick(); });
    connect(cxGridMuadil, &grid::GridView::enterPressed, this, [this] { cxGridMuadilDblClick(); });
    connect(Button1, &QPushButton::clicked, this, &Tmuadiller::cxGridMuadilDblClick);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

Tmuadiller::~Tmuadiller() = default;

void Tmuadiller::Getir()
{
    baslik->setText(QStringLiteral("%1  %2  %3 ile aynı OEM numarasını taşıyan ürünler (%4)")
                        .arg(item.kod, item.adi, item.marka, item.oems.join(QStringLiteral(", "))));
    // With no OEM numbers there is nothing to search: the heading is replaced and loaded(true) is
    // emitted at once, with the connection unused and m_loading left false.
    if (item.oems.isEmpty()) {
        baslik->setText(QStringLiteral("%1  %2: bu ürünün OEM numarası yok, muadili aranamaz.").arg(item.kod, item.adi));
        emit loaded(true);
        return;
    }
    // While m_loading is set the choice is refused, and the button stays off until the rows are
    // in.
    m_loading = true;
    Button1->setEnabled(false);
    // The grid is detached during the search and attached again in the callback, whether the
    // search succeeded or failed.
    cxGridMuadil->detach();
    // The worker uses its own connection clone, its own copy of the sign-in record and a copy of
    // the item, so it reads nothing of the dialog; results come back only through `rows` and `ok`.
    std::shared_ptr<rpc::Connection> clone = bagim->clone();
    auto bilgim = std::make_shared<TSonucBilgisi>();
    bilgim->Kopyala(*bilgi);
    auto rows = std::make_shared<ds::DataSet>();
    auto ok = std::make_shared<bool>(false);
    const quickorder::Candidate of = item;
    // If the dialog is destroyed before the worker ends, the callback finds `self` null and
    // touches nothing.
    const QPointer<Tmuadiller> self(this);
    RunInBackground([clone, bilgim, rows, ok, of] {
        // When the connection cannot be opened, `ok` stays false and the error message is shown.
        if (!OpenWithRetry(*clone, 0))
            return;
        TServerMethods1Client proxy(clone.get());
        QSet<int> seen{of.stokno};
        try {
            for (const QString &oem : of.oems) {
                // Each search gets its own new copy of the sign-in record.
                auto *copy = new TSonucBilgisi;
                copy->Kopyala(*bilgim);
                ds::DataSet found;
                // A reply that is not a packet, or any exception, ends the loop with `ok` false,
                // so rows taken from earlier OEM numbers are dropped.
                if (!found.loadPacket(proxy.StokAraGetir(oem, copy)))
                    throw std::runtime_error("no packet");
                takeEquivalents(*rows, found, of, seen);
            }
            *ok = true;
        } catch (...) {
        }
        clone->close();
    })->Await([self, rows, ok] {
        if (!self)
            return;
        self->m_loading = false;
        if (*ok) {
            // Rows are taken over only on success; after a failure the grid keeps whatever it
            // showed before.
            self->muadilstok->takeOver(*rows);
            FloatFormatUygula(*self->muadilstok);
        }
        self->cxGridMuadil->attach();
        self->Button1->setEnabled(HasRows(*self->muadilstok));
        // A search that worked but found nothing gets ": muadil bulunamadı." added to the heading.
        if (*ok && !HasRows(*self->muadilstok))
            self->baslik->setText(self->baslik->text() + QStringLiteral(": muadil bulunamadı."));
        // loaded() is emitted before the error box comes up.
        emit self->loaded(*ok);
        if (!*ok)
            ui::messageDialog(QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"), ui::Error, ui::OkOnly,
                              ui::Ok);
    });
}

void Tmuadiller::cxGridMuadilDblClick()
{
    const int row = cxGridMuadil->focusedRow();
    if (m_loading || row < 0 || !HasRows(*muadilstok))
        return;
    // Moving the set's current record to the focused row is how the opener learns the chosen item
    // after accept().
    muadilstok->setRecNo(row);
    accept();
}
