// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/store/passwords.h"

#include <QTest>

using namespace server;

class TestPasswords : public QObject
{
    Q_OBJECT

private slots:
    // Sets the cost hash uses for every test here; saltedAndRehashed raises the first value and
    // sets it back at its end.
    void initTestCase() { passwords::setCost({1, 8 * 1024}); }
    void verifies_data();
    void verifies();
    void saltedAndRehashed();
    void generated();
};

void TestPasswords::verifies_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("match");
    QTest::newRow("same") << QStringLiteral("DEMO123") << QStringLiteral("DEMO123") << true;
    QTest::newRow("case differs") << QStringLiteral("DEMO123") << QStringLiteral("demo123") << false;
    QTest::newRow("turkish letters") << QStringLiteral("şİfreğ") << QStringLiteral("şİfreğ") << true;
    QTest::newRow("dotless i is another letter") << QStringLiteral("şİfreğ") << QStringLiteral("şIfreğ") << false;
    QTest::newRow("empty typed") << QStringLiteral("parola-uzun") << QString() << false;
    // A trailing blank is not trimmed before verifying.
    QTest::newRow("trailing blank") << QStringLiteral("abcdefgh") << QStringLiteral("abcdefgh ") << false;
}

void TestPasswords::verifies()
{
    QFETCH(QString, password);
    QFETCH(QString, typed);
    QFETCH(bool, match);
    const QString stored = passwords::hash(password);
    QVERIFY(passwords::isHash(stored));
    // The clear password must not appear inside the stored hash.
    QVERIFY(!stored.contains(password));
    QCOMPARE(passwords::verify(stored, typed), match);
}

void TestPasswords::saltedAndRehashed()
{
    const QString a = passwords::hash(QStringLiteral("DEMO123"));
    const QString b = passwords::hash(QStringLiteral("DEMO123"));
    QVERIFY(a != b); // a salt per hash
    // A password still stored in clear never verifies as a hash, not even
    // against itself: it must be upgraded first.
    QVERIFY(!passwords::verify(QStringLiteral("DEMO123"), QStringLiteral("DEMO123")));
    // A value in clear always needs rehashing.
    QVERIFY(passwords::needsRehash(QStringLiteral("DEMO123")));
    QVERIFY(!passwords::needsRehash(a));
    // Raising the cost makes a hash made at the old cost need rehashing, while it still verifies.
    passwords::setCost({2, 8 * 1024});
    QVERIFY(passwords::needsRehash(a));
    QVERIFY(passwords::verify(a, QStringLiteral("DEMO123"))); // old cost still verifies
    // The cost is put back so the other tests keep hashing at the cost initTestCase set.
    passwords::setCost({1, 8 * 1024});
}

void TestPasswords::generated()
{
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString p = passwords::generate();
        QCOMPARE(p.size(), 10);
        for (const QChar c : p)
            QVERIFY2((c.isUpper() || c.isDigit()) && !QStringLiteral("0O1I").contains(c), qPrintable(p));
        seen.insert(p);
    }
    // All 200 generated passwords must differ.
    QCOMPARE(seen.size(), 200);
    // 32 symbols: 50 bits in ten.
}

QTEST_GUILESS_MAIN(TestPasswords)
#include "test_passwords.moc"
