// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QLineEdit;
class TSonucBilgisi;

namespace rpc {
class Connection;
}

namespace Ui {
class kullanicikayit;
}

// The password change request: the dealer's company card and user facts,
// sent to the distributor's staff as a mail through the server.
class Tkullanicikayit : public QDialog
{
    Q_OBJECT

public:
    /// Creates the window on a clone of \a bag and a copy of \a bilgi and
    /// fills it from the customer card. The opener shows it and frees it.
    static Tkullanicikayit *Ac(QWidget *AOwner, const rpc::Connection &bag, const TSonucBilgisi &bilgi);
    ~Tkullanicikayit() override;

    std::unique_ptr<rpc::Connection> con;
    std::unique_ptr<TSonucBilgisi> Bilgim;

    void Button1Click();
    void Button2Click();

private:
    explicit Tkullanicikayit(QWidget *AOwner);
    void LoadCard();
    /// The first required box that is empty, with its message; true when all are filled.
    bool CheckRequired();

    std::unique_ptr<Ui::kullanicikayit> ui;
    QString idsi;
};
