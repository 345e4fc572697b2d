// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/web/paymentpage.h"

#include "common/money.h"
#include "server/methods/account.h"
#include "server/methods/cardpayment.h"
#include "server/methods/requestlimits.h"
#include "server/store/error.h"
#include "server/store/store.h"
#include "server/web/requestform.h"
#include "server/web/webpage.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QLocale>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace server {

using store::exec;
using store::scalar;

namespace {

// The query limit is enforced in check() (GET only), the body limit in takePayment (413), and the
// text limit cuts every decoded value.
constexpr qsizetype MaxQueryBytes = 4096;
constexpr qsizetype MaxBodyBytes = 16 * 1024;
constexpr qsizetype MaxTextChars = 200;

QMutex g_limitsMutex;
// Copied out under g_limitsMutex by paymentLimits(), so a request works with one consistent set
// even if a reload replaces it midway.
PaymentLimits g_limits;

// The demo takes only published test card numbers, so a real card typed in
// by mistake is refused instead of "paid".
const char *const TestCards[] = {"4111111111111111", "4012888888881881", "4242424242424242",
                                 "5555555555554444", "5105105105105100", "378282246310005"};

using Status = QHttpServerResponder::StatusCode;

QString money(double amount)
{
    // Turkish grouping and decimal comma with two places: 1234.5 becomes "1.234,50".
    return QLocale(QLocale::Turkish, QLocale::Turkey).toString(amount, 'f', 2);
}

QString newFormKey()
{
    // Four 32-bit words from the system generator, each written as eight zero-padded hex digits,
    // give 32 lower-case hex characters: exactly the shape isFormKey accepts.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString key;
    for (quint32 w : words)
        key += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
    return key;
}

bool isFormKey(const QString &key)
{
    // Anything else is refused before the key is used in a query.
    static const QRegularExpression shape(QStringLiteral("^[0-9a-f]{32}$"));
    return shape.match(key).hasMatch();
}

// "4111 11** **** 1111": the first six and the last four digits.
QString maskedCard(const QString &digits)
{
    // For a 16-digit card: 6 digits, 6 stars and 4 digits, then a blank inserted at 4, 9 and 14,
    // so "4111111111111111" gives "4111 11** **** 1111". Called only after checkCard passed, so
    // digits holds at least 13 characters.
    QString masked = digits.left(6) + QString(digits.size() - 10, u'*') + digits.right(4);
    for (qsizetype i = 4; i < masked.size(); i += 5)
        masked.insert(i, u' ');
    return masked;
}

// --- the address the client builds

// What the page was opened with. The client encodes its address in one pass,
// so an "&" or "=" inside the firm name arrives unescaped and splits the
// query; the firm name is therefore read as everything between "firmasi="
// and the last "&bakiye=", which the client always puts at the end.
struct PageKeys
{
    QString carino, sube, firmasi, bakiye;
    // Indexed as in check(): 0 carino, 1 sube, 2 firmasi, 3 bakiye; check() reports the first one
    // still false.
    bool has[4] = {false, false, false, false};
};

QString decoded(QByteArrayView raw)
{
    // Each value is cut to MaxTextChars after decoding.
    return QUrl::fromPercentEncoding(raw.toByteArray()).left(MaxTextChars);
}

PageKeys readKeys(const QByteArray &query)
{
    PageKeys k;
    const QList<QByteArray> items = query.split('&');
    // The first carino and sube win, while the last bakiye wins; firmasi is skipped here and taken
    // from the raw query below.
    for (const QByteArray &item : items) {
        const qsizetype eq = item.indexOf('=');
        const QByteArray key = eq < 0 ? item : item.left(eq);
        const QString value = eq < 0 ? QString() : decoded(QByteArrayView(item).sliced(eq + 1));
        if (key == "carino" && !k.has[0]) {
            k.carino = value;
            k.has[0] = true;
        } else if (key == "sube" && !k.has[1]) {
            k.sube = value;
            k.has[1] = true;
        } else if (key == "bakiye") {
            k.bakiye = value;
            k.has[3] = true;
        }
    }
    // "firmasi=" counts only at the start or after "&", so a name containing "xfirmasi=" does not
    // start it.
    const qsizetype firm = query.startsWith("firmasi=") ? 0 : query.indexOf("&firmasi=");
    if (firm >= 0) {
        const qsizetype from = query.indexOf('=', firm) + 1;
        // Example: "carino=5&sube=A&firmasi=X&Y=Z&bakiye=10" gives the firm "X&Y=Z". Without an
        // "&bakiye=" after the name it ends at the next "&", else at the query's end.
        qsizetype to = query.lastIndexOf("&bakiye=");
        if (to < from)
            to = query.indexOf('&', from);
        if (to < from)
            to = query.size();
        k.firmasi = decoded(QByteArrayView(query).sliced(from, to - from));
        k.has[2] = true;
    }
    return k;
}

// The account of a page opened with valid keys; else the reason, in the
// words the page shows.
struct Checked
{
    int carino = 0;
    double bakiye = 0;
    QString problem;
};

Checked check(const PageKeys &k, qsizetype querySize)
{
    Checked c;
    static const char *const names[] = {"carino", "sube", "firmasi", "bakiye"};
    // Checks run in this order and the first failure is the message: length, missing keys, account
    // number, blank branch or firm, balance, and then the account's existence.
    if (querySize > MaxQueryBytes) {
        c.problem = QStringLiteral("Ödeme sayfasının adresi çok uzun.");
        return c;
    }
    for (int i = 0; i < 4; ++i) {
        if (!k.has[i]) {
            c.problem = QStringLiteral("Ödeme sayfasının adresinde \"%1\" bilgisi eksik.").arg(QLatin1StringView(names[i]));
            return c;
        }
    }
    // One to nine digits keeps the number within int; the > 0 test rejects "0" and "000".
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,9}$"));
    if (!number.match(k.carino).hasMatch() || k.carino.toInt() <= 0) {
        c.problem = QStringLiteral("Ödeme sayfasının adresindeki cari numarası geçersiz.");
        return c;
    }
    if (k.sube.trimmed().isEmpty() || k.firmasi.trimmed().isEmpty()) {
        c.problem = QStringLiteral("Ödeme sayfasının adresinde şube ya da firma adı boş.");
        return c;
    }
    const std::optional<double> bakiye = parseAmount(k.bakiye);
    if (!bakiye) {
        c.problem = QStringLiteral("Ödeme sayfasının adresindeki bakiye geçersiz.");
        return c;
    }
    c.carino = k.carino.toInt();
    c.bakiye = *bakiye;
    // Runs only when the keys are well formed; an unknown account leaves carino and bakiye set, so
    // callers must look at problem first.
    if (!scalar(store::database(), QStringLiteral("SELECT carino FROM musteri WHERE carino = ?"), {c.carino}).isValid())
        c.problem = QStringLiteral("%1 numaralı cari hesap bulunamadı.").arg(c.carino);
    return c;
}

