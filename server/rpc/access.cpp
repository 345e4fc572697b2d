// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/rpc/access.h"

#include "platform/rpc/error.h"
#include "platform/rpc/marshal.h"
#include "platform/rpc/method.h"
#include "remote/baglantiu.h"
#include "remote/catalogue.h"
#include "server/rpc/call.h"
#include "server/rpc/signinguard.h"
#include "server/store/store.h"

#include <QCborMap>
#include <QHash>

namespace server {

namespace {

// One line per catalogue method: name | who may call it | the parameters the
// checks read, as name:kind. Parameters not listed carry no identity (stock
// numbers, quantities, texts, dates).
//
// who:
//   open    anyone, also before sign-in and from an unregistered workstation
//   signed  a signed-in user: a dealer on its own account, a representative
//           on its own account and on the customers assigned to them
//   rep     signed-in representatives (customer types 1 and 2) only
//   rep2    representatives of type 2 only (they may reprice)
//   none    nobody: not a remote operation
//
// kinds:
//   sign         the sign-in record: required; its workstation and user
//                number must be the connection's, and its CARINO an account
//                the caller may use (nothing else in it is believed: the
//                role is the connection's)
//   account      an account number (int or text) the caller may use
//   account0     the same, or 0 for "not given": the handler then works
//                only within the caller's accounts
//   workstation  the connection's own workstation identifier
//   user         the connection's own user number, or 0
//   free         named like an identifier but none the checks need (documents
//                are for all; a giver, which the handlers take from the
//                connection; a movement number the handler compares with
//                the line another parameter names)
//   <line kind>  the number of a line of that kind (LineKinds below) that
//                belongs to an account the caller may use
const char16_t Rules[] = uR"(
BuyukGetir               | open   | idsi:workstation
CikisGonder              | signed | bilgi:sign
SifremiUnuttum           | open   | idsi:workstation
MobilCariBilgisiGetir    | open   | sirano:user _idsi:workstation
MailGonserCari           | signed | idsi:workstation
MailGonserCariNormal     | signed | idsi:workstation
StokAra                  | signed | carino:account
StokAraGetir             | signed | bilgi:sign
StokAraOskel             | signed | bilgi:sign
StokAraTarnis            | signed | bilgi:sign
StokAraTarnis2           | signed | bilgi:sign
StokAraPevar             | signed | bilgi:sign
Kovandi                  | signed | bilgi:sign
PevardeAra               | signed |
MobilStokara             | signed | bilgi:sign
MobilStokaraGeri         | signed | bilgi:sign
MobilStokaraAdimli       | signed | bilgi:sign
MobilStokNoAra           | signed | bilgi:sign
DepartmanlariGetir       | signed |
AramaGonderAl            | signed | b:sign
TumSiparislerVer         | signed | carino:account
ResimVer5                | signed |
ResimVer6                | signed |
BuyukResimVer            | signed |
KucukResimVer            | signed |
HttpResimVer             | signed |
YenilerVer               | signed | carino:account
YenilerVer2              | signed | carino:account
PevarYenilerVer          | signed | carino:account
YenilerVerMobile         | signed | carino:account
KampanyaliVer            | signed | cario:account
KampanyaliVer2           | signed | cario:account
PevarKampanyaliVer       | signed | cario:account
KampanyaliVermMobil      | signed | cario:account
DuyuruVer                | signed |
DuyuruVer2               | signed |
KayanYaziGetir           | open   |
BannerResimVer           | open   |
BalonGetir               | signed | bil:sign
BalonGetir2              | signed | carino:account
AcilisReklamAdet         | open   |
AcilisREklamVer          | open   |
AcilisEkranlarVer        | open   |
AcilisEkranlarVer2       | open   |
AcilisEkranlariVerData   | open   |
SepetVer                 | signed | carino:account
SepetVer2                | signed | carino:account
SepetMobilVer            | signed | carino:account
SepetEkle                | signed | bilgim:sign carino:account verenid:free
SepetEkle2               | signed | bilgim:sign carino:account verenid:free
SepetGuncelle            | signed | bilgim:sign carino:account verenid:free _sepetsirano:basket
SepetGuncelle2           | signed | bilgim:sign carino:account verenid:free _sepetsirano:basket
SepetSatirSil            | signed | bilgi:sign satirno:basket
SepetHepsiniSil          | signed | bilgi:sign
SepetSecimGuncelle       | signed | sirano:basket
SepetSayisi              | rep    | bil:sign
CariSepetVer             | rep    | bil:sign
TeslimVer                | signed |
KargoVer                 | signed |
KargolarVer              | signed |
SiparisKaydet            | signed | BB:sign _carino:account _verenid:free
MobilSiparisKaydet       | signed | idnosu:order
SiparisAlinirmi          | signed | carino:account
OncekiSiparisler         | signed | carino:account
OncekiSiparisler2        | signed | carino:account
Oncekiler                | signed | carino:account
SiparisAyrintisi         | signed | carino:account idnosu:order
SiparisAyrintisi2        | signed | carino:account idnosu:order
SiparisAytintisiDip      | signed | carino:account0 siranosu:order
BakiyelerVer             | signed | carino:account
BakiyelerVer2            | signed | carino:account
BakiyeDuzenle            | signed | k:sign sepetsirano:orderline siparissirano:free
BakiyeDegistir           | signed | k:sign sepetsirano:orderline siparissirano:free
BakiyeFiyatDegistir      | rep2   | k:sign sepetsirano:orderline siparissirano:free
CariEkstreVer            | signed | carino:account
CariEkstreVer2           | signed | carino:account
CariEkstreVer2Baslik     | signed | carino:account
FaturaGetir              | signed | carino:account idnosu:invoice
FaturaAltGetir           | signed | idnosu:invoice
Tahsilat                 | signed | idnosu:collection
SanalposSiranoVer        | signed | idnosu:collection
SAnalPosPdfVer           | signed | sirano:receipt
CariDurumVer             | signed | carino:account
KurlariAl                | signed |
DosyaListesi             | signed |
DosyaListesi2            | signed |
DosyaIndir               | signed |
BelgeIndir               | signed | sirano:free
BelgeIndir2              | signed | sirano:free bilgi:sign
KelvomaVer               | signed |
CariAra                  | rep    | bil:sign
CarileriVer              | rep    |
TusSonuclariVer          | rep    | bil:sign
RaporGetir               | rep    | idno:user carino:account0
RaporAlinanSiparisler    | rep    | bilgi:sign
RaporEnCokSatilanStoklar | rep    | bilgi:sign
DSServerModuleCreate     | none   |
EchoString               | open   |
ReverseString            | open   |
)";

// One line per kind of line a parameter may name: kind | its Turkish name in
// messages | the owner query, giving the account (carino) a line of this kind
// belongs to, with the line's number as its one bound value. A line whose
// owner is 0 or none belongs to no one and is refused to everyone. A kind
// whose table is not there yet has no query: its parameters are refused
// until whoever adds the table writes the query here.
const char16_t LineKinds[] = uR"(
basket     | sepet satırı          | SELECT carino FROM sepet WHERE sirano = ?
order      | sipariş               | SELECT carino FROM siparis WHERE siparisno = ?
orderline  | sipariş satırı        | SELECT s.carino FROM siparis_satir l JOIN siparis s ON s.siparisno = l.siparisno WHERE l.idno = ?
invoice    | fatura                | SELECT carino FROM fatura WHERE idno = ?
collection | tahsilat              | SELECT carino FROM cari_hareket WHERE idno = ? AND turadi IN ('Tahsilat', 'Tediye')
receipt    | sanal pos dekontu     | SELECT carino FROM sanalpos WHERE sirano = ?
)";

