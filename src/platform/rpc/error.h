// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace rpc {

/// A failed connection or remote call. The message is the text the client
/// shows; the class name says where the error came from (the server's error
/// class for remote errors, "rpc.ConnectionError" and similar for transport
/// failures).
class Error : public std::exception
{
public:
    explicit Error(const QString &message);
    Error(const QString &className, const QString &message);

    const QString &className() const { return m_className; }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_className;
    QString m_message;
    QByteArray m_what;
};

/// Class names of the errors raised on the client side.
inline constexpr char16_t ConnectionErrorClass[] = u"rpc.ConnectionError";
inline constexpr char16_t ProtocolErrorClass[] = u"rpc.ProtocolError";
inline constexpr char16_t UsageErrorClass[] = u"rpc.UsageError";

} // namespace rpc
