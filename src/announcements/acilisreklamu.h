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
class acilisreklam;
}

// The opening announcements: one at a time, a title over its picture, the
// previous and next buttons (and the arrow keys) and a counter "n / m". A
// click on a picture that carries a marker closes the viewer with OK, so the
// opener follows the marker; any other key and "Kapat" close it with Cancel.
// Each move loads the announcement from the server again, in the background
// over the viewer's own connection.
class Tacilisreklam : public QDialog
{
    Q_OBJECT

public:
    /// Creates the viewer on a clone of \a _c and a copy of \a _b, and starts
    /// loading announcement 1. The opener shows it and frees it.
    static Tacilisreklam *Ac(QWidget *AOwner, const rpc::Connection &_c, const TSonucBilgisi &_b);
    ~Tacilisreklam() override;

    std::shared_ptr<rpc::Connection> con;
    std::unique_ptr<TSonucBilgisi> Bilgim;
    int adet = 0;   ///< number of announcements, as last loaded
    int sirasi = 1; ///< the announcement shown, from 1
    QString arama;  ///< the marker of the announcement shown

    /// Loads and shows announcement \a n.
    void REsimGoster(int n);
    void Button1Click();    ///< previous
    void Button2Click();    ///< next
    void Button1xxxClick(); ///< "Kapat"
    void cxImage1Click();
    void FormKeyDown(int &Key, Qt::KeyboardModifiers Shift);

    bool loading() const { return m_loading; }
    QString title() const;
    QString counter() const;
    /// The picture shown; null when the announcement has none.
    QPixmap picture() const;

signals:
    /// An announcement load has ended, whatever its outcome.
    void loadFinished();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    explicit Tacilisreklam(QWidget *AOwner);
    void WriteCounter();
    void ShowPicture();

    std::unique_ptr<Ui::acilisreklam> ui;
    QPixmap m_picture;
    bool m_loading = false;
};
