// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "core/utils.h"
#include "platform/rpc/error.h"

#include <QtTest>

#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

class TestUtils : public QObject
{
    Q_OBJECT

private slots:
    // An empty wait function is set after every test, so the recording lambda from openWithRetry,
    // which captures a local list, does not stay installed.
    void cleanup() { SetOpenRetryWait({}); }

    void roundMoney_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");

        QTest::newRow("half up") << 0.125 << 0.13;
        // RoundMoney decides on the stored binary value, and 2.675 is stored just below the half,
        // so it rounds down; server::roundMoney reads the same number as written and gives 2.68.
        QTest::newRow("binary just below half") << 2.675 << 2.67;
        QTest::newRow("1.005 is stored below half") << 1.005 << 1.0;
        QTest::newRow("below half") << 0.124999 << 0.12;
        QTest::newRow("negative half") << -0.125 << -0.13;
        QTest::newRow("negative binary half") << -2.675 << -2.67;
        // 1.18 × 1.25 is 1.475 on paper, but the double product lies just under it, so the result
        // is 1.47.
        QTest::newRow("tax product") << 1.18 * 1.25 << 1.47;
        QTest::newRow("sum noise") << 0.1 + 0.2 << 0.3;
        // Rounding up carries through every digit: 99.995 becomes 100.0.
        QTest::newRow("carry into units") << 99.995 << 100.0;
        QTest::newRow("half a cent") << 0.005 << 0.01;
        QTest::newRow("under half a cent") << 0.004 << 0.0;
        QTest::newRow("large") << 1234567.891 << 1234567.89;
        QTest::newRow("large half") << 98765432.125 << 98765432.13;
        QTest::newRow("already two decimals") << 19.9 << 19.9;
        QTest::newRow("zero") << 0.0 << 0.0;
        QTest::newRow("tiny") << 1e-9 << 0.0;
        // At 1e16 a double has no cent digits left, so the value passes through unchanged.
        QTest::newRow("huge untouched") << 1e16 << 1e16;
        QTest::newRow("whole kuruş") << 1500.10 << 1500.10;
        QTest::newRow("whole kuruş negative") << -4250.35 << -4250.35;
        QTest::newRow("tiny negative") << -1e-9 << 0.0;
        // The leftover is about 5.6e-17 and rounds to 0.
        QTest::newRow("sum just below a kuruş") << 0.1 + 0.2 - 0.3 << 0.0;
        QTest::newRow("large whole kuruş") << 987654321.98 << 987654321.98;
        QTest::newRow("half above a hundred million") << 123456789.125 << 123456789.13;
    }
    void roundMoney()
    {
        QFETCH(double, value);
        QFETCH(double, expected);
        const double rounded = RoundMoney(value);
        QCOMPARE(rounded, expected);
        // A negative result is allowed only when a negative one is expected; -1e-9 must come back
        // as +0.
        QVERIFY(!std::signbit(rounded) || expected < 0); // never a negative zero on screen
    }

    void roundMoneyNegativeToZero() { QVERIFY(!std::signbit(RoundMoney(-0.004))); }

    // A product formed in extended precision is decided on its own digits:
    // turned into a double first, 1.18 × 10.25 reads 12.0949999... and loses
    // a kuruş.
    void roundMoneyExtended_data()
    {
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<double>("expected");
        QTest::newRow("10,25") << 10.25 << 12.10;
        QTest::newRow("0,25") << 0.25 << 0.30;
        QTest::newRow("1.000,75") << 1000.75 << 1180.89;
        QTest::newRow("no half") << 100.0 << 118.0;
        QTest::newRow("negative") << -10.25 << -12.10;
    }
    void roundMoneyExtended()
    {
        QFETCH(double, subtotal);
        QFETCH(double, expected);
        // 1.18L makes the product a long double, and the rounding decides on it: 10.25 gives
        // 12.095, so 12.10; 1000.75 gives 1180.885, so 1180.89.
        QCOMPARE(RoundMoney(1.18L * subtotal), expected);
    }

    // The price including VAT and the VAT on a net price, both decided on the
    // extended product, so that net + VAT is the price including VAT.
    void priceWithVat_data()
    {
        QTest::addColumn<double>("net");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("withVat");
        QTest::addColumn<double>("vat");
        // 10.25 × 1.18 = 12.095, so 12.10; the VAT is 1.845, so 1.85; and 10.25 + 1.85 = 12.10.
        QTest::newRow("half kuruş at 18 %") << 10.25 << 18.0 << 12.10 << 1.85;
        QTest::newRow("small half at 18 %") << 0.25 << 18.0 << 0.30 << 0.05;
        // 10.50 × 1.01 = 10.605, so 10.61, and the VAT is 0.105, so 0.11.
        QTest::newRow("half kuruş at 1 %") << 10.50 << 1.0 << 10.61 << 0.11;
        // 33.33 × 1.2 = 39.996, which carries up to 40.00; the VAT is 6.666, so 6.67, and 33.33 +
        // 6.67 = 40.00.
        QTest::newRow("carry at 20 %") << 33.33 << 20.0 << 40.00 << 6.67;
        QTest::newRow("whole at 8 %") << 100.0 << 8.0 << 108.0 << 8.0;
        QTest::newRow("no VAT") << 12.34 << 0.0 << 12.34 << 0.0;
    }
    void priceWithVat()
    {
        QFETCH(double, net);
        QFETCH(double, rate);
        QFETCH(double, withVat);
        QFETCH(double, vat);
        QCOMPARE(PriceWithVat(net, rate), withVat);
        QCOMPARE(VatOn(net, rate), vat);
        // Net plus rounded VAT must always equal the rounded price including VAT, so the two never
        // drift apart by a kuruş.
        QCOMPARE(RoundMoney(net + VatOn(net, rate)), PriceWithVat(net, rate));
    }

    void urlEncode_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");

        // Blanks become %20 and Ş becomes its UTF-8 bytes; the dots and the comma in the amount
        // stay as they are.
        QTest::newRow("payment page")
            << u"https://pay.example.com/pomika.html?carino=1200&sube=MERKEZ&firmasi=Şahin Oto Ltd.&bakiye=1.234,56"_s
            << u"https://pay.example.com/pomika.html?carino=1200&sube=MERKEZ&firmasi=%C5%9Eahin%20Oto%20Ltd.&bakiye=1.234,56"_s;
        QTest::newRow("turkish letters") << u"http://h/p?a=ğüşıöçİ"_s
                                         << u"http://h/p?a=%C4%9F%C3%BC%C5%9F%C4%B1%C3%B6%C3%A7%C4%B0"_s;
        QTest::newRow("unsafe signs") << u"http://h/p?a=*<>#%\"{}|\\^[]`"_s
                                      << u"http://h/p?a=%2A%3C%3E%23%25%22%7B%7D%7C%5C%5E%5B%5D%60"_s;
        // The URL's reserved signs and the unreserved ones pass through untouched, and + is not
        // turned into a blank.
        QTest::newRow("kept signs") << u"http://h:8080/a/b.html?x=1&y=a+b&z=/:?!$'(),;@~-._"_s
                                    << u"http://h:8080/a/b.html?x=1&y=a+b&z=/:?!$'(),;@~-._"_s;
        QTest::newRow("controls") << u"http://h/p?a=1\t2\r\n"_s << u"http://h/p?a=1%092%0D%0A"_s;
        QTest::newRow("path") << u"http://h/bir klasör/x.html"_s << u"http://h/bir%20klas%C3%B6r/x.html"_s;
        // & is never escaped, so an ampersand inside a value splits it into two parameters.
        QTest::newRow("ampersand in a value splits") << u"http://h/p?firmasi=A&B Ltd"_s
                                                     << u"http://h/p?firmasi=A&B%20Ltd"_s;
    }
    void urlEncode()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(UrlEncode(url), expected);
    }

    void hexToBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("JPEG start") << QStringLiteral("FFD8FFE0") << QByteArray("\xFF\xD8\xFF\xE0") << true;
        QTest::newRow("lower case") << QStringLiteral("ffd8") << QByteArray("\xFF\xD8") << true;
        // With an odd number of digits, the last digit becomes a byte of its own: "ABC" gives
        // 0xAB, 0x0C.
        QTest::newRow("odd length: last digit alone") << QStringLiteral("ABC") << QByteArray("\xAB\x0C") << true;
        QTest::newRow("empty") << QString() << QByteArray() << true;
        QTest::newRow("zero byte") << QStringLiteral("00") << QByteArray(1, 0) << true;
        QTest::newRow("not hexadecimal") << QStringLiteral("FFGG") << QByteArray() << false;
        QTest::newRow("blank in a pair") << QStringLiteral("F ") << QByteArray() << false;
        QTest::newRow("sign") << QStringLiteral("+F") << QByteArray() << false;
        // Full-width digits count as digits in Unicode but are refused here.
        QTest::newRow("full-width digit") << QStringLiteral("\uFF11\uFF11") << QByteArray() << false;
    }

    void hexToBytes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        // Any invalid text throws rpc::Error rather than returning partial bytes.
        if (valid)
            QCOMPARE(HexToBytes(text), bytes);
        else
            QVERIFY_THROWS_EXCEPTION(rpc::Error, HexToBytes(text));
    }

    void openWithRetry_data()
    {
        QTest::addColumn<int>("failuresBeforeSuccess");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<int>("waits");

        // The columns are: how many opens fail first, whether the open succeeds in the end, how
        // many times open is called, and how many waits happen.
        QTest::newRow("first attempt") << 0 << true << 1 << 0;
        QTest::newRow("third attempt") << 2 << true << 3 << 2;
        QTest::newRow("eleventh attempt") << 10 << true << 11 << 10;
        // The open is tried 11 times and then given up; the wait also runs after the last failure,
        // so there are 11 waits.
        QTest::newRow("never") << 1000 << false << 11 << 11;
    }
    void openWithRetry()
    {
        QFETCH(int, failuresBeforeSuccess);
        QFETCH(bool, opened);
        QFETCH(int, attempts);
        QFETCH(int, waits);

        QList<int> waited;
        // The hook receives the number of failures so far, so the recorded values run 1, 2, 3 and
        // so on.
        SetOpenRetryWait([&](int failed) { waited << failed; });
        int tries = 0;
        int closes = 0;
        bool open = false;
        const bool result = OpenWithRetry(
            [&] {
                ++tries;
                if (tries <= failuresBeforeSuccess) {
                    // Odd tries throw a std::exception and even tries throw an int; either kind of
                    // throw counts as a failed attempt.
                    if (tries % 2)
                        throw std::runtime_error("refused");
                    throw 42; // any failure counts
                }
                open = true;
            },
            [&] {
                ++closes;
                open = false;
            },
            0);
        QCOMPARE(result, opened);
        QCOMPARE(open, opened);
        QCOMPARE(tries, attempts);
        QCOMPARE(int(waited.size()), waits);
        for (int i = 0; i < waited.size(); ++i)
            QCOMPARE(waited[i], i + 1);
        // close runs once before the first attempt and once after each failure: for the
        // third-attempt row that is 1 + 2 = 3, and for "never" it is 1 + 11 = 12.
        QCOMPARE(closes, 1 + std::min(attempts, failuresBeforeSuccess)); // once first, once after each failure
    }
};

QTEST_GUILESS_MAIN(TestUtils)
#include "test_utils.moc"
