// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include "common/money.h"
#include "platform/os/folders.h"
#include "platform/os/system.h"
#include "platform/os/workstation.h"
#include "platform/ui/messagedialog.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace rpc {
class Connection;
class Stream;
}

// The routines every window shares. The workstation facts, folders and
// desktop actions live in os::, the dialogs in ui::; the names below are the
// ones the windows call.

/// The message dialog routine (kind 0-3, button set, default button code);
/// returns the modal result, Yes gives 6. Safe from a worker thread.
inline int MessageDialog(const QString &text, int kind, int buttons, int defaultButton) { return ui::messageDialog(text, kind, buttons, defaultButton); }

/// A number in its shortest general form with the user's decimal separator
/// and no grouping: 3 gives "3", 2.5 gives "2,5" under a Turkish locale.
QString GeneralNumber(double value);

/// Text of the connection message shown after the last failed attempt.
QString ConnectionFailedText();

/// How many attempts OpenWithRetry makes, and the wait after each failure.
inline constexpr int OpenRetryAttempts = 11;
inline constexpr int OpenRetryWaitMs = 500;

/// Closes \a connection, then tries to open it up to 11 times, waiting 500 ms
/// after every failure (also the last). After the 11th failure shows
/// "Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!" (error, "Tamam") when
/// \a showMessage is 1. Returns whether the connection is open.
bool OpenWithRetry(rpc::Connection &connection, int showMessage);

/// Copies a returned stream in 1024-byte chunks until a short read. True (and
/// the bytes in out) only when the announced size is not 0 and exactly that
/// many bytes arrived; a shorter or longer stream is not used.
bool ReadAnnouncedStream(rpc::Stream *stream, qint64 announcedSize, QByteArray &out);

/// The same copy into the file at \a path, which is written only when exactly
/// the announced size (not 0) arrived; otherwise nothing is left at the path.
/// The bytes go through a temporary file, so a large document never sits in
/// memory and a broken download leaves no half file. \a progress hears the
/// bytes written so far after every piece and may stop the copy by returning
/// false. A file that could not be written sets \a writeError (when given)
/// to the reason; a stream of another size leaves it empty.
bool SaveAnnouncedStream(rpc::Stream *stream, qint64 announcedSize, const QString &path,
                         const std::function<bool(qint64 written)> &progress = {}, QString *writeError = nullptr);

/// After the program has written a file the user asked for (a PDF, a
/// document, a spreadsheet): opens it with the desktop's handler and tells
/// where it is, in the status line (or a message when there is none), or in
/// a warning with the path when nothing could open it.
void OpenWrittenFile(const QString &path);

/// The hexadecimal picture decoding: two hexadecimal digits per byte, either
/// case; a last single digit is a byte of its own ("ABC" gives AB 0C). Throws
/// rpc::Error on a pair that is not hexadecimal.
QByteArray HexToBytes(const QString &text);

/// An announcement picture as it is shown: no bytes for an empty text, the
/// decoded bytes when they are a picture, else the "no picture" placeholder's
/// bytes (a text that is not hexadecimal included). Safe on a worker.
QByteArray AnnouncementPicture(const QString &hex);

/// The same algorithm over any open and close operation; open signals a
/// failure by throwing.
bool OpenWithRetry(const std::function<void()> &open, const std::function<void()> &close, int showMessage);

/// Test seam: replaces the 500 ms wait after each failed attempt (called with
/// the number of failed attempts so far, 1 to 11). An empty function restores
/// the real wait.
void SetOpenRetryWait(std::function<void(int failedAttempts)> wait);

/// Encodes a whole URL for sending: in the path and the query every blank,
/// control or non-ASCII character and each of * < > # % " { } | \ ^ [ ] `
/// becomes the %XX escapes of its UTF-8 bytes; & = ? / : + and the other
/// printable ASCII characters stay. Scheme and host are left as they are.
QString UrlEncode(const QString &url);

inline QString WorkstationId() { return os::workstationId(); }
inline QString ComputerName() { return os::computerName(); }
inline QString UserName() { return os::userName(); }
inline QString LocalAddress() { return os::localAddress(); }
inline QString AdapterAddress() { return os::adapterAddress(); }
inline QString DiskSerial() { return os::diskSerial(); }
inline QString SettingsFolder() { return os::settingsFolder(); }
inline QString DocumentsFolder() { return os::documentsFolder(); }
inline QString DesktopFolder() { return os::desktopFolder(); }
inline QString LocalAppDataFolder() { return os::localAppDataFolder(); }
inline QString BrowserPath() { return os::browserPath(); }
