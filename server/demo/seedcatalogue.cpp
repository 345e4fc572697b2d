// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The demo announcements and documents: real files each program opens (a
// PDF catalogue, an xlsx price list, pictures, a Word form, a presentation
// and a plain text), written when the database is seeded.
#include "server/demo/seedcatalogue.h"

#include "server/rpc/call.h"
#include "server/store/store.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <minizip/zip.h>
#include <xlsxwriter.h>

namespace server {

using store::exec;

namespace {

// Text needs the font database, which only a GUI application object has;
// the server's own process has one, an in-process seed may not.
bool canDrawText()
{
    // Returns false both when no application object exists yet and when it is only a
    // QCoreApplication, because qobject_cast gives null in either case; every text-drawing branch
    // below checks this.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

// Sizes are set in pixels rather than points, so text scales with the image or page pixel grid it
// is drawn on; for example, poster() asks for h / 9, which is 44 px on a 400-pixel-high poster.
QFont font(int pixels, bool bold)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// A poster: a gradient, a few part-like rings and, where text can be drawn,
// a title and a line under it.
QImage poster(int w, int h, int hue, const QString &title, const QString &line)
{
    // RGB32 has no alpha channel, and the gradient below covers every pixel, so the image needs no
    // clearing first.
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor::fromHsv(hue, 200, 150));
    // The far corner is shifted 30 degrees round the hue wheel and wrapped, so a hue of 350 ends
    // at 20 rather than leaving the valid 0-359 range.
    g.setColorAt(1, QColor::fromHsv((hue + 30) % 360, 230, 70));
    p.fillRect(image.rect(), g);
    // Five rings share one centre a fifth of the width from the right edge. For h = 400 the radii
    // are 66, 86, 106, 126 and 146, the alpha rises from 60 to 160 in steps of 25, and the pen is
    // 10 px wide.
    for (int i = 0; i < 5; ++i) {
        const int r = h / 6 + i * h / 20;
        p.setPen(QPen(QColor(255, 255, 255, 60 + i * 25), h / 40));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPoint(w - w / 5, h / 2), r, r);
    }
    p.setBrush(QColor(255, 255, 255, 230));
    p.setPen(Qt::NoPen);
    // The solid disc in the middle of the rings has radius h / 10, which is 40 px at h = 400.
    p.drawEllipse(QPoint(w - w / 5, h / 2), h / 10, h / 10);
    // Without a font database the poster is still produced, but without its title and line.
    if (canDrawText()) {
        p.setPen(Qt::white);
        p.setFont(font(h / 9, true));
        // The title box spans the left three fifths of the width and word-wraps, so long titles
        // break into lines instead of running into the rings.
        p.drawText(QRect(w / 20, h / 6, w * 3 / 5, h / 2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, title);
        p.setFont(font(h / 20, false));
        p.drawText(QRect(w / 20, h * 2 / 3, w * 3 / 5, h / 4), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, line);
    }
    return image;
}

// Items of a main group with their list prices, for the catalogue and the
// price list.
struct Item
{
    // These hold the four columns selected by items(), in the same order.
    QString kod, adi, marka;
    double fiyat;
};

QList<Item> items(QSqlDatabase db, const QString &group, int limit)
{
    // The group is bound twice. An empty group makes the first test true, so every stock row
    // qualifies; otherwise only rows whose anagrup equals it do. The rows are taken in kod_ara
    // order, up to limit.
    QSqlQuery q = exec(db,
                       QStringLiteral("SELECT kod, adi, marka, fiyat FROM stok WHERE (? = '' OR anagrup = ?)"
                                      " ORDER BY kod_ara LIMIT ?"),
                       {group, group, limit});
    QList<Item> out;
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toDouble()});
    return out;
}

