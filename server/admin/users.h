// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Users, workstations and registration requests: who may sign in from where.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <vector>

namespace server::admin {

/// Every change of who a user is, or where and how it may sign in (its
/// password, its being active, its workstations), ends here, once per
/// changed user, inside the caller's transaction: the one place where open
/// connections are told that the identity they carry has changed.
void identityChanged(QSqlDatabase db, qint64 user);

/// Stores a user's password (its stored form: a hash). The only writer of
/// kullanici.sifre in this tool.
void setPassword(QSqlDatabase db, qint64 user, const QString &stored);

/// A password to hand out: letters and digits that read and type
/// unambiguously, upper case (the client's sign-in boxes turn what is typed
/// to upper case, so a lower-case letter could never be typed).
QString newPassword();

/// The user of an account by name (upper case), created when missing;
/// *created tells which. A new user gets an unusable password until one is set.
qint64 ensureUser(QSqlDatabase db, int carino, const QString &name, const QString &mail, int saticino, bool *created);

/// Registers a workstation identifier for a user (taking it from another
/// user, and out of the turned-off list, when it was there).
void assignWorkstation(QSqlDatabase db, const QString &ident, qint64 user);

/// Registers a workstation for a named user of an account (created, or its
/// password set to `storedPassword`). Throws ServerError when the account
/// does not exist. Its own transaction.
void registerWorkstation(QSqlDatabase db, const QString &ident, const QString &user, const QString &storedPassword,
                         int carino);

/// Turns a workstation off (it can no longer sign in; kept aside) or on again.
/// Returns false when there is no such workstation in that state.
bool setWorkstationActive(QSqlDatabase db, const QString &ident, bool active);
/// Turns a user off (with every workstation of theirs) or on again.
bool setUserActive(QSqlDatabase db, qint64 user, bool active);

/// A user named on the command line: "#12" (record number), or a name with
/// the account (carino 0: the name must be unique). 0 when there is none;
/// *why says so (or that the name is ambiguous).
qint64 findUser(QSqlDatabase db, const QString &nameOrNumber, int carino, QString *why);

struct UserLine
{
    qint64 sirano = 0;
    QString adi, mail, cariadi;
    int carino = 0;
    bool aktif = true;
    QStringList workstations, offWorkstations;
};
std::vector<UserLine> listUsers(QSqlDatabase db, int carino);

struct WorkstationLine
{
    QString ident, user, cariadi;
    int carino = 0;
    bool aktif = true;
};
std::vector<WorkstationLine> listWorkstations(QSqlDatabase db);

/// A registration request: from the web form ("F12") or a request mail of a
/// signed-in dealer ("P7").
struct Request
{
    QString id;
    QString kind;           ///< "form" or "posta"
    qint64 number = 0;
    QString when, workstation, firm, contact, phone, mail, city, address, taxOffice, taxNumber, note, userName;
    int carino = 0;         ///< the account the request names, 0 when none
    QString state;          ///< "bekliyor", "onaylandı", "reddedildi"
    QString reason;
};
std::vector<Request> listRequests(QSqlDatabase db, bool decidedToo);
/// Throws ServerError (ENotFound) when there is no such request.
Request findRequest(QSqlDatabase db, const QString &id);

struct Approval
{
    qint64 user = 0;
    QString userName, password, workstation, notifiedTo;
    int carino = 0;
    bool createdUser = false;
};
/// Approves a request in the caller's transaction: picks the account (the
/// request's, or `carino`), creates or picks the user (`userName`, the
/// request's, or the account's only user), registers the workstation, sets
/// a new password (stored as a hash; returned once, for the operator) and
/// puts the notice for the dealer into the outbox (without the password).
Approval approveRequest(QSqlDatabase db, const QString &id, int carino, const QString &userName);
/// Rejects a request with a reason; the dealer gets a notice when the
/// request gave an address.
void rejectRequest(QSqlDatabase db, const QString &id, const QString &reason);
/// Sets a new password for a user and notifies them; returns the password.
QString resetPassword(QSqlDatabase db, qint64 user);

} // namespace server::admin
