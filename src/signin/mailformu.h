// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class TSonucBilgisi;

namespace rpc {
class Connection;
}

namespace Ui {
class mailform;
}

// A free-text mail to the distributor's staff, sent through the server in the
// background. While a send runs the window cannot be closed; should it be
// freed anyway, the send finishes on its own connection and leaves the
// window alone.
class Tmailform : public QDialog
{
    Q_OBJECT

public:
    /// Creates the window on a clone of \a bag and a copy of \a bilgi. The
    /// opener shows it and frees it.
    static Tmailform *Ac(QWidget *AOwner, const rpc::Connection &bag, const TSonucBilgisi &bilgi);
    ~Tmailform() override;

    std::shared_ptr<rpc::Connection> con;
    std::unique_ptr<TSonucBilgisi> Bilgim;

    void Button1Click();
    void Button2Click();

    bool isSending() const { return m_sending; }
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit Tmailform(QWidget *AOwner);

    std::unique_ptr<Ui::mailform> ui;
    QString idsi;
    bool m_sending = false;
};
