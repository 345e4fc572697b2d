// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "signin/formistekyeniu.h"
#include "ui_formistekyeniu.h"

#include <QLabel>
#include <QUrl>

#if __has_include(<QWebEngineView>)
#include <QWebEngineView>
// DALMIRO_HAS_WEBENGINE is defined only when the web engine header is found, and it picks both the
// pane type and the answer of HasBrowser at compile time.
#define DALMIRO_HAS_WEBENGINE 1
#endif

Tformistekyeni::Tformistekyeni(QWidget *AOwner)
    : QDialog(AOwner)
    , ui(std::make_unique<Ui::formistekyeni>())
{
    ui->setupUi(this);
    resize(780, 555);
#ifdef DALMIRO_HAS_WEBENGINE
    auto *view = new QWebEngineView(this);
    // The handler ignores the success flag, so m_loaded turns true when a load ends, whether or
    // not the page actually loaded.
    connect(view, &QWebEngineView::loadFinished, this, [this](bool) { m_loaded = true; });
#else
    // Without a browser the page opens in the desktop's own one.
    auto *view = new QLabel(this);
    view->setAlignment(Qt::AlignCenter);
    view->setWordWrap(true);
    view->setTextFormat(Qt::RichText);
    view->setOpenExternalLinks(true);
#endif
    view->setObjectName(QStringLiteral("sitem"));
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    ui->pageLayout->addWidget(view);
    sitem = view;
    connect(ui->Button1, &QPushButton::clicked, this, &Tformistekyeni::Button1Click);
}

Tformistekyeni::~Tformistekyeni() = default;

bool Tformistekyeni::HasBrowser()
{
#ifdef DALMIRO_HAS_WEBENGINE
    return true;
#else
    return false;
#endif
}

void Tformistekyeni::Navigate(const QString &address)
{
    m_address = address;
    const QUrl url = QUrl::fromUserInput(address);
#ifdef DALMIRO_HAS_WEBENGINE
    // The static_cast holds because, under the same macro, sitem is the QWebEngineView made in the
    // constructor.
    static_cast<QWebEngineView *>(sitem)->setUrl(url);
#else
    // Both the encoded href and the visible text are HTML-escaped, so an address that holds quotes
    // or angle brackets cannot break the rich-text markup.
    static_cast<QLabel *>(sitem)->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                                              .arg(QString::fromUtf8(url.toEncoded()).toHtmlEscaped(),
                                                   address.toHtmlEscaped()));
    // A plain link has nothing to wait for, so the page counts as loaded at once.
    m_loaded = true;
#endif
}

void Tformistekyeni::Button1Click()
{
    close();
}
