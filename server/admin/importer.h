// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Importing one file of the distributor's ERP: the header mapped to the
// kind's columns, each row checked and written inside the command's
// transaction, every rejected row reported with its line, column and reason.
#pragma once

#include "server/admin/tabular.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace server::admin {

/// Exit codes (docs/operations.md).
enum ExitCode {
    ExitOk = 0,
    ExitFailed = 1,       ///< the database or a file could not be used; nothing stored
    ExitUsage = 2,        ///< wrong command line
    ExitRejected = 3,     ///< rows were rejected; nothing of the command stored
    ExitPartly = 4,       ///< --skip-bad-rows: the good rows stored, the bad ones written aside
    ExitNotFound = 5,     ///< the request, user, workstation or item named does not exist
};

struct ImportOptions
{
    ReadOptions read;
    bool dryRun = false;
    bool skipBadRows = false;
    bool fullCatalogue = false; ///< stock: items missing from the file become inactive
};

/// A row that cannot be stored: which column and why.
struct RowError
{
    QString column;
    QString reason;
};

struct Rejected
{
    QString file;
    qint64 line = 0;
    QString column;
    QString reason;
    QStringList fields;
};

/// What one file did.
struct ImportReport
{
    QString kind;
    QString file;
    qint64 rows = 0;
    qint64 inserted = 0;
    qint64 updated = 0;
    qint64 unchanged = 0;
    qint64 deactivated = 0;
    std::vector<Rejected> rejected;
    QStringList notes;   ///< lines for the operator (generated passwords, ...)
    QString badRowsFile; ///< where the rejected rows were written
    QStringList header;
};

enum class Type { Text, Integer, Number, Flag, Date, DateTime };

struct ColumnSpec
{
    const char *name;
    Type type;
    bool key = false;       ///< must be in the header
    int maxLength = 200;
    const char *aliases = nullptr; ///< other header names, separated by '|'
};

/// One data row seen through the header: values by column name, checked.
/// The accessors throw RowError naming the column.
class Row
{
public:
    Row(const std::vector<int> &index, const std::vector<ColumnSpec> &columns, const QStringList &fields, Decimal decimal,
        qint64 line);
    /// The row's first line in the file.
    qint64 line() const { return m_line; }
    /// The row's fields as read.
    const QStringList &fields() const { return m_fields; }
    bool has(const char *column) const;
    /// Trimmed text; an empty text when the column is absent. Control
    /// characters (but line breaks in long texts) and over-long texts are refused.
    QString text(const char *column) const;
    /// The text, which must not be empty.
    QString required(const char *column) const;
    std::optional<qint64> integer(const char *column) const;
    std::optional<double> number(const char *column) const;
    std::optional<bool> flag(const char *column) const;
    /// "yyyy-MM-dd" (Date) or ISO date and time (DateTime); empty when absent.
    QString date(const char *column) const;
    /// The same, and within [min, max].
    std::optional<double> number(const char *column, double min, double max) const;

private:
    int at(const char *column) const;
    const ColumnSpec &spec(const char *column) const;
    const std::vector<int> &m_index;
    const std::vector<ColumnSpec> &m_columns;
    const QStringList &m_fields;
    Decimal m_decimal;
    qint64 m_line;
};

/// What a kind does with its rows. begin() runs before the first row,
/// row() checks a row (throwing RowError before it writes anything) and
/// writes it, finish() after the last (deactivations, totals, the index).
class RowSink
{
public:
    virtual ~RowSink() = default;
    virtual void begin(QSqlDatabase, ImportReport &) {}
    virtual void row(const Row &row, ImportReport &report) = 0;
    virtual void finish(QSqlDatabase, ImportReport &) {}
};

struct ImportKind
{
    const char *name;         ///< on the command line: "stok", "fiyat", ...
    const char *title;        ///< in messages
    std::vector<ColumnSpec> columns;
    std::function<std::unique_ptr<RowSink>(QSqlDatabase db, const ImportOptions &)> make;
};

/// Every kind of file the tool imports, in the order of docs/operations.md.
const std::vector<ImportKind> &importKinds();
const ImportKind *findKind(const QString &name);

/// Folds a header name for matching: upper case, Turkish letters plain,
/// blanks, '_', '-' and '.' dropped ("Sipariş_Red" -> "SIPARISRED").
QString headerKey(const QString &name);

/// Reads one file into the open transaction. Throws ServerError when the
/// file cannot be read at all (unreadable, empty, header wrong); rejected
/// rows go into the report.
void importFile(QSqlDatabase db, const ImportKind &kind, const QString &path, const ImportOptions &options,
                ImportReport &report);

/// Writes the report's rejected rows beside the input ("<file>.hatali.csv")
/// and remembers where.
void writeBadRows(ImportReport &report);

/// "IS NOT" (SQLite) / "IS DISTINCT FROM" (PostgreSQL).
QString differs();

} // namespace server::admin
