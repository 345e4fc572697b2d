// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/lib/requestform.h"

#include "server/lib/call.h"
#include "server/lib/store.h"

#include <QDateTime>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>

namespace server {

namespace {

// Every field that value() reads is cut to its first 2000 QString characters before it is echoed
// into HTML or bound into the insert.
constexpr qsizetype MaxFieldChars = 2000;

// One editable form field: key is both the form name and the istek_formu column, and caption is
// the label text, which storeRequest also returns when the field is required but empty.
struct Field
{
    const char *key;
    const char *caption;
    bool required;
    // When true the field is drawn as a textarea instead of a single-line input.
    bool multiLine;
};

// Order matters: requestFormPage draws the fields in this order, and storeRequest binds their
// trimmed values in this order, which must match the INSERT column list from firmaadi through
// aciklama.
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

// An absent key gives an empty string, so callers can't tell missing from blank; the value is
// fully percent-decoded before truncation.
QString value(const QUrlQuery &values, const char *key)
{
    return values.queryItemValue(QLatin1StringView(key), QUrl::FullyDecoded).left(MaxFieldChars);
}

// All user-supplied text and error messages pass through here before entering the page, including
// values placed inside double-quoted attributes.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

const char *const Style =
    "body{font-family:Tahoma,'DejaVu Sans',sans-serif;background:#f2f3f5;margin:0;color:#222}"
    "header{background:#23262b;color:#fff;padding:14px 24px;border-bottom:4px solid #E20A17}"
    "header b{color:#E20A17}main{max-width:640px;margin:18px auto;background:#fff;padding:18px 24px;"
    "border:1px solid #d5d8dc;border-radius:4px}h1{font-size:18px;margin:0 0 12px}"
    "label{display:block;font-size:13px;font-weight:bold;margin-top:8px}"
    "input,textarea{width:100%;box-sizing:border-box;padding:6px;border:1px solid #b9bec4;font-size:13px}"
    "textarea{height:70px}.id{font-size:12px;color:#555}.msg{background:#fdecea;border:1px solid #E20A17;"
    "padding:8px;margin-bottom:10px}.ok{background:#e8f5e9;border-color:#2e7d32}"
    "button{margin-top:14px;background:#E20A17;color:#fff;border:0;padding:9px 22px;font-weight:bold}";

// Wraps a body fragment in the full document with the inline stylesheet and returns UTF-8 bytes;
// body is inserted unchanged, so callers must escape user text first.
QByteArray page(const QString &body)
{
    return (QStringLiteral("<!DOCTYPE html><html lang=\"tr\"><head><meta charset=\"utf-8\">"
                           "<title>Zelvar Otomotiv B2B İstek Formu</title><style>")
            + QLatin1StringView(Style)
            + QStringLiteral("</style></head><body><header><b>ZELVAR</b> OTOMOTİV &mdash; B2B İstek Formu</header>"
                             "<main>")
            + body + QStringLiteral("</main></body></html>"))
        .toUtf8();
}

QHttpServerResponse html(const QByteArray &bytes)
{
    return QHttpServerResponse(QByteArray("text/html; charset=utf-8"), bytes);
}

// Runs before every insert, so the table exists on first use; the id column type depends on the
// backend, and the INSERT leaves id out so the database assigns it.
void ensureTable(QSqlDatabase db)
{
    const bool pg = store::config().isPostgres();
    store::exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS istek_formu (id ")
                        + (pg ? QStringLiteral("BIGSERIAL PRIMARY KEY") : QStringLiteral("INTEGER PRIMARY KEY"))
                        + QStringLiteral(", carino TEXT NOT NULL, kullanici TEXT NOT NULL, idsi TEXT NOT NULL,"
                                         " firmaadi TEXT NOT NULL, yetkili TEXT NOT NULL, telefon TEXT NOT NULL,"
                                         " mail TEXT NOT NULL, adres TEXT NOT NULL, ilce TEXT NOT NULL,"
                                         " sehir TEXT NOT NULL, vd TEXT NOT NULL, vn TEXT NOT NULL,"
                                         " aciklama TEXT NOT NULL, zaman TEXT NOT NULL)"));
}

} // namespace

// Form bodies encode spaces as '+', which QUrlQuery would keep as a literal plus, so each '+'
// becomes "%20" first; a typed plus arrives as "%2B" and survives. Example: "yetkili=Ali+Veli"
// yields "Ali Veli".
QUrlQuery decodeFormBody(const QByteArray &body)
{
    QByteArray plain = body;
    plain.replace('+', "%20");
    return QUrlQuery(QString::fromUtf8(plain));
}

// Refills every field from values, so a rejected submission shows what the user typed; a non-empty
// message is shown in a box above the form.
QByteArray requestFormPage(const QUrlQuery &values, const QString &message)
{
    QString body = QStringLiteral("<h1>Bayi Kayıt İsteği</h1>"
                                  "<p>Bu bilgisayar henüz kayıtlı değil. Bilgilerinizi gönderin; kaydınız "
                                  "yapıldığında size haber verilecektir.</p>");
    if (!message.isEmpty())
        body += QStringLiteral("<div class=\"msg\">") + escaped(message) + QStringLiteral("</div>");
    // On GET the id comes from the query string; on POST it comes back from the hidden input, so
    // it survives the round trip.
    body += QStringLiteral("<p class=\"id\">Bilgisayar ID: ") + escaped(value(values, "id"))
        + QStringLiteral("</p><form method=\"post\" action=\"formmailgonder.aspx\">");
    // carino, kullanici and id can't be edited on the page; they ride along as hidden inputs so
    // the POST handler can store them.
    for (const char *key : {"carino", "kullanici", "id"}) {
        body += QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">")
                    .arg(QLatin1StringView(key), escaped(value(values, key)));
    }
    for (const Field &f : Fields) {
        const QString name = QLatin1StringView(f.key);
        body += QStringLiteral("<label for=\"%1\">%2%3</label>")
                    .arg(name, QString::fromUtf8(f.caption), f.required ? QStringLiteral(" *") : QString());
        if (f.multiLine) {
            body += QStringLiteral("<textarea id=\"%1\" name=\"%1\">%2</textarea>").arg(name, escaped(value(values, f.key)));
        } else {
            body += QStringLiteral("<input id=\"%1\" name=\"%1\" value=\"%2\">").arg(name, escaped(value(values, f.key)));
        }
    }
    body += QStringLiteral("<button type=\"submit\">Gönder</button></form>");
    return page(body);
}

