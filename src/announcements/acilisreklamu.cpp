// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "announcements/acilisreklamu.h"
#include "ui_acilisreklamu.h"

#include "core/beklesinu.h"
#include "core/utils.h"
#include "platform/rpc/connection.h"
#include "platform/ui/messagedialog.h"
#include "platform/ui/pictures.h"
#include "remote/baglantiu.h"
#include "remote/proxim.h"

#include <QImage>
#include <QKeyEvent>
#include <QPointer>

// Shows the server's opening announcements one at a time in a dialog. Ac builds the viewer on its
// own cloned connection and a copy of the sign-in record, then starts loading announcement 1.
// REsimGoster fetches the count and one announcement on a background worker; the continuation runs
// on the main thread and updates the title, picture, marker and counter, then emits loadFinished.
// While a load runs, m_loading and the disabled buttons block further moves. Key presses are
// caught in event and clicks on the picture in eventFilter.
Tacilisreklam::Tacilisreklam(QWidget *AOwner)
    : QDialog(AOwner)
    , ui(std::make_unique<Ui::acilisreklam>())
{
    ui->setupUi(this);
    setWindowTitle(QString());
    ui->Button1->setIcon(QIcon(ui::picture(QStringLiteral("arrow-left"))));
    ui->Button2->setIcon(QIcon(ui::picture(QStringLiteral("arrow-right"))));
    ui->Button1xxx->setIcon(QIcon(ui::picture(QStringLiteral("close"))));
    ui->gifstokara->hide();
    ui->cxImage1->installEventFilter(this);
    connect(ui->Button1, &QPushButton::clicked, this, &Tacilisreklam::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &Tacilisreklam::Button2Click);
    connect(ui->Button1xxx, &QPushButton::clicked, this, &Tacilisreklam::Button1xxxClick);
}

Tacilisreklam::~Tacilisreklam() = default;

Tacilisreklam *Tacilisreklam::Ac(QWidget *AOwner, const rpc::Connection &_c, const TSonucBilgisi &_b)
{
    auto *viewer = new Tacilisreklam(AOwner);
    // A shared_ptr because each load's worker captures a copy, so the connection lives until the
    // worker ends, even if the viewer is closed mid-load.
    viewer->con = std::shared_ptr<rpc::Connection>(_c.clone());
    viewer->Bilgim = std::make_unique<TSonucBilgisi>();
    viewer->Bilgim->Kopyala(_b);
    // Set before the first load so the counter reads "1 / m" once the count arrives.
    viewer->sirasi = 1;
    viewer->REsimGoster(1);
    return viewer;
}

QString Tacilisreklam::title() const
{
    return ui->Label1->text();
}

QString Tacilisreklam::counter() const
{
    return ui->Label2->text();
}

QPixmap Tacilisreklam::picture() const
{
    return m_picture;
}