QByteArray catalogue(QSqlDatabase db)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The PDF is written straight into bytes through the buffer, with no temporary file involved.
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setTitle(QStringLiteral("Fren Grubu Ürün Kataloğu"));
    pdf.setCreator(QStringLiteral("Zelvar Otomotiv"));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    // At 96 dpi the painter's device units serve as the pixel coordinates used for every rectangle
    // below, and width() and height() are reported in the same units.
    pdf.setResolution(96);
    QPainter p(&pdf);
    // Prices are formatted with Turkish conventions, so 1234.5 becomes "1.234,50 TL".
    const QLocale tr(QLocale::Turkish, QLocale::Turkey);
    // Only the first 60 items of the FREN main group go into the catalogue.
    const QList<Item> list = items(db, QStringLiteral("FREN"), 60);
    const int width = pdf.width();
    int y = 0;
    int page = 1;
    // The header captures y and page by reference. It draws the red band and page number, then
    // resets y to 80, so it must run before the first row of every page.
    const auto header = [&] {
        p.fillRect(QRect(0, 0, width, 56), QColor(0xDF, 0, 0));
        if (canDrawText()) {
            p.setPen(Qt::white);
            p.setFont(font(22, true));
            p.drawText(QRect(12, 0, width - 24, 56), Qt::AlignVCenter | Qt::AlignLeft,
                       QStringLiteral("Zelvar Otomotiv — Fren Grubu Ürün Kataloğu"));
            p.setFont(font(12, false));
            p.drawText(QRect(12, 0, width - 24, 56), Qt::AlignVCenter | Qt::AlignRight,
                       QStringLiteral("Sayfa %1").arg(page));
        }
        y = 80;
    };
    header();
    for (const Item &item : list) {
        // A new page starts once the next row would begin within 60 units of the bottom. The rows
        // sit at y = 80, 122, 164 and so on, 42 apart, and a new page's rows restart at 80.
        if (y > pdf.height() - 60) {
            pdf.newPage();
            ++page;
            header();
        }
        p.setPen(Qt::NoPen);
        // The dot colour comes from a hash of the stock code, so rows with the same code get the
        // same hue.
        p.setBrush(QColor::fromHsv(qHash(item.kod) % 360, 90, 235));
        p.drawEllipse(QRect(12, y + 4, 28, 28));
        if (canDrawText()) {
            p.setPen(Qt::black);
            p.setFont(font(13, true));
            p.drawText(QRect(52, y, 140, 36), Qt::AlignVCenter, item.kod);
            p.setFont(font(13, false));
            p.drawText(QRect(192, y, 300, 36), Qt::AlignVCenter, item.adi);
            p.drawText(QRect(492, y, 120, 36), Qt::AlignVCenter, item.marka);
            // The price column is right-aligned against the page edge, whatever the page width.
            p.drawText(QRect(width - 152, y, 140, 36), Qt::AlignVCenter | Qt::AlignRight,
                       tr.toString(item.fiyat, 'f', 2) + QStringLiteral(" TL"));
        }
        p.setPen(QColor(220, 220, 220));
        p.drawLine(12, y + 38, width - 12, y + 38);
        y += 42;
    }
    // Ending the painter finishes the PDF; bytes is complete only after this call.
    p.end();
    return bytes;
}

// Reads the whole file into memory. It must be called while the temporary directory that holds the
// file still exists, which is why every caller reads back before returning.
QByteArray readBack(const QString &path)
{
    QFile file(path);
    // A failed open throws a ServerError carrying the file's error text, instead of returning
    // empty bytes.
    if (!file.open(QIODevice::ReadOnly))
        throw ServerError(QStringLiteral("Örnek belge okunamadı: %1").arg(file.errorString()), QStringLiteral("EServerError"));
    return file.readAll();
}

