// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QDialog>
#include <QString>

#include <atomic>
#include <memory>

class QKeyEvent;
class QLabel;
class TSonucBilgisi;

namespace rpc {
class Connection;
}

namespace Ui {
class girisform;
}

// The sign-in dialog: remembers the last user, finds the workstation's public
// address, picks the server host, asks the server for the account registered
// for this workstation and compares it with what was typed. It may start the
// update, send an unregistered workstation to the request form and, for a
// sales representative, the customer selection. Shown modally by the main
// window; OK means Bilgim is filled and the user is signed in.
class Tgirisform : public QDialog
{
    Q_OBJECT

public:
    /// The client's version; the server names the version it expects.
    static constexpr int ClientVersion = 14;

    /// The dialog has no parent window, so it has a taskbar button of its own
    /// before the main window is shown; the opener owns and frees it.
    explicit Tgirisform(QWidget *AOwner = nullptr);
    ~Tgirisform() override;

    rpc::Connection *bagim = nullptr; ///< the template connection, set by the opener
    TSonucBilgisi *Bilgim = nullptr;  ///< the opener's sign-in record, filled here
    QString idsi;                     ///< the workstation identifier

    void FormCreate();
    void Button1Click();
    void Button2Click();
    /// Enter in the user-name box; true when the key was swallowed.
    bool adiKeyDown(QKeyEvent *Key);
    /// Enter in the password box; true when the key was swallowed.
    bool sifreKeyDown(QKeyEvent *Key);
    /// Goes on with the sign-in once the public address is known.
    void Devamet(const QString &adres);

    /// Path of the remember-me file in the settings folder.
    static QString RememberFilePath();
    /// The server host for a workstation whose public address is \a adres.
    static QString ChooseHost(const QString &adres);
    /// Address of the registration request page for workstation \a id.
    static QString RequestFormAddress(const QString &disip, const QString &id);

    /// True while a sign-in runs (address lookup or account query).
    bool isSigningIn() const { return m_signingIn; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct QueryResult;

    void ShowBusy(bool on);
    void StartAccountQuery();
    void SignInDecision(QueryResult &result);
    void SaveRemember();
    void OfferSignInAgain();
    void OpenUpdate(int version);
    void OpenRequestForm();

    std::unique_ptr<Ui::girisform> ui;
    QWidget *RxGIFAnimator1 = nullptr;
    QWidget *RxLabel1 = nullptr;
    bool m_signingIn = false;
    // Tells a running lookup that nobody waits for it any more.
    std::shared_ptr<std::atomic_bool> m_cancelled;
};
