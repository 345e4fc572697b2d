// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "core/utils.h"

#include "platform/rpc/connection.h"
#include "platform/rpc/error.h"
#include "platform/rpc/stream.h"

#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

QMutex waitMutex;
std::function<void(int)> retryWait;

void waitAfterFailure(int failedAttempts)
{
    std::function<void(int)> wait;
    {
        QMutexLocker lock(&waitMutex);
        wait = retryWait;
    }
    if (wait)
        wait(failedAttempts);
    else
        QThread::msleep(OpenRetryWaitMs);
}

void closeQuietly(const std::function<void()> &close)
{
    try {
        close();
    } catch (...) {
        // A connection that cannot even close is retried all the same.
    }
}

} // namespace

QString ConnectionFailedText()
{
    return QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!");
}

void SetOpenRetryWait(std::function<void(int failedAttempts)> wait)
{
    QMutexLocker lock(&waitMutex);
    retryWait = std::move(wait);
}

bool OpenWithRetry(const std::function<void()> &open, const std::function<void()> &close, int showMessage)
{
    closeQuietly(close);
    for (int failed = 0; failed < OpenRetryAttempts;) {
        try {
            open();
            return true;
        } catch (...) {
            // Every kind of failure counts as one failed attempt.
        }
        closeQuietly(close);
        ++failed;
        waitAfterFailure(failed);
    }
    if (showMessage == 1)
        ui::messageDialog(ConnectionFailedText(), ui::Error, ui::OkOnly, ui::Ok);
    return false;
}

bool OpenWithRetry(rpc::Connection &connection, int showMessage)
{
    return OpenWithRetry([&connection] { connection.open(); }, [&connection] { connection.close(); }, showMessage);
}

bool ReadAnnouncedStream(rpc::Stream *stream, qint64 announcedSize, QByteArray &out)
{
    out.clear();
    if (announcedSize == 0 || !stream)
        return false;
    char chunk[1024];
    qint64 got = 0;
    do {
        got = stream->read(chunk, sizeof chunk);
        if (got > 0)
            out.append(chunk, got);
    } while (got == qint64(sizeof chunk));
    return out.size() == announcedSize;
}

double RoundMoney(double x)
{
    if (!std::isfinite(x) || x == 0.0)
        return x == 0.0 ? 0.0 : x;
    const bool negative = x < 0;
    // The decision is taken on the value's first eighteen significant decimal
    // digits: 0.125 is exact and goes up, while 2.675 is stored as
    // 2.67499999999999982... and goes down, as the amounts the server and the
    // dealer's books compute do.
    constexpr int significant = 18;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.*e", significant - 1, std::fabs(x));
    // buffer: d.ddddddddddddddddde[+-]XX
    char digits[significant + 1];
    digits[0] = buffer[0];
    for (int i = 1; i < significant; ++i)
        digits[i] = buffer[i + 1];
    digits[significant] = '\0';
    const int exponent = std::atoi(buffer + significant + 2);
    const int keep = exponent + 1 + 2; // digits up to the second decimal
    if (keep >= significant)
        return x; // nothing beyond the second decimal
    if (keep < 0)
        return 0.0;
    long long units = 0; // the value in hundredths, cut after the second decimal
    for (int i = 0; i < keep; ++i)
        units = units * 10 + (digits[i] - '0');
    if (digits[keep] >= '5')
        ++units;
    const double result = static_cast<double>(units) / 100.0;
    return negative && units != 0 ? -result : result;
}

QString UrlEncode(const QString &url)
{
    static const QByteArray unsafe = "*<>#%\"{}|\\^[]`";
    // Scheme and authority stay as they are; from the first "/" after them on
    // the path and the query are encoded by the same rule.
    qsizetype start = 0;
    const qsizetype scheme = url.indexOf(QStringLiteral("://"));
    if (scheme >= 0) {
        const qsizetype slash = url.indexOf(QLatin1Char('/'), scheme + 3);
        start = slash < 0 ? url.size() : slash;
    }
    QString out = url.left(start);
    const QByteArray rest = url.mid(start).toUtf8();
    for (const char ch : rest) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte <= 0x20 || byte >= 0x7f || unsafe.contains(ch))
            out += QStringLiteral("%%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
        else
            out += QLatin1Char(ch);
    }
    return out;
}