void Tacilisreklam::REsimGoster(int n)
{
    // Cleared only in the continuation; Button1Click and Button2Click return early while it is
    // set.
    m_loading = true;
    ui->Button1->setEnabled(false);
    ui->Button2->setEnabled(false);
    ui->gifstokara->start();

    struct Load
    {
        bool opened = false;
        bool found = false;
        int adet = 0;
        QString baslik;
        QString arama;
        QImage resim;
    };
    // Shared by the worker, which fills it, and the continuation, which reads it after the work
    // has finished.
    auto load = std::make_shared<Load>();
    std::shared_ptr<rpc::Connection> connection = con;
    // Becomes null if the viewer is deleted before the continuation runs.
    const QPointer<Tacilisreklam> self(this);
    RunInBackground([connection, load, n] {
        // If the connection cannot be opened, opened stays false and the continuation only
        // restores the buttons and emits loadFinished.
        if (!OpenWithRetry(*connection, 1))
            return;
        load->opened = true;
        {
            TServerMethods1Client proxy(connection.get());
            load->adet = proxy.AcilisReklamAdet();
            // The server counts from 0, the viewer from 1: announcement 1 is index 0.
            if (const TAcilisEkran *ekran = proxy.AcilisREklamVer(n - 1)) {
                load->found = true;
                load->baslik = ekran->Baslik();
                load->arama = ekran->Arama();
                load->resim = QImage::fromData(AnnouncementPicture(ekran->Resim()));
            }
        }
        // The inner braces end the proxy's life before the connection is closed.
        connection->close();
    })->Await([self, load, n] {
        // A closed viewer is left alone; what came is dropped.
        if (!self)
            return;
        self->m_loading = false;
        self->ui->Button1->setEnabled(true);
        self->ui->Button2->setEnabled(true);
        self->ui->gifstokara->stop();
        if (!load->opened) {
            emit self->loadFinished();
            return;
        }
        self->adet = load->adet;
        // Example: the viewer is on 5 of 5 and the list shrinks to 3. Then n = 5 > 3, so sirasi
        // becomes 3 and announcement 3 is reloaded. That nested load emits loadFinished itself,
        // hence the early return.
        if (!load->found) {
            // The list shrank while the viewer was open: show the last one
            // there is, or nothing is left to show.
            if (self->adet == 0) {
                // After done the counter is still written and loadFinished still emitted.
                self->done(ui::mrCancel);
            } else if (n > self->adet) {
                self->sirasi = self->adet;
                self->REsimGoster(self->adet);
                return;
            }
            self->WriteCounter();
            emit self->loadFinished();
            return;
        }
        self->ui->Label1->setText(load->baslik);
        self->m_picture = QPixmap::fromImage(load->resim);
        self->ShowPicture();
        self->arama = load->arama;
        self->WriteCounter();
        emit self->loadFinished();
    });
}

void Tacilisreklam::WriteCounter()
{
    // Reads, for example, "2 / 7".
    ui->Label2->setText(QString::number(sirasi) + QStringLiteral(" / ") + QString::number(adet));
}

void Tacilisreklam::ShowPicture()
{
    if (m_picture.isNull()) {
        ui->cxImage1->clear();
        return;
    }
    // Each time it scales from the stored original, so repeated resizes do not lose quality.
    ui->cxImage1->setPixmap(
        m_picture.scaled(ui->cxImage1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void Tacilisreklam::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Keeps the picture fitted to the label's new size.
    ShowPicture();
}

void Tacilisreklam::Button1Click()
{
    if (m_loading || sirasi == 1)
        return;
    --sirasi;
    REsimGoster(sirasi);
    // Shows the new position at once; the continuation writes it again when the load ends.
    WriteCounter();
}

void Tacilisreklam::Button2Click()
{
    // With adet 0 and sirasi 1 the check fails, so a next move is still attempted.
    if (m_loading || sirasi == adet)
        return;
    ++sirasi;
    REsimGoster(sirasi);
    WriteCounter();
}

void Tacilisreklam::Button1xxxClick()
{
    done(ui::mrCancel);
}

void Tacilisreklam::cxImage1Click()
{
    // A blank marker closes with Cancel, and any other with OK.
    done(arama.trimmed().isEmpty() ? ui::mrCancel : ui::mrOk);
}

void Tacilisreklam::FormKeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    Q_UNUSED(Shift);
    if (Key == Qt::Key_Left) {
        // Setting Key to 0 marks the key as handled.
        Key = 0;
        Button1Click();
    } else if (Key == Qt::Key_Right) {
        Key = 0;
        Button2Click();
    } else {
        // Escape, Tab, Enter and every other key close the viewer.
        done(ui::mrCancel);
    }
}

bool Tacilisreklam::event(QEvent *event)
{
    // Every key reaches the window first, Tab and Escape included.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        int code = key->key();
        FormKeyDown(code, key->modifiers());
        // Returning true keeps QDialog from seeing the key, so Escape, Enter and Tab get no
        // default handling.
        return true;
    }
    return QDialog::event(event);
}

bool Tacilisreklam::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release on the picture counts as a click.
    if (watched == ui->cxImage1 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        cxImage1Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
