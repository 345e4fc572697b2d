// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/pdf/reportpdf.h"

#include <QBuffer>
#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>
#include <memory>

namespace server {

namespace {

const QColor Red(0xE2, 0x0A, 0x17);
const QColor Charcoal(0x23, 0x26, 0x2B);
const QColor HeaderGrey(0xE8, 0xEA, 0xED);
const QColor RuleGrey(0xCC, 0xCC, 0xCC);

// Sizes are in pixels. The report writer runs at 96 dpi, so these pixels, like every other layout
// number here, are device units.
QFont font(int pixels, bool bold)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

QLocale turkish()
{
    return QLocale(QLocale::Turkish, QLocale::Turkey);
}

// Prints a document from top to bottom, page after page.
class PdfReport
{
public:
    using Column = ReportDocument::Column;
    // The constructor draws the band and title on page one. Any number of subtitle, facts,
    // section, table and note calls follow in print order, and finish must come last, once.
    PdfReport(const QString &title, bool landscape);
    ~PdfReport();
    void subtitle(const QStringList &lines);
    void facts(const QList<std::pair<QString, QString>> &pairs);
    void section(const QString &caption);
    void table(const QList<Column> &columns, const QList<QStringList> &rows, const QStringList &totals);
    void note(const QString &text);
    QByteArray finish();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

struct PdfReport::Private
{
    QByteArray bytes;
    QBuffer buffer{&bytes};
    // Held by pointer so that finish can destroy the writer, which completes the PDF, before the
    // bytes are returned.
    std::unique_ptr<QPdfWriter> pdf;
    QPainter painter;
    QString title;
    int width = 0;
    int height = 0;
    // The top of the next item, in device pixels from the top of the current page's printable
    // area.
    int y = 0;
    int page = 1;
    // Text needs the font database, which only a GUI application object has.
    bool text = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;

    static constexpr int Line = 18;
    static constexpr int Foot = 24;

    void draw(const QRect &r, int flags, const QString &s)
    {
        if (text)
            painter.drawText(r, flags, s);
    }

    void footer()
    {
        painter.setPen(QColor(0x66, 0x66, 0x66));
        painter.setFont(font(9, false));
        draw(QRect(0, height - Foot + 6, width, Foot - 6), Qt::AlignLeft | Qt::AlignVCenter, title);
        draw(QRect(0, height - Foot + 6, width, Foot - 6), Qt::AlignRight | Qt::AlignVCenter,
             QStringLiteral("Sayfa %1").arg(page));
    }

    // Room for `needed` more pixels, else a new page (false when one began).
    bool room(int needed)
    {
        if (y + needed <= height - Foot)
            return true;
        footer();
        pdf->newPage();
        ++page;
        y = 0;
        return false;
    }

    void band()
    {
        painter.fillRect(QRect(0, 0, width, 40), Charcoal);
        painter.fillRect(QRect(0, 40, width, 4), Red);
        painter.setPen(Qt::white);
        painter.setFont(font(15, true));
        draw(QRect(12, 0, width - 24, 40), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("ZELVAR OTOMOTİV SAN. VE TİC. A.Ş."));
        painter.setFont(font(9, false));
        draw(QRect(12, 0, width - 24, 40), Qt::AlignRight | Qt::AlignVCenter,
             turkish().toString(QDateTime::currentDateTime(), QStringLiteral("dd.MM.yyyy HH:mm")));
        painter.setPen(Qt::black);
        painter.setFont(font(17, true));
        draw(QRect(0, 56, width, 28), Qt::AlignLeft | Qt::AlignVCenter, title);
        y = 92;
    }

