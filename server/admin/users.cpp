// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/admin/users.h"

#include "server/store/error.h"
#include "server/store/passwords.h"
#include "server/store/sqlrows.h"
#include "server/store/store.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

namespace server::admin {

using store::exec;
using store::scalar;

namespace {

// Returns local time in ISO text. Each call takes the time afresh, so stamps written within one
// operation can differ.
QString now()
{
    return QDateTime::currentDateTime().toString(Qt::ISODate);
}

// Wraps the message with the "ENotFound" code. Callers throw the returned error.
ServerError notFound(const QString &what)
{
    return ServerError(what, QStringLiteral("ENotFound"));
}

// The outbox: a notice for a dealer (alici its address), delivered with the
// request mails.
void notify(QSqlDatabase db, const QString &ident, const QString &to, const QString &kind, const QString &subject,
            const QString &body)
{
    // Notices are stored with an empty field object and a non-empty tur. MailSelect only picks
    // rows whose tur and konu are empty, so these notices never show up as requests.
    exec(db,
         QStringLiteral("INSERT INTO giden_posta (idsi, baslik, konu, alanlar, zaman, alici, tur) VALUES (?, ?, ?, '{}', ?, ?, ?)"),
         {ident, subject, body, now(), to, kind});
}

} // namespace

// Bumping surum is the only step here; every caller that changes a user's identity, account or
// workstation calls this afterwards.
void identityChanged(QSqlDatabase db, qint64 user)
{
    // Every call reads the user, its account and its workstation afresh; the
    // stamp ends the user's open connections also where the change was to a
    // row a call does not read (a portfolio, a representative).
    exec(db, QStringLiteral("UPDATE kullanici SET surum = surum + 1 WHERE sirano = ?"), {user});
}

// Stores the given text verbatim, so callers pass passwords::hash output (or a value already in
// stored form), then bumps the user's surum.
void setPassword(QSqlDatabase db, qint64 user, const QString &stored)
{
    exec(db, QStringLiteral("UPDATE kullanici SET sifre = ? WHERE sirano = ?"), {stored, user});
    identityChanged(db, user);
}

QString newPassword()
{
    return passwords::generate(12);
}

// The name is trimmed and upper-cased both for the lookup and for the insert, so "ali " and "ALI"
// resolve to the same user. An existing user is returned as found: its mail and saticino are left
// unchanged and *created stays false.
qint64 ensureUser(QSqlDatabase db, int carino, const QString &name, const QString &mail, int saticino, bool *created)
{
    const QString upper = name.trimmed().toUpper();
    *created = false;
    const QVariant sirano = scalar(db, QStringLiteral("SELECT sirano FROM kullanici WHERE carino = ? AND adi = ?"), {carino, upper});
    if (sirano.isValid())
        return sirano.toLongLong();
    // Until a password is set nothing verifies against it.
    QSqlQuery q = exec(db,
                       QStringLiteral("INSERT INTO kullanici (adi, sifre, mail, carino, saticino) VALUES (?, '!', ?, ?, ?)"
                                      " RETURNING sirano"),
                       {upper, mail, carino, saticino});
    if (!q.next())
        throw ServerError(QStringLiteral("Kullanıcı eklenemedi."), QStringLiteral("EDatabaseError"));
    *created = true;
    return q.value(0).toLongLong();
}

// Binds the workstation to user. If it already belongs to that user, nothing happens and no stamp
// is made. Otherwise its rows in both istasyon and istasyon_pasif are removed, so it ends up
// active with this user only. Both the previous owner and the new user are then stamped.
void assignWorkstation(QSqlDatabase db, const QString &ident, qint64 user)
{
    const QVariant before = scalar(db, QStringLiteral("SELECT kullanici FROM istasyon WHERE bilgisayarid = ?"), {ident});
    if (before.isValid() && before.toLongLong() == user)
        return;
    exec(db, QStringLiteral("DELETE FROM istasyon WHERE bilgisayarid = ?"), {ident});
    exec(db, QStringLiteral("DELETE FROM istasyon_pasif WHERE bilgisayarid = ?"), {ident});
    exec(db, QStringLiteral("INSERT INTO istasyon (bilgisayarid, kullanici) VALUES (?, ?)"), {ident, user});
    if (before.isValid())
        identityChanged(db, before.toLongLong());
    identityChanged(db, user);
}

void registerWorkstation(QSqlDatabase db, const QString &ident, const QString &user, const QString &storedPassword,
                         int carino)
{
    // Both checks run before the transaction opens, so a bad ident or an unknown carino writes
    // nothing.
    if (ident.trimmed().isEmpty())
        throw ServerError(QStringLiteral("İş istasyonu kimliği boş olamaz."), QStringLiteral("EBadRequest"));
    if (!scalar(db, QStringLiteral("SELECT carino FROM musteri WHERE carino = ?"), {carino}).isValid())
        throw ServerError(QStringLiteral("%1 numaralı cari hesap yok.").arg(carino), QStringLiteral("EBadRequest"));
    store::Transaction t(db);
    // Unlike ensureUser, the name is matched and inserted exactly as given, with no trimming or
    // upper-casing.
    QVariant sirano = scalar(db, QStringLiteral("SELECT sirano FROM kullanici WHERE carino = ? AND adi = ?"), {carino, user});
    if (!sirano.isValid()) {
        QSqlQuery q = exec(db, QStringLiteral("INSERT INTO kullanici (adi, sifre, mail, carino) VALUES (?, '!', ?, ?) RETURNING sirano"),
                           {user, QStringLiteral("%1@bayi.example").arg(user), carino});
        if (!q.next())
            throw ServerError(QStringLiteral("Kullanıcı eklenemedi."), QStringLiteral("EDatabaseError"));
        sirano = q.value(0);
    }
    // The user's password, its workstation binding and its stamps are all committed together in
    // the one transaction.
    setPassword(db, sirano.toLongLong(), storedPassword);
    assignWorkstation(db, ident, sirano.toLongLong());
    t.commit();
}

// Moves the workstation's row between istasyon and istasyon_pasif, keeping its user, and stamps
// that user. It returns false if the ident is not in the source table, which includes one that is
// already in the requested state. An inactive row also records when it was switched off.
bool setWorkstationActive(QSqlDatabase db, const QString &ident, bool active)
{
    const char *from = active ? "istasyon_pasif" : "istasyon";
    const char *to = active ? "istasyon" : "istasyon_pasif";
    const QVariant user = scalar(db, QStringLiteral("SELECT kullanici FROM %1 WHERE bilgisayarid = ?").arg(QLatin1StringView(from)), {ident});
    if (!user.isValid())
        return false;
    exec(db, QStringLiteral("DELETE FROM %1 WHERE bilgisayarid = ?").arg(QLatin1StringView(from)), {ident});
    if (active)
        exec(db, QStringLiteral("INSERT INTO istasyon (bilgisayarid, kullanici) VALUES (?, ?)"), {ident, user});
    else
        exec(db, QStringLiteral("INSERT INTO istasyon_pasif (bilgisayarid, kullanici, zaman) VALUES (?, ?, ?)"), {ident, user, now()});
    Q_UNUSED(to);
    identityChanged(db, user.toLongLong());
    return true;
}

// Returns false for an unknown user. Otherwise it sets aktif and moves each of the user's
// workstations to match. Deactivating a user with workstations A and B moves both into
// istasyon_pasif.
bool setUserActive(QSqlDatabase db, qint64 user, bool active)
{
    if (!scalar(db, QStringLiteral("SELECT 1 FROM kullanici WHERE sirano = ?"), {user}).isValid())
        return false;
    exec(db, QStringLiteral("UPDATE kullanici SET aktif = ? WHERE sirano = ?"), {active ? 1 : 0, user});
    // Its workstations go with it: sign-in finds a user through them.
    QStringList idents;
    {
        // The idents are collected first, and the query is closed before setWorkstationActive
        // deletes and inserts rows in the same tables.
        QSqlQuery q = exec(db, QStringLiteral("SELECT bilgisayarid FROM %1 WHERE kullanici = ?")
                                   .arg(active ? QStringLiteral("istasyon_pasif") : QStringLiteral("istasyon")),
                           {user});
        while (q.next())
            idents << q.value(0).toString();
    }
    for (const QString &ident : idents)
        setWorkstationActive(db, ident, active);
    identityChanged(db, user);
    return true;
}

// "#12" looks up user number 12 directly. Any other text is upper-cased and matched by adi,
// limited to carino when that is non-zero. A name succeeds only when it matches exactly one user.
// Whenever 0 is returned, *why holds the message, so why must not be null.
qint64 findUser(QSqlDatabase db, const QString &nameOrNumber, int carino, QString *why)
{
    const QString t = nameOrNumber.trimmed();
    if (t.startsWith(u'#')) {
        const qint64 n = t.mid(1).toLongLong();
        if (scalar(db, QStringLiteral("SELECT 1 FROM kullanici WHERE sirano = ?"), {n}).isValid())
            return n;
        *why = QStringLiteral("%1 numaralı kullanıcı yok.").arg(t.mid(1));
        return 0;
    }
    // With carino 0 the name is searched across all accounts. A name shared by users of two
    // accounts then counts 2 and is refused.
    QSqlQuery q = carino ? exec(db, QStringLiteral("SELECT sirano FROM kullanici WHERE adi = ? AND carino = ?"), {t.toUpper(), carino})
                         : exec(db, QStringLiteral("SELECT sirano FROM kullanici WHERE adi = ?"), {t.toUpper()});
    qint64 found = 0;
    int count = 0;
    while (q.next()) {
        found = q.value(0).toLongLong();
        ++count;
    }
    if (count == 1)
        return found;
    *why = count == 0 ? QStringLiteral("%1 adlı kullanıcı yok%2.").arg(t.toUpper(), carino ? QStringLiteral(" (cari %1)").arg(carino) : QString())
                      : QStringLiteral("%1 adlı %2 kullanıcı var; --cari ya da #numara ile seçin.").arg(t.toUpper()).arg(count);
    return 0;
}

std::vector<UserLine> listUsers(QSqlDatabase db, int carino)
{
    std::vector<UserLine> out;
    // A carino of 0 lists every user, because "? = 0" is then true for every row.
    QSqlQuery q = exec(db,
                       QStringLiteral("SELECT k.sirano, k.adi, k.mail, k.carino, COALESCE(m.cariadi, ''), k.aktif FROM kullanici k"
                                      " LEFT JOIN musteri m ON m.carino = k.carino WHERE ? = 0 OR k.carino = ?"
                                      " ORDER BY k.carino, k.adi"),
                       {carino, carino});
    while (q.next()) {
        UserLine u;
        u.sirano = q.value(0).toLongLong();
        u.adi = q.value(1).toString();
        u.mail = q.value(2).toString();
        u.carino = q.value(3).toInt();
        u.cariadi = q.value(4).toString();
        u.aktif = q.value(5).toInt() == 1;
        out.push_back(u);
    }
    for (UserLine &u : out) {
        // Each user's workstations come from a separate query. The second column marks active (1)
        // or inactive (0) and decides which list the ident goes into.
        QSqlQuery w = exec(db, QStringLiteral("SELECT bilgisayarid, 1 FROM istasyon WHERE kullanici = ? UNION ALL"
                                              " SELECT bilgisayarid, 0 FROM istasyon_pasif WHERE kullanici = ? ORDER BY 1"),
                           {u.sirano, u.sirano});
        while (w.next())
            (w.value(1).toInt() ? u.workstations : u.offWorkstations) << w.value(0).toString();
    }
    return out;
}

std::vector<WorkstationLine> listWorkstations(QSqlDatabase db)
{
    std::vector<WorkstationLine> out;
    // Active and inactive workstations are listed together, sorted by carino and then by ident.
    // The braced initializer fills the line's fields in declaration order from columns 0, 2, 4, 3
    // and 1.
    QSqlQuery q = exec(db,
                       QStringLiteral("SELECT i.bilgisayarid, 1, k.adi, k.carino, COALESCE(m.cariadi, '') FROM istasyon i"
                                      " JOIN kullanici k ON k.sirano = i.kullanici LEFT JOIN musteri m ON m.carino = k.carino"
                                      " UNION ALL SELECT i.bilgisayarid, 0, k.adi, k.carino, COALESCE(m.cariadi, '')"
                                      " FROM istasyon_pasif i JOIN kullanici k ON k.sirano = i.kullanici"
                                      " LEFT JOIN musteri m ON m.carino = k.carino ORDER BY 4, 1"));
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(2).toString(), q.value(4).toString(), q.value(3).toInt(), q.value(1).toInt() == 1});
    return out;
}

