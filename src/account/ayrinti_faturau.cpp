// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "account/ayrinti_faturau.h"

#include "ui_ayrinti_faturau.h"

#include "core/datasetutils.h"
#include "core/excelkaydet.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

using grid::ColumnSpec;

namespace {

enum Shown { Yes, Chooser, No };

// The invoice grid's column table, in display order.
QList<ColumnSpec> invoiceColumns()
{
    struct Row
    {
        const char *field;
        const char16_t *caption;
        Shown shown;
    };
    static const Row rows[] = {
        {"OEMNO", u"Oem No", Yes}, {"STOKADI", u"Açıklama", Yes}, {"FINISHKOD", u"Finish Kod", Yes},
        {"MARKA", u"Marka", Yes}, {"MODEL", u"Model", Yes}, {"ANAGRUP", u"Ana Grup", Yes},
        {"OZELKOD", u"Özel Kod", Chooser}, {"BIRIM", u"Birim", Yes}, {"BARKOD", u"Barkod", Chooser},
        {"STOKHAR_HAREKETTARIHI", u"Tarih", Chooser}, {"STOKHAR_HAREKETTIPI2", u"Türü", Chooser},
        {"EVRAKNO", u"Evrak No", Chooser}, {"STOKHAR_MIKTAR", u"Miktar", Yes},
        {"STOKHAR_TLBIRIMFIYATI", u"Birim Fiyat", Yes}, {"STOKHAR_TLVERGI", u"Vergi", Chooser},
        {"STOKHAR_TLTUTAR", u"Tutar", Yes}, {"STOKHAR_INDIRIM1", u"%İnd1 ", Yes}, {"STOKHAR_INDIRIM2", u"%İnd2", Yes},
        {"STOKHAR_INDIRIM3", u"%İnd3", No}, {"STOKHAR_INDIRIM4", u"%İnd4", No}, {"STOKHAR_INDIRIM5", u"%İnd5", No},
        {"STOKHAR_INDIRIM6", u"%İnd6", No}, {"STOKHAR_INDIRIM7", u"%İnd7", No}, {"STOKHAR_INDIRIM8", u"%İnd8", No},
        {"STOKHAR_DOVIZBIRIMFIYATI", u"Döviz Birim Fiyat", No}, {"STOKHAR_DOVIZVERGI", u"Döviz Vergi", No},
        {"STOKHAR_DOVIZTUTAR", u"Döviz Tutar", No}, {"IRSALIYEEVRAKNO", u"İrsaliye No", Chooser},
        {"STOKHAR_IRSTARIHI", u"İrsaliye Tarihi", Chooser}, {"KDV", u"Kdv", Yes}, {"STOKHAR_PARTI", u"Parti", No},
        {"STOKHAR_BEDEN", u"Beden", No}, {"STOKHAR_RENK", u"Renk", No}, {"SATIRACIKLMASI", u"Açıklama", Chooser},
        {"STOKHAR_TOPLAMINDIRIM", u"İndirim Tutarı", Yes}, {"STOKHAR_MASRAF1", u"%Masraf1", No},
        {"STOKHAR_MASRAF2", u"%Masraf2", No}, {"STOKHAR_TOPLAMMASRAF", u"Masraf Toplamı", Yes},
        {"STOKHAR_DOVIZTOPLAMINDIRIM", u"Döviz İndirim Tutar", No},
        {"STOKHAR_DOVIZTOPLAMMASRAF", u"Döviz Masraf Tutarı", No}, {"STOKHAR_SAAT", u"Saat", Chooser},
        {"STOKHAR_NETTLBIRIMFIYATI", u"Net Birim Fiyat", Yes},
        {"STOKHAR_NETDOVIZBIRIMFIYATI", u"Net Döviz Birim Fiyat", No}, {"STOKHAR_NETTLTUTAR", u"Net Tutar", Yes},
        {"STOKHAR_NETDOVIZTUTAR", u"Net Döviz Tutar", No}, {"STOKHAR_KURTL", u"KurTL", No},
        {"STOKHAR_VADE", u"Vade(Gün)", Chooser}, {"SIPARISTIPI", nullptr, No},
        {"SIPARISEVRAKNO", u"Sipariş EvrakNo", Chooser}, {"SIPARISTARIHI", u"Sipariş Tarihi", Chooser},
        {"IRSALIYETIPINO", nullptr, No}, {"IRSALIYETIP2", u"İrsaliye Tipi", Chooser}, {"STOKCARIKOD", nullptr, No},
        {"SUBE_NO", nullptr, No}, {"STOKHAR_CARINO", nullptr, No}, {"KUR_KURSIMGE", nullptr, No},
        {"SATICIADI", u"Satıcısı", No}, {"URETICIKODU", nullptr, No}, {"DPKOD", nullptr, No}, {"ENADI", nullptr, No},
        {"PKOD", nullptr, No}, {"BELGENO", nullptr, No}, {"IDNO", nullptr, No},
    };
    QList<ColumnSpec> columns;
    for (const Row &r : rows) {
        ColumnSpec c;
        c.field = QLatin1StringView(r.field);
        c.objectName = QStringLiteral("cxGridDBTableView1") + c.field;
        c.caption = r.caption ? QString::fromUtf16(r.caption) : QString();
        c.shown = r.shown == Yes;
        c.offered = r.shown != No;
        columns << c;
    }
    return columns;
}

QString floatText(ds::DataSet &set, const char *field)
{
    ds::Field *f = set.findField(QLatin1StringView(field));
    return ds::formatNumber(f ? f->asFloat(set.recNo()) : 0.0, QString::fromUtf16(kFloatDisplayFormat));
}

} // namespace