    // Weights below 1 count as 1. The last column takes whatever is left, so rounding never leaves
    // a gap: weights 2, 1, 1 on a width of 401 give 200, 100 and 101.
    QList<int> widths(const QList<Column> &columns) const
    {
        int sum = 0;
        for (const Column &c : columns)
            sum += std::max(1, c.weight);
        QList<int> out;
        int used = 0;
        for (int i = 0; i < columns.size(); ++i) {
            const int w = i + 1 == columns.size() ? width - used : width * std::max(1, columns[i].weight) / sum;
            out << w;
            used += w;
        }
        return out;
    }

    void row(const QList<Column> &columns, const QList<int> &w, const QStringList &cells, bool header, bool bold)
    {
        painter.setFont(font(header ? 9 : 10, header || bold));
        // A cell wraps to as many lines as its text needs.
        int lines = 1;
        for (int i = 0; i < columns.size(); ++i) {
            const QRect need = painter.fontMetrics().boundingRect(QRect(0, 0, w[i] - 8, 10000), Qt::TextWordWrap,
                                                                  cells.value(i));
            // (height + 13) / 14 rounds up to whole 14-pixel lines; a cell 30 pixels high needs 3
            // lines, and the row is 3 × 14 + 6 = 48 high.
            lines = std::max(lines, (need.height() + Line - 5) / (Line - 4));
        }
        const int h = lines * (Line - 4) + 6;
        // When a body row starts a new page, the column header is printed there first. A header
        // row never recurses.
        if (!room(h) && !header)
            row(columns, w, headerCells(columns), true, true);
        if (header)
            painter.fillRect(QRect(0, y, width, h), HeaderGrey);
        painter.setPen(Qt::black);
        int x = 0;
        for (int i = 0; i < columns.size(); ++i) {
            const int align = columns[i].number ? Qt::AlignRight : Qt::AlignLeft;
            draw(QRect(x + 4, y + 3, w[i] - 8, h - 6), align | Qt::AlignVCenter | Qt::TextWordWrap, cells.value(i));
            x += w[i];
        }
        y += h;
        painter.setPen(QPen(RuleGrey, 1));
        painter.drawLine(0, y, width, y);
    }

