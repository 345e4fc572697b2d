// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/os/workstation.h"

#include "deployment.h"
#include "platform/os/platform_p.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

namespace os {

namespace {

// Guards fakes. Every reader and writer of the fake facts below takes this lock, so a test may
// swap facts while other threads are asking for them.
QMutex fakeMutex;
std::optional<FakeFacts> fakes;

// Copies one field of the installed fakes out under the lock. The result is empty both when no
// fakes are installed and when that field is unset, so the caller falls back to the machine in
// either case.
template<typename T>
std::optional<T> fakeField(std::optional<T> FakeFacts::*field)
{
    QMutexLocker lock(&fakeMutex);
    if (!fakes)
        return std::nullopt;
    return (*fakes).*field;
}

} // namespace

void setFakeFacts(std::optional<FakeFacts> facts)
{
    QMutexLocker lock(&fakeMutex);
    fakes = std::move(facts);
}

std::optional<FakeFacts> fakeFacts()
{
    QMutexLocker lock(&fakeMutex);
    return fakes;
}

// Takes the trimmed serial, or the trimmed adapter address when the serial is empty, then drops
// every inner space, so " WD 12 " gives "WD12". An id equal to either configured alias becomes the
// deployment's alias id. The emptiness tests keep an unset alias from matching an empty id.
QString workstationIdFrom(const QString &diskSerial, const QString &adapterAddress)
{
    QString id = diskSerial.trimmed();
    if (id.isEmpty())
        id = adapterAddress.trimmed();
    id.remove(QLatin1Char(' '));

    const Deployment &d = deployment();
    if (!d.diskAlias1.isEmpty() && id == d.diskAlias1)
        id = d.diskAliasId;
    if (!d.diskAlias2.isEmpty() && id == d.diskAlias2)
        id = d.diskAliasId;
    return id;
}

QString workstationId()
{
    const QString serial = diskSerial().trimmed();
    // The adapter is only asked when the disk gives nothing.
    return workstationIdFrom(serial, serial.isEmpty() ? adapterAddress() : QString());
}

QString diskSerial()
{
    // Fake serials are upper-cased like real ones, so tests go through the same casing as the
    // machine.
    if (const auto fake = fakeField(&FakeFacts::diskSerial))
        return fake->toUpper();
    return platform::diskSerial().toUpper();
}

QString adapterAddressFrom(const QStringList &hardwareAddresses)
{
    static const QString zeros = QStringLiteral("00-00-00-00-00-00");
    QString current;
    // Entries are tried in the given order. A parsed all-zero address is held only until a later
    // entry parses to a nonzero one, so zeros come back only when no valid nonzero address
    // follows.
    for (const QString &raw : hardwareAddresses) {
        const QStringList pairs = raw.trimmed().split(QRegularExpression(QStringLiteral("[:\\-]")));
        if (pairs.size() != 6)
            continue;
        bool ok = true;
        QStringList hex;
        for (const QString &p : pairs) {
            const uint byte = p.toUInt(&ok, 16);
            // Each pair must be one or two hex digits and is padded to two, so "a:b:c:d:e:f"
            // becomes "0A-0B-0C-0D-0E-0F".
            if (!ok || p.isEmpty() || p.size() > 2 || byte > 0xff)
                break;
            hex << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
        }
        // Breaking on a bad pair leaves fewer than six entries, so this also rejects a pair that
        // parsed but was longer than two digits.
        if (!ok || hex.size() != 6)
            continue;
        current = hex.join(QLatin1Char('-'));
        if (current != zeros)
            break;
    }
    return current;
}

QString adapterAddress()
{
    if (const auto fake = fakeField(&FakeFacts::adapters))
        return adapterAddressFrom(*fake);
    return adapterAddressFrom(platform::hardwareAddresses());
}

QString computerName()
{
    if (const auto fake = fakeField(&FakeFacts::computerName))
        return *fake;
    return platform::computerName();
}

QString userName()
{
    if (const auto fake = fakeField(&FakeFacts::userName))
        return *fake;
    return platform::userName();
}

QString localAddress()
{
    if (const auto fake = fakeField(&FakeFacts::localAddress))
        return *fake;
    // Resolves the host's own name synchronously, so this call can block for as long as the name
    // lookup takes.
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    if (info.error() == QHostInfo::NoError) {
        for (const QHostAddress &address : info.addresses()) {
            // Addresses are taken in the order the resolver returns them, and only IPv4 ones
            // count.
            if (address.protocol() == QAbstractSocket::IPv4Protocol)
                return address.toString();
        }
    }
    return QStringLiteral("127.0.0.1");
}

} // namespace os