Tayrinti_fatura::Tayrinti_fatura(QWidget *parent)
    : QDialog(parent)
    , fatura(new ds::DataSet(this))
    , alt(new ds::DataSet(this))
    , ui(std::make_unique<Ui::Tayrinti_fatura>())
{
    ui->setupUi(this);
    fatura->setObjectName(QStringLiteral("fatura"));
    alt->setObjectName(QStringLiteral("alt"));

    auto *holder = new QVBoxLayout(ui->gridHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    cxGridDBTableView1 = new grid::GridView(ui->gridHolder);
    cxGridDBTableView1->setObjectName(QStringLiteral("cxGridDBTableView1"));
    cxGridDBTableView1->setGridStyle(grid::GridStyle::vs2010());
    cxGridDBTableView1->setColumns(invoiceColumns());
    cxGridDBTableView1->setSummaries(
        {{QStringLiteral("cxGridDBTableView1OEMNO"), grid::SummarySpec::Count, {}, {}},
         {QStringLiteral("cxGridDBTableView1STOKHAR_MIKTAR"), grid::SummarySpec::Sum, {},
          QString::fromUtf16(kFloatDisplayFormat)}});
    cxGridDBTableView1->setAutoWidth(true);
    cxGridDBTableView1->setDataSet(fatura);
    holder->addWidget(cxGridDBTableView1);

    connect(ui->Kapat, &QPushButton::clicked, this, &Tayrinti_fatura::KapatClick);
    connect(ui->Button2, &QPushButton::clicked, this, &Tayrinti_fatura::Button2Click);
}

Tayrinti_fatura::~Tayrinti_fatura() = default;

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
    if (alt->recordCount() == 0)
        return false;

    cxGridDBTableView1->bestFit();

    alt->first();
    ui->toplaml->setText(floatText(*alt, "TOPLAM"));
    ui->indiriml->setText(floatText(*alt, "TOPLAMINDIRIM"));
    ui->aratoplaml->setText(floatText(*alt, "MATRAH"));
    ui->geneltoplaml->setText(floatText(*alt, "KDVDAHIL"));
    ui->vergil->setText(floatText(*alt, "KDVTUTAR"));

    fatura->first();
    QLabel *headerLabels[] = {ui->tarihlbl, ui->cinslbl, ui->temsilcilbl, ui->evraknolbl, ui->vadelbl};
    for (int i = 0; i < 5; ++i)
        headerLabels[i]->setText(fatura->FieldByName(QLatin1StringView(headerFields[i])).DisplayText());

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        setGeometry(s.left() + 40, s.top() + 75, s.width() - 80, s.height() - 150);
    }
    FloatFormatUygula(*fatura);
    return true;
}

void Tayrinti_fatura::KapatClick()
{
    close();
}

void Tayrinti_fatura::Button2Click()
{
    ExcelKaydet(this, *cxGridDBTableView1);
}

QStringList Tayrinti_fatura::headerTexts() const
{
    return {ui->tarihlbl->text(), ui->cinslbl->text(), ui->temsilcilbl->text(), ui->evraknolbl->text(),
            ui->vadelbl->text()};
}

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