    static QStringList headerCells(const QList<Column> &columns)
    {
        QStringList out;
        for (const Column &c : columns)
            out << c.caption;
        return out;
    }
};

PdfReport::PdfReport(const QString &title, bool landscape)
    : d(std::make_unique<Private>())
{
    d->title = title;
    d->buffer.open(QIODevice::WriteOnly);
    d->pdf = std::make_unique<QPdfWriter>(&d->buffer);
    d->pdf->setTitle(title);
    d->pdf->setCreator(QStringLiteral("Zelvar Otomotiv B2B"));
    d->pdf->setResolution(96);
    d->pdf->setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                      landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter));
    // Width and height are read after the layout is set and painting has begun, so they are the
    // printable area in device pixels.
    d->painter.begin(d->pdf.get());
    d->width = d->pdf->width();
    d->height = d->pdf->height();
    d->band();
}

// Ends painting if finish was never reached, for example when an exception left renderPdf early.
PdfReport::~PdfReport()
{
    if (d->painter.isActive())
        d->painter.end();
}

void PdfReport::subtitle(const QStringList &lines)
{
    d->painter.setFont(font(11, false));
    d->painter.setPen(QColor(0x33, 0x33, 0x33));
    for (const QString &line : lines) {
        // The result is ignored: a line that starts a new page is simply drawn at its top.
        d->room(Private::Line);
        d->draw(QRect(0, d->y, d->width, Private::Line), Qt::AlignLeft | Qt::AlignVCenter, line);
        d->y += Private::Line;
    }
    d->y += 6;
}

void PdfReport::facts(const QList<std::pair<QString, QString>> &pairs)
{
    // Two facts per line, one in each half. The caption gets 110 pixels, and the value starts at
    // 112 and may wrap within half − 118.
    const int half = d->width / 2;
    const int valueWidth = half - 118;
    for (int i = 0; i < pairs.size(); i += 2) {
        // A long value (an address) wraps; the line is as high as it needs.
        d->painter.setFont(font(10, false));
        int h = Private::Line;
        for (int k = 0; k < 2 && i + k < pairs.size(); ++k)
            h = std::max(h, d->painter.fontMetrics()
                                    .boundingRect(QRect(0, 0, valueWidth, 10000), Qt::TextWordWrap, pairs[i + k].second)
                                    .height()
                                + 4);
        d->room(h);
        for (int k = 0; k < 2 && i + k < pairs.size(); ++k) {
            const int x = k * half;
            d->painter.setPen(QColor(0x55, 0x55, 0x55));
            d->painter.setFont(font(10, true));
            d->draw(QRect(x, d->y, 110, Private::Line), Qt::AlignLeft | Qt::AlignVCenter, pairs[i + k].first);
            d->painter.setPen(Qt::black);
            d->painter.setFont(font(10, false));
            d->draw(QRect(x + 112, d->y + 2, valueWidth, h), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                    pairs[i + k].second);
        }
        d->y += h;
    }
    d->y += 6;
}

void PdfReport::section(const QString &caption)
{
    // Room for four lines is asked first, so a caption is not printed at the foot of a page with
    // its table starting on the next one.
    d->room(Private::Line * 4);
    d->y += 8;
    d->painter.setPen(Red);
    d->painter.setFont(font(12, true));
    d->draw(QRect(0, d->y, d->width, Private::Line + 4), Qt::AlignLeft | Qt::AlignVCenter, caption);
    d->y += Private::Line + 6;
}

void PdfReport::table(const QList<Column> &columns, const QList<QStringList> &rows, const QStringList &totals)
{
    const QList<int> w = d->widths(columns);
    d->row(columns, w, Private::headerCells(columns), true, true);
    // An empty table still shows its header, followed by a fixed note in place of rows.
    if (rows.isEmpty()) {
        note(QStringLiteral("Bu aralıkta kayıt yok."));
        return;
    }
    for (const QStringList &cells : rows)
        d->row(columns, w, cells, false, false);
    if (!totals.isEmpty())
        d->row(columns, w, totals, false, true);
    d->y += 6;
}

void PdfReport::note(const QString &text)
{
    d->painter.setFont(font(10, false));
    d->painter.setPen(QColor(0x44, 0x44, 0x44));
    const QRect need = d->painter.fontMetrics().boundingRect(QRect(0, 0, d->width, 10000), Qt::TextWordWrap, text);
    d->room(need.height() + 6);
    d->draw(QRect(0, d->y, d->width, need.height() + 4), Qt::AlignLeft | Qt::TextWordWrap, text);
    d->y += need.height() + 8;
}

QByteArray PdfReport::finish()
{
    // The last page gets its footer here, since only room draws footers on the pages it leaves.
    d->footer();
    d->painter.end();
    // Destroying the writer after end completes the PDF in the buffer; bytes is returned only
    // after that.
    d->pdf.reset();
    d->buffer.close();
    return d->bytes;
}

} // namespace

QByteArray renderPdf(const ReportDocument &document)
{
    PdfReport pdf(document.title, document.landscape);
    pdf.subtitle(document.subtitle);
    if (!document.facts.isEmpty())
        pdf.facts(document.facts);
    for (const ReportDocument::Table &t : document.tables) {
        if (!t.caption.isEmpty())
            pdf.section(t.caption);
        pdf.table(t.columns, t.rows, t.totals);
        if (!t.note.isEmpty())
            pdf.note(t.note);
    }
    return pdf.finish();
}

QString reportAmount(double value)
{
    return turkish().toString(value, 'f', 2);
}

QString reportQuantity(double value)
{
    // Whole values print without decimals, fractions with two: 1234 gives "1.234" and 2.5 gives
    // "2,50".
    return value == std::floor(value) ? turkish().toString(qint64(value)) : turkish().toString(value, 'f', 2);
}

} // namespace server