QByteArray priceList(QSqlDatabase db)
{
    // The workbook library writes to a path, not to memory, so the file goes into a temporary
    // directory that is deleted when dir leaves scope, after readBack has copied it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("liste.xlsx"));
    lxw_workbook *book = workbook_new(path.toLocal8Bit().constData());
    if (!book)
        throw ServerError(QStringLiteral("Örnek fiyat listesi yazılamadı."), QStringLiteral("EServerError"));
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Fiyat Listesi");
    // This is the header style: bold white text on a red fill, applied to row 0.
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    format_set_font_color(bold, LXW_COLOR_WHITE);
    format_set_bg_color(bold, 0xDF0000);
    lxw_format *money = workbook_add_format(book);
    // The money style shows prices with thousands grouping and two decimals; Excel applies it to
    // the numeric cell values.
    format_set_num_format(money, "#,##0.00");
    const char *const captions[] = {"Stok Kodu", "Açıklama", "Marka", "Liste Fiyatı (TL)"};
    const double widths[] = {14, 34, 14, 18};
    // Row 0 holds the four column captions, and each column's width is set at the same time.
    for (int col = 0; col < 4; ++col) {
        worksheet_set_column(sheet, lxw_col_t(col), lxw_col_t(col), widths[col], nullptr);
        worksheet_write_string(sheet, 0, lxw_col_t(col), captions[col], bold);
    }
    lxw_row_t row = 1;
    // An empty group means every stock item qualifies, capped at 300, and the data starts at row 1
    // below the captions.
    for (const Item &item : items(db, QString(), 300)) {
        // The library takes UTF-8 C strings, so each QString is converted first; the temporary
        // lasts until the call returns.
        worksheet_write_string(sheet, row, 0, item.kod.toUtf8().constData(), nullptr);
        worksheet_write_string(sheet, row, 1, item.adi.toUtf8().constData(), nullptr);
        worksheet_write_string(sheet, row, 2, item.marka.toUtf8().constData(), nullptr);
        worksheet_write_number(sheet, row, 3, item.fiyat, money);
        ++row;
    }
    // Freezing one row keeps the caption row visible while scrolling.
    worksheet_freeze_panes(sheet, 1, 0);
    // Closing writes the file to disk and frees the workbook, so it must come before readBack; a
    // failed close throws instead.
    if (workbook_close(book) != LXW_NO_ERROR)
        throw ServerError(QStringLiteral("Örnek fiyat listesi yazılamadı."), QStringLiteral("EServerError"));
    return readBack(path);
}

