// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The documents page: the list the distributor publishes, loaded the first
// time the page is shown, and the download of a document to the desktop with
// its progress in the row.
#include "mainwindow/Unit1.h"
#include "windowkit/listload.h"
#include "windowkit/stockcolumns.h"

#include "core/beklesinu.h"
#include "core/utils.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/os/system.h"
#include "platform/rpc/connection.h"
#include "platform/ui/gifanimator.h"
#include "platform/ui/pictures.h"
#include "remote/proxim.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

using grid::CellKind;
using grid::ColumnSpec;

namespace {

const QString FileErrorClass = QStringLiteral("EDosyaHatasi");

// The document grid's column table, in display order, with its fixed widths.
QList<ColumnSpec> documentColumns()
{
    const stockcolumns::ColumnMaker col(QStringLiteral("cxGridDBTableViewdosyalar"), CellKind::Text);
    const auto sized = [](ColumnSpec c, int width) {
        c.width = width;
        c.filterable = false;
        return c;
    };
    ColumnSpec button = col("", QStringLiteral("İndir"), 1, true, true, CellKind::Button, stockcolumns::kCentred);
    button.objectName = QStringLiteral("cxGridDBTableViewdosyalarBUTTON");
    return {sized(col("SIRANO", QString(), 1, false, false), 0),
            sized(col("TUR", QStringLiteral("Tür"), 1, true, true, CellKind::StatusPicture, stockcolumns::kCentred), 79),
            sized(col("ACIKLAMA", QStringLiteral("Dosya Açıklama"), 1, true, true), 522),
            sized(button, 113),
            sized(col("DOSYAYOL", QString(), 1, false, false), 0),
            sized(col("ILERI", QStringLiteral("İleri"), 1, true, true, CellKind::ProgressBar, stockcolumns::kCentred), 250)};
}

// A name to show in a message: control characters made visible.
QString printable(const QString &name)
{
    QString out;
    for (const QChar c : name)
        out += c.unicode() < 0x20 || c.unicode() == 0x7F ? QChar(u'?') : c;
    return out;
}

} // namespace

void TForm1::buildDocumentPage()
{
    grid::GridStyle style = stockcolumns::listGridStyle(QStringLiteral("Tahoma"), 13, true);
    style.rowHeight = 58;
    style.footer = false;
    cxGridDBTableViewdosyalar =
        grid::GridView::filling(tabdosya, QStringLiteral("cxGridDBTableViewdosyalar"), style, documentColumns());
    cxGridDBTableViewdosyalar->setFilteringEnabled(false);
    cxGridDBTableViewdosyalar->column(QStringLiteral("cxGridDBTableViewdosyalarTUR"))
        ->setPictures([](const QVariant &kind) { return ui::documentPicture(kind.toInt()); });
    cxGridDBTableViewdosyalar->column(QStringLiteral("cxGridDBTableViewdosyalarBUTTON"))
        ->setPictures([](const QVariant &) { return ui::picture(QStringLiteral("download")); });
    cxGridDBTableViewdosyalar->setDataSet(dosyatable);
    connect(cxGridDBTableViewdosyalar, &grid::GridView::buttonClicked, this, [this](int row, grid::Column *) {
        if (_indirmeyapiliyormu)
            return;
        cxGridDBTableViewdosyalar->setFocusedRow(row);
        cxGridDBTableViewdosyalarBUTTONPropertiesButtonClick(0);
    });
}

// ---------------------------------------------------------------- the list

void TForm1::tabdosyaShow()
{
    // A loaded list stays for the rest of the run.
    if (_indirmeyapiliyormu || dosyatable->active())
        return;
    std::shared_ptr<rpc::Connection> baglanti = bagc->clone();
    std::shared_ptr<ds::DataSet> set = m_dosyaHolder;
    auto rows = std::make_shared<int>(0);
    LoadPage(
        tabdosya, cxGridDBTableViewdosyalar, gifdosyalar, true,
        [set, baglanti, rows] { return DosyaListesiYukle(*set, *baglanti, *rows); },
        [this, rows](bool ok) { ListLoaded(tabdosya, QStringLiteral("Dosyalar"), ok, *rows); });
}

bool TForm1::DosyaListesiYukle(ds::DataSet &set, rpc::Connection &baglanti, int &adet)
{
    return LoadList(
        set, baglanti,
        [](TServerMethods1Client &proxy, ds::DataSet &into) {
            const ds::DataSet *reader = proxy.DosyaListesi2();
            if (!reader)
                throw rpc::Error(QStringLiteral("Sunucu belge listesini göndermedi."));
            into.copyFrom(*reader);
            const int tur = into.fieldIndex(QStringLiteral("TUR"));
            const int ileri = into.fieldIndex(QStringLiteral("ILERI"));
            const int yol = into.fieldIndex(QStringLiteral("DOSYAYOL"));
            if (tur < 0 || ileri < 0 || yol < 0)
                throw rpc::Error(QStringLiteral("Belge listesinde TUR, ILERI ya da DOSYAYOL sütunu yok."));
            for (int row = 0; row < into.recordCount(); ++row) {
                into.setValue(row, tur, DocumentKind(into.field(yol)->asString(row)));
                into.setValue(row, ileri, 0);
            }
        },
        adet);
}

