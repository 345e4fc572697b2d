// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Table files read row by row: CSV (UTF-8 or Windows-1254, ";"
// or "," or tab, quoted fields with separators and line breaks inside) and
// the first sheet of an XLSX workbook. Nothing is held whole: a row at a time.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

namespace tablefile {

/// How numbers are written in a file: 1234,56 (Turkish) or 1234.56.
enum class Decimal { Auto, Comma, Point };
enum class Encoding { Auto, Utf8, Windows1254 };

struct ReadOptions
{
    Decimal decimal = Decimal::Auto;
    Encoding encoding = Encoding::Auto;
    QChar separator; // null: taken from the header line
};

/// One row of a file: its first physical line (from 1), its fields, and
/// what made it unreadable (a byte sequence that is no text of the file's
/// encoding, too many or too few fields), when it is.
struct SourceRow
{
    qint64 line = 0;
    QStringList fields;
    QString problem;
};

class TableSource
{
public:
    virtual ~TableSource() = default;
    /// The header row's names as written (an empty list for an empty file).
    const QStringList &header() const { return m_header; }
    qint64 headerLine() const { return m_headerLine; }
    /// The next data row; false at the end. Blank lines are skipped.
    virtual bool next(SourceRow &row) = 0;
    /// How decimals are written in this file (Comma or Point, never Auto).
    Decimal decimal() const { return m_decimal; }
    QString describe() const { return m_describe; }

protected:
    QStringList m_header;
    qint64 m_headerLine = 1;
    Decimal m_decimal = Decimal::Point;
    QString m_describe;
};

/// A file that cannot be read as a table: the Turkish message says which
/// file and why.
class TableError : public std::runtime_error
{
public:
    explicit TableError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

/// Opens a CSV or XLSX file (by its first bytes, not its name). Throws
/// TableError with a Turkish message when it cannot be read at all (missing,
/// not a table, a workbook without sheets).
std::unique_ptr<TableSource> openTableFile(const QString &path, const ReadOptions &options);

/// A number as the file writes it: "1.234,56" with a decimal comma, "1234.56"
/// with a point; blanks around it are ignored, the empty text is none.
/// Returns nullopt with *why set when it is not a number of that style.
std::optional<double> parseNumber(const QString &text, Decimal decimal, QString *why);
/// A date: "2026-12-31", "31.12.2026" or "31/12/2026" (optionally with a time
/// "HH:MM[:SS]"); an XLSX date arrives as a day count since 1899-12-30.
/// Returns "yyyy-MM-dd" (or with the time "yyyy-MM-ddTHH:mm:ss"), or an empty
/// text with *why set.
QString parseDate(const QString &text, bool withTime, QString *why);

/// Writes rows as ";"-separated UTF-8 CSV (with BOM, decimal comma), quoting
/// where needed: what the bad-rows file and the order export are made of.
QString csvLine(const QStringList &fields, QChar separator = u';');

} // namespace tablefile
