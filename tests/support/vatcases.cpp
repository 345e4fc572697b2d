// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "support/vatcases.h"

#include "support/direct.h"
#include "support/serverfixture.h"

#include "remote/proxim.h"

#include <QAtomicInt>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace testsupport {

QList<VatCase> vatCases()
{
    // Worked out by hand for discounts 40+10+5 (a net unit price of
    // R(price x 0.513)): TUTAR = R(quantity x price), net = R(quantity x net
    // unit price), discount = TUTAR - net, tax = R(net x rate / 100), halves
    // up; the totals add the lines, the tax line by line.
    return {
        {u"8 % and 18 % lines, a half kuruş of tax"_s,
         {{301, 840.00, 8, 1, true, u"840,00"_s, u"409,08"_s, u"430,92"_s, u"34,47"_s},     // 34,4736
          {302, 19.98, 18, 1, true, u"19,98"_s, u"9,73"_s, u"10,25"_s, u"1,85"_s},          // 1,845
          {303, 100.00, 18, 1, false, u"100,00"_s, u"48,70"_s, u"51,30"_s, u"9,23"_s}},    // not ticked
         // A flat 18 % would show 79,41 and 520,58.
         {u"859,98"_s, u"418,81"_s, u"441,17"_s, u"36,32"_s, u"477,49"_s}},
        {u"all 18 %, the taxes of the lines"_s,
         {{301, 19.98, 18, 1, true, u"19,98"_s, u"9,73"_s, u"10,25"_s, u"1,85"_s},          // 1,845
          {302, 59.94, 18, 1, true, u"59,94"_s, u"29,19"_s, u"30,75"_s, u"5,54"_s}},        // 5,535
         // 18 % of 41,00 is 7,38: a kuruş less than the lines' own taxes.
         {u"79,92"_s, u"38,92"_s, u"41,00"_s, u"7,39"_s, u"48,39"_s}},
        {u"1 %, 8 % and 18 %, several of each"_s,
         {{301, 24.37, 1, 1, true, u"24,37"_s, u"11,87"_s, u"12,50"_s, u"0,13"_s},          // 0,125
          {302, 840.00, 8, 2, true, u"1.680,00"_s, u"818,16"_s, u"861,84"_s, u"68,95"_s},   // 68,9472
          {303, 19.98, 18, 3, true, u"59,94"_s, u"29,19"_s, u"30,75"_s, u"5,54"_s}},        // 5,535
         // A flat 18 % would show 162,92 and 1.068,01.
         {u"1.764,31"_s, u"859,22"_s, u"905,09"_s, u"74,62"_s, u"979,71"_s}},
    };
}

QList<QVariantList> sqlBeside(const ServerFixture &server, const QString &statement, const QVariantList &binds, bool *ok)
{
    static QAtomicInt serial;
    const QString name = u"beside-%1"_s.arg(serial.fetchAndAddRelaxed(1));
    QList<QVariantList> rows;
    bool ran = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(server.databasePath());
        // The server holds the file in WAL mode; wait for its writes.
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=10000"_s);
        QSqlQuery q(db);
        ran = db.open() && q.prepare(statement);
        for (const QVariant &bind : binds)
            q.addBindValue(bind);
        ran = ran && q.exec();
        while (ran && q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
            rows << row;
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (ok)
        *ok = ran;
    return rows;
}

bool fillBasket(const ServerFixture &server, Direct &direct, const VatCase &c)
{
    direct.clearBasket();
    for (const VatLine &l : c.lines) {
        bool ok = false;
        sqlBeside(server, u"UPDATE stok SET fiyat = ?, kdv = ?, kampanyali = 0, kampfiyat = 0 WHERE stokno = ?"_s,
                  {l.fiyat, l.kdv, l.stokno}, &ok);
        if (!ok)
            return false;
        direct.add(l.stokno, l.miktar, l.ticked);
    }
    return true;
}

QString moneyText(double amount)
{
    return QLocale(QLocale::Turkish, QLocale::Turkey).toString(amount, 'f', 2);
}

} // namespace testsupport
