// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <optional>

// The workstation's public address, asked of the address service with a
// plain blocking HTTP GET. Meant for a worker thread: it blocks.

/// One GET of \a path on \a host:\a port. The body as text when the server
/// answered 2xx with the whole body; std::nullopt otherwise, with the reason
/// in \a error. Connecting may take \a connectMs, each wait for more bytes
/// \a readMs.
std::optional<QString> HttpGetText(const QString &host, int port, const QString &path, int connectMs, int readMs,
                                   QString *error = nullptr);

/// The public address lookup of the sign-in: asks "/ip.php" of the address
/// service (deployment host, web port) with a read time-out of 1500 ms and a
/// connect time-out of 15000 ms, and on any failure waits 1000 ms and asks
/// again, without limit. Returns the answer without surrounding blanks.
/// Returns an empty text only when \a cancelled becomes true (the window that
/// asked is gone).
QString PublicAddressLookup(const std::atomic_bool &cancelled);

/// Test seam: counts every attempt of PublicAddressLookup (successful or not).
void SetPublicAddressAttemptObserver(std::function<void()> observer);
