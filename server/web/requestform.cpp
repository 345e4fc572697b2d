// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/web/requestform.h"

#include "server/methods/requestlimits.h"
#include "server/rpc/call.h"
#include "server/store/store.h"
#include "server/web/webpage.h"

#include <QDateTime>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>

namespace server {

namespace {

// Each value read through value() is cut to this many characters, so what is stored and echoed
// back has a bound; the cut is silent, so a 2500-character entry keeps its first 2000.
constexpr qsizetype MaxFieldChars = 2000;

// One form field: key is both its name in the form and its column in istek_formu, caption is shown
// in the label and in the message about it, and multiLine marks the one free-text note.
struct Field
{
    const char *key;
    const char *caption;
    bool required;
    bool multiLine;
};

// The order here is the order of the labels on the page and of the binds after idsi, so it must
// match the INSERT column list firmaadi through aciklama.
const Field Fields[] = {
    {"firmaadi", "Firma Adı", true, false},
    {"yetkili", "Yetkili", true, false},
    {"telefon", "Telefon", true, false},
    {"mail", "E-posta", true, false},
    {"adres", "Adres", true, false},
    {"ilce", "İlçe", false, false},
    {"sehir", "Şehir", true, false},
    {"vd", "Vergi Dairesi", false, false},
    {"vn", "Vergi No", false, false},
    {"aciklama", "Açıklama", false, true},
};

// A missing key gives an empty string. Percent escapes are fully decoded before the cut.
QString value(const QUrlQuery &values, const char *key)
{
    return values.queryItemValue(QLatin1StringView(key), QUrl::FullyDecoded).left(MaxFieldChars);
}

QByteArray page(const QString &body)
{
    return webPage(QStringLiteral("Zelvar Otomotiv B2B İstek Formu"), QStringLiteral("B2B İstek Formu"), body);
}

// Runs on every stored request. It creates the table with an id type for each engine, adds
// ag_adresi to a table that lacks it, and indexes each sender key together with zaman.
void ensureTable(QSqlDatabase db)
{
    const bool pg = store::config().isPostgres();
    store::exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS istek_formu (id ")
                        + (pg ? QStringLiteral("BIGSERIAL PRIMARY KEY") : QStringLiteral("INTEGER PRIMARY KEY"))
                        + QStringLiteral(", carino TEXT NOT NULL, kullanici TEXT NOT NULL, idsi TEXT NOT NULL,"
                                         " firmaadi TEXT NOT NULL, yetkili TEXT NOT NULL, telefon TEXT NOT NULL,"
                                         " mail TEXT NOT NULL, adres TEXT NOT NULL, ilce TEXT NOT NULL,"
                                         " sehir TEXT NOT NULL, vd TEXT NOT NULL, vn TEXT NOT NULL,"
                                         " aciklama TEXT NOT NULL, zaman TEXT NOT NULL, ag_adresi TEXT NOT NULL DEFAULT '')"));
    // A table made before requests were counted by address.
    static const QString hasAddress = pg ? QStringLiteral("SELECT 1 FROM information_schema.columns WHERE table_name = 'istek_formu'"
                                                          " AND column_name = 'ag_adresi'")
                                         : QStringLiteral("SELECT 1 FROM pragma_table_info('istek_formu') WHERE name = 'ag_adresi'");
    // No row from the column query means the column is absent, so it is added with the same empty
    // default that new tables have.
    if (!store::scalar(db, hasAddress).isValid())
        store::exec(db, QStringLiteral("ALTER TABLE istek_formu ADD COLUMN ag_adresi TEXT NOT NULL DEFAULT ''"));
    store::exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS istek_formu_idsi ON istek_formu (idsi, zaman)"));
    store::exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS istek_formu_adres ON istek_formu (ag_adresi, zaman)"));
}

} // namespace

// QUrlQuery leaves '+' as it stands, so '+' is turned into %20 first; a real plus arrives as %2B
// and stays a plus, for example "a+b%2Bc" gives "a b+c".
QUrlQuery decodeFormBody(const QByteArray &body)
{
    QByteArray plain = body;
    plain.replace('+', "%20");
    return QUrlQuery(QString::fromUtf8(plain));
}

// Every value put on the page is HTML-escaped, both the ones echoed from the query and the ones
// refilled from a failed POST.
QByteArray requestFormPage(const QUrlQuery &values, const QString &message)
{
    QString body = QStringLiteral("<h1>Bayi Kayıt İsteği</h1>"
                                  "<p>Bu bilgisayar henüz kayıtlı değil. Bilgilerinizi gönderin; kaydınız "
                                  "yapıldığında size haber verilecektir.</p>");
    if (!message.isEmpty())
        body += QStringLiteral("<div class=\"msg\">") + htmlEscaped(message) + QStringLiteral("</div>");
    body += QStringLiteral("<p class=\"id\">Bilgisayar ID: ") + htmlEscaped(value(values, "id"))
        + QStringLiteral("</p><form method=\"post\" action=\"formmailgonder.aspx\">");
    // The workstation keys from the GET query ride along as hidden inputs, so the POST body
    // carries them back to storeRequest.
    for (const char *key : {"carino", "kullanici", "id"}) {
        body += QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">")
                    .arg(QLatin1StringView(key), htmlEscaped(value(values, key)));
    }
    for (const Field &f : Fields) {
        const QString name = QLatin1StringView(f.key);
        body += QStringLiteral("<label for=\"%1\">%2%3</label>")
                    .arg(name, QString::fromUtf8(f.caption), f.required ? QStringLiteral(" *") : QString());
        if (f.multiLine) {
            body += QStringLiteral("<textarea id=\"%1\" name=\"%1\">%2</textarea>").arg(name, htmlEscaped(value(values, f.key)));
        } else {
            body += QStringLiteral("<input id=\"%1\" name=\"%1\" value=\"%2\">").arg(name, htmlEscaped(value(values, f.key)));
        }
    }
    body += QStringLiteral("<button type=\"submit\">Gönder</button></form>");
    return page(body);
}

