// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "orders/ONAYSIPU.h"

#include "ui_ONAYSIPU.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr int kWidth = 527;
constexpr int kHeight = 334;

} // namespace

TONAYSIP::TONAYSIP(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::TONAYSIP>())
{
    ui->setupUi(this);
    setFixedSize(kWidth, kHeight);
    // The summary label sits in a scroll area of its size, so no text of it
    // is ever cut off.
    auto *scroll = new QScrollArea(ui->Panel1);
    scroll->setObjectName(QStringLiteral("Label2Scroll"));
    scroll->setGeometry(ui->Label2->geometry());
    scroll->setFrameShape(QFrame::NoFrame);
    // The keyboard goes to the buttons, as before the area was there.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(ui->Label2);
    ui->Label2->setWordWrap(true);

    QFont summary(QStringLiteral("Courier New"));
    summary.setStyleHint(QFont::TypeWriter);
    summary.setFixedPitch(true);
    summary.setPixelSize(16);
    summary.setBold(true);
    ui->Label2->setFont(summary);

    QFont question = font();
    question.setPixelSize(20);
    question.setBold(true);
    ui->Label1->setFont(question);

    // The first button has the focus, as the form's tab order gives it.
    ui->Button1->setFocus();
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TONAYSIP::~TONAYSIP() = default;

QLabel *TONAYSIP::Label2() const
{
    return ui->Label2;
}

void TONAYSIP::SetSummary(const QString &summary)
{
    ui->Label2->setText(summary);
    auto *scroll = findChild<QScrollArea *>(QStringLiteral("Label2Scroll"));
    const int shown = scroll->height();
    // Measured at the area's own width: its viewport is laid out only once shown.
    const int needed = ui->Label2->heightForWidth(scroll->width()) + 2;
    if (needed <= shown)
        return;
    // Grow downwards as far as the screen allows; beyond that the summary scrolls.
    const QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().height() - kHeight - 60 : 0;
    const int grow = std::clamp(needed - shown, 0, std::max(room, 0));
    ui->Panel1->resize(ui->Panel1->width(), ui->Panel1->height() + grow);
    scroll->resize(scroll->width(), shown + grow);
    for (QWidget *below : {static_cast<QWidget *>(ui->Label1), static_cast<QWidget *>(ui->Button1),
                           static_cast<QWidget *>(ui->Button2)})
        below->move(below->x(), below->y() + grow);
    setFixedSize(kWidth, kHeight + grow);
}
