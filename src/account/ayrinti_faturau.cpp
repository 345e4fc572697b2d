// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "account/ayrinti_faturau.h"

#include "ui_ayrinti_faturau.h"

#include "core/datasetutils.h"
#include "core/gridexcel.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"

#include <QGuiApplication>
#include <QScreen>

using grid::ColumnSpec;

namespace {

// The invoice grid's column table, in display order: shown, offered in the
// column chooser.
QList<ColumnSpec> invoiceColumns()
{
    // Each entry is field, caption, shown, offered in the column chooser. Rows ending in false,
    // false, such as STOKHAR_INDIRIM3 to 8, are neither shown nor offered. The constructor's
    // summaries address columns as this view name followed by the field
    // (cxGridDBTableView1STOKHAR_MIKTAR), so the two names must agree.
    return grid::columnTable(QStringLiteral("cxGridDBTableView1"), {
        {u"OEMNO", u"Oem No", true, true},
        {u"STOKADI", u"Açıklama", true, true},
        {u"FINISHKOD", u"Finish Kod", true, true},
        {u"MARKA", u"Marka", true, true},
        {u"MODEL", u"Model", true, true},
        {u"ANAGRUP", u"Ana Grup", true, true},
        {u"OZELKOD", u"Özel Kod", false, true},
        {u"BIRIM", u"Birim", true, true},
        {u"BARKOD", u"Barkod", false, true},
        {u"STOKHAR_HAREKETTARIHI", u"Tarih", false, true},
        {u"STOKHAR_HAREKETTIPI2", u"Türü", false, true},
        {u"EVRAKNO", u"Evrak No", false, true},
        {u"STOKHAR_MIKTAR", u"Miktar", true, true},
        {u"STOKHAR_TLBIRIMFIYATI", u"Birim Fiyat", true, true},
        {u"STOKHAR_TLVERGI", u"Vergi", false, true},
        {u"STOKHAR_TLTUTAR", u"Tutar", true, true},
        {u"STOKHAR_INDIRIM1", u"%İnd1 ", true, true},
        {u"STOKHAR_INDIRIM2", u"%İnd2", true, true},
        {u"STOKHAR_INDIRIM3", u"%İnd3", false, false},
        {u"STOKHAR_INDIRIM4", u"%İnd4", false, false},
        {u"STOKHAR_INDIRIM5", u"%İnd5", false, false},
        {u"STOKHAR_INDIRIM6", u"%İnd6", false, false},
        {u"STOKHAR_INDIRIM7", u"%İnd7", false, false},
        {u"STOKHAR_INDIRIM8", u"%İnd8", false, false},
        {u"STOKHAR_DOVIZBIRIMFIYATI", u"Döviz Birim Fiyat", false, false},
        {u"STOKHAR_DOVIZVERGI", u"Döviz Vergi", false, false},
        {u"STOKHAR_DOVIZTUTAR", u"Döviz Tutar", false, false},
        {u"IRSALIYEEVRAKNO", u"İrsaliye No", false, true},
        {u"STOKHAR_IRSTARIHI", u"İrsaliye Tarihi", false, true},
        {u"KDV", u"Kdv", true, true},
        {u"STOKHAR_PARTI", u"Parti", false, false},
        {u"STOKHAR_BEDEN", u"Beden", false, false},
        {u"STOKHAR_RENK", u"Renk", false, false},
        {u"SATIRACIKLMASI", u"Açıklama", false, true},
        {u"STOKHAR_TOPLAMINDIRIM", u"İndirim Tutarı", true, true},
        {u"STOKHAR_MASRAF1", u"%Masraf1", false, false},
        {u"STOKHAR_MASRAF2", u"%Masraf2", false, false},
        {u"STOKHAR_TOPLAMMASRAF", u"Masraf Toplamı", true, true},
        {u"STOKHAR_DOVIZTOPLAMINDIRIM", u"Döviz İndirim Tutar", false, false},
        {u"STOKHAR_DOVIZTOPLAMMASRAF", u"Döviz Masraf Tutarı", false, false},
        {u"STOKHAR_SAAT", u"Saat", false, true},
        {u"STOKHAR_NETTLBIRIMFIYATI", u"Net Birim Fiyat", true, true},
        {u"STOKHAR_NETDOVIZBIRIMFIYATI", u"Net Döviz Birim Fiyat", false, false},
        {u"STOKHAR_NETTLTUTAR", u"Net Tutar", true, true},
        {u"STOKHAR_NETDOVIZTUTAR", u"Net Döviz Tutar", false, false},
        {u"STOKHAR_KURTL", u"KurTL", false, false},
        {u"STOKHAR_VADE", u"Vade(Gün)", false, true},
        {u"SIPARISTIPI", nullptr, false, false},
        {u"SIPARISEVRAKNO", u"Sipariş EvrakNo", false, true},
        {u"SIPARISTARIHI", u"Sipariş Tarihi", false, true},
        {u"IRSALIYETIPINO", nullptr, false, false},
        {u"IRSALIYETIP2", u"İrsaliye Tipi", false, true},
        {u"STOKCARIKOD", nullptr, false, false},
        {u"SUBE_NO", nullptr, false, false},
        {u"STOKHAR_CARINO", nullptr, false, false},
        {u"KUR_KURSIMGE", nullptr, false, false},
        {u"SATICIADI", u"Satıcısı", false, false},
        {u"URETICIKODU", nullptr, false, false},
        {u"DPKOD", nullptr, false, false},
        {u"ENADI", nullptr, false, false},
        {u"PKOD", nullptr, false, false},
        {u"BELGENO", nullptr, false, false},
        {u"IDNO", nullptr, false, false},
    });
}

// Reads the field on the current record (recNo) as a float and formats it with the shared float
// display format. A missing field shows as 0 rather than failing, though EnIyile checks that all
// five totals exist before calling this.
QString floatText(ds::DataSet &set, const char *field)
{
    ds::Field *f = set.findField(QLatin1StringView(field));
    return ds::formatNumber(f ? f->asFloat(set.recNo()) : 0.0, QString::fromUtf16(kFloatDisplayFormat));
}

} // namespace

