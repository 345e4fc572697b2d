// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QCborArray>
#include <QHostAddress>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace rpc {
struct MethodDef;
}

namespace server {

/// Who is on the other end of a connection: what the handshake's workstation
/// identifier and credentials amount to. A connection that is not signed in
/// has no user, account or role, whatever its workstation's registration.
struct Caller
{
    QString workstation;    ///< as presented; empty when none was
    QHostAddress address;   ///< the peer's (an IPv6 /64 as one), which failures are counted by
    int user = 0;           ///< the signed-in user (kullanici.sirano); 0 when not signed in
    QString userName;
    QString password;       ///< the password the connection proved; empty when not signed in
    int account = 0;        ///< the user's customer account
    int customerType = 0;
    int accountRepresentative = 0; ///< the account's own representative (musteri.saticino)
    int representative = 0; ///< the sales representative the user stands for (kullanici.saticino); 0: none
    bool signedIn = false;  ///< credentials verified for the workstation's user of an active account
    bool throttled = false; ///< refused unchecked after too many failures; the wait is in whyNotSignedIn
    QString whyNotSignedIn; ///< the Turkish refusal for calls that need a sign-in

    /// Customer types 1 and 2 are the distributor's sales representatives.
    bool isRepresentative() const { return customerType == 1 || customerType == 2; }
};

/// What the database says about a workstation: its user's row and the
/// account's type and active flag. A connection signed in on one of these
/// keeps its identity only while the row stays the same.
struct WorkstationUser
{
    bool found = false;
    qint64 user = 0;
    QString userName;
    QString stored; ///< the password's stored form
    int account = 0;
    int representative = 0;
    int stamp = 0;  ///< kullanici.surum
    int customerType = 0;
    int accountRepresentative = 0;
    int active = 0;
    bool operator==(const WorkstationUser &) const = default;
};

/// The workstation's user, read from the database. Throws ServerError on a
/// database failure.
WorkstationUser readWorkstationUser(QSqlDatabase db, const QString &workstation);

/// Signs the connection in when the user name is the workstation's user's
/// and the password verifies against its stored hash and the account is
/// active; counts, logs and throttles failures (server/rpc/signinguard.h).
/// `row` is readWorkstationUser's (its stored form is brought up to date
/// when the password is re-hashed). Throws ServerError on a database failure.
Caller identifyCaller(QSqlDatabase db, const QString &workstation, const QString &userName, const QString &password,
                      const QHostAddress &address, WorkstationUser &row);
/// The same, reading the row itself.
Caller identifyCaller(QSqlDatabase db, const QString &workstation, const QString &userName, const QString &password,
                      const QHostAddress &address = {});

/// A connection's identity as its handshake presented it. The caller is
/// looked up on the connection's first call, so a database failure is that
/// call's error, not the handshake's. Every later call reads the
/// workstation's user again: when the row, its account's type or active flag
/// or the workstation's registration changed (a new password, another
/// account, kullanici.surum raised by a tool), a signed-in identity ends for
/// good and the connection is served as one that is not signed in.
class ConnectionIdentity
{
public:
    ConnectionIdentity() = default;
    ConnectionIdentity(QString workstation, QString userName, QString password, QHostAddress address = {});
    /// Throws ServerError when the lookup fails; the next call tries again.
    const Caller &caller(QSqlDatabase db);
    /// The caller as the last call found it, without asking the database;
    /// nullptr before the first call.
    const Caller *known() const { return m_caller ? &*m_caller : nullptr; }

private:
    QString m_workstation;
    QString m_userName;
    QString m_password;
    QHostAddress m_address;
    WorkstationUser m_row;
    bool m_ended = false;
    std::optional<Caller> m_caller;
};

/// True when the caller may read and change the account: a signed-in user's
/// own account, and for a representative also the customers the server
/// assigns to them.
bool mayUseAccount(QSqlDatabase db, const Caller &caller, int carino);

/// Checks one call against the access table before its handler runs: who
/// may call the method, and every parameter that names an account, a line,
/// the workstation or the user. Throws ServerError (class EAccessDenied)
/// with a Turkish message on refusal. The parameters' kinds have been
/// checked against the catalogue already.
void checkAccess(const rpc::MethodDef &method, const QCborArray &params, const Caller &caller, QSqlDatabase db);

/// The account a line of a kind of the access table's line kinds ("basket",
/// "order", ...) belongs to, for a handler that must check it again inside
/// its transaction; refused (EAccessDenied, "... bulunamadı.") as the access
/// check refuses it: a line of an account the caller may not use, of no
/// account (owner 0 or none), or no line.
int checkedLineOwner(QSqlDatabase db, const Caller &caller, const QString &kind, qint64 number);

/// What is wrong with the access table: methods without a rule or with
/// two, rules for unknown methods or parameters, unknown or unfitting
/// kinds. Empty when the table covers the catalogue.
QStringList accessTableProblems();

/// Who may call a method, as the access table writes it ("open", "signed",
/// "rep", "rep2", "none"); empty when it has no rule.
QString accessWho(const QString &method);
/// The kind the access table gives a method's parameter ("sign", "account",
/// "basket", ...); empty when the rule does not list it.
QString accessParameterKind(const QString &method, int ordinal);

/// The line kinds whose owner query is still missing (their tables are not
/// there yet): a parameter of such a kind is refused.
QStringList pendingLineKinds();

} // namespace server