// An Office Open XML package: a zip of XML parts.
QByteArray package(const QList<std::pair<const char *, QByteArray>> &parts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("paket.zip"));
    // APPEND_STATUS_CREATE creates a new archive at the path inside the fresh temporary directory.
    zipFile zip = zipOpen64(path.toLocal8Bit().constData(), APPEND_STATUS_CREATE);
    if (!zip)
        throw ServerError(QStringLiteral("Örnek belge paketi yazılamadı."), QStringLiteral("EServerError"));
    bool ok = true;
    // After the first failure, the && chain skips every remaining open, write and close call for
    // this part and for all later parts.
    for (const auto &[name, bytes] : parts) {
        ok = ok && zipOpenNewFileInZip64(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                         Z_DEFAULT_COMPRESSION, 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose runs before ok is tested, so the archive handle is released even after a part has
    // failed; either failure then throws.
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    if (!ok)
        throw ServerError(QStringLiteral("Örnek belge paketi yazılamadı."), QStringLiteral("EServerError"));
    return readBack(path);
}

// This declaration is prefixed to every XML part by xml().
const char XmlHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// This is the default namespace that relationships() gives each Relationships part.
const char RelsNs[] = "http://schemas.openxmlformats.org/package/2006/relationships";
// relationships() appends each relationship type name to this base, for example base + "/slide".
const char OfficeDocRel[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

QByteArray xml(const QString &body)
{
    // The body is encoded as UTF-8, which matches the encoding that the declaration states.
    return QByteArray(XmlHead) + body.toUtf8();
}

// The ids are numbered rId1, rId2 and so on, in list order. The parts that refer to them by r:id
// rely on that order: in presentation(), the master must come first and the slide second.
QByteArray relationships(const QList<std::pair<QString, QString>> &typeAndTarget)
{
    QString body = QStringLiteral("<Relationships xmlns=\"%1\">").arg(QLatin1StringView(RelsNs));
    int id = 0;
    for (const auto &[type, target] : typeAndTarget)
        body += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2/%3\" Target=\"%4\"/>")
                    .arg(++id)
                    .arg(QLatin1StringView(OfficeDocRel), type, target);
    return xml(body + QStringLiteral("</Relationships>"));
}

QByteArray orderForm()
{
    // Each string becomes one paragraph, and only the first one gets the run properties below.
    const QStringList paragraphs = {
        QStringLiteral("Zelvar Otomotiv — Sipariş ve İade Formu"),
        QStringLiteral("Bayi adı: ........................................................"),
        QStringLiteral("Cari kodu: ..................   Tarih: ....../....../.........."),
        QStringLiteral("Stok kodu / Açıklama / Miktar / İade nedeni:"),
        QStringLiteral("1. ................................................................"),
        QStringLiteral("2. ................................................................"),
        QStringLiteral("3. ................................................................"),
        QStringLiteral("İade edilecek ürünler faturası ile birlikte 15 gün içinde gönderilmelidir."),
        QStringLiteral("Yetkili imza / kaşe:"),
    };
    QString body = QStringLiteral("<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>");
    for (int i = 0; i < paragraphs.size(); ++i) {
        // The title run is bold, and its w:sz is counted in half-points.
        const QString run = i == 0 ? QStringLiteral("<w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr>") : QString();
        // The text is escaped so that characters such as & or < cannot break the XML, and
        // xml:space="preserve" keeps the runs of dots and spaces as written.
        body += QStringLiteral("<w:p><w:r>%1<w:t xml:space=\"preserve\">%2</w:t></w:r></w:p>")
                    .arg(run, paragraphs[i].toHtmlEscaped());
    }
    body += QStringLiteral("<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>");
    // The package has three parts: the content types, the root relationship pointing at the
    // document, and the document itself.
    return package({
        {"[Content_Types].xml",
         xml(QStringLiteral("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                            "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                            "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"))},
        {"_rels/.rels", relationships({{QStringLiteral("officeDocument"), QStringLiteral("word/document.xml")}})},
        {"word/document.xml", xml(body)},
    });
}

// The smallest presentation the office programs open: one master with its
// theme, one layout and one slide with a title and a line of text.
QByteArray presentation()
{
    // These namespace declarations are spliced into the root element of the presentation, master,
    // layout and slide parts.
    const QString pml = QStringLiteral("xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                                       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                                       "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"");
    // %1 receives the shapes. The master and the layout pass an empty string, and only the slide
    // fills it with text boxes. Id 1 is taken by the group, so the shapes start at 2.
    const QString emptyTree = QStringLiteral("<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/>"
                                             "<p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>%1</p:spTree></p:cSld>");
    // The shape id is also used in the shape's name. bold is written as 1 or 0, and the text is
    // escaped before it is inserted.
    const auto textBox = [](int id, int y, int h, int size, bool bold, const QString &text) {
        return QStringLiteral("<p:sp><p:nvSpPr><p:cNvPr id=\"%1\" name=\"Metin %1\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr>"
                              "<p:spPr><a:xfrm><a:off x=\"457200\" y=\"%2\"/><a:ext cx=\"8229600\" cy=\"%3\"/></a:xfrm>"
                              "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr><p:txBody><a:bodyPr/><a:lstStyle/>"
                              "<a:p><a:r><a:rPr lang=\"tr-TR\" sz=\"%4\" b=\"%5\"/><a:t>%6</a:t></a:r></a:p></p:txBody></p:sp>")
            .arg(id)
            .arg(y)
            .arg(h)
            .arg(size)
            .arg(bold ? 1 : 0)
            .arg(text.toHtmlEscaped());
    };
    const QString colours[] = {QStringLiteral("<a:dk1><a:srgbClr val=\"000000\"/></a:dk1>"),
                               QStringLiteral("<a:lt1><a:srgbClr val=\"FFFFFF\"/></a:lt1>"),
                               QStringLiteral("<a:dk2><a:srgbClr val=\"1F1F1F\"/></a:dk2>"),
                               QStringLiteral("<a:lt2><a:srgbClr val=\"EEEEEE\"/></a:lt2>")};
    // The colours are concatenated in a fixed order: the four dark and light entries, then accent1
    // to accent6, then the two hyperlink colours.
    QString scheme = colours[0] + colours[1] + colours[2] + colours[3];
    const char *const accents[] = {"DF0000", "424242", "2E75B6", "70AD47", "FFC000", "5B9BD5"};
    for (int i = 0; i < 6; ++i)
        scheme += QStringLiteral("<a:accent%1><a:srgbClr val=\"%2\"/></a:accent%1>").arg(i + 1).arg(QLatin1StringView(accents[i]));
    scheme += QStringLiteral("<a:hlink><a:srgbClr val=\"0563C1\"/></a:hlink><a:folHlink><a:srgbClr val=\"954F72\"/></a:folHlink>");
    const QString solid = QStringLiteral("<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>");
    const QString line = QStringLiteral("<a:ln w=\"9525\">") + solid + QStringLiteral("</a:ln>");
    // Each style list in the format scheme gets three entries: three solid fills, three lines,
    // three empty effect styles and three background fills.
    const QString theme =
        QStringLiteral("<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Zelvar\">"
                       "<a:themeElements><a:clrScheme name=\"Zelvar\">")
        + scheme
        + QStringLiteral("</a:clrScheme><a:fontScheme name=\"Zelvar\"><a:majorFont><a:latin typeface=\"Arial\"/><a:ea typeface=\"\"/>"
                         "<a:cs typeface=\"\"/></a:majorFont><a:minorFont><a:latin typeface=\"Arial\"/><a:ea typeface=\"\"/>"
                         "<a:cs typeface=\"\"/></a:minorFont></a:fontScheme><a:fmtScheme name=\"Zelvar\"><a:fillStyleLst>")
        + solid + solid + solid + QStringLiteral("</a:fillStyleLst><a:lnStyleLst>") + line + line + line
        + QStringLiteral("</a:lnStyleLst><a:effectStyleLst><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle>"
                         "<a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle></a:effectStyleLst>"
                         "<a:bgFillStyleLst>")
        + solid + solid + solid + QStringLiteral("</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>");
    const QString colourMap = QStringLiteral("<p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" "
                                             "accent2=\"accent2\" accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" "
                                             "accent6=\"accent6\" hlink=\"hlink\" folHlink=\"folHlink\"/>");
    const QString pmlType = QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.");
    // A type that already starts with "application/" is used as it stands, while a short name such
    // as "slide+xml" is appended to the presentation prefix.
    const auto override = [&](const char *part, const char *type) {
        const QString full = QLatin1StringView(type).startsWith(QLatin1StringView("application/"))
                                 ? QString(QLatin1StringView(type))
                                 : pmlType + QLatin1StringView(type);
        return QStringLiteral("<Override PartName=\"%1\" ContentType=\"%2\"/>").arg(QLatin1StringView(part), full);
    };
    // Every part listed in the overrides must also appear in this list, and each r:id inside a
    // part must match the rId numbering of that part's .rels entry.
    return package({
        {"[Content_Types].xml",
         xml(QStringLiteral("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>")
             + override("/ppt/presentation.xml", "presentation.main+xml")
             + override("/ppt/slideMasters/slideMaster1.xml", "slideMaster+xml")
             + override("/ppt/slideLayouts/slideLayout1.xml", "slideLayout+xml")
             + override("/ppt/slides/slide1.xml", "slide+xml")
             + override("/ppt/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml")
             + QStringLiteral("</Types>"))},
        {"_rels/.rels", relationships({{QStringLiteral("officeDocument"), QStringLiteral("ppt/presentation.xml")}})},
        {"ppt/presentation.xml",
         xml(QStringLiteral("<p:presentation %1><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/>"
                            "</p:sldMasterIdLst><p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/></p:sldIdLst>"
                            "<p:sldSz cx=\"9144000\" cy=\"6858000\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/></p:presentation>")
                 .arg(pml))},
        {"ppt/_rels/presentation.xml.rels",
         relationships({{QStringLiteral("slideMaster"), QStringLiteral("slideMasters/slideMaster1.xml")},
                        {QStringLiteral("slide"), QStringLiteral("slides/slide1.xml")},
                        {QStringLiteral("theme"), QStringLiteral("theme/theme1.xml")}})},
        {"ppt/slideMasters/slideMaster1.xml",
         xml(QStringLiteral("<p:sldMaster %1>").arg(pml) + emptyTree.arg(QString()) + colourMap
             + QStringLiteral("<p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/></p:sldLayoutIdLst></p:sldMaster>"))},
        {"ppt/slideMasters/_rels/slideMaster1.xml.rels",
         relationships({{QStringLiteral("slideLayout"), QStringLiteral("../slideLayouts/slideLayout1.xml")},
                        {QStringLiteral("theme"), QStringLiteral("../theme/theme1.xml")}})},
        {"ppt/slideLayouts/slideLayout1.xml",
         xml(QStringLiteral("<p:sldLayout %1 type=\"blank\">").arg(pml) + emptyTree.arg(QString())
             + QStringLiteral("<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>"))},
        {"ppt/slideLayouts/_rels/slideLayout1.xml.rels",
         relationships({{QStringLiteral("slideMaster"), QStringLiteral("../slideMasters/slideMaster1.xml")}})},
        {"ppt/slides/slide1.xml",
         xml(QStringLiteral("<p:sld %1>").arg(pml)
             + emptyTree.arg(textBox(2, 1600200, 1143000, 4000, true, QStringLiteral("Yeni Sezon Ürünleri"))
                             + textBox(3, 3000000, 2000000, 2400, false,
                                       QStringLiteral("Fren, filtre ve süspansiyon gruplarında yeni markalar "
                                                      "stoklarımızda. Kampanyalı fiyatlar için B2B programına bakınız.")))
             + QStringLiteral("<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>"))},
        {"ppt/slides/_rels/slide1.xml.rels",
         relationships({{QStringLiteral("slideLayout"), QStringLiteral("../slideLayouts/slideLayout1.xml")}})},
        {"ppt/theme/theme1.xml", xml(theme)},
    });
}

QByteArray terms()
{
    // The lines end in CRLF and the text is encoded as UTF-8.
    return QStringLiteral("Zelvar Otomotiv — Bayi Çalışma Koşulları\r\n\r\n"
                          "1. Siparişler saat 16:00'ya kadar aynı gün kargoya verilir.\r\n"
                          "2. Kampanyalı ürünlerde ek iskonto uygulanmaz.\r\n"
                          "3. İadeler fatura tarihinden itibaren 15 gün içinde kabul edilir.\r\n"
                          "4. Vadesi geçmiş bakiyesi bulunan cari hesapların siparişleri onaya tabidir.\r\n")
        .toUtf8();
}

} // namespace