enum class Who { Open, Signed, Rep, Rep2, Nobody };

struct LineKind
{
    QString name;
    QString caption;
    QString ownerQuery;
};

enum class Kind { Sign, Account, Account0, Workstation, User, Free, Line };

struct ParamRule
{
    int ordinal = 0;
    Kind kind = Kind::Free;
    int line = -1; ///< index into AccessTable::kinds
    QString word;  ///< as the table writes it
};

struct AccessRule
{
    QString whoWord;
    Who who = Who::Nobody;
    std::vector<ParamRule> params;
};

struct AccessTable
{
    std::vector<LineKind> kinds;
    QHash<QString, AccessRule> rules;
    QStringList problems;
};

QStringList tableLines(const char16_t *text)
{
    return QString::fromUtf16(text).split(u'\n', Qt::SkipEmptyParts);
}

const AccessTable &table()
{
    static const AccessTable t = [] {
        AccessTable t;
        for (const QString &line : tableLines(LineKinds)) {
            const QStringList parts = line.split(u'|');
            if (parts.size() != 3) {
                t.problems << QStringLiteral("line kinds: malformed line \"%1\"").arg(line);
                continue;
            }
            t.kinds.push_back({parts[0].trimmed(), parts[1].trimmed(), parts[2].trimmed()});
        }
        static const QHash<QString, Who> whos = {
            {QStringLiteral("open"), Who::Open}, {QStringLiteral("signed"), Who::Signed},
            {QStringLiteral("rep"), Who::Rep},   {QStringLiteral("rep2"), Who::Rep2},
            {QStringLiteral("none"), Who::Nobody},
        };
        static const QHash<QString, Kind> kinds = {
            {QStringLiteral("sign"), Kind::Sign},        {QStringLiteral("account"), Kind::Account},
            {QStringLiteral("account0"), Kind::Account0}, {QStringLiteral("workstation"), Kind::Workstation},
            {QStringLiteral("user"), Kind::User},        {QStringLiteral("free"), Kind::Free},
        };
        const rpc::MethodCatalogue &cat = remote::catalogue();
        for (const QString &line : tableLines(Rules)) {
            const QStringList parts = line.split(u'|');
            const QString name = parts.value(0).trimmed();
            const rpc::MethodDef *method = cat.find(name);
            if (parts.size() != 3 || !method || !whos.contains(parts[1].trimmed())) {
                t.problems << QStringLiteral("access table: bad line \"%1\"").arg(line);
                continue;
            }
            if (t.rules.contains(name)) {
                t.problems << QStringLiteral("access table: %1 has two rules").arg(name);
                continue;
            }
            AccessRule rule;
            rule.whoWord = parts[1].trimmed();
            rule.who = whos.value(rule.whoWord);
            bool ok = true;
            for (const QString &p : parts[2].split(u' ', Qt::SkipEmptyParts)) {
                const QString param = p.section(u':', 0, 0);
                const QString kind = p.section(u':', 1);
                ParamRule pr;
                pr.ordinal = -1;
                pr.word = kind;
                for (size_t i = 0; i < method->params.size(); ++i) {
                    if (method->params[i].name == param && method->params[i].direction == rpc::Direction::In)
                        pr.ordinal = int(i);
                }
                if (kinds.contains(kind)) {
                    pr.kind = kinds.value(kind);
                } else {
                    pr.kind = Kind::Line;
                    for (size_t k = 0; k < t.kinds.size(); ++k) {
                        if (t.kinds[k].name == kind)
                            pr.line = int(k);
                    }
                }
                const rpc::ValueType type = pr.ordinal >= 0 ? method->params[size_t(pr.ordinal)].type : rpc::ValueType::None;
                const bool number = type == rpc::ValueType::Int || type == rpc::ValueType::Int64;
                const bool fits = pr.kind == Kind::Sign ? type == rpc::ValueType::Object
                                  : pr.kind == Kind::Workstation ? type == rpc::ValueType::Text
                                  : pr.kind == Kind::Account ? number || type == rpc::ValueType::Text
                                  : pr.kind == Kind::Free || number;
                if (pr.ordinal < 0 || (pr.kind == Kind::Line && pr.line < 0) || !fits) {
                    t.problems << QStringLiteral("access table: %1: \"%2\" is not an in-parameter of a fitting kind").arg(name, p);
                    ok = false;
                }
                rule.params.push_back(pr);
            }
            if (ok)
                t.rules.insert(name, rule);
        }
        for (int i = 0; i < cat.count(); ++i) {
            if (!t.rules.contains(cat.at(i).name))
                t.problems << QStringLiteral("access table: no rule for %1").arg(cat.at(i).name);
        }
        return t;
    }();
    return t;
}

