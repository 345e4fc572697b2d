// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "account/ayrinti_tahsilatu.h"

#include "ui_ayrinti_tahsilatu.h"

#include "core/datasetutils.h"
#include "core/gridexcel.h"
#include "core/utils.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/rpc/connection.h"
#include "remote/proxim.h"
#include "windowkit/remotecall.h"

#include <QDir>
#include <QFile>

using grid::ColumnSpec;

namespace {

// The collection grid shows each field's own name as its header: shown,
// offered in the column chooser, width.
QList<ColumnSpec> collectionColumns()
{
    // Each entry is field, caption, shown, offered, width. A nullptr caption makes the field's own
    // name the header, and the last number is the starting column width.
    return grid::columnTable(QStringLiteral("cxGridDBTableView1"), {
        {u"Tarih", nullptr, true, true, 90},         {u"Türü", nullptr, true, true, 214},
        {u"Cins", nullptr, true, true, 179},         {u"EvrakNo", nullptr, false, true, 123},
        {u"Vade", nullptr, true, true, 90},          {u"Tutar", nullptr, true, true, 107},
        {u"Kur", nullptr, false, false, 74},         {u"KurTL", nullptr, false, false, 74},
        {u"Açıklama", nullptr, true, true, 354},     {u"Döviz Tutar", nullptr, false, false, 74},
        {u"Ref", nullptr, false, true, 179},         {u"Saat", nullptr, false, true, 39},
    });
}

} // namespace

// TAH is a child of the dialog and dies with it. The grid is bound to it right after creation,
// before any data arrives.
Tayrinti_tahsilat::Tayrinti_tahsilat(QWidget *parent)
    : QDialog(parent)
    , TAH(new ds::DataSet(this))
    , ui(std::make_unique<Ui::Tayrinti_tahsilat>())
{
    ui->setupUi(this);
    TAH->setObjectName(QStringLiteral("TAH"));

    cxGridDBTableView1 = grid::GridView::filling(ui->gridHolder, QStringLiteral("cxGridDBTableView1"),
                                                 grid::GridStyle::vs2010(), collectionColumns());
    cxGridDBTableView1->setDataSet(TAH);

    connect(ui->Kapat, &QPushButton::clicked, this, &Tayrinti_tahsilat::KapatClick);
    connect(ui->Button2, &QPushButton::clicked, this, &Tayrinti_tahsilat::Button2Click);
    // A connection that will not open reaches the general error report.
    connect(ui->belgeyaz, &QPushButton::clicked, this, [this] { reportingErrors([this] { belgeyazClick(); }); });
}

Tayrinti_tahsilat::~Tayrinti_tahsilat() = default;

// Unlike the invoice window, there are no checks here; only the float columns are formatted.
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
    SaveGridToExcel(this, *cxGridDBTableView1);
}

// Record 57, for example, gives sanalposodeme57.pdf inside DocumentsFolder().
QString Tayrinti_tahsilat::ReceiptPath(int sirano)
{
    return QDir(DocumentsFolder()).filePath(QStringLiteral("sanalposodeme%1.pdf").arg(sirano));
}

void Tayrinti_tahsilat::belgeyazClick()
{
    // Any earlier receipt is removed first, so the exists check at the end only sees a file
    // written by this download and never opens a stale one.
    const QString path = ReceiptPath(sirano);
    if (QFile::exists(path))
        QFile::remove(path);
    // Opened outside the try, so a connection that will not open throws out to the reportingErrors
    // wrapper set up in the constructor.
    con->open();
    {
        // The proxy lives in its own block so it is gone before the connection is closed.
        TServerMethods1Client proxy(con);
        try {
            qint64 boy = 0;
            // The call returns the stream and sets boy to its announced length.
            // SaveAnnouncedStream writes the stream to path using that length.
            rpc::Stream *stream = proxy.SAnalPosPdfVer(sirano, boy);
            SaveAnnouncedStream(stream, boy, path);
        } catch (...) {
            // A receipt that does not come leaves no file and says nothing.
        }
    }
    // Reached after success and after any failure of the download alike, because the catch
    // swallows everything.
    con->close();
    // The receipt is opened only if a file now exists; otherwise the user sees nothing.
    if (QFile::exists(path))
        OpenWrittenFile(path);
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
