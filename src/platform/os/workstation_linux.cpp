// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The workstation facts as Linux tells them.
#include "platform/os/platform_p.h"
#include "platform/os/workstation.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX)

#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QNetworkInterface>

#include <algorithm>
#include <pwd.h>
#include <unistd.h>

namespace os {

namespace {

// Reads at most 4096 bytes. A missing or unreadable file gives an empty array, which every caller
// treats as no value.
QByteArray readSmallFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(4096);
}

QString cleanSerial(QByteArray raw)
{
    // NUL padding becomes spaces so that trimmed() drops it at the ends. Inner NULs stay as
    // spaces, which workstationIdFrom later removes.
    raw.replace('\0', ' ');
    return QString::fromLatin1(raw).trimmed();
}

// SCSI inquiry page 0x80: four header bytes (page code at byte 1, length at
// bytes 2-3), then the serial in ASCII.
QString serialFromVpdPage80(const QByteArray &page)
{
    if (page.size() < 4 || static_cast<unsigned char>(page.at(1)) != 0x80)
        return {};
    // The length is big-endian: header bytes 00 80 00 0C give 12, so bytes 4 to 15 hold the
    // serial. mid() clamps a length longer than the bytes read.
    const int length = (static_cast<unsigned char>(page.at(2)) << 8) | static_cast<unsigned char>(page.at(3));
    return cleanSerial(page.mid(4, length));
}

// devNumbers is the text of the disk's dev file, and the udev record is the file named "b"
// followed by it. The first ID_SERIAL_SHORT line wins.
QString serialFromUdev(const QString &udevRoot, const QString &devNumbers)
{
    if (devNumbers.isEmpty())
        return {};
    const QByteArray data = readSmallFile(udevRoot + QStringLiteral("/b") + devNumbers);
    static const QByteArray key = "E:ID_SERIAL_SHORT=";
    for (const QByteArray &line : data.split('\n')) {
        if (line.startsWith(key))
            return cleanSerial(line.mid(key.size()));
    }
    return {};
}

// Listed prefixes are ruled out by name alone, before any file is read. Each prefix matches any
// name that begins with it.
bool isVirtualOrRemovable(const QString &blockRoot, const QString &name)
{
    static const QStringList virtualPrefixes = {
        QStringLiteral("loop"), QStringLiteral("ram"), QStringLiteral("zram"), QStringLiteral("dm-"),
        QStringLiteral("md"),   QStringLiteral("sr"),  QStringLiteral("fd"),   QStringLiteral("nbd"),
    };
    for (const QString &prefix : virtualPrefixes) {
        if (name.startsWith(prefix))
            return true;
    }
    const QString dir = blockRoot + QLatin1Char('/') + name;
    if (!QFileInfo::exists(dir + QStringLiteral("/device")))
        return true; // no hardware behind it
    // Only the exact text "1" marks a disk as removable. An unreadable file counts as fixed.
    return readSmallFile(dir + QStringLiteral("/removable")).trimmed() == "1";
}

} // namespace

QString diskSerialFrom(const QString &blockRoot, const QString &udevRoot)
{
    // Sorting makes the pick stable: "nvme0n1" sorts before "sda", so an NVMe disk wins when both
    // exist.
    QStringList disks = QDir(blockRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    std::sort(disks.begin(), disks.end());
    for (const QString &name : std::as_const(disks)) {
        if (isVirtualOrRemovable(blockRoot, name))
            continue;
        // Only the first physical disk counts; without a serial there the
        // identifier falls back to the adapter address.
        const QString dir = blockRoot + QLatin1Char('/') + name;
        // The four sources are tried in turn until one gives text. The loop returns on the first
        // physical disk even when its serial is empty, so a second disk is never consulted.
        QString serial = cleanSerial(readSmallFile(dir + QStringLiteral("/device/serial")));
        if (serial.isEmpty())
            serial = cleanSerial(readSmallFile(dir + QStringLiteral("/serial")));
        if (serial.isEmpty())
            serial = serialFromVpdPage80(readSmallFile(dir + QStringLiteral("/device/vpd_pg80")));
        if (serial.isEmpty())
            serial = serialFromUdev(udevRoot, QString::fromLatin1(readSmallFile(dir + QStringLiteral("/dev")).trimmed()));
        return serial.toUpper();
    }
    return {};
}

namespace platform {

QString diskSerial()
{
    return diskSerialFrom(QStringLiteral("/sys/block"), QStringLiteral("/run/udev/data"));
}

QStringList hardwareAddresses()
{
    // Sorting by interface index makes the adapter order, and so the chosen address, independent
    // of enumeration order.
    QList<QNetworkInterface> adapters = QNetworkInterface::allInterfaces();
    std::sort(adapters.begin(), adapters.end(),
              [](const QNetworkInterface &a, const QNetworkInterface &b) { return a.index() < b.index(); });
    QStringList addresses;
    for (const QNetworkInterface &adapter : std::as_const(adapters))
        addresses << adapter.hardwareAddress();
    return addresses;
}

QString computerName()
{
    return QHostInfo::localHostName();
}

QString userName()
{
    // The effective user's passwd entry comes first. USER is read only when there is no entry or
    // it has no name.
    if (const passwd *pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

QStringList browserCandidates()
{
    // Paths are listed in the order they are tried, so an earlier entry wins over a later one.
    return {
        QStringLiteral("/usr/bin/google-chrome"),
        QStringLiteral("/usr/bin/google-chrome-stable"),
        QStringLiteral("/usr/bin/chromium"),
        QStringLiteral("/usr/bin/chromium-browser"),
        QStringLiteral("/opt/google/chrome/chrome"),
        QStringLiteral("/snap/bin/chromium"),
    };
}

} // namespace platform
} // namespace os

#endif