[[noreturn]] void refuse(const QString &message)
{
    throw ServerError(message, QStringLiteral("EAccessDenied"));
}

QString accountRefusal(int carino)
{
    return QStringLiteral("%1 numaralı cari hesapta işlem yapma yetkiniz yok.").arg(carino);
}

void checkAccount(QSqlDatabase db, const Caller &caller, const QCborValue &value, bool zeroAllowed)
{
    bool ok = true;
    const qint64 carino = value.isString() ? value.toString().trimmed().toLongLong(&ok) : value.toInteger();
    if (!ok)
        refuse(QStringLiteral("Cari hesap numarası geçersiz: \"%1\"").arg(value.toString().left(40)));
    if (carino == 0 && zeroAllowed)
        return;
    if (carino < INT_MIN || carino > INT_MAX || !mayUseAccount(db, caller, int(carino)))
        refuse(accountRefusal(int(carino)));
}

// The record's identity fields are the connection's; its account is one the
// caller may use. A record that says otherwise is forged or stale.
void checkSignIn(QSqlDatabase db, const Caller &caller, const QCborValue &value)
{
    if (value.isNull())
        refuse(QStringLiteral("Oturum bilgisi gönderilmedi."));
    TSonucBilgisi b;
    std::vector<std::unique_ptr<rpc::Record>> keep;
    try {
        rpc::unmarshalRecord(value, b, keep);
    } catch (const rpc::Error &e) {
        throw ServerError(e.message(), QStringLiteral("EBadRequest"));
    }
    if (b.BILGISAYARID() != caller.workstation || b.Sirano() != caller.user)
        refuse(QStringLiteral("Oturum bilgisi bu bağlantının kullanıcısına ait değil; lütfen yeniden giriş yapın."));
    if (!mayUseAccount(db, caller, b.CARINO()))
        refuse(accountRefusal(b.CARINO()));
}

