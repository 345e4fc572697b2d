// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "orders/sikalinanlaru.h"

#include "core/beklesinu.h"
#include "core/datasetutils.h"
#include "core/frequentitems.h"
#include "core/utils.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/rpc/connection.h"
#include "platform/ui/messagedialog.h"
#include "remote/proxim.h"
#include "windowkit/stockcolumns.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The ranked items as the grid shows them, one row each, best first.
void fillRanked(ds::DataSet &out, const ds::DataSet &history, const QList<frequentitems::Ranked> &ranked)
{
    // The field order is fixed. The loop below writes SIRA, KEZ, ADET, SONTARIH and STOKNO by the
    // indexes 0, 6, 7, 8 and 9, so adding or moving a field here means changing those indexes.
    out.addField(QStringLiteral("SIRA"), ds::FieldType::Integer);
    out.addField(QStringLiteral("DURUM"), ds::FieldType::Integer);
    out.addField(QStringLiteral("BARKOD"), ds::FieldType::Text);
    out.addField(QStringLiteral("FINISHKOD"), ds::FieldType::Text);
    out.addField(QStringLiteral("STOKADI"), ds::FieldType::Text);
    out.addField(QStringLiteral("MARKA"), ds::FieldType::Text);
    out.addField(QStringLiteral("KEZ"), ds::FieldType::Integer);
    out.addField(QStringLiteral("ADET"), ds::FieldType::Float);
    out.addField(QStringLiteral("SONTARIH"), ds::FieldType::DateTime);
    out.addField(QStringLiteral("STOKNO"), ds::FieldType::Integer);
    out.open();
    out.findField(QStringLiteral("ADET"))->setDisplayFormat(QStringLiteral("#,###,##0.##"));
    out.findField(QStringLiteral("SONTARIH"))->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // Copies one field of the history row into the new row by name; a field the history lacks is
    // skipped and the cell stays empty.
    const auto copy = [&](int to, int from, const char *field) {
        const int source = history.fieldIndex(QLatin1StringView(field));
        if (source >= 0)
            out.setValue(to, out.fieldIndex(QLatin1StringView(field)), history.value(from, source));
    };
    out.reserve(int(ranked.size()));
    for (const frequentitems::Ranked &r : ranked) {
        const int row = out.appendRow();
        // SIRA is the 1-based rank, so the first ranked item gets 1.
        out.setValue(row, 0, row + 1);
        for (const char *field : {"DURUM", "BARKOD", "FINISHKOD", "STOKADI", "MARKA"})
            copy(row, r.row, field);
        out.setValue(row, 6, r.times);
        out.setValue(row, 7, r.usual);
        // The last order date becomes midnight of that day; without a valid date the cell stays
        // null.
        out.setValue(row, 8, r.last.isValid() ? QVariant(QDateTime(r.last, QTime(0, 0))) : QVariant());
        out.setValue(row, 9, r.stokno);
    }
}

} // namespace

