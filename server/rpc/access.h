// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QCborArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace rpc {
struct MethodDef;
}

namespace server {

/// Who is on the other end of a connection: what the handshake's workstation
/// identifier and credentials amount to, bound once when the connection is
/// greeted and kept for its life.
struct Caller
{
    QString workstation;    ///< as presented; empty when none was
    int user = 0;           ///< the workstation's user (kullanici.sirano); 0 when unregistered
    QString userName;
    int account = 0;        ///< the user's customer account
    int customerType = 0;
    int representative = 0; ///< the sales representative the user stands for (satici.saticino); 0: none
    bool signedIn = false;  ///< credentials matched the workstation's user of an active account
    QString whyNotSignedIn; ///< the Turkish refusal for calls that need a sign-in

    /// Customer types 1 and 2 are the distributor's sales representatives.
    bool isRepresentative() const { return customerType == 1 || customerType == 2; }
};

/// Finds the workstation's user and account, and signs the connection in
/// when the user name and password are that user's and the account is
/// active. Throws ServerError on a database failure.
Caller identifyCaller(QSqlDatabase db, const QString &workstation, const QString &userName, const QString &password);

/// A connection's identity as its handshake presented it. The caller is
/// looked up on the connection's first call and kept for its life, so a
/// database failure is that call's error, not the handshake's.
class ConnectionIdentity
{
public:
    ConnectionIdentity() = default;
    ConnectionIdentity(QString workstation, QString userName, QString password);
    /// Throws ServerError when the lookup fails; the next call tries again.
    const Caller &caller(QSqlDatabase db);

private:
    QString m_workstation;
    QString m_userName;
    QString m_password;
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