// --- requests

namespace {

// These texts are stored in istek_karar.durum and shown in the conflict message. Waiting itself is
// never stored; it is assumed when no decision row exists.
const QString Waiting = QStringLiteral("bekliyor");
const QString Approved = QStringLiteral("onaylandı");
const QString Rejected = QStringLiteral("reddedildi");

// A decision is keyed by the request's source ("form" or "posta") together with its number,
// because the two tables number their requests independently.
void decide(Request &r, QSqlDatabase db)
{
    QSqlQuery d = exec(db, QStringLiteral("SELECT durum, sebep FROM istek_karar WHERE kaynak = ? AND istekno = ?"), {r.kind, r.number});
    if (d.next()) {
        r.state = d.value(0).toString();
        r.reason = d.value(1).toString();
    } else {
        r.state = Waiting;
    }
}

Request formRequest(QSqlQuery &q)
{
    Request r;
    r.kind = QStringLiteral("form");
    r.number = q.value(0).toLongLong();
    r.id = QStringLiteral("F%1").arg(r.number);
    // The form's carino is text: it is trimmed, and a non-numeric value becomes 0, which
    // approveRequest treats as no account given.
    r.carino = q.value(1).toString().trimmed().toInt();
    r.userName = q.value(2).toString().trimmed().toUpper();
    r.workstation = q.value(3).toString();
    r.firm = q.value(4).toString();
    r.contact = q.value(5).toString();
    r.phone = q.value(6).toString();
    r.mail = q.value(7).toString();
    r.address = q.value(8).toString();
    // The two parts are joined with a space and trimmed, so a missing part leaves no stray space.
    // An empty ilce with sehir "X" gives "X".
    r.city = QString(q.value(9).toString() + u' ' + q.value(10).toString()).trimmed();
    r.taxOffice = q.value(11).toString();
    r.taxNumber = q.value(12).toString();
    r.note = q.value(13).toString();
    r.when = q.value(14).toString();
    return r;
}

const QString FormSelect = QStringLiteral("SELECT id, carino, kullanici, idsi, firmaadi, yetkili, telefon, mail, adres, ilce,"
                                          " sehir, vd, vn, aciklama, zaman FROM istek_formu");

Request mailRequest(QSqlQuery &q)
{
    Request r;
    r.kind = QStringLiteral("posta");
    r.number = q.value(0).toLongLong();
    r.id = QStringLiteral("P%1").arg(r.number);
    r.workstation = q.value(1).toString();
    // The request mail's fields sit as JSON in alanlar. A malformed document yields an empty
    // object, so every field read from it is empty. The note comes from baslik.
    const QJsonObject f = QJsonDocument::fromJson(q.value(3).toString().toUtf8()).object();
    r.firm = f.value(u"firmaadi").toString();
    r.contact = f.value(u"yetkili").toString();
    r.phone = f.value(u"telefon").toString();
    r.mail = f.value(u"mail").toString().trimmed();
    r.address = QString(f.value(u"adres1").toString() + u' ' + f.value(u"adres2").toString()).trimmed();
    r.city = QString(f.value(u"ilce").toString() + u' ' + f.value(u"sehir").toString()).trimmed();
    r.taxOffice = f.value(u"vd").toString();
    r.taxNumber = f.value(u"vn").toString();
    r.userName = f.value(u"kullaniciadi").toString().trimmed().toUpper();
    r.note = q.value(2).toString();
    r.when = q.value(4).toString();
    return r;
}

// Request mails of a workstation (a password request): not the general mails
// ("Mail Gönder", which carry a message) nor the notices this tool writes.
const QString MailSelect = QStringLiteral("SELECT id, idsi, baslik, alanlar, zaman FROM giden_posta WHERE tur = '' AND konu = ''");

} // namespace