// The data set is parented to the dialog, so it lives as long as the grid bound to it.
Tsikalinanlar::Tsikalinanlar(QWidget *parent)
    : QDialog(parent)
    , sikstok(new ds::DataSet(this))
{
    setObjectName(QStringLiteral("sikalinanlar"));
    setWindowTitle(QStringLiteral("Sık Alınanlar"));
    resize(1000, 560);
    sikstok->setObjectName(QStringLiteral("sikstok"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    baslik = new QLabel(QStringLiteral("Siparişlerinizde en sık ve en son aldığınız ürünler. Çift tıklayınca güncel "
                                       "fiyatıyla Hızlı Sipariş'e aktarılır."),
                        this);
    baslik->setObjectName(QStringLiteral("baslik"));
    baslik->setContentsMargins(8, 8, 8, 8);
    baslik->setWordWrap(true);
    page->addWidget(baslik);

    // Column object names are "cxGridSik" followed by the field, which is how the count summary
    // below names the BARKOD column.
    const stockcolumns::ColumnMaker col(QStringLiteral("cxGridSik"), grid::CellKind::Text);
    using stockcolumns::kCentred;
    using stockcolumns::kPrice;
    // STOKNO gets a column that is neither shown nor offered in the chooser.
    const QList<grid::ColumnSpec> columns = {
        col("SIRA", QStringLiteral("Sıra"), 1, true, true, grid::CellKind::Text, kCentred),
        col("DURUM", QStringLiteral("Durum"), 1, true, true, grid::CellKind::StatusPicture, kCentred),
        col("BARKOD", QStringLiteral("Barkod"), 2, true, true),
        col("FINISHKOD", QStringLiteral("FinishKod"), 2, true, true),
        col("STOKADI", QStringLiteral("Stok Açıklama"), 3, true, true),
        col("MARKA", QStringLiteral("Marka"), 2, true, true),
        col("KEZ", QStringLiteral("Sipariş Sayısı"), 1, true, true, grid::CellKind::Text, kPrice),
        col("ADET", QStringLiteral("Genelde Adet"), 1, true, true, grid::CellKind::Text, kPrice),
        col("SONTARIH", QStringLiteral("Son Sipariş"), 1, true, true, grid::CellKind::Text, kCentred),
        col("STOKNO", QString(), 1, false, false),
    };
    // The grid is built inside its own container widget. The container, not the grid, goes into
    // the page with stretch 1, so it takes the spare height.
    cxGridSik = grid::GridView::filling(new QWidget(this), QStringLiteral("cxGridSik"),
                                        stockcolumns::listGridStyle(QStringLiteral("Arial"), 13, true), columns);
    stockcolumns::setPictureColumns(cxGridSik);
    cxGridSik->setFilteringEnabled(true);
    cxGridSik->setSummaries({{QStringLiteral("cxGridSikBARKOD"), grid::SummarySpec::Count, {}, {}}});
    cxGridSik->setDataSet(sikstok);
    cxGridSik->setAutoWidth(true);
    page->addWidget(cxGridSik->parentWidget(), 1);

    auto *strip = new QFrame(this);
    strip->setObjectName(QStringLiteral("Panel1"));
    auto *buttons = new QHBoxLayout(strip);
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("Hızlı Siparişe Aktar"), strip);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Kapat"), strip);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button1->setFixedSize(170, 40);
    Button2->setFixedSize(130, 40);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    page->addWidget(strip);
    // Double-click, Enter in the grid and Button1 all take the focused item the same way; Button2
    // closes the dialog rejected.
    connect(cxGridSik, &grid::GridView::doubleClicked, this, [this] { cxGridSikDblClick(); });
    connect(cxGridSik, &grid::GridView::enterPressed, this, [this] { cxGridSikDblClick(); });
    connect(Button1, &QPushButton::clicked, this, &Tsikalinanlar::cxGridSikDblClick);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

Tsikalinanlar::~Tsikalinanlar() = default;

// bagim must be set before this call. The worker talks only to a clone of it.
void Tsikalinanlar::Getir()
{
    // While loading, the take button is off, cxGridSikDblClick ignores input and the grid stays
    // detached until the result is in.
    m_loading = true;
    Button1->setEnabled(false);
    cxGridSik->detach();
    std::shared_ptr<rpc::Connection> clone = bagim->clone();
    // The worker touches only these shared objects and copies of the account and today's date,
    // never the dialog, so it can finish after the dialog is gone.
    auto rows = std::make_shared<ds::DataSet>();
    auto ok = std::make_shared<bool>(false);
    const int account = carino;
    const QDate today = QDate::currentDate();
    // If the dialog is destroyed before the load ends, this guarded pointer turns null and the
    // completion step returns without touching it.
    const QPointer<Tsikalinanlar> self(this);
    RunInBackground([clone, rows, ok, account, today] {
        // If the connection cannot be opened, ok stays false and the completion step reports the
        // failure.
        if (!OpenWithRetry(*clone, 0))
            return;
        // An exception from the call or the ranking leaves ok false, and a null result also counts
        // as a failure. The clone is still closed after an exception, but not when opening failed.
        try {
            TServerMethods1Client proxy(clone.get());
            ds::DataSet *history = proxy.TumSiparislerVer(account, 0);
            if (history)
                fillRanked(*rows, *history, frequentitems::rank(*history, today));
            *ok = history != nullptr;
        } catch (...) {
        }
        clone->close();
    })->Await([self, rows, ok] {
        if (!self)
            return;
        self->m_loading = false;
        // On failure the previous rows stay in sikstok; on success the ranked rows replace them.
        if (*ok)
            self->sikstok->takeOver(*rows);
        self->cxGridSik->attach();
        // The take button comes back only when at least one ranked item is listed.
        self->Button1->setEnabled(HasRows(*self->sikstok));
        // loaded is emitted before any error message is shown.
        emit self->loaded(*ok);
        if (!*ok)
            ui::messageDialog(QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"), ui::Error, ui::OkOnly,
                              ui::Ok);
    });
}

// Does nothing while loading, with no focused row, or on an empty list.
void Tsikalinanlar::cxGridSikDblClick()
{
    const int row = cxGridSik->focusedRow();
    if (m_loading || row < 0 || !HasRows(*sikstok))
        return;
    const auto text = [&](const char *field) { return sikstok->findField(QLatin1StringView(field))->asString(row); };
    secilen = quickorder::Entry{};
    // lineNo is the focused row plus one.
    secilen.lineNo = row + 1;
    secilen.code = text("BARKOD").trimmed();
    // A barcode whose codeKey is shorter than MinCodeLength is replaced by the finish code.
    if (quickorder::codeKey(secilen.code).size() < quickorder::MinCodeLength)
        secilen.code = text("FINISHKOD").trimmed();
    secilen.stokno = sikstok->findField(QStringLiteral("STOKNO"))->asInteger(row);
    // The quantity is the usual amount but at least 1: 0.4 becomes 1 and 2.5 stays 2.5.
    // quantityProblem is then worked out from that value.
    secilen.quantity = std::max(1.0, sikstok->findField(QStringLiteral("ADET"))->asFloat(row));
    secilen.quantityProblem = quickorder::quantityProblem(secilen.quantity);
    // accept closes the dialog with secilen filled in for the opener.
    accept();
}
