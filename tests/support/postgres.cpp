// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "support/postgres.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>

namespace {

// The parts of a libpq-style connection string ("host=... port=... dbname=...").
void applyTo(QSqlDatabase &db, const QString &text)
{
    // Each space-separated word of the form key=value is one setting; a word without '=' is
    // skipped, and keys other than the five below are ignored.
    for (const QString &part : text.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = part.left(eq);
        // Everything after the first '=' is the value, so "password=a=b" gives "a=b".
        const QString value = part.mid(eq + 1);
        if (key == QLatin1StringView("host"))
            db.setHostName(value);
        else if (key == QLatin1StringView("port"))
            db.setPort(value.toInt());
        else if (key == QLatin1StringView("dbname"))
            db.setDatabaseName(value);
        else if (key == QLatin1StringView("user"))
            db.setUserName(value);
        else if (key == QLatin1StringView("password"))
            db.setPassword(value);
    }
}

} // namespace

bool postgresRequired()
{
    // Only the exact value "1" counts; any other value leaves PostgreSQL optional.
    return qEnvironmentVariable("DALMIRO_REQUIRE_PG") == QLatin1StringView("1");
}

QString scratchPostgres(const QString &name, QString *why)
{
    // The database this names is used only as the place to run DROP and CREATE; the returned
    // string swaps its dbname for the scratch one.
    const QString base = qEnvironmentVariable("DALMIRO_TEST_PG");
    if (base.isEmpty()) {
        if (why)
            *why = QStringLiteral("DALMIRO_TEST_PG is not set");
        return QString();
    }
    static const QRegularExpression unsafe(QStringLiteral("[^a-z0-9_]"));
    // Lower-cases the name and turns every character outside a-z, 0-9 and '_' into '_', so it can
    // be placed in the SQL unquoted: "MyCase-1" gives dalmiro_test_mycase_1.
    const QString database = QStringLiteral("dalmiro_test_") + name.toLower().replace(unsafe, QStringLiteral("_"));
    // A fresh connection name per call keeps concurrent calls in one process apart in Qt's
    // connection registry.
    const QString connectionName = QStringLiteral("scratch-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        applyTo(db, base);
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            // Keeps the notice of DROP ... IF EXISTS on a missing database out of the output; its
            // result is not checked.
            q.exec(QStringLiteral("SET client_min_messages TO WARNING"));
            // WITH (FORCE) ends sessions still attached to a database of the same name; CREATE
            // runs only when the DROP succeeded.
            if (!q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database))
                || !q.exec(QStringLiteral("CREATE DATABASE %1").arg(database)))
                error = q.lastError().text();
        }
        db.close();
    }
    // The block has already destroyed db, so no QSqlDatabase handle refers to the connection when
    // it is removed.
    QSqlDatabase::removeDatabase(connectionName);
    if (!error.isEmpty()) {
        if (why)
            *why = error;
        return QString();
    }
    QString connection = base;
    // The pattern takes the whole existing dbname value; without one the name is appended, e.g.
    // "host=x" becomes "host=x dbname=dalmiro_test_foo".
    static const QRegularExpression dbname(QStringLiteral("dbname=\\S*"));
    if (connection.contains(dbname))
        connection.replace(dbname, QStringLiteral("dbname=") + database);
    else
        connection += QStringLiteral(" dbname=") + database;
    return connection;
}