// Forms come first, then mails, each in id order, and each gets its decision. The stable sort
// orders them by when, compared as text, and entries with equal times keep the forms-before-mails
// order.
std::vector<Request> listRequests(QSqlDatabase db, bool decidedToo)
{
    std::vector<Request> out;
    {
        QSqlQuery q = exec(db, FormSelect + QStringLiteral(" ORDER BY id"));
        while (q.next())
            out.push_back(formRequest(q));
    }
    {
        QSqlQuery q = exec(db, MailSelect + QStringLiteral(" ORDER BY id"));
        while (q.next())
            out.push_back(mailRequest(q));
    }
    std::vector<Request> kept;
    for (Request &r : out) {
        decide(r, db);
        if (decidedToo || r.state == Waiting)
            kept.push_back(r);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Request &a, const Request &b) { return a.when < b.when; });
    return kept;
}

Request findRequest(QSqlDatabase db, const QString &id)
{
    // The id is trimmed and upper-cased, so "f12" finds form 12. An id whose text after the first
    // character is not a number matches nothing and throws ENotFound.
    const QString t = id.trimmed().toUpper();
    bool ok = false;
    const qint64 n = t.mid(1).toLongLong(&ok);
    std::optional<Request> r;
    if (ok && t.startsWith(u'F')) {
        QSqlQuery q = exec(db, FormSelect + QStringLiteral(" WHERE id = ?"), {n});
        if (q.next())
            r = formRequest(q);
    } else if (ok && t.startsWith(u'P')) {
        // MailSelect already has a WHERE clause, so the id condition is added with AND.
        QSqlQuery q = exec(db, MailSelect + QStringLiteral(" AND id = ?"), {n});
        if (q.next())
            r = mailRequest(q);
    }
    if (!r)
        throw notFound(QStringLiteral("%1 numaralı istek yok (istek liste ile bakın; F: web formu, P: istek postası).").arg(id));
    decide(*r, db);
    return *r;
}