int lineOwner(QSqlDatabase db, const Caller &caller, const LineKind &kind, qint64 number)
{
    if (kind.ownerQuery.isEmpty())
        refuse(QStringLiteral("%1 bilgileri bu sunucuda henüz kullanılamıyor.").arg(kind.caption));
    const QVariant owner = store::scalar(db, kind.ownerQuery, {number});
    // Someone else's line reads as a missing one: its number tells nothing.
    // A line of no account is no one's (fail closed).
    if (!owner.isValid() || owner.isNull() || owner.toLongLong() <= 0 || owner.toLongLong() > INT_MAX
        || !mayUseAccount(db, caller, owner.toInt()))
        refuse(QStringLiteral("%1 numaralı %2 bulunamadı.").arg(number).arg(kind.caption));
    return owner.toInt();
}

void checkLine(QSqlDatabase db, const Caller &caller, const LineKind &kind, const QCborValue &value)
{
    lineOwner(db, caller, kind, value.toInteger());
}

const QString NotSignedIn = QStringLiteral("Oturum açılmamış ya da kullanıcı adı ve şifre bu iş istasyonunun kullanıcısıyla"
                                           " eşleşmiyor; lütfen yeniden giriş yapın.");

} // namespace

WorkstationUser readWorkstationUser(QSqlDatabase db, const QString &workstation)
{
    WorkstationUser w;
    if (workstation.isEmpty())
        return w;
    QSqlQuery &q = store::execPrepared(
        db,
        QStringLiteral("SELECT k.sirano, k.adi, k.sifre, k.carino, k.saticino, k.surum, m.musteritipi, m.saticino, m.aktif"
                       " FROM istasyon i JOIN kullanici k ON k.sirano = i.kullanici"
                       " JOIN musteri m ON m.carino = k.carino WHERE i.bilgisayarid = ?"),
        {workstation});
    if (q.next()) {
        w.found = true;
        w.user = q.value(0).toLongLong();
        w.userName = q.value(1).toString();
        w.stored = q.value(2).toString();
        w.account = q.value(3).toInt();
        w.representative = q.value(4).toInt();
        w.stamp = q.value(5).toInt();
        w.customerType = q.value(6).toInt();
        w.accountRepresentative = q.value(7).toInt();
        w.active = q.value(8).toInt();
    }
    q.finish();
    return w;
}