QString storeRequest(const QUrlQuery &values, const QHostAddress &address)
{
    // Returns on the first required field in Fields order that is blank after trimming, so a field
    // holding only spaces counts as empty and the sender sees one problem at a time.
    for (const Field &f : Fields) {
        if (f.required && value(values, f.key).trimmed().isEmpty())
            return QString::fromUtf8(f.caption) + QStringLiteral(" boş olamaz !");
    }
    // Every field but the note is one line of the mail the staff gets.
    for (const char *key : {"carino", "kullanici", "id"})
        requireOneLine(value(values, key), QLatin1StringView(key));
    for (const Field &f : Fields) {
        if (!f.multiLine)
            requireOneLine(value(values, f.key), QString::fromUtf8(f.caption));
    }
    // The address is trimmed before the check, just as it is before it is stored.
    if (!isMailAddress(value(values, "mail").trimmed()))
        return QStringLiteral("E-posta adresi geçersiz.");
    QSqlDatabase db = store::database();
    ensureTable(db);
    // The binds are carino, kullanici and id untrimmed, then the ten fields trimmed, then the time
    // and the address key, which makes fifteen values for fifteen placeholders.
    QVariantList binds{value(values, "carino"), value(values, "kullanici"), value(values, "id")};
    for (const Field &f : Fields)
        binds << value(values, f.key).trimmed();
    binds << QDateTime::currentDateTime().toString(Qt::ISODate) << addressKey(address).toString();
    // The rate check and the insert run inside one transaction. A throw from either skips commit,
    // so nothing is stored.
    store::Transaction t(db);
    checkRequestRate(db, QStringLiteral("istek_formu"), value(values, "id"), address);
    store::exec(db,
                QStringLiteral("INSERT INTO istek_formu (carino, kullanici, idsi, firmaadi, yetkili, telefon, mail,"
                               " adres, ilce, sehir, vd, vn, aciklama, zaman, ag_adresi)"
                               " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                binds);
    t.commit();
    // An empty string tells the POST handler that the request was stored.
    return {};
}

void registerRequestForm(QHttpServer &http)
{
    http.route(QStringLiteral("/formmailgonder.aspx"), QHttpServerRequest::Method::Get,
               [](const QHttpServerRequest &request) { return htmlResponse(requestFormPage(request.query())); });
    http.route(QStringLiteral("/formmailgonder.aspx"), QHttpServerRequest::Method::Post,
               [](const QHttpServerRequest &request) {
                   // The body is decoded once, and the same values refill the form on any error
                   // that sends the sender back to it.
                   const QUrlQuery values = decodeFormBody(request.body());
                   QString missing;
                   try {
                       missing = storeRequest(values, request.remoteAddress());
                   } catch (const ServerError &e) {
                       // Only these two classes send the form back with its entries, marked 400 or
                       // 429. Any other ServerError gives a 500 page with no form.
                       if (e.className() == QLatin1StringView("ETooManyRequests") || e.className() == QLatin1StringView("EBadRequest"))
                           return htmlResponse(requestFormPage(values, e.message()),
                                               e.className() == QLatin1StringView("EBadRequest")
                                                   ? QHttpServerResponder::StatusCode::BadRequest
                                                   : QHttpServerResponder::StatusCode::TooManyRequests);
                       return htmlResponse(page(QStringLiteral("<div class=\"msg\">İsteğiniz kaydedilemedi: ")
                                                       + htmlEscaped(e.message())
                                                       + QStringLiteral("<br>Lütfen daha sonra tekrar deneyin.</div>")),
                                           QHttpServerResponder::StatusCode::InternalServerError);
                   }
                   // A missing or invalid field re-shows the filled form with its message above
                   // it.
                   if (!missing.isEmpty())
                       return htmlResponse(requestFormPage(values, missing));
                   // The thanks page repeats the escaped workstation id so the sender can quote
                   // it.
                   return htmlResponse(page(QStringLiteral("<div class=\"msg ok\">İsteğiniz alınmıştır. Teşekkür ederiz; "
                                                   "kaydınız yapıldığında size haber verilecektir.</div>"
                                                   "<p class=\"id\">Bilgisayar ID: ")
                                    + htmlEscaped(value(values, "id")) + QStringLiteral("</p>")));
               });
}

} // namespace server