// Both data sets are children of the dialog and are destroyed with it. ui is held by unique_ptr,
// so the destructor is defaulted here, where Ui::Tayrinti_fatura is complete.
Tayrinti_fatura::Tayrinti_fatura(QWidget *parent)
    : QDialog(parent)
    , fatura(new ds::DataSet(this))
    , alt(new ds::DataSet(this))
    , ui(std::make_unique<Ui::Tayrinti_fatura>())
{
    ui->setupUi(this);
    fatura->setObjectName(QStringLiteral("fatura"));
    alt->setObjectName(QStringLiteral("alt"));

    // The grid fills the gridHolder placeholder of the designed form and takes its columns from
    // invoiceColumns.
    cxGridDBTableView1 = grid::GridView::filling(ui->gridHolder, QStringLiteral("cxGridDBTableView1"),
                                                 grid::GridStyle::vs2010(), invoiceColumns());
    // The footer counts lines by OEMNO and sums the quantity in the float format. For example,
    // three lines of 2, 1.5 and 4 show a count of 3 and a sum of 7.5.
    cxGridDBTableView1->setSummaries(
        {{QStringLiteral("cxGridDBTableView1OEMNO"), grid::SummarySpec::Count, {}, {}},
         {QStringLiteral("cxGridDBTableView1STOKHAR_MIKTAR"), grid::SummarySpec::Sum, {},
          QString::fromUtf16(kFloatDisplayFormat)}});
    cxGridDBTableView1->setAutoWidth(true);
    // The part number and description stay in view while the many columns are scrolled sideways.
    cxGridDBTableView1->setFrozenFields({QStringLiteral("OEMNO"), QStringLiteral("STOKADI")});
    // The data set is bound only after the columns and summaries exist, so the grid builds its
    // rows against the finished layout.
    cxGridDBTableView1->setDataSet(fatura);

    connect(ui->Kapat, &QPushButton::clicked, this, &Tayrinti_fatura::KapatClick);
    connect(ui->Button2, &QPushButton::clicked, this, &Tayrinti_fatura::Button2Click);
}