// --- pages

QByteArray page(const QString &body)
{
    return webPage(QStringLiteral("Zelvar Otomotiv Sanal Pos"), QStringLiteral("Sanal Pos ile Ödeme"), body);
}

QString factsTable(const std::initializer_list<std::pair<QString, QString>> &facts, const QString &amountCaption)
{
    // Captions and values are escaped; the row whose caption equals amountCaption gets class
    // "amount".
    QString html = QStringLiteral("<table class=\"facts\">");
    for (const auto &[caption, value] : facts) {
        html += QStringLiteral("<tr><td>%1</td><td%2>%3</td></tr>")
                    .arg(htmlEscaped(caption),
                         caption == amountCaption ? QStringLiteral(" class=\"amount\"") : QString(), htmlEscaped(value));
    }
    return html + QStringLiteral("</table>");
}

// Defaults to 400; every variant tells the user that no payment was taken.
QHttpServerResponse problemPage(const QString &problem, Status status = Status::BadRequest)
{
    return htmlResponse(page(QStringLiteral("<div class=\"msg\">") + htmlEscaped(problem)
                             + QStringLiteral("<br>Lütfen ödemeyi B2B programındaki \"Sanal Pos\" sayfasından yeniden "
                                              "başlatınız. Herhangi bir ödeme alınmadı.</div>")),
                        status);
}