Caller identifyCaller(QSqlDatabase db, const QString &workstation, const QString &userName, const QString &password,
                      const QHostAddress &address, WorkstationUser &row)
{
    Caller c;
    c.workstation = workstation;
    c.address = address;
    if (workstation.isEmpty()) {
        c.whyNotSignedIn = QStringLiteral("Bu bağlantı bir iş istasyonu kimliği taşımıyor; bu işlem için giriş yapılmalı.");
        return c;
    }
    // An address that tried too many unknown identifiers learns nothing
    // more for a while, not even whether this one is known.
    if (const qint64 wait = signin::lookupLockedMs(address)) {
        signin::refusedWhileLocked(address, workstation, wait);
        c.throttled = true;
        c.whyNotSignedIn = signin::lockedMessage(wait);
        return c;
    }
    if (!row.found) {
        signin::missedLookup(address, workstation);
        c.whyNotSignedIn = QStringLiteral("Bu iş istasyonu kayıtlı değil; yalnızca giriş işlemleri yapılabilir.");
        return c;
    }
    c.whyNotSignedIn = NotSignedIn;
    if (userName.isEmpty())
        return c; // the workstation alone: nothing was tried
    const qint64 wait = std::max(signin::userLockedMs(row.user), signin::addressLockedMs(address));
    if (wait > 0) {
        // Not even checked: a guesser's try costs nothing and tells nothing.
        signin::refusedWhileLocked(address, workstation, wait);
        c.throttled = true;
        c.whyNotSignedIn = signin::lockedMessage(wait);
        return c;
    }
    // The user name as the sign-in dialog compares it (exact and
    // case-sensitive), the password against its hash.
    if (userName != row.userName || !signin::verifyPassword(db, row.user, &row.stored, password)) {
        signin::failedSignIn(row.user, address, workstation);
        return c;
    }
    signin::succeededSignIn(row.user);
    if (row.active != 1) {
        c.whyNotSignedIn = QStringLiteral("Cari hesabınız aktif değil.");
        return c;
    }
    c.signedIn = true;
    c.user = int(row.user);
    c.userName = row.userName;
    c.password = password;
    c.account = row.account;
    c.customerType = row.customerType;
    c.accountRepresentative = row.accountRepresentative;
    c.representative = row.representative;
    c.whyNotSignedIn.clear();
    return c;
}

Caller identifyCaller(QSqlDatabase db, const QString &workstation, const QString &userName, const QString &password,
                      const QHostAddress &address)
{
    WorkstationUser row = readWorkstationUser(db, workstation);
    return identifyCaller(db, workstation, userName, password, address, row);
}

ConnectionIdentity::ConnectionIdentity(QString workstation, QString userName, QString password, QHostAddress address)
    : m_workstation(std::move(workstation))
    , m_userName(std::move(userName))
    , m_password(std::move(password))
    , m_address(std::move(address))
{
}

