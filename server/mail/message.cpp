// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/mail/message.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

namespace server::mail {

namespace {

// The request windows' captions of the fields a request mail carries, in
// the order the windows show them; fields not named here follow by name.
const char *const Captions[][2] = {
    {"firmaadi", "Firma Adı"},    {"yetkili", "Yetkili"},       {"kullaniciadi", "Kullanıcı Adı"},
    {"carino", "Cari No"},        {"carikod", "Cari Kod"},       {"mail", "Mail"},
    {"telefon", "Telefon"},       {"fax", "Fax"},                {"adres1", "Adres"},
    {"adres2", "Adres2"},         {"ilce", "İlçe"},              {"sehir", "Şehir"},
    {"vd", "Vergi Dairesi"},      {"vn", "Vergi No"},            {"kargoambar", "Kargo Ambar"},
    {"aranan", "Aranan"},         {"adet", "Adet"},              {"idsi", "Bilgisayar ID"},
    {"baslik", "Başlık"},
};

// Whatever a field of this name holds, it is not mailed: a password typed in
// a request, or its hash.
bool isSecretField(const QString &name)
{
    const QString n = name.toLower();
    return n.contains(u"sifre") || n.contains(u"şifre") || n.contains(u"parola") || n.contains(u"password");
}

QString oneLine(QString text)
{
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n\\t]+"));
    return text.replace(breaks, QStringLiteral(" ")).trimmed();
}

// An unstructured header's text as RFC 2047 encoded words of whole
// characters, folded, so no byte of it is read as a line break or a header.
QByteArray encodedWords(const QString &text)
{
    QByteArray out;
    QByteArray chunk;
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < text.size();) {
        // One user-visible character at a time never splits a surrogate pair.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray bytes = text.mid(i, n).toUtf8();
        if (chunk.size() + bytes.size() > 39)
            flush();
        chunk += bytes;
        i += n;
    }
    flush();
    return out.isEmpty() ? QByteArray("=?UTF-8?B?" "?=") : out;
}

QByteArray rfc5322Date(const QDateTime &date)
{
    const QDateTime local = date.toLocalTime();
    const int offset = local.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? u'-' : u'+')
                             .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
    return (QLocale::c().toString(local, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) + zone).toLatin1();
}

QString domainOf(const QString &address)
{
    const qsizetype at = address.lastIndexOf(u'@');
    return at < 0 ? QStringLiteral("localhost") : address.mid(at + 1);
}

} // namespace

bool isMailAddress(const QString &address)
{
    // Deliberately narrow: what an ERP or a dealer types as an address, and
    // nothing that could end an SMTP command or a header.
    static const QRegularExpression form(
        QStringLiteral("^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?"
                       "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*$"));
    return address.size() <= 254 && form.match(address).hasMatch();
}

QString recipientOf(const OutboxRow &row, const QString &staffAddress)
{
    return row.kind.isEmpty() || row.recipient.trimmed().isEmpty() ? staffAddress.trimmed() : row.recipient.trimmed();
}

QString bodyText(const OutboxRow &row)
{
    QStringList lines;
    if (!row.kind.isEmpty()) {
        // A notice for a dealer: its text as dalmiro-admin wrote it.
        lines << row.body;
    } else {
        if (!row.body.trimmed().isEmpty())
            lines << row.body.trimmed() << QString();
        lines << QStringLiteral("İstek: %1").arg(oneLine(row.subject));
        lines << QStringLiteral("Zaman: %1").arg(row.when);
        if (!row.workstation.isEmpty())
            lines << QStringLiteral("Bilgisayar ID: %1").arg(oneLine(row.workstation));
        QJsonObject fields = QJsonDocument::fromJson(row.fields.toUtf8()).object();
        fields.remove(QStringLiteral("idsi"));
        fields.remove(QStringLiteral("baslik"));
        auto line = [&](const QString &caption, const QString &key) {
            const QString value = oneLine(fields.value(key).toVariant().toString());
            if (!value.isEmpty() && !isSecretField(key))
                lines << QStringLiteral("%1: %2").arg(caption, value);
            fields.remove(key);
        };
        for (const auto &c : Captions)
            line(QString::fromUtf8(c[1]), QString::fromUtf8(c[0]));
        for (const QString &key : fields.keys())
            line(key, key);
        lines << QString() << QStringLiteral("Bu posta dalmiro-server tarafından giden postadaki %1 numaralı kayıttan gönderildi.").arg(row.id);
    }
    QString text = lines.join(u'\n');
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QByteArray compose(const OutboxRow &row, const QString &from, const QString &to, const QDateTime &date)
{
    QString subject = oneLine(row.subject);
    if (subject.isEmpty())
        subject = QStringLiteral("B2B istek");
    // The same for every attempt at one row of one database: a receiving
    // system that sees it twice can tell.
    const QByteArray tag = QCryptographicHash::hash((QString::number(row.id) + u'|' + row.when + u'|' + row.workstation).toUtf8(),
                                                    QCryptographicHash::Sha256)
                               .toHex()
                               .left(16);
    QByteArray m;
    m += "From: " + from.toUtf8() + "\r\n";
    m += "To: " + to.toUtf8() + "\r\n";
    if (row.kind.isEmpty()) {
        // The staff answer the dealer who asked.
        const QString dealer = QJsonDocument::fromJson(row.fields.toUtf8()).object().value(u"mail").toString().trimmed();
        if (isMailAddress(dealer))
            m += "Reply-To: " + dealer.toUtf8() + "\r\n";
    }
    m += "Subject: " + encodedWords(subject) + "\r\n";
    m += "Date: " + rfc5322Date(date) + "\r\n";
    m += "Message-ID: <giden-posta-" + QByteArray::number(row.id) + "." + tag + "@" + domainOf(from).toUtf8() + ">\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: text/plain; charset=UTF-8\r\n";
    m += "Content-Transfer-Encoding: base64\r\n";
    m += "Auto-Submitted: auto-generated\r\n";
    m += "\r\n";
    const QByteArray body = bodyText(row).replace(u'\n', QStringLiteral("\r\n")).toUtf8().toBase64();
    for (qsizetype i = 0; i < body.size(); i += 76)
        m += body.mid(i, 76) + "\r\n";
    return m;
}

} // namespace server::mail