struct FormValues
{
    QString carino, sube, firmasi, bakiye, key, tutar, sahibi;
    // In showForm it is the computed ceiling; in takePayment it is reread from the issued form
    // row, never taken from the posted fields.
    double limit = 0;
};

QByteArray formPage(const FormValues &v, const QString &message)
{
    QString body = QStringLiteral("<h1>Kredi Kartı ile Cari Ödeme</h1>");
    // A balance that parses is shown formatted, else as it came in the address.
    const std::optional<double> bakiye = parseAmount(v.bakiye);
    body += factsTable({{QStringLiteral("Cari No"), v.carino},
                        {QStringLiteral("Firma"), v.firmasi},
                        {QStringLiteral("Şube"), v.sube},
                        {QStringLiteral("Güncel Bakiye"), (bakiye ? money(*bakiye) : v.bakiye) + QStringLiteral(" TL")}},
                       QStringLiteral("Güncel Bakiye"));
    if (!message.isEmpty())
        body += QStringLiteral("<div class=\"msg\">") + htmlEscaped(message) + QStringLiteral("</div>");
    body += QStringLiteral("<p class=\"hint\">Bu ödeme ile en çok %1 TL ödenebilir.</p>").arg(money(v.limit));
    body += QStringLiteral("<form method=\"post\" action=\"pomika.html\" autocomplete=\"off\">");
    // The page keys travel back as hidden fields so that the POST can run check() again; the form
    // key ties the POST to the row showForm stored.
    const std::pair<const char *, QString> hidden[] = {
        {"carino", v.carino}, {"sube", v.sube}, {"firmasi", v.firmasi}, {"bakiye", v.bakiye}, {"anahtar", v.key}};
    for (const auto &[name, value] : hidden) {
        body += QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">")
                    .arg(QLatin1StringView(name), htmlEscaped(value));
    }
    // Only the amount and the name are refilled after an error; the card fields always come back
    // empty.
    body += QStringLiteral("<label for=\"tutar\">Ödenecek Tutar (TL)</label>"
                           "<input id=\"tutar\" name=\"tutar\" inputmode=\"decimal\" value=\"%1\">"
                           "<label for=\"sahibi\">Kart Üzerindeki İsim</label>"
                           "<input id=\"sahibi\" name=\"sahibi\" value=\"%2\">"
                           "<label for=\"kartno\">Kart Numarası</label>"
                           "<input id=\"kartno\" name=\"kartno\" inputmode=\"numeric\" placeholder=\"0000 0000 0000 0000\">"
                           "<div class=\"row\"><div><label for=\"skt\">Son Kullanma (AA/YY)</label>"
                           "<input id=\"skt\" name=\"skt\" placeholder=\"AA/YY\"></div>"
                           "<div><label for=\"cvc\">Güvenlik Kodu</label>"
                           "<input id=\"cvc\" name=\"cvc\" inputmode=\"numeric\" placeholder=\"CVC\"></div></div>"
                           "<button type=\"submit\">Ödemeyi Tamamla</button></form>"
                           "<p class=\"hint\">Bu bir demo ödeme sayfasıdır: karttan para çekilmez ve yalnızca test "
                           "kart numaraları (ör. 4111 1111 1111 1111) kabul edilir.</p>")
                .arg(htmlEscaped(v.tutar), htmlEscaped(v.sahibi));
    return page(body);
}

QByteArray receiptPage(const RecordedPayment &r, const QString &firmasi)
{
    // repeated selects the message saying no second charge was made.
    QString body = QStringLiteral("<div class=\"msg ok\">%1</div>")
                       .arg(r.repeated ? QStringLiteral("Bu ödeme daha önce alınmıştır; ikinci kez çekim yapılmadı.")
                                       : QStringLiteral("Ödemeniz alınmıştır. Teşekkür ederiz."));
    body += factsTable({{QStringLiteral("Makbuz No"), QString::number(r.sirano)},
                        {QStringLiteral("Evrak No"), r.evrak},
                        {QStringLiteral("Firma"), firmasi},
                        {QStringLiteral("Tarih"), r.when.toString(QStringLiteral("dd.MM.yyyy HH:mm"))},
                        {QStringLiteral("Kart No"), r.card},
                        {QStringLiteral("Tutar"), money(r.amount) + QStringLiteral(" TL")}},
                       QStringLiteral("Tutar"));
    body += QStringLiteral("<p class=\"hint\">Ödeme cari ekstrenizde tahsilat olarak görünür; makbuzu B2B programında "
                           "tahsilat satırını açıp \"PDF Al\" ile alabilirsiniz.</p>");
    return page(body);
}

