// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace server::admin {

/// What a backup or restore wrote.
struct CopyReport
{
    QString file;
    qint64 bytes = 0;
    qint64 milliseconds = 0;
};

/// A consistent copy of a live SQLite database into a new file (the servers
/// go on serving): SQLite's online backup, which reads one snapshot while
/// writers go on, or with compact VACUUM INTO, which writes the snapshot
/// without free pages. The copy is checked (PRAGMA integrity_check), synced
/// and only then given its name; it is readable by its owner only. Throws
/// ServerError; an existing target is refused.
CopyReport backupSqlite(const QString &database, const QString &target, bool compact);

/// A backup made into a new database file: checked first (integrity, a
/// database this server made), copied, synced, named. The target must not
/// exist (a server may have it open). Throws ServerError.
CopyReport restoreSqlite(const QString &backup, const QString &target);

/// One table copied by moveToPostgres.
struct TableCount
{
    QString table;
    qint64 rows = 0;
};

/// Copies the SQLite database into an empty PostgreSQL database (the
/// server's schema is made there first) in one transaction: every table
/// but the search index, which is made anew there, with the settings (so the
/// TLS identity and the certificate the clients pin move along), the users'
/// password hashes and every counter and sequence carried on. The source is
/// read in one snapshot. progress is told each table as it is done. Throws
/// ServerError (EConflict when the target already holds a database).
std::vector<TableCount> moveToPostgres(const QString &sqlitePath, const QString &pgConnection,
                                       const std::function<void(const TableCount &)> &progress = {});

} // namespace server::admin
