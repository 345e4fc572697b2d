// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QString>

/// The PostgreSQL cases of a test run against a database of their own, made
/// afresh beside the one DALMIRO_TEST_PG names (scripts/test.sh starts a
/// private cluster and sets it), so test programs running at once never share
/// one. Empty when DALMIRO_TEST_PG is unset or the database cannot be made
/// (the reason in *why).
QString scratchPostgres(const QString &name, QString *why = nullptr);

/// True when the run promises PostgreSQL (DALMIRO_REQUIRE_PG=1): a case that
/// cannot reach it fails instead of being skipped.
bool postgresRequired();

/// QSKIP, or QFAIL when PostgreSQL is required, with the reason.
#define POSTGRES_UNAVAILABLE(why)                                                                                      \
    do {                                                                                                               \
        if (postgresRequired())                                                                                        \
            QFAIL(qPrintable(QStringLiteral("PostgreSQL required but unavailable: ") + (why)));                       \
        QSKIP(qPrintable(QStringLiteral("no scratch PostgreSQL database: ") + (why)));                                 \
    } while (false)