// --- the card form

struct CardCheck
{
    QString digits;
    QString problem;
};

CardCheck checkCard(const QString &number, const QString &expiry, const QString &cvc)
{
    CardCheck c;
    // Blanks and dashes are dropped; any other non-digit becomes 'x', so such input can never
    // equal a test card number.
    for (QChar ch : number) {
        if (ch.isDigit())
            c.digits += ch;
        else if (ch != u' ' && ch != u'-')
            c.digits += u'x';
    }
    const bool known = std::any_of(std::begin(TestCards), std::end(TestCards),
                                   [&](const char *card) { return c.digits == QLatin1StringView(card); });
    static const QRegularExpression expiryShape(QStringLiteral("^\\s*(\\d{2})\\s*/\\s*(\\d{2})\\s*$"));
    static const QRegularExpression cvcShape(QStringLiteral("^\\d{3,4}$"));
    const QRegularExpressionMatch e = expiryShape.match(expiry);
    const QDate today = QDate::currentDate();
    // Only the first failure is reported: length 13–19 and Luhn, then test card, then month 01–12,
    // then expiry, then CVC.
    if (c.digits.size() < 13 || c.digits.size() > 19 || !luhnValid(c.digits))
        c.problem = QStringLiteral("Kart numarası geçersiz.");
    else if (!known)
        c.problem = QStringLiteral("Bu demo sayfası yalnızca test kartlarını kabul eder (ör. 4111 1111 1111 1111).");
    else if (!e.hasMatch() || e.captured(1).toInt() < 1 || e.captured(1).toInt() > 12)
        c.problem = QStringLiteral("Son kullanma tarihi AA/YY biçiminde olmalıdır.");
    else if (2000 + e.captured(2).toInt() < today.year()
             || (2000 + e.captured(2).toInt() == today.year() && e.captured(1).toInt() < today.month()))
        c.problem = QStringLiteral("Kartın son kullanma tarihi geçmiş.");
    else if (!cvcShape.match(cvc.trimmed()).hasMatch())
        c.problem = QStringLiteral("Güvenlik kodu 3 ya da 4 rakam olmalıdır.");
    return c;
}

QString nowIso()
{
    // Same format as the bitis values written in showForm, so the SQL text comparisons against it
    // order by time.
    return QDateTime::currentDateTime().toString(Qt::ISODate);
}

const QString HttpsOnly = QStringLiteral("Ödeme yalnızca güvenli bağlantı (https) üzerinden alınır.");

// GET: a form for a payment the server starts here, with a key of its own
// bound to the account, to at most what the account owes and to a short
// time.
// What a handler needs of a request, taken on the web side's thread: the
// work runs on a worker.
struct PageRequest
{
    // Copied on the web side's thread so that the worker never touches the QHttpServerRequest.
    QByteArray query;
    QByteArray body;
    QHostAddress remote;
};

