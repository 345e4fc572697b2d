// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// One mail through the distributor's relay with libcurl's SMTP. The outcome
// tells apart what may be tried again (nothing was accepted) from what must
// not: a mail whose every byte went out without an answer may have been
// delivered, and a mail is never sent twice.
#include "server/mail/smtp.h"

#include "server/mail/message.h"

#include <QHostAddress>

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace server::mail {

namespace {

// State shared with readPayload through CURLOPT_READDATA. It lives on sendMail's stack for the
// whole of curl_easy_perform.
struct Upload
{
    const QByteArray *data = nullptr;
    qsizetype offset = 0;
    bool finished = false; ///< curl has the whole mail: it may have reached the relay
};

// curl's read callback. It hands out the next slice of the message, at most size*count bytes, and
// returns 0 at the end. Example: a 100 byte mail and a 64 byte buffer give 64, then 36 (finished
// is set), then 0.
size_t readPayload(char *buffer, size_t size, size_t count, void *user)
{
    auto *u = static_cast<Upload *>(user);
    const qsizetype room = qsizetype(size * count);
    const qsizetype left = u->data->size() - u->offset;
    if (left <= 0) {
        u->finished = true;
        return 0;
    }
    const qsizetype n = std::min(room, left);
    std::memcpy(buffer, u->data->constData() + u->offset, size_t(n));
    u->offset += n;
    // The last bytes are curl's now: from here on they may reach the relay.
    if (u->offset == u->data->size())
        u->finished = true;
    return size_t(n);
}

// curl_global_init must run once per process before other curl calls. call_once keeps that true
// when several threads send at the same time.
void initialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1StringView("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

// Surrounding blanks and case are ignored. For an unknown word, *security is left as it was and
// false is returned.
bool securityFrom(const QString &text, Security *security)
{
    const QString t = text.trimmed().toLower();
    if (t == u"starttls")
        *security = Security::StartTls;
    else if (t == u"tls")
        *security = Security::Tls;
    else if (t == u"none")
        *security = Security::None;
    else
        return false;
    return true;
}

// Checks run in this order and the first problem found is returned. An empty host means delivery
// is off, so nothing else is checked.
SettingsProblem settingsProblem(const SmtpSettings &s)
{
    if (!s.enabled())
        return {};
    if (s.port < 1 || s.port > 65535)
        return {QStringLiteral("mail-port"), QStringLiteral("1 ile 65535 arasında olmalı")};
    if (!isMailAddress(s.from))
        return {QStringLiteral("mail-from"), QStringLiteral("gönderen, bir e-posta adresi olmalı (\"%1\")").arg(s.from)};
    if (!isMailAddress(s.staff))
        return {QStringLiteral("mail-to"), QStringLiteral("isteklerin gideceği bir e-posta adresi olmalı (\"%1\")").arg(s.staff)};
    // Without TLS, the password and the mails would cross the network in clear, so None is
    // accepted only for a loopback host.
    if (s.security == Security::None && !isLoopbackHost(s.host))
        return {QStringLiteral("mail-tls"),
                QStringLiteral("none yalnızca bu makinedeki bir posta sunucusuyla kullanılabilir; %1 için starttls ya da tls seçin")
                    .arg(s.host)};
    if (!s.user.isEmpty() && s.password.isEmpty())
        return {QStringLiteral("mail-user"), QStringLiteral("kullanıcı verildi ama şifre yok (mail-password-file)")};
    if (s.timeoutSeconds < 1)
        return {QStringLiteral("mail-timeout"), QStringLiteral("en az 1 saniye olmalı")};
    return {};
}

SendOutcome sendMail(const SmtpSettings &s, const QString &recipient, const QByteArray &message)
{
    initialiseOnce();
    CURL *curl = curl_easy_init();
    if (!curl)
        return {SendOutcome::Retry, QStringLiteral("libcurl başlatılamadı")};
    // Tls uses the smtps scheme, with TLS from the first byte; the other two use smtp. A host
    // containing a colon is an IPv6 literal, and it is put in brackets so its colons are not read
    // as the port separator.
    const QByteArray url = QStringLiteral("%1://%2:%3")
                               .arg(s.security == Security::Tls ? QStringLiteral("smtps") : QStringLiteral("smtp"),
                                    s.host.contains(u':') ? u'[' + s.host + u']' : s.host)
                               .arg(s.port)
                               .toUtf8();
    const QByteArray from = '<' + s.from.toUtf8() + '>';
    const QByteArray to = '<' + recipient.toUtf8() + '>';
    const QByteArray user = s.user.toUtf8();
    const QByteArray password = s.password.toUtf8();
    const QByteArray ca = s.caFile.toUtf8();
    // curl keeps the recipient list and the error buffer by pointer, so both must outlive
    // curl_easy_perform. The list is freed only after it returns.
    curl_slist *recipients = curl_slist_append(nullptr, to.constData());
    Upload upload{&message};
    char error[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    // Only SMTP and SMTPS are allowed, whatever scheme the URL carries.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // No signals are used for time-outs, which matters when mails are sent from threads other than
    // the main one.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    // Connecting gets at most 15 seconds, or the whole time-out when that is shorter.
    // CURLOPT_TIMEOUT bounds the entire exchange.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(std::min(15, s.timeoutSeconds)));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(s.timeoutSeconds));
    // STARTTLS is required, not tried: a relay that does not offer it gets
    // neither the password nor the mail.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(s.security == Security::None ? CURLUSESSL_NONE : CURLUSESSL_ALL));
    // Without a CA file, curl uses its default trust store.
    if (!ca.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
    if (!user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readPayload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));

    const CURLcode rc = curl_easy_perform(curl);
    long code = 0;
    // The last SMTP reply code must be read before the handle is cleaned up. It stays 0 when no
    // reply came.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);

    if (rc == CURLE_OK)
        return {SendOutcome::Sent, QString()};
    // The error buffer is used when curl filled it, otherwise curl's text for the code. " (SMTP
    // 450)", for example, is appended when the relay answered.
    const QString detail = QStringLiteral("%1%2")
                               .arg(QString::fromUtf8(*error ? error : curl_easy_strerror(rc)))
                               .arg(code > 0 ? QStringLiteral(" (SMTP %1)").arg(code) : QString());
    // This check comes before the 5xx test. An authentication refusal carries a 5xx code (535),
    // but it can pass once the credentials are corrected, so the mail is kept for another try.
    if (rc == CURLE_LOGIN_DENIED)
        return {SendOutcome::Retry, QStringLiteral("posta sunucusu kullanıcı adını ya da şifreyi kabul etmedi: %1").arg(detail)};
    if (code >= 500 && code < 600)
        return {SendOutcome::Failed, QStringLiteral("posta sunucusu reddetti: %1").arg(detail)};
    if (code >= 400 && code < 500)
        return {SendOutcome::Retry, QStringLiteral("posta sunucusu şimdilik kabul etmedi: %1").arg(detail)};
    // Reached only when there was no 4xx or 5xx reply. Once every byte was handed to curl, a
    // missing answer cannot be told from a delivery whose reply was lost, so the mail is not sent
    // again.
    if (upload.finished)
        return {SendOutcome::Uncertain,
                QStringLiteral("posta gönderildi ama sunucudan yanıt gelmedi; ulaşıp ulaşmadığı bilinmiyor: %1").arg(detail)};
    // A relay that does not offer STARTTLS when it is required ends here, and nothing was sent.
    if (rc == CURLE_USE_SSL_FAILED)
        return {SendOutcome::Retry, QStringLiteral("posta sunucusu STARTTLS sunmuyor; posta şifresiz gönderilmedi: %1").arg(detail)};
    return {SendOutcome::Retry, QStringLiteral("posta sunucusuna ulaşılamadı: %1").arg(detail)};
}

} // namespace server::mail