namespace {

// The old decision is deleted before the new one is inserted, so a request keeps at most one
// decision row. For a request mail, the sifre value in its alanlar is replaced with an empty
// string, and the key stays in place.
void record(QSqlDatabase db, const Request &r, const QString &state, const QString &reason, qint64 user)
{
    exec(db, QStringLiteral("DELETE FROM istek_karar WHERE kaynak = ? AND istekno = ?"), {r.kind, r.number});
    exec(db, QStringLiteral("INSERT INTO istek_karar (kaynak, istekno, durum, sebep, kullanici, zaman) VALUES (?, ?, ?, ?, ?, ?)"),
         {r.kind, r.number, state, reason, user, now()});
    if (r.kind == u"posta") {
        // A request mail carries the password the dealer typed, in clear: once
        // it is decided nobody needs it any more.
        QJsonObject f = QJsonDocument::fromJson(scalar(db, QStringLiteral("SELECT alanlar FROM giden_posta WHERE id = ?"), {r.number})
                                                    .toString()
                                                    .toUtf8())
                            .object();
        if (f.contains(u"sifre")) {
            f.insert(QStringLiteral("sifre"), QString());
            exec(db, QStringLiteral("UPDATE giden_posta SET alanlar = ? WHERE id = ?"),
                 {QString::fromUtf8(QJsonDocument(f).toJson(QJsonDocument::Compact)), r.number});
        }
    }
}

} // namespace