// Returns the caption of the first required field, in Fields order, that is empty or
// whitespace-only, without touching the database; returns an empty string after inserting.
// Exceptions from the store calls reach the caller.
QString storeRequest(const QUrlQuery &values)
{
    for (const Field &f : Fields) {
        if (f.required && value(values, f.key).trimmed().isEmpty())
            return QString::fromUtf8(f.caption);
    }
    QSqlDatabase db = store::database();
    ensureTable(db);
    // The three hidden values fill carino, kullanici and idsi untrimmed and aren't checked, so
    // they may be empty strings.
    QVariantList binds{value(values, "carino"), value(values, "kullanici"), value(values, "id")};
    for (const Field &f : Fields)
        binds << value(values, f.key).trimmed();
    // The current local time as ISO text goes into zaman, the last placeholder.
    binds << QDateTime::currentDateTime().toString(Qt::ISODate);
    store::exec(db,
                QStringLiteral("INSERT INTO istek_formu (carino, kullanici, idsi, firmaadi, yetkili, telefon, mail,"
                               " adres, ilce, sehir, vd, vn, aciklama, zaman)"
                               " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                binds);
    return {};
}

// Both routes use the path the form posts back to: GET shows the form, and POST validates and
// stores it.
void registerRequestForm(QHttpServer &http)
{
    http.route(QStringLiteral("/formmailgonder.aspx"), QHttpServerRequest::Method::Get,
               [](const QHttpServerRequest &request) { return html(requestFormPage(request.query())); });
    http.route(QStringLiteral("/formmailgonder.aspx"), QHttpServerRequest::Method::Post,
               [](const QHttpServerRequest &request) {
                   const QUrlQuery values = decodeFormBody(request.body());
                   // Stays empty unless storeRequest reports a missing required field.
                   QString missing;
                   try {
                       missing = storeRequest(values);
                   } catch (const ServerError &e) {
                       return QHttpServerResponse(QByteArray("text/html; charset=utf-8"),
                                                  page(QStringLiteral("<div class=\"msg\">İsteğiniz kaydedilemedi: ")
                                                       + escaped(e.message())
                                                       + QStringLiteral("<br>Lütfen daha sonra tekrar deneyin.</div>")),
                                                  QHttpServerResponder::StatusCode::InternalServerError);
                   }
                   // On a validation failure the form is shown again with the submitted values and
                   // "<caption> boş olamaz !" as its message.
                   if (!missing.isEmpty())
                       return html(requestFormPage(values, missing + QStringLiteral(" boş olamaz !")));
                   // The success page repeats the submitted computer id.
                   return html(page(QStringLiteral("<div class=\"msg ok\">İsteğiniz alınmıştır. Teşekkür ederiz; "
                                                   "kaydınız yapıldığında size haber verilecektir.</div>"
                                                   "<p class=\"id\">Bilgisayar ID: ")
                                    + escaped(value(values, "id")) + QStringLiteral("</p>")));
               });
}

} // namespace server
