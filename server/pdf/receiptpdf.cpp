// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/pdf/receiptpdf.h"

#include <QBuffer>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace server {

namespace {

// Sizes are in points, so text keeps its printed size whatever resolution the writer uses.
QFont font(int points, bool bold)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

} // namespace

QByteArray receiptPdf(const CardReceipt &r)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer and painter live in this block. Leaving it ends the painter and completes the
        // PDF in bytes before they are returned; returning inside the block would yield an
        // unfinished file.
        QPdfWriter pdf(&buffer);
        pdf.setTitle(QStringLiteral("Sanal Pos Ödeme Makbuzu %1").arg(r.sirano));
        pdf.setCreator(QStringLiteral("Zelvar Otomotiv B2B"));
        pdf.setResolution(300);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Portrait, QMarginsF(12, 12, 12, 12),
                                      QPageLayout::Millimeter));
        QPainter p(&pdf);
        const QRect page(0, 0, pdf.width(), pdf.height());
        const QLocale tr(QLocale::Turkish, QLocale::Turkey);
        // All positions are multiples of one line unit, a 26th of the printable height. For
        // example, a page 2600 pixels high gives line = 100.
        const int line = page.height() / 26;

        // The dark band is two lines tall, with a stripe one sixth of a line high directly under
        // it.
        p.fillRect(QRect(0, 0, page.width(), line * 2), QColor(0x23, 0x26, 0x2b));
        p.fillRect(QRect(0, line * 2, page.width(), line / 6), QColor(0xE2, 0x0A, 0x17));
        p.setPen(Qt::white);
        p.setFont(font(13, true));
        p.drawText(QRect(line / 2, 0, page.width() - line, line * 2), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("ZELVAR OTOMOTİV SAN. VE TİC. A.Ş."));

        p.setPen(Qt::black);
        p.setFont(font(14, true));
        p.drawText(QRect(0, line * 3, page.width(), line * 2), Qt::AlignCenter,
                   QStringLiteral("SANAL POS ÖDEME MAKBUZU"));

        const std::pair<QString, QString> facts[] = {
            {QStringLiteral("Makbuz No"), QString::number(r.sirano)},
            {QStringLiteral("Evrak No"), r.evrak},
            {QStringLiteral("Tarih"), tr.toString(r.zaman, QStringLiteral("dd.MM.yyyy HH:mm"))},
            {QStringLiteral("Cari Hesap"), QStringLiteral("%1  %2").arg(r.carino).arg(r.carikod)},
            {QStringLiteral("Firma"), r.cariadi},
            {QStringLiteral("Kart Sahibi"), r.sahibi},
            {QStringLiteral("Kart No"), r.kart},
            {QStringLiteral("Tutar"), tr.toString(r.tutar, 'f', 2) + QStringLiteral(" TL")},
        };
        int y = line * 6;
        for (const auto &[caption, value] : facts) {
            // The amount row is recognised by its caption text; its value alone is drawn larger
            // and bold.
            const bool amount = caption == QLatin1StringView("Tutar");
            p.setFont(font(10, true));
            p.setPen(QColor(0x55, 0x55, 0x55));
            p.drawText(QRect(0, y, page.width() / 3, line), Qt::AlignVCenter | Qt::AlignLeft, caption);
            p.setFont(font(amount ? 13 : 10, amount));
            p.setPen(Qt::black);
            p.drawText(QRect(page.width() / 3, y, page.width() * 2 / 3, line),
                       Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, value);
            p.setPen(QPen(QColor(0xdd, 0xdd, 0xdd), 2));
            // The rule sits a quarter line below the row, halfway into the half-line gap before
            // the next row.
            p.drawLine(0, y + line + line / 4, page.width(), y + line + line / 4);
            y += line + line / 2;
        }
        p.setFont(font(8, false));
        p.setPen(QColor(0x55, 0x55, 0x55));
        p.drawText(QRect(0, y + line, page.width(), line * 4), Qt::AlignLeft | Qt::TextWordWrap,
                   QStringLiteral("Bu makbuz, cari hesabınıza sanal pos ile yapılan ödemenin kaydıdır. Ödeme cari "
                                  "ekstrenizde tahsilat olarak yer alır. Kart bilgilerinizin tamamı saklanmaz."));
    }
    return bytes;
}

} // namespace server