// Only a waiting request that carries a workstation ident can be approved. Approval resolves the
// account and the user, creates or reactivates the user, sets a new password, binds the
// workstation, records the decision and queues a notice. The plain password is returned in
// Approval and never written to the notice.
Approval approveRequest(QSqlDatabase db, const QString &id, int carino, const QString &userName)
{
    const Request r = findRequest(db, id);
    if (r.state != Waiting)
        throw ServerError(QStringLiteral("%1 numaralı istek zaten %2.").arg(r.id, r.state), QStringLiteral("EConflict"));
    if (r.workstation.trimmed().isEmpty())
        throw ServerError(QStringLiteral("%1 numaralı istekte bilgisayar kimliği yok; onaylanamaz.").arg(r.id), QStringLiteral("EBadRequest"));
    Approval a;
    a.workstation = r.workstation.trimmed();
    // The account: given, the request's, or (a request mail of a registered
    // workstation) its user's.
    QSqlQuery current = exec(db, QStringLiteral("SELECT k.sirano, k.carino, k.adi FROM istasyon i JOIN kullanici k ON k.sirano = i.kullanici"
                                                " WHERE i.bilgisayarid = ?"),
                             {a.workstation});
    const bool registered = current.next();
    // The account is the carino argument if given, otherwise the request's own carino, otherwise
    // the account of the user the workstation is already registered to. If all three are 0, the
    // request is refused.
    a.carino = carino ? carino : r.carino ? r.carino : registered ? current.value(1).toInt() : 0;
    if (!a.carino)
        throw ServerError(QStringLiteral("%1 numaralı istek bir cari hesap belirtmiyor; --cari NUMARA verin.").arg(r.id), QStringLiteral("EBadRequest"));
    QSqlQuery account = exec(db, QStringLiteral("SELECT cariadi, email, aktif FROM musteri WHERE carino = ?"), {a.carino});
    if (!account.next())
        throw notFound(QStringLiteral("%1 numaralı cari hesap yok.").arg(a.carino));
    // The user: named, the request's, the workstation's, or the account's only one.
    QString name = userName.trimmed().toUpper();
    if (name.isEmpty())
        name = r.userName;
    // The workstation's current user is reused only when that user belongs to the chosen account.
    // A workstation moving to another account does not carry over its old user's name.
    if (name.isEmpty() && registered && current.value(1).toInt() == a.carino)
        name = current.value(2).toString();
    if (name.isEmpty()) {
        QSqlQuery users = exec(db, QStringLiteral("SELECT adi FROM kullanici WHERE carino = ?"), {a.carino});
        QStringList names;
        while (users.next())
            names << users.value(0).toString();
        // With no name from any source, the account must have exactly one user. With zero or
        // several users the operator has to name one.
        if (names.size() != 1)
            throw ServerError(QStringLiteral("%1 numaralı cari hesabın %2 kullanıcısı var; --kullanici AD verin.")
                                  .arg(a.carino)
                                  .arg(names.size()),
                              QStringLiteral("EBadRequest"));
        name = names.first();
    }
    // The request's mail is preferred over the account's email. It only seeds a newly created
    // user's mail and chooses where the notice goes.
    const QString mail = r.mail.isEmpty() ? account.value(1).toString().trimmed() : r.mail;
    a.user = ensureUser(db, a.carino, name, mail, 0, &a.createdUser);
    a.userName = name;
    // A user found inactive is reactivated, together with its workstations, before the new
    // binding. Sign-in finds the user through its active workstation.
    if (!scalar(db, QStringLiteral("SELECT aktif FROM kullanici WHERE sirano = ?"), {a.user}).toInt())
        setUserActive(db, a.user, true);
    a.password = newPassword();
    setPassword(db, a.user, passwords::hash(a.password));
    assignWorkstation(db, a.workstation, a.user);
    record(db, r, Approved, QString(), a.user);
    // If both the request and the account lack a mail, the notice goes to the user's stored mail.
    // If that is empty too, no notice is queued and notifiedTo stays empty.
    const QString to = mail.isEmpty() ? scalar(db, QStringLiteral("SELECT mail FROM kullanici WHERE sirano = ?"), {a.user}).toString() : mail;
    if (!to.trimmed().isEmpty()) {
        a.notifiedTo = to.trimmed();
        notify(db, a.workstation, a.notifiedTo, QStringLiteral("onay"), QStringLiteral("B2B kaydınız onaylandı"),
               QStringLiteral("Sayın %1,\r\n\r\n%2 kimlikli bilgisayarınız %3 cari hesabı için B2B sistemine kaydedildi.\r\n"
                              "Kullanıcı adınız: %4\r\nŞifreniz size temsilciniz tarafından ayrıca iletilecektir; güvenliğiniz"
                              " için bu iletide yer almaz.\r\n")
                   .arg(r.contact.isEmpty() ? account.value(0).toString() : r.contact, a.workstation, account.value(0).toString(), name));
    }
    return a;
}

