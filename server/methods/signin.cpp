// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Sign-in: the record of a workstation's user and account, signing out, and the requests a user mails to the
// distributor (a forgotten password among them).
#include "server/methods/methods.h"

#include "common/money.h"
#include "remote/baglantiu.h"
#include "remote/mobilstokunit.h"
#include "server/methods/inputchecks.h"
#include "server/methods/requestlimits.h"
#include "server/rpc/access.h"
#include "server/rpc/dispatcher.h"
#include "server/store/passwords.h"
#include "server/store/store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSqlRecord>

namespace server {

using store::exec;
using store::scalar;

namespace {

// What the sign-in dialog compares with the typed password when the
// connection did not prove it: no text that can be typed equals it.
QString unmatchablePassword()
{
    quint32 words[2];
    QRandomGenerator::system()->fillRange(words);
    return QChar(0) + QStringLiteral("%1%2").arg(words[0], 8, 16, QLatin1Char('0')).arg(words[1], 8, 16, QLatin1Char('0'));
}

[[noreturn]] void throttled(const Caller &who)
{
    throw ServerError(who.whyNotSignedIn, QStringLiteral("EAccessDenied"));
}

// The record of the workstation's user. The dialog decides on it: whether
// the workstation is registered (Varmi), the expected version, the active
// flag and the customer type are for anyone at the workstation; the user,
// account and contact details, and the password to compare, only for a
// connection whose hello proved the user's password on an active account.
void BuyukGetir(Call &c)
{
    const Caller &who = c.caller();
    if (who.throttled)
        throttled(who);
    const QString idsi = c.text(0);
    TSonucBilgisi b;
    b.setBILGISAYARID(idsi);
    b.setVersion(scalar(c.db(), QStringLiteral("SELECT deger FROM ayar WHERE anahtar = 'version'")).toInt());
    b.setSIFRE(unmatchablePassword());
    QSqlQuery q = exec(c.db(),
                       QStringLiteral("SELECT k.sirano, k.adi, k.mail, m.carino, m.carikod, m.cariadi,"
                                      " m.aktif, m.musteritipi, s.saticino, s.adi, s.mail, s.telefon"
                                      " FROM istasyon i JOIN kullanici k ON k.sirano = i.kullanici"
                                      " JOIN musteri m ON m.carino = k.carino"
                                      " LEFT JOIN satici s ON s.saticino = m.saticino WHERE i.bilgisayarid = ?"),
                       {idsi});
    if (q.next()) {
        b.setVarmi(true);
        b.setAKTIF(q.value(6).toInt());
        b.setMusteriTipi(q.value(7).toInt());
        if (who.signedIn && who.user == q.value(0).toInt()) {
            b.setSirano(q.value(0).toInt());
            b.setADI(q.value(1).toString());
            // The one the caller just proved; the server keeps only its hash.
            b.setSIFRE(who.password);
            b.setKullanicimail(q.value(2).toString());
            b.setCARINO(q.value(3).toInt());
            b.setcarikod(q.value(4).toString());
            b.setCariAdi(q.value(5).toString());
            b.setSaticiNo(q.value(8).toInt());
            b.setSaticiAdi(q.value(9).toString());
            b.setSaticiMail(q.value(10).toString());
            b.setSaticiTelefon(q.value(11).toString());
        }
    }
    c.setResultRecord(&b);
}

void MobilCariBilgisiGetir(Call &c)
{
    // The card of the connection's own workstation only (the access table
    // holds _idsi to it); a user's record number is no key, or walking the
    // numbers would hand out every user's card and password.
    const Caller &who = c.caller();
    if (who.throttled)
        throttled(who);
    const QString idsi = who.workstation;
    TMobilCariBilgisi card;
    card.setBILGISAYARID(idsi);
    // The card (contact, tax number, balances, password) is for the signed-in
    // user only.
    if (!who.signedIn) {
        c.setResultRecord(&card);
        return;
    }
    QSqlQuery q = exec(c.db(),
                       QStringLiteral("SELECT m.*, k.adi AS kullaniciadi, k.mail AS kmail,"
                                      " s.adi AS saticiadi, s.mail AS saticimail, s.telefon AS saticitelefon"
                                      " FROM kullanici k JOIN musteri m ON m.carino = k.carino"
                                      " LEFT JOIN satici s ON s.saticino = m.saticino"
                                      " WHERE k.sirano = (SELECT kullanici FROM istasyon WHERE bilgisayarid = ?)"),
                       {idsi});
    if (!q.next()) {
        c.setResultRecord(nullptr);
        return;
    }
    const QSqlRecord r = q.record();
    auto s = [&](const char *name) { return r.value(QLatin1StringView(name)).toString(); };
    card.setSEHIR(s("sehir"));
    card.setFAX1(s("fax1"));
    card.setFAX2(s("fax2"));
    card.setSATICIMAIL(s("saticimail"));
    card.setSATICIADI(s("saticiadi"));
    card.setSATICITELEFON(s("saticitelefon"));
    card.setCARIADI(s("cariadi"));
    card.setEMAIL(s("email"));
    card.setMAIL(s("kmail"));
    card.setVERGIDAIRESI(s("vergidairesi"));
    card.setVERGINO(s("vergino"));
    card.setYETKILI(s("yetkili"));
    card.setAltGrup(s("altgrup"));
    card.setAnaGrup(s("anagrup"));
    card.setOzelKod(s("ozelkod"));
    card.setTEL1(s("tel1"));
    card.setTEL2(s("tel2"));
    card.setGSM(s("gsm"));
    card.setADRES1(s("adres1"));
    card.setADRES2(s("adres2"));
    card.setULKE(s("ulke"));
    card.setILCE(s("ilce"));
    card.setSIFRE(who.password);
    card.setKULLANICIADI(s("kullaniciadi"));
    card.setCARIKOD(s("carikod"));
    card.setCARINO(r.value(QStringLiteral("carino")).toInt());
    const double borc = r.value(QStringLiteral("tlborc")).toDouble();
    const double alacak = r.value(QStringLiteral("tlalacak")).toDouble();
    card.setTLBORC(borc);
    card.setTLALACAK(alacak);
    card.setTLBAKIYE(RoundMoney(borc - alacak));
    c.setResultRecord(&card);
}

// A request to the distributor's staff, kept in the outbox. Every field but
// the message goes into the mail's header or one line of it. The password a
// password request asks for is kept as its hash only: the operator applies
// it without ever reading it (docs/server.md, "Requests"); a mail's copy of
// the current password is not kept at all.
void storeMail(Call &c, bool passwordRequest)
{
    // Parameter name and the caption of its box in the request windows.
    static const char *const fields[][2] = {
        {"idsi", "Bilgisayar ID"}, {"baslik", "Başlık"}, {"firmaadi", "Firma Adı"}, {"adres1", "Adres"},
        {"adres2", "Adres2"}, {"ilce", "İlçe"}, {"sehir", "Şehir"}, {"telefon", "Telefon"}, {"fax", "Fax"},
        {"vd", "Vergi Dairesi"}, {"vn", "Vergi No"}, {"yetkili", "Yetkili"}, {"kullaniciadi", "Kullanıcı Adı"},
        {"sifre", "Şifre"}, {"mail", "Mail"}, {"kargoambar", "Kargo Ambar"}};
    constexpr int PasswordField = 13;
    constexpr int MailField = 14;
    QVariantMap stored;
    for (int i = 0; i < 16; ++i) {
        const QString caption = QString::fromUtf8(fields[i][1]);
        const QString text = checkedText(c, i, caption, MaxFieldLength);
        requireOneLine(text, caption);
        if (i == PasswordField)
            continue;
        stored.insert(QLatin1StringView(fields[i][0]), text);
    }
    const QString mail = c.text(MailField).trimmed();
    if (!mail.isEmpty() && !isMailAddress(mail))
        badInput(QStringLiteral("Mail adresi geçersiz: \"%1\"").arg(mail.left(60)));
    const QString requested = c.text(PasswordField);
    stored.insert(QStringLiteral("sifre"), passwordRequest && !requested.isEmpty() ? passwords::hash(requested) : QString());
    const QString konu = passwordRequest ? QString() : checkedText(c, 16, QStringLiteral("Mail"), MaxMessageLength);
    queueRequestMail(c, c.text(0), c.text(1), konu, stored);
    c.setResult(1);
}

// SifremiUnuttum(idsi, out mailvarmi): the user of this workstation asks for
// a new password. The request goes to the distributor's staff through the
// outbox like the other requests; nothing is changed and no password leaves
// the server. mailvarmi tells whether an e-mail address is on file for the
// answer; the result whether the request was taken (an unregistered
// workstation has no user to ask for).
void SifremiUnuttum(Call &c)
{
    const QString idsi = c.text(0);
    QSqlQuery q = exec(c.db(),
                       QStringLiteral("SELECT k.adi, k.mail, m.email, m.carikod, m.cariadi FROM istasyon i"
                                      " JOIN kullanici k ON k.sirano = i.kullanici JOIN musteri m ON m.carino = k.carino"
                                      " WHERE i.bilgisayarid = ?"),
                       {idsi});
    if (!q.next()) {
        c.setOut(1, 0);
        c.setResult(false);
        return;
    }
    const QString mail = !q.value(1).toString().trimmed().isEmpty() ? q.value(1).toString() : q.value(2).toString();
    const bool hasMail = !mail.trimmed().isEmpty();
    queueRequestMail(c, idsi, QStringLiteral("Şifremi Unuttum"),
                     hasMail ? QStringLiteral("Kullanıcı şifresini unuttu; yeni şifre kayıtlı e-posta adresine bildirilmeli.")
                             : QStringLiteral("Kullanıcı şifresini unuttu; kayıtlı e-posta adresi yok, kullanıcıyla"
                                              " telefonla görüşülmeli."),
                     {{QStringLiteral("kullaniciadi"), q.value(0).toString()},
                      {QStringLiteral("carikod"), q.value(3).toString()},
                      {QStringLiteral("firmaadi"), q.value(4).toString()},
                      {QStringLiteral("mail"), mail}});
    c.setOut(1, hasMail ? 1 : 0);
    c.setResult(true);
}

// CikisGonder(bilgi): the user signs out. A connection is signed in for its
// own life only and the server keeps no session beyond it, so there is
// nothing to end or change; the access table has held the record to the
// connection's own user.
void CikisGonder(Call &)
{
}

} // namespace

void queueRequestMail(const Call &c, const QString &idsi, const QString &baslik, const QString &konu,
                      const QVariantMap &fields)
{
    // Counted and written in one transaction, so requests racing each other
    // cannot all pass the limit.
    QSqlDatabase db = c.db();
    const QHostAddress address = c.caller().address;
    store::Transaction t(db);
    checkRequestRate(db, QStringLiteral("giden_posta"), idsi, address);
    exec(db,
         QStringLiteral("INSERT INTO giden_posta (idsi, baslik, konu, alanlar, zaman, ag_adresi) VALUES (?, ?, ?, ?, ?, ?)"),
         {idsi, baslik, konu,
          QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(fields)).toJson(QJsonDocument::Compact)), nowText(),
          addressKey(address).toString()});
    t.commit();
}

void registerSignInMethods(Dispatcher &d)
{
    d.add({
        {"BuyukGetir", BuyukGetir},
        {"MobilCariBilgisiGetir", MobilCariBilgisiGetir},
        {"MailGonserCari", [](Call &c) { storeMail(c, true); }},
        {"MailGonserCariNormal", [](Call &c) { storeMail(c, false); }},
        {"SifremiUnuttum", SifremiUnuttum},
        {"CikisGonder", CikisGonder},
    });
}

} // namespace server
