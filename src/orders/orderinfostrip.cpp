// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "orders/orderinfostrip.h"
#include "windowkit/ordertotalsbox.h"

#include "core/ordertotals.h"
#include "remote/baglantiu.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The grand total keeps two integer digits: 5,5 shows as 05,50.
const QString kGrandTotalFormat = QStringLiteral("#,###,##00.00");

// A text is blank when each character is a space or a control code; an empty text is blank, e.g.
// "\r\n " counts as blank.
bool blank(const QString &text)
{
    for (const QChar ch : text) {
        if (ch.unicode() > u' ')
            return false;
    }
    return true;
}

} // namespace

OrderInfoStrip::OrderInfoStrip(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("Panel1"));
    setFixedHeight(138);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 4);

    auto *info = new QGroupBox(QStringLiteral("Sipariş Bilgileri"), this);
    info->setObjectName(QStringLiteral("GroupBox1"));
    info->setFixedWidth(300);
    auto *pairs = new QGridLayout(info);
    pairs->setContentsMargins(6, 2, 6, 2);
    pairs->setVerticalSpacing(0);
    // Each entry gives a caption, the member that receives the value label, and the object name.
    // The loop puts the right-aligned caption (named "caption" plus that name) in column 0 and the
    // value label in column 1. Rows appear in table order.
    const struct
    {
        const char16_t *caption;
        QLabel *OrderInfoStrip::*value;
        const char *name;
    } infoRows[] = {
        {u"Sipariş Durumu:", &OrderInfoStrip::_sipdurun, "_sipdurun"},
        {u"Teslim Cinsi:", &OrderInfoStrip::_teslimcinsi, "_teslimcinsi"},
        {u"Kargo Cinsi:", &OrderInfoStrip::_kargocinsi, "_kargocinsi"},
        {u"Kargo:", &OrderInfoStrip::_kargo, "_kargo"},
        {u"Veren:", &OrderInfoStrip::_veren, "_veren"},
    };
    int r = 0;
    for (const auto &line : infoRows) {
        pairs->addWidget(newOrderLabel(QStringLiteral("caption") + QLatin1StringView(line.name),
                                  QString::fromUtf16(line.caption), false, Qt::AlignRight, info),
                         r, 0);
        // The member pointer stores the new value label in the matching field, such as _sipdurun
        // for the first entry.
        this->*line.value = newOrderLabel(QLatin1StringView(line.name), QString(), true, Qt::AlignLeft, info);
        pairs->addWidget(this->*line.value, r, 1);
        ++r;
    }
    // Column 1 stretches, so the values take the width the captions leave.
    pairs->setColumnStretch(1, 1);
    row->addWidget(info);

    // Each note box stores its editor through the referenced pointer. It is added with stretch 1,
    // so the two notes share the width the fixed-width boxes leave.
    const auto noteBox = [this, row](const QString &caption, const char *name, QPlainTextEdit *&edit) {
        auto *box = new QGroupBox(caption, this);
        auto *inside = new QVBoxLayout(box);
        inside->setContentsMargins(4, 2, 4, 4);
        edit = new QPlainTextEdit(box);
        edit->setObjectName(QLatin1StringView(name));
        // The notes are read here; nothing typed into them would be stored.
        edit->setReadOnly(true);
        inside->addWidget(edit);
        row->addWidget(box, 1);
    };
    noteBox(QStringLiteral("Mesajınız:"), "_sizin", _sizin);
    noteBox(QStringLiteral("Siparişi Alanın Notu:"), "_bizim", _bizim);

    auto *totals = new QGroupBox(QStringLiteral("Tutar"), this);
    totals->setObjectName(QStringLiteral("GroupBox4"));
    totals->setFixedWidth(260);
    auto *inside = new QVBoxLayout(totals);
    inside->setContentsMargins(0, 0, 6, 2);
    toplampanel = new OrderTotalsBox(totals);
    toplampanel->setObjectName(QStringLiteral("toplampanel"));
    inside->addWidget(toplampanel);
    // The totals box's labels are copied into the strip's fields, so callers reach them by the
    // window's old names.
    aratoplaml = toplampanel->aratoplaml;
    indiriml = toplampanel->indiriml;
    nettutarl = toplampanel->nettutarl;
    vergil = toplampanel->vergil;
    geneltoplaml = toplampanel->geneltoplaml;
    row->addWidget(totals);

    // The button column has no parent until addLayout below hands it to the strip's row.
    auto *buttons = new QVBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Kapat"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Excel Kaydet"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    for (QPushButton *b : {Button1, Button2}) {
        b->setFixedSize(130, 50);
        buttons->addWidget(b);
    }
    row->addLayout(buttons);
}

void OrderInfoStrip::ShowFooter(const TSiparisDipAyrinti &asagi, bool withSellerNote)
{
    _sipdurun->setText(asagi.Durumu());
    _teslimcinsi->setText(asagi.TeslimCinsi());
    _kargocinsi->setText(asagi.KargoCinsi());
    _kargo->setText(asagi.Kargo());
    _veren->setText(asagi.Veren());
    // setPlainText replaces the earlier text, so showing another footer does not pile up notes.
    // The seller note is appended afterwards, only when asked for and not blank.
    _sizin->setPlainText(asagi.SizinMesaj());
    _bizim->setPlainText(asagi.BizimMesaj());
    if (withSellerNote && !blank(asagi.SaticiNotu())) {
        _bizim->appendPlainText(QStringLiteral("----------------------"));
        _bizim->appendPlainText(QStringLiteral("Satıcı Notu:"));
        _bizim->appendPlainText(asagi.SaticiNotu());
    }
}

void OrderInfoStrip::ShowTotals(const OrderTotals &t)
{
    // The format keeps two integer digits, so 5,5 shows as 05,50.
    toplampanel->Show(t, kGrandTotalFormat);
}