int TForm1::DocumentKind(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    QString extension = fileName.mid(dot);
    if (extension.contains(QLatin1Char('\\')) || extension.contains(QLatin1Char(':')))
        return 0;
    // Plain A-Z upper-casing: no locale may turn an "i" into anything else.
    for (QChar &c : extension) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - u'a' + u'A');
    }
    static const QHash<QString, int> kinds = {
        {QStringLiteral(".PDF"), 4}, {QStringLiteral(".XLSX"), 6}, {QStringLiteral(".XLS"), 6},
        {QStringLiteral(".BMP"), 2}, {QStringLiteral(".PNG"), 2},  {QStringLiteral(".JPG"), 2},
        {QStringLiteral(".DOC"), 3}, {QStringLiteral(".DOCX"), 3}, {QStringLiteral(".PPT"), 5},
        {QStringLiteral(".PPTX"), 5}, {QStringLiteral(".MDB"), 1},
    };
    return kinds.value(extension, 0);
}

// ---------------------------------------------------------------- the download

void TForm1::cxGridDBTableViewdosyalarBUTTONPropertiesButtonClick(int AButtonIndex)
{
    Q_UNUSED(AButtonIndex);
    const int row = cxGridDBTableViewdosyalar->focusedRow();
    if (_indirmeyapiliyormu || row < 0 || !dosyatable->active())
        return;
    const int sirano = dosyatable->FieldByName(QStringLiteral("SIRANO")).field()->asInteger(row);
    const QString aciklama = dosyatable->FieldByName(QStringLiteral("ACIKLAMA")).field()->asString(row);
    const int answer = MessageDialog(QStringLiteral("Belge: ") + aciklama + QStringLiteral("\r\nİndirmek İstiyor musunuz ?"),
                                     ui::Confirmation, ui::YesNo, ui::Yes);
    if (answer == ui::mrYes)
        DownloadDocument(sirano);
}

QString TForm1::SafeDocumentName(const QString &serverName)
{
    // Only the last part of a path counts, whichever separator or drive it
    // uses, so that the file lands on the desktop itself.
    qsizetype cut = -1;
    for (const QChar separator : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')})
        cut = std::max(cut, serverName.lastIndexOf(separator));
    const QString name = serverName.mid(cut + 1);
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return {};
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return {};
    }
    return name;
}

void TForm1::DownloadDocument(int sirano)
{
    _indirmeyapiliyormu = true;
    std::unique_ptr<rpc::Connection> baglanti = bagc->clone();
    const int ileri = dosyatable->fieldIndex(QStringLiteral("ILERI"));
    const int row = dosyatable->locate(QStringLiteral("SIRANO"), sirano) ? dosyatable->recNo() : -1;
    // The row is written by its index from here on, so the user may look at
    // other rows while the document comes.
    const auto showProgress = [this, row, ileri](int percent) {
        if (row >= 0 && ileri >= 0)
            dosyatable->setValue(row, ileri, percent);
    };
    showProgress(0);
    const QPointer<TForm1> self(this);
    QString failure;
    try {
        baglanti->open();
        TServerMethods1Client proxy(baglanti.get());
        qint64 size = 0;
        QString adi;
        rpc::Stream *stream = proxy.BelgeIndir(sirano, size, adi);
        if (size > 0 && stream) {
            const QString name = SafeDocumentName(adi);
            if (name.isEmpty())
                throw rpc::Error(FileErrorClass,
                                 QStringLiteral("Sunucunun verdiği dosya adı kullanılamıyor: \"%1\"").arg(printable(adi)));
            const QString folder = DesktopFolder();
            if (folder.isEmpty() || !QFileInfo(folder).isDir())
                throw rpc::Error(QStringLiteral("Exception"), QStringLiteral("SHGetPathFromIDList failed : invalid pidl"));
            const QString path = QDir(folder).filePath(name);
            // A link of that name on the desktop is replaced, not followed.
            if (QFileInfo(path).isSymLink() && !QFile::remove(path))
                throw rpc::Error(FileErrorClass, QStringLiteral("\"%1\" dosyası değiştirilemedi.").arg(path));
            // The document goes to the disk as it comes, through a temporary
            // file: it never sits whole in memory, and a broken download
            // leaves no half file.
            int shown = -1;
            QElapsedTimer sinceEvents;
            sinceEvents.start();
            QString writeError;
            const bool whole = SaveAnnouncedStream(stream, size, path, [&](qint64 written) {
                const int percent = int(written * 100 / size);
                // The window handles its events (paints, clicks) whenever
                // the bar moves and at least every few milliseconds.
                if (percent != shown || sinceEvents.elapsed() >= 8) {
                    if (percent != shown)
                        showProgress(percent);
                    shown = percent;
                    QCoreApplication::processEvents();
                    sinceEvents.restart();
                }
                return !self.isNull();
            }, &writeError);
            if (!self)
                return;
            if (!writeError.isEmpty())
                throw rpc::Error(FileErrorClass, QStringLiteral("\"%1\" dosyası yazılamadı: %2").arg(path, writeError));
            if (!whole)
                throw rpc::Error(FileErrorClass, QStringLiteral("Belge eksik geldi, kaydedilmedi. Lütfen tekrar deneyiniz."));
            os::beep(os::AsteriskSound);
            OpenWrittenFile(path);
        }
    } catch (...) {
        failure = QStringLiteral("Hata: ") + CurrentErrorClassAndText();
    }
    baglanti->close();
    _indirmeyapiliyormu = false;
    emit downloadFinished(sirano);
    if (!failure.isEmpty())
        MessageDialog(failure, ui::Error, ui::OkOnly, ui::Ok);
}
