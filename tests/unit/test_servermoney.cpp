// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The server's money rounding: decided on the decimal digits as they read.
#include "server/lib/methods.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>

class TestServerMoney : public QObject
{
    Q_OBJECT
private slots:
    void roundsOnTheDigitsAsTheyRead_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("rounded");
        QTest::newRow("half up") << 0.125 << 0.13;
        QTest::newRow("2.675 reads as written") << 2.675 << 2.68;
        QTest::newRow("1.005 reads as written") << 1.005 << 1.01;
        QTest::newRow("negative half") << -0.125 << -0.13;
        QTest::newRow("already cents") << 36.25 << 36.25;
        QTest::newRow("zero") << 0.0 << 0.0;
        QTest::newRow("large") << 123456789.125 << 123456789.13;
        QTest::newRow("sum of cents") << 0.1 + 0.2 << 0.3;
    }

    void roundsOnTheDigitsAsTheyRead()
    {
        QFETCH(double, value);
        QFETCH(double, rounded);
        QCOMPARE(server::roundMoney(value), rounded);
    }

    void agreesWithTheTextRoundTrip()
    {
        // The digits are those of a 15-significant-digit text of the value.
        QRandomGenerator rng(11);
        for (int i = 0; i < 20000; ++i) {
            const double x = std::round(rng.generateDouble() * 1e7) / 1e3 * (i % 2 ? 1 : -1) * (i % 7 + 1) / 3.0;
            const double scaled = QString::number(x * 100.0, 'g', 15).toDouble();
            QCOMPARE(server::roundMoney(x), std::round(scaled) / 100.0);
        }
    }
};

QTEST_GUILESS_MAIN(TestServerMoney)
#include "test_servermoney.moc"