QHttpServerResponse showForm(const PageRequest &request, bool secure)
{
    const QByteArray query = request.query;
    const PageKeys keys = readKeys(query);
    // The address is validated before the https test, so a bad link gets its own message even over
    // plain HTTP.
    const Checked checked = check(keys, query.size());
    if (!checked.problem.isEmpty())
        return problemPage(checked.problem);
    if (!secure)
        return problemPage(HttpsOnly, Status::Forbidden);
    const PaymentLimits limits = paymentLimits();
    const QString address = addressKey(request.remote).toString();
    try {
        QSqlDatabase db = store::database();
        const double owed = accountBalance(db, checked.carino);
        // Example: owing 1500 with a ceiling of 1000 gives a limit of 1000. A zero or negative
        // balance (credit) falls below 0.01 and gets a plain 200 notice.
        const double limit = RoundMoney(std::min(owed, limits.ceiling));
        if (limit < 0.01)
            return problemPage(QStringLiteral("Cari hesabınızda ödenecek açık bakiye bulunmuyor."), Status::Ok);
        // The amount is prefilled with the address's balance when it is positive, capped at the
        // limit, else with the limit: a balance of 250 gives "250,00".
        FormValues v{QString::number(checked.carino), keys.sube, keys.firmasi, keys.bakiye, newFormKey(),
                     money(checked.bakiye > 0 ? std::min(checked.bakiye, limit) : limit), QString(), limit};
        // The cleanup, per-address count and insert share one transaction; an early return rolls
        // the cleanup back together with it.
        store::Transaction t(db);
        exec(db, QStringLiteral("DELETE FROM odeme_formu WHERE bitis < ?"), {nowIso()});
        // Expired forms were removed first, so only live forms count against formsPerAddress.
        if (scalar(db, QStringLiteral("SELECT COUNT(*) FROM odeme_formu WHERE ag_adresi = ?"), {address}).toInt()
            >= limits.formsPerAddress)
            return problemPage(QStringLiteral("Bu adresten çok fazla ödeme sayfası açıldı; lütfen biraz sonra tekrar"
                                              " deneyiniz."),
                               Status::TooManyRequests);
        exec(db, QStringLiteral("INSERT INTO odeme_formu (anahtar, carino, azami, bitis, ag_adresi) VALUES (?, ?, ?, ?, ?)"),
             {v.key, checked.carino, limit,
              QDateTime::currentDateTime().addSecs(60 * limits.formMinutes).toString(Qt::ISODate), address});
        t.commit();
        return htmlResponse(formPage(v, {}));
    } catch (const ServerError &e) {
        return problemPage(QStringLiteral("Ödeme sayfası hazırlanamadı: ") + e.message(), Status::InternalServerError);
    }
}

// A payment made with this form already: shown again, nothing recorded.
std::optional<RecordedPayment> madeWith(QSqlDatabase db, const QString &key)
{
    // Only key and carino are filled in: recordCardPayment is called for a lookup, not with a real
    // amount.
    CardPayment made;
    made.key = key;
    QSqlQuery done = exec(db, QStringLiteral("SELECT carino FROM sanalpos WHERE anahtar = ?"), {key});
    if (!done.next())
        return std::nullopt;
    made.carino = done.value(0).toInt();
    done.finish();
    // Card payments are never removed: this finds the one made, records nothing.
    return recordCardPayment(db, made);
}