QByteArray imageBytes(const QImage &image, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format string picks the Qt image plugin, for example "jpeg" or "png".
    QImageWriter writer(&buffer, format);
    // Quality is set only when positive, so a call without a quality above zero leaves the
    // writer's own default in place.
    if (quality > 0)
        writer.setQuality(quality);
    // A write failure, for example because the plugin is missing, throws with the writer's error
    // text rather than storing an empty picture.
    if (!writer.write(image))
        throw ServerError(QStringLiteral("Örnek resim yazılamadı: %1").arg(writer.errorString()), QStringLiteral("EServerError"));
    return bytes;
}

void seedAnnouncements(QSqlDatabase db)
{
    // Each marker kind once: the campaign page, the new-stock page and a
    // stock search.
    struct Notice
    {
        const char *title, *marker, *line;
        int hue;
    };
    const Notice notices[] = {
        {"Fren ve Filtre Kampanyası", "#KAMPANYA#", "Seçili ürünlerde %15'e varan kampanyalı fiyatlar", 0},
        {"Yeni Ürünler Stoklarımızda", "#YENİ#", "Bu ay kataloğa eklenen parçalar Yeni Stoklar sayfasında", 140},
        {"Filtre Grubu", "FİLTRE", "Yağ, hava, polen ve yakıt filtrelerinin tamamı", 210},
    };
    // The announcements are numbered 1, 2 and 3 in array order, and each one's marker goes into
    // the arama column.
    int sirano = 0;
    for (const Notice &n : notices) {
        const QString title = QString::fromUtf8(n.title);
        // Each announcement gets a 600x400 poster, saved as JPEG at quality 85, in its own hue.
        const QByteArray jpeg = imageBytes(poster(600, 400, n.hue, title, QString::fromUtf8(n.line)), "jpeg", 85);
        exec(db, QStringLiteral("INSERT INTO duyuru (sirano, baslik, arama, resim) VALUES (?, ?, ?, ?)"),
             {++sirano, title, QString::fromUtf8(n.marker), jpeg});
    }
}

