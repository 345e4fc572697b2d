// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

/// Facts about the workstation the client runs on: who and where it is.
/// Every routine keeps no state of its own and may run on any thread.
namespace os {

/// The identifier by which the server recognises a registered workstation:
/// the first physical disk's serial (upper case), or the adapter address when
/// no serial can be read, without any space, with the deployment's disk
/// alias rule applied. Empty when neither fact can be read.
QString workstationId();

/// The serial of the first physical disk in upper case; empty when unreadable.
QString diskSerial();

/// The hardware address of the first adapter whose address is not all zeros,
/// as six upper-case hexadecimal pairs joined by "-" ("00-1A-2B-3C-4D-5E").
/// "00-00-00-00-00-00" when every adapter reports zeros; empty without adapters.
QString adapterAddress();

/// The computer's host name; empty when the system does not tell it.
QString computerName();

/// The name of the logged-on user; empty when the system does not tell it.
QString userName();

/// The first IPv4 address the local host name resolves to, in dotted
/// notation; "127.0.0.1" when the name does not resolve.
QString localAddress();

/// Builds the identifier from a raw disk serial and a raw adapter address
/// (what workstationId() does with the machine's facts). Exposed for tests.
QString workstationIdFrom(const QString &diskSerial, const QString &adapterAddress);

/// Picks the adapter address from hardware addresses in adapter order
/// ("aa:bb:cc:dd:ee:ff" or "AA-BB-..."); entries that are not six bytes are skipped.
QString adapterAddressFrom(const QStringList &hardwareAddresses);

/// Reads the first physical disk's serial below a sysfs block folder
/// ("/sys/block") and a udev database folder ("/run/udev/data"). Exposed for tests.
QString diskSerialFrom(const QString &blockRoot, const QString &udevRoot);

/// Test seam: facts that replace the machine's own. A field that holds a
/// value replaces that fact; an empty optional leaves the real one.
struct FakeFacts
{
    std::optional<QString> diskSerial;        ///< raw serial as read; "" = unreadable
    std::optional<QStringList> adapters;      ///< hardware addresses in adapter order
    std::optional<QString> computerName;
    std::optional<QString> userName;
    std::optional<QString> localAddress;
    std::optional<QStringList> browserCandidates; ///< paths the browser lookup tries, in order
};

/// Installs fake facts (tests only); std::nullopt restores the machine's facts.
void setFakeFacts(std::optional<FakeFacts> facts);

/// The fake facts in force, if any.
std::optional<FakeFacts> fakeFacts();

} // namespace os