QHttpServerResponse takePayment(const PageRequest &request, bool secure)
{
    // The https test comes first here: posted card data is not examined over plain HTTP at all.
    if (!secure)
        return problemPage(HttpsOnly, Status::Forbidden);
    if (request.body.size() > MaxBodyBytes)
        return QHttpServerResponse(Status::PayloadTooLarge);
    const QUrlQuery form = decodeFormBody(request.body);
    auto field = [&form](const char *name) {
        return form.queryItemValue(QLatin1StringView(name), QUrl::FullyDecoded).left(MaxTextChars);
    };
    PageKeys keys;
    keys.carino = field("carino");
    keys.sube = field("sube");
    keys.firmasi = field("firmasi");
    keys.bakiye = field("bakiye");
    // The fields all come from the form, so check() treats each as present and an empty one fails
    // as blank; querySize 0 skips the address length test.
    for (bool &has : keys.has)
        has = true;
    const Checked checked = check(keys, 0);
    if (!checked.problem.isEmpty())
        return problemPage(checked.problem);
    FormValues v{QString::number(checked.carino), keys.sube, keys.firmasi, keys.bakiye, field("anahtar"),
                 field("tutar"), field("sahibi").trimmed()};
    if (!isFormKey(v.key))
        return problemPage(QStringLiteral("Ödeme formu geçersiz."));
    try {
        QSqlDatabase db = store::database();
        // A form sent again after success, such as a reload, shows the same receipt instead of
        // charging twice.
        if (const std::optional<RecordedPayment> done = madeWith(db, v.key))
            return htmlResponse(receiptPage(*done, v.firmasi));
        // Only a form this server issued, for this account, in time.
        QSqlQuery issued = exec(db, QStringLiteral("SELECT azami FROM odeme_formu WHERE anahtar = ? AND carino = ? AND bitis >= ?"),
                                {v.key, checked.carino, nowIso()});
        if (!issued.next())
            return problemPage(QStringLiteral("Ödeme formunun süresi dolmuş ya da form bu sunucudan alınmamış."));
        // The limit comes from the stored row, so editing the hidden bakiye cannot raise it.
        v.limit = issued.value(0).toDouble();
        issued.finish();
        const std::optional<double> amount = parseAmount(v.tutar);
        QString problem;
        if (!amount || *amount <= 0)
            problem = QStringLiteral("Ödenecek tutar geçersiz.");
        else if (*amount > v.limit + 0.001)
            problem = QStringLiteral("Ödenecek tutar en çok %1 TL olabilir (açık bakiyeniz).").arg(money(v.limit));
        else if (v.sahibi.isEmpty())
            problem = QStringLiteral("Kart üzerindeki ismi giriniz.");
        // The card is checked even when an earlier problem was found, but its message shows only
        // if nothing came before it.
        const CardCheck card = checkCard(field("kartno"), field("skt"), field("cvc"));
        if (problem.isEmpty())
            problem = card.problem;
        // The form comes back with 422 and the same key, which stays valid until it expires.
        if (!problem.isEmpty())
            return htmlResponse(formPage(v, problem), Status::UnprocessableEntity);

        // The payment carries only the masked number, never the full digits.
        CardPayment payment{checked.carino, *amount, v.sahibi, maskedCard(card.digits), v.key,
                            QDateTime::currentDateTime()};
        {
            store::Transaction t(db);
            // The key is used up with the payment, once: a second sending at
            // the same time finds it gone and shows the payment made.
            if (exec(db, QStringLiteral("DELETE FROM odeme_formu WHERE anahtar = ? AND carino = ?"), {v.key, checked.carino})
                    .numRowsAffected()
                == 1) {
                const RecordedPayment recorded = recordCardPayment(db, payment);
                t.commit();
                return htmlResponse(receiptPage(recorded, v.firmasi));
            }
        }
        // Zero rows: another request took the key, or it expired and was removed; a payment found
        // under the key shows its receipt, otherwise the form is refused.
        if (const std::optional<RecordedPayment> done = madeWith(db, v.key))
            return htmlResponse(receiptPage(*done, v.firmasi));
        return problemPage(QStringLiteral("Ödeme formunun süresi dolmuş ya da form bu sunucudan alınmamış."));
    } catch (const ServerError &e) {
        return problemPage(QStringLiteral("Ödeme kaydedilemedi: ") + e.message(), Status::InternalServerError);
    }
}

} // namespace

void setPaymentLimits(const PaymentLimits &limits)
{
    QMutexLocker lock(&g_limitsMutex);
    // Read by paymentLimits() on the workers; held under the mutex so a reload can replace the
    // limits while requests run.
    g_limits = limits;
}

PaymentLimits paymentLimits()
{
    QMutexLocker lock(&g_limitsMutex);
    return g_limits;
}

void registerPaymentPage(QHttpServer &http, bool secure, QThreadPool *workers)
{
    // Keys, payments and receipt PDFs are made on the workers, several at
    // once; the web side's thread only reads and writes the connections.
    const auto taken = [](const QHttpServerRequest &request) {
        // The query is taken fully encoded so that readKeys sees the raw "&" and "=" separators
        // and decodes each value itself.
        return PageRequest{request.url().query(QUrl::FullyEncoded).toUtf8(), request.body(), request.remoteAddress()};
    };
    http.route(QStringLiteral("/pomika.html"), QHttpServerRequest::Method::Get,
               [secure, workers, taken](const QHttpServerRequest &request) {
                   // GET and POST share the path; secure is fixed per server, so a plain-HTTP
                   // server's handlers always refuse payments.
                   return QtConcurrent::run(workers, [secure, page = taken(request)] { return showForm(page, secure); });
               });
    http.route(QStringLiteral("/pomika.html"), QHttpServerRequest::Method::Post,
               [secure, workers, taken](const QHttpServerRequest &request) {
                   return QtConcurrent::run(workers, [secure, page = taken(request)] { return takePayment(page, secure); });
               });
}

} // namespace server
