// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "windowkit/statuslegend.h"

#include "platform/ui/pictures.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

// Builds the strip from left to right: a heading label, then a 24x24 picture and its caption for
// each status, then a stretch that keeps everything to the left. The frame and its children belong
// to `parent`.
QFrame *newStatusLegend(QWidget *parent)
{
    auto *panel3 = new QFrame(parent);
    panel3->setObjectName(QStringLiteral("Panel3"));
    panel3->setFixedHeight(27);
    // The selector is tied to the object name "Panel3", so the background and the top border stay
    // on the frame and do not reach the labels inside it.
    panel3->setStyleSheet(QStringLiteral("#Panel3 { background-color: #f4f5f7; border-top: 1px solid #d3d7dc; }"));
    auto *row = new QHBoxLayout(panel3);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(2);
    QFont legendFont(QStringLiteral("MS Sans Serif"));
    legendFont.setPixelSize(11);
    legendFont.setBold(true);
    // Every label shares one bold 11-pixel font and one text colour, and is appended to the row in
    // the order this lambda is called.
    const auto label = [&](const QString &text, const QString &name) {
        auto *l = new QLabel(text, panel3);
        l->setObjectName(name);
        l->setFont(legendFont);
        l->setStyleSheet(QStringLiteral("color: #434c58;"));
        row->addWidget(l);
    };
    label(QStringLiteral("Durum Açıklaması:    "), QStringLiteral("sLabel16"));
    struct Item
    {
        int durum;
        const char16_t *text;
    };
    // The array order is the display order, not the status number: 5 comes before 4, and 0 ("Yok")
    // comes last.
    static const Item items[] = {{1, u" Stok mevcut  "}, {2, u" Telefon Açınız  "}, {3, u" Yolda  "},
                                 {5, u" Tedarik Sürecinde "}, {4, u" Özel Sipariş  "}, {0, u" Yok  "}};
    int n = 0;
    for (const Item &item : items) {
        auto *picture = new QLabel(panel3);
        // n is incremented before use, so picture and label names pair up as
        // legendPicture1/legendLabel1 through legendPicture6/legendLabel6.
        picture->setObjectName(QStringLiteral("legendPicture%1").arg(++n));
        picture->setPixmap(ui::legendPicture(item.durum).scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        row->addWidget(picture);
        label(QString::fromUtf16(item.text), QStringLiteral("legendLabel%1").arg(n));
    }
    row->addStretch(1);
    return panel3;
}
