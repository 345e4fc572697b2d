// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class formistekyeni;
}

// Shows a page of the distributor's web side, e.g. the registration request
// form for a workstation the server does not know. The opener sets the
// caption and the address, shows it modally and frees it.
class Tformistekyeni : public QDialog
{
    Q_OBJECT

public:
    explicit Tformistekyeni(QWidget *AOwner = nullptr);
    ~Tformistekyeni() override;

    /// Points the browser pane `sitem` at \a address.
    void Navigate(const QString &address);
    QString Address() const { return m_address; }
    /// True once the page has finished loading (always with the link).
    bool PageLoaded() const { return m_loaded; }
    /// Whether the pane is a real browser (else a link to the address).
    static bool HasBrowser();

    void Button1Click();

private:
    std::unique_ptr<Ui::formistekyeni> ui;
    QWidget *sitem = nullptr;
    QString m_address;
    bool m_loaded = false;
};
