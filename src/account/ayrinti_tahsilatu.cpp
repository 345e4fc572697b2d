// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "account/ayrinti_tahsilatu.h"

#include "ui_ayrinti_tahsilatu.h"

#include "core/datasetutils.h"
#include "core/excelkaydet.h"
#include "core/utils.h"
#include "mainwindow/remotecall.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/rpc/connection.h"
#include "remote/proxim.h"

#include <QDir>
#include <QFile>
#include <QVBoxLayout>

using grid::ColumnSpec;

namespace {

// The collection grid shows each field's own name as its header.
QList<ColumnSpec> collectionColumns()
{
    struct Row
    {
        const char16_t *field;
        int width;
        bool shown;
        bool offered;
    };
    static const Row rows[] = {
        {u"Tarih", 90, true, true},        {u"Türü", 214, true, true},      {u"Cins", 179, true, true},
        {u"EvrakNo", 123, false, true},    {u"Vade", 90, true, true},       {u"Tutar", 107, true, true},
        {u"Kur", 74, false, false},        {u"KurTL", 74, false, false},    {u"Açıklama", 354, true, true},
        {u"Döviz Tutar", 74, false, false}, {u"Ref", 179, false, true},     {u"Saat", 39, false, true},
    };
    QList<ColumnSpec> columns;
    int n = 0;
    for (const Row &r : rows) {
        ColumnSpec c;
        c.field = QString::fromUtf16(r.field);
        c.objectName = QStringLiteral("cxGridDBTableView1Column%1").arg(++n);
        c.width = r.width;
        c.shown = r.shown;
        c.offered = r.offered;
        columns << c;
    }
    return columns;
}

} // namespace

Tayrinti_tahsilat::Tayrinti_tahsilat(QWidget *parent)
    : QDialog(parent)
    , TAH(new ds::DataSet(this))
    , ui(std::make_unique<Ui::Tayrinti_tahsilat>())
{
    ui->setupUi(this);
    TAH->setObjectName(QStringLiteral("TAH"));

    auto *holder = new QVBoxLayout(ui->gridHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    cxGridDBTableView1 = new grid::GridView(ui->gridHolder);
    cxGridDBTableView1->setObjectName(QStringLiteral("cxGridDBTableView1"));
    cxGridDBTableView1->setGridStyle(grid::GridStyle::vs2010());
    cxGridDBTableView1->setColumns(collectionColumns());
    cxGridDBTableView1->setDataSet(TAH);
    holder->addWidget(cxGridDBTableView1);

    connect(ui->Kapat, &QPushButton::clicked, this, &Tayrinti_tahsilat::KapatClick);
    connect(ui->Button2, &QPushButton::clicked, this, &Tayrinti_tahsilat::Button2Click);
    // A connection that will not open reaches the general error report.
    connect(ui->belgeyaz, &QPushButton::clicked, this, [this] { reportingErrors([this] { belgeyazClick(); }); });
}

Tayrinti_tahsilat::~Tayrinti_tahsilat() = default;

void Tayrinti_tahsilat::EnIyile()
{
    FloatFormatUygula(*TAH);
}

void Tayrinti_tahsilat::KapatClick()
{
    close();
}

void Tayrinti_tahsilat::Button2Click()
{
    ExcelKaydet(this, *cxGridDBTableView1);
}

QString Tayrinti_tahsilat::ReceiptPath(int sirano)
{
    return QDir(DocumentsFolder()).filePath(QStringLiteral("sanalposodeme%1.pdf").arg(sirano));
}

void Tayrinti_tahsilat::belgeyazClick()
{
    const QString path = ReceiptPath(sirano);
    if (QFile::exists(path))
        QFile::remove(path);
    con->open();
    {
        TServerMethods1Client proxy(con);
        try {
            qint64 boy = 0;
            rpc::Stream *stream = proxy.SAnalPosPdfVer(sirano, boy);
            SaveAnnouncedStream(stream, boy, path);
        } catch (...) {
            // A receipt that does not come leaves no file and says nothing.
        }
    }
    con->close();
    if (QFile::exists(path))
        os::shellOpen(path);
}

QPushButton *Tayrinti_tahsilat::belgeyaz() const
{
    return ui->belgeyaz;
}

QPushButton *Tayrinti_tahsilat::KapatButton() const
{
    return ui->Kapat;
}

QPushButton *Tayrinti_tahsilat::ExcelButton() const
{
    return ui->Button2;
}