// A rejection needs a non-empty reason. It is recorded with user 0, and a notice is queued only
// when the request itself carries a mail.
void rejectRequest(QSqlDatabase db, const QString &id, const QString &reason)
{
    const Request r = findRequest(db, id);
    if (r.state != Waiting)
        throw ServerError(QStringLiteral("%1 numaralı istek zaten %2.").arg(r.id, r.state), QStringLiteral("EConflict"));
    if (reason.trimmed().isEmpty())
        throw ServerError(QStringLiteral("Reddetmek için --sebep METİN gerekli."), QStringLiteral("EBadRequest"));
    record(db, r, Rejected, reason.trimmed(), 0);
    if (!r.mail.isEmpty())
        notify(db, r.workstation, r.mail, QStringLiteral("red"), QStringLiteral("B2B kayıt isteğiniz hakkında"),
               QStringLiteral("Sayın %1,\r\n\r\n%2 kimlikli bilgisayar için gönderdiğiniz B2B kayıt isteği kabul edilemedi.\r\n"
                              "Sebep: %3\r\n")
                   .arg(r.contact.isEmpty() ? r.firm : r.contact, r.workstation, reason.trimmed()));
}

// Throws ENotFound for an unknown user. Otherwise it stores the hash of a freshly generated
// password and returns the plain password to the caller. A notice without that password, and
// without a workstation ident, is queued when the user has a mail.
QString resetPassword(QSqlDatabase db, qint64 user)
{
    QSqlQuery q = exec(db, QStringLiteral("SELECT adi, mail FROM kullanici WHERE sirano = ?"), {user});
    if (!q.next())
        throw notFound(QStringLiteral("%1 numaralı kullanıcı yok.").arg(user));
    const QString password = newPassword();
    setPassword(db, user, passwords::hash(password));
    const QString mail = q.value(1).toString().trimmed();
    if (!mail.isEmpty())
        notify(db, QString(), mail, QStringLiteral("sifre"), QStringLiteral("B2B şifreniz yenilendi"),
               QStringLiteral("Sayın %1,\r\n\r\nB2B şifreniz yenilendi. Yeni şifreniz size temsilciniz tarafından ayrıca"
                              " iletilecektir; güvenliğiniz için bu iletide yer almaz.\r\n")
                   .arg(q.value(0).toString()));
    return password;
}

} // namespace server::admin