Tayrinti_fatura::~Tayrinti_fatura() = default;

// Every check runs before anything is changed, so a false return leaves the grid, labels and
// window size as they were.
bool Tayrinti_fatura::EnIyile()
{
    // Without the lines' header columns or the totals row there is nothing
    // to lay out.
    static const char *const headerFields[] = {"STOKHAR_HAREKETTARIHI", "STOKHAR_HAREKETTIPI2", "SATICIADI", "EVRAKNO",
                                               "STOKHAR_VADE"};
    static const char *const totalFields[] = {"TOPLAM", "TOPLAMINDIRIM", "MATRAH", "KDVTUTAR", "KDVDAHIL"};
    for (const char *f : headerFields) {
        if (!fatura->findField(QLatin1StringView(f)))
            return false;
    }
    for (const char *f : totalFields) {
        if (!alt->findField(QLatin1StringView(f)))
            return false;
    }
    // Totals fields with no row still fail, because the labels below read alt's first record.
    if (alt->recordCount() == 0)
        return false;

    // Fits the columns to the lines already loaded into fatura, so the caller must load before
    // calling this.
    cxGridDBTableView1->bestFit();

    // Only alt's first row is read; any further rows are ignored.
    alt->first();
    ui->toplaml->setText(floatText(*alt, "TOPLAM"));
    ui->indiriml->setText(floatText(*alt, "TOPLAMINDIRIM"));
    ui->aratoplaml->setText(floatText(*alt, "MATRAH"));
    ui->geneltoplaml->setText(floatText(*alt, "KDVDAHIL"));
    ui->vergil->setText(floatText(*alt, "KDVTUTAR"));

    // The header labels take their values from the first line, because every line carries the same
    // header values.
    fatura->first();
    // These labels pair index by index with headerFields: date, type, representative, document
    // number, term. The loop's 5 is the length of both arrays.
    QLabel *headerLabels[] = {ui->tarihlbl, ui->cinslbl, ui->temsilcilbl, ui->evraknolbl, ui->vadelbl};
    for (int i = 0; i < 5; ++i)
        headerLabels[i]->setText(fatura->FieldByName(QLatin1StringView(headerFields[i])).DisplayText());

    // Fills the primary screen minus a frame. A 1920x1080 screen at 0,0 gives a window at 40,75 of
    // 1840x930. With no primary screen, the designed size stays.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        setGeometry(s.left() + 40, s.top() + 75, s.width() - 80, s.height() - 150);
    }
    // The float columns get their format last, after the header values have been read as display
    // text.
    FloatFormatUygula(*fatura);
    return true;
}

void Tayrinti_fatura::KapatClick()
{
    close();
}

void Tayrinti_fatura::Button2Click()
{
    // Exports the grid as the user sees it, through the shared Excel save.
    SaveGridToExcel(this, *cxGridDBTableView1);
}

// Label texts in the same order as headerFields.
QStringList Tayrinti_fatura::headerTexts() const
{
    return {ui->tarihlbl->text(), ui->cinslbl->text(), ui->temsilcilbl->text(), ui->evraknolbl->text(),
            ui->vadelbl->text()};
}

// The order here puts Vergi before Genel Toplam, as the header's comment lists them, unlike the
// order in which EnIyile fills the labels.
QStringList Tayrinti_fatura::totalTexts() const
{
    return {ui->toplaml->text(), ui->indiriml->text(), ui->aratoplaml->text(), ui->vergil->text(),
            ui->geneltoplaml->text()};
}

QPushButton *Tayrinti_fatura::KapatButton() const
{
    return ui->Kapat;
}

QPushButton *Tayrinti_fatura::ExcelButton() const
{
    return ui->Button2;
}