void seedDocuments(QSqlDatabase db)
{
    // Without fonts, nothing is inserted into belge at all.
    if (!canDrawText())
        return; // the PDF and pictures want fonts; an in-process seed goes without documents
    struct Document
    {
        const char *description, *path, *name;
        QByteArray bytes;
    };
    // All seven documents are generated while the array is built, before any INSERT runs, so a
    // generator that throws leaves belge untouched by this call. The price list and catalogue are
    // read from the stock table, so that table must be filled first.
    const Document documents[] = {
        {"2025 Bayi Fiyat Listesi", "D:\\B2B\\Belgeler\\Fiyat Listesi 2025.xlsx", "Fiyat Listesi 2025.xlsx", priceList(db)},
        {"Fren Grubu Ürün Kataloğu", "D:\\B2B\\Belgeler\\Fren Katalogu.pdf", "Fren Katalogu.pdf", catalogue(db)},
        {"Kampanya Broşürü", "D:\\B2B\\Belgeler\\Kampanya Brosuru.jpg", "Kampanya Brosuru.jpg",
         imageBytes(poster(1200, 800, 10, QStringLiteral("Kampanya Broşürü"),
                        QStringLiteral("Fren ve filtre grubunda kampanyalı fiyatlar")), "jpeg", 85)},
        {"Marka Logoları", "D:\\B2B\\Belgeler\\Marka Logolari.png", "Marka Logolari.png",
         imageBytes(poster(800, 400, 220, QStringLiteral("Markalarımız"), QStringLiteral("Dalmera, Korvex, Frentas, Norsil")), "png")},
        {"Sipariş ve İade Formu", "D:\\B2B\\Belgeler\\Siparis ve Iade Formu.docx", "Siparis ve Iade Formu.docx", orderForm()},
        {"Yeni Sezon Sunumu", "D:\\B2B\\Belgeler\\Yeni Sezon.pptx", "Yeni Sezon.pptx", presentation()},
        {"Bayi Çalışma Koşulları", "D:\\B2B\\Belgeler\\Calisma Kosullari.txt", "Calisma Kosullari.txt", terms()},
    };
    // The documents are numbered 1 to 7 in array order. The path is stored exactly as written,
    // with its backslashes, next to the bare file name and the bytes.
    int sirano = 0;
    for (const Document &d : documents)
        exec(db, QStringLiteral("INSERT INTO belge (sirano, aciklama, dosyayol, adi, veri) VALUES (?, ?, ?, ?, ?)"),
             {++sirano, QString::fromUtf8(d.description), QString::fromUtf8(d.path), QString::fromUtf8(d.name), d.bytes});
}

} // namespace server