const Caller &ConnectionIdentity::caller(QSqlDatabase db)
{
    if (m_ended || m_workstation.isEmpty()) {
        if (!m_caller)
            m_caller = identifyCaller(db, m_workstation, m_userName, m_password, m_address, m_row);
        return *m_caller;
    }
    WorkstationUser now = readWorkstationUser(db, m_workstation);
    if (m_caller && now == m_row)
        return *m_caller;
    if (m_caller && m_caller->signedIn) {
        // Another password, account, role or registration: what this
        // connection proved is no longer the user's; it must sign in anew.
        m_ended = true;
        Caller ended;
        ended.workstation = m_workstation;
        ended.address = m_address;
        ended.whyNotSignedIn = QStringLiteral("Kullanıcı ya da cari hesap bilgileriniz değişti; lütfen yeniden giriş yapın.");
        m_caller = ended;
        m_row = now;
        return *m_caller;
    }
    // First use, or a connection that was not signed in: (re)identified,
    // its failures counted only the first time.
    const bool first = !m_caller;
    m_row = now;
    m_caller = identifyCaller(db, m_workstation, first ? m_userName : QString(), first ? m_password : QString(),
                              m_address, m_row);
    return *m_caller;
}


bool mayUseAccount(QSqlDatabase db, const Caller &caller, int carino)
{
    if (!caller.signedIn || carino <= 0)
        return false;
    if (carino == caller.account)
        return true;
    if (!caller.isRepresentative() || caller.representative <= 0)
        return false;
    // The representative's portfolio: the accounts assigned to them.
    return store::scalar(db, QStringLiteral("SELECT 1 FROM portfoy WHERE saticino = ? AND carino = ?"),
                         {caller.representative, carino})
        .isValid();
}

void checkAccess(const rpc::MethodDef &method, const QCborArray &params, const Caller &caller, QSqlDatabase db)
{
    const AccessTable &t = table();
    const auto rule = t.rules.constFind(method.name);
    if (rule == t.rules.cend() || rule->who == Who::Nobody)
        refuse(QStringLiteral("%1 yöntemi uzaktan çağrılamaz.").arg(method.name));
    if (rule->who != Who::Open && !caller.signedIn)
        refuse(caller.whyNotSignedIn);
    if (rule->who == Who::Rep && !caller.isRepresentative())
        refuse(QStringLiteral("Bu işlem yalnızca satış temsilcilerine açıktır."));
    if (rule->who == Who::Rep2 && caller.customerType != 2)
        refuse(QStringLiteral("Fiyat değiştirme yetkiniz yok."));
    for (const ParamRule &p : rule->params) {
        const QCborValue value = params.at(p.ordinal);
        switch (p.kind) {
        case Kind::Sign: checkSignIn(db, caller, value); break;
        case Kind::Account: checkAccount(db, caller, value, false); break;
        case Kind::Account0: checkAccount(db, caller, value, true); break;
        case Kind::Workstation:
            if (caller.workstation.isEmpty() || value.toString() != caller.workstation)
                refuse(QStringLiteral("Yalnızca bu iş istasyonunun bilgileri istenebilir."));
            break;
        case Kind::User:
            if (value.toInteger() != 0 && (caller.user == 0 || value.toInteger() != caller.user))
                refuse(QStringLiteral("%1 numaralı kullanıcı bu bağlantının kullanıcısı değil.").arg(value.toInteger()));
            break;
        case Kind::Line: checkLine(db, caller, t.kinds[size_t(p.line)], value); break;
        case Kind::Free: break;
        }
    }
}

int checkedLineOwner(QSqlDatabase db, const Caller &caller, const QString &kind, qint64 number)
{
    for (const LineKind &k : table().kinds) {
        if (k.name == kind)
            return lineOwner(db, caller, k, number);
    }
    refuse(QStringLiteral("Bilinmeyen satır türü: %1").arg(kind));
}

QStringList accessTableProblems()
{
    return table().problems;
}

QString accessWho(const QString &method)
{
    return table().rules.value(method).whoWord;
}

QString accessParameterKind(const QString &method, int ordinal)
{
    for (const ParamRule &p : table().rules.value(method).params) {
        if (p.ordinal == ordinal)
            return p.word;
    }
    return QString();
}

QStringList pendingLineKinds()
{
    QStringList pending;
    for (const LineKind &k : table().kinds) {
        if (k.ownerQuery.isEmpty())
            pending << k.name;
    }
    return pending;
}

} // namespace server
