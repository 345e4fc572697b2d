// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace server {

/// An error answered to the caller as {class, message}.
class ServerError : public std::exception
{
public:
    explicit ServerError(const QString &message, const QString &className = QStringLiteral("EServerError"))
        : m_className(className), m_message(message), m_what(message.toUtf8()) {}
    const QString &className() const { return m_className; }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_className;
    QString m_message;
    QByteArray m_what;
};

} // namespace server
