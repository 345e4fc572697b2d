// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/admin/importer.h"

#include "server/store/error.h"
#include "server/store/store.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace server::admin {

// The file's header names and each column name and alias are folded through this before they are
// compared, so matching ignores surrounding blanks and any inner blanks, underscores, hyphens or
// dots: "Stok Kodu", "STOK_KODU" and "stok.kodu" all land on the same key. flag() folds cell
// values the same way, so the words it compares against are written in that folded form.
QString headerKey(const QString &name)
{
    QString k = searchKey(name.trimmed());
    k.removeIf([](QChar c) { return c.isSpace() || c == u'_' || c == u'-' || c == u'.'; });
    return k;
}

// Both operators are null-aware inequality: two NULLs do not differ, and NULL against a value
// does, unlike "<>", which yields NULL there. The backend is read from the store's configuration
// on each call.
QString differs()
{
    return store::config().isPostgres() ? QStringLiteral("IS DISTINCT FROM") : QStringLiteral("IS NOT");
}

// --- Row

Row::Row(const std::vector<int> &index, const std::vector<ColumnSpec> &columns, const QStringList &fields, Decimal decimal,
         qint64 line)
    : m_index(index), m_columns(columns), m_fields(fields), m_decimal(decimal), m_line(line)
{
}

// Gives the field position that the header mapped to this column, or -1 when the column is not in
// the header or is not a column of the kind. Names are compared exactly, so callers pass the
// ColumnSpec name and never an alias.
int Row::at(const char *column) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (qstrcmp(m_columns[i].name, column) == 0)
            return m_index[i];
    }
    return -1;
}

// An unknown name throws ServerError rather than RowError, so importFile's per-row catch does not
// take it and the whole file fails.
const ColumnSpec &Row::spec(const char *column) const
{
    for (const ColumnSpec &c : m_columns) {
        if (qstrcmp(c.name, column) == 0)
            return c;
    }
    throw ServerError(QStringLiteral("İç hata: %1 sütunu tanımlı değil.").arg(QLatin1StringView(column)));
}

bool Row::has(const char *column) const
{
    return at(column) >= 0;
}

QString Row::text(const char *column) const
{
    const int i = at(column);
    // A row shorter than the header yields empty text for its missing trailing fields instead of
    // an error.
    if (i < 0 || i >= m_fields.size())
        return {};
    const QString t = m_fields[i].trimmed();
    const ColumnSpec &s = spec(column);
    // The length is taken after trimming and counts UTF-16 units, so a character outside the Basic
    // Multilingual Plane counts as two.
    if (t.size() > s.maxLength)
        throw RowError{QLatin1StringView(column), QStringLiteral("%1 karakterden uzun (%2)").arg(s.maxLength).arg(t.size())};
    for (QChar c : t) {
        // Tab, line feed and carriage return are allowed only in columns whose limit is at least
        // 200, which is the default. For example, a tab inside a 60-character KOD is refused,
        // while one inside a 200-character ADI is kept.
        if (c.category() == QChar::Other_Control && !(s.maxLength >= 200 && (c == u'\n' || c == u'\r' || c == u'\t')))
            throw RowError{QLatin1StringView(column), QStringLiteral("denetim karakteri var")};
    }
    return t;
}

QString Row::required(const char *column) const
{
    const QString t = text(column);
    if (t.isEmpty())
        throw RowError{QLatin1StringView(column), QStringLiteral("boş olamaz")};
    return t;
}

std::optional<qint64> Row::integer(const char *column) const
{
    const QString t = text(column);
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    // The plain integer parse is tried first. The fallback accepts a decimal value only when it is
    // whole and below 9e15 in magnitude, which stays within the range where a double holds every
    // integer exactly. With a comma decimal, "12,00" gives 12, and "12,5" is refused.
    const qint64 v = t.toLongLong(&ok);
    if (!ok) {
        // "12,00" or "12.0" from a spreadsheet is still twelve.
        QString why;
        const auto d = parseNumber(t, m_decimal, &why);
        if (d && *d == double(qint64(*d)) && std::abs(*d) < 9e15)
            return qint64(*d);
        throw RowError{QLatin1StringView(column), QStringLiteral("\"%1\" tam sayı değil").arg(t)};
    }
    return v;
}

std::optional<double> Row::number(const char *column) const
{
    const QString t = text(column);
    if (t.isEmpty())
        return std::nullopt;
    QString why;
    const auto v = parseNumber(t, m_decimal, &why);
    // parseNumber supplies its own reason in why, and that reason becomes the rejection text for
    // the column.
    if (!v)
        throw RowError{QLatin1StringView(column), why};
    return v;
}

std::optional<double> Row::number(const char *column, double min, double max) const
{
    const auto v = number(column);
    // Both bounds are inclusive. An empty cell gives nullopt and is never out of range. The
    // message quotes the cell as it was written, not the parsed value.
    if (v && (*v < min || *v > max))
        throw RowError{QLatin1StringView(column),
                       QStringLiteral("%1 izin verilen aralıkta değil (%2 - %3)").arg(text(column)).arg(min).arg(max)};
    return v;
}

std::optional<bool> Row::flag(const char *column) const
{
    const QString t = headerKey(text(column));
    if (t.isEmpty())
        return std::nullopt;
    // Anything other than these words is rejected rather than read as false. The message quotes
    // the unfolded cell text.
    if (t == u"1" || t == u"E" || t == u"EVET" || t == u"TRUE" || t == u"X" || t == u"DOGRU")
        return true;
    if (t == u"0" || t == u"H" || t == u"HAYIR" || t == u"FALSE" || t == u"YANLIS")
        return false;
    throw RowError{QLatin1StringView(column), QStringLiteral("\"%1\" 1/0 ya da E/H olmalı").arg(text(column))};
}

QString Row::date(const char *column) const
{
    const QString t = text(column);
    if (t.isEmpty())
        return {};
    QString why;
    // The column's declared type decides whether a time of day is parsed: DateTime parses it, Date
    // does not.
    const QString d = parseDate(t, spec(column).type == Type::DateTime, &why);
    if (d.isEmpty())
        throw RowError{QLatin1StringView(column), why};
    return d;
}

// --- the file

void importFile(QSqlDatabase db, const ImportKind &kind, const QString &path, const ImportOptions &options,
                ImportReport &report)
{
    // The kind and path are recorded before the file is opened, so the report names them even when
    // opening or the header check throws.
    report.kind = QLatin1StringView(kind.name);
    report.file = path;
    std::unique_ptr<TableSource> source = openTable(path, options.read);
    report.header = source->header();
    if (source->header().isEmpty())
        throw ServerError(QStringLiteral("%1: dosya boş (başlık satırı yok).").arg(path), QStringLiteral("EBadRequest"));

    // The header: every name a column of this kind (once), every key there.
    QHash<QString, int> wanted;
    for (size_t i = 0; i < kind.columns.size(); ++i) {
        // A column's name and each of its aliases point to the same column number. If two columns
        // folded to the same key, QHash::insert would keep the later one.
        wanted.insert(headerKey(QLatin1StringView(kind.columns[i].name)), int(i));
        if (kind.columns[i].aliases) {
            for (const QString &a : QString::fromLatin1(kind.columns[i].aliases).split(u'|'))
                wanted.insert(headerKey(a), int(i));
        }
    }
    std::vector<int> index(kind.columns.size(), -1);
    QStringList problems;
    // Every header problem is collected before anything is thrown, so one run reports them all. A
    // duplicate here means two header names fold to the same column, for example KOD and its alias
    // STOKKODU both present in a stock file.
    for (int f = 0; f < source->header().size(); ++f) {
        const QString name = source->header()[f].trimmed();
        const auto it = wanted.constFind(headerKey(name));
        if (name.isEmpty())
            problems << QStringLiteral("%1. sütunun başlığı boş").arg(f + 1);
        else if (it == wanted.cend())
            problems << QStringLiteral("bilinmeyen sütun \"%1\"").arg(name);
        else if (index[*it] >= 0)
            problems << QStringLiteral("\"%1\" sütunu iki kez var").arg(name);
        else
            index[*it] = f;
    }
    for (size_t i = 0; i < kind.columns.size(); ++i) {
        if (kind.columns[i].key && index[i] < 0)
            problems << QStringLiteral("anahtar sütun %1 yok").arg(QLatin1StringView(kind.columns[i].name));
    }
    if (!problems.isEmpty()) {
        QStringList names;
        for (const ColumnSpec &c : kind.columns)
            names << QLatin1StringView(c.name);
        throw ServerError(QStringLiteral("%1: %2. satır (başlık): %3. %4 dosyasının sütunları: %5")
                              .arg(path)
                              .arg(source->headerLine())
                              .arg(problems.join(QStringLiteral("; ")), QString::fromUtf8(kind.title),
                                   names.join(QStringLiteral(", "))),
                          QStringLiteral("EBadRequest"));
    }

    // The sink is made only after the header has passed, so a wrong header never reaches begin().
    std::unique_ptr<RowSink> sink = kind.make(db, options);
    sink->begin(db, report);
    SourceRow row;
    while (source->next(row)) {
        // The row count includes rows that are later rejected. It is what the check for an empty
        // file below relies on.
        ++report.rows;
        if (!row.problem.isEmpty()) {
            report.rejected.push_back({path, row.line, QString(), row.problem, row.fields});
            continue;
        }
        try {
            // The Row holds references to index, kind.columns and row.fields, so it is valid only
            // during this call. Only RowError is caught here; any other exception from the sink
            // ends the whole import.
            sink->row(Row(index, kind.columns, row.fields, source->decimal(), row.line), report);
        } catch (const RowError &e) {
            report.rejected.push_back({path, row.line, e.column, e.reason, row.fields});
        }
    }
    // This check runs after begin() but before finish(), so a header-only file throws without
    // finish() ever running.
    if (report.rows == 0)
        throw ServerError(QStringLiteral("%1: dosyada başlıktan sonra satır yok.").arg(path), QStringLiteral("EBadRequest"));
    sink->finish(db, report);
    // Some rows are rejected only when their batch is written: in file order.
    std::stable_sort(report.rejected.begin(), report.rejected.end(),
                     [](const Rejected &a, const Rejected &b) { return a.line < b.line; });
}

void writeBadRows(ImportReport &report)
{
    // When nothing was rejected, no file is written and badRowsFile stays empty.
    if (report.rejected.empty())
        return;
    const QFileInfo input(report.file);
    // The name is placed beside the absolute input path. Truncate replaces any file left by an
    // earlier run.
    report.badRowsFile = input.absoluteFilePath() + QStringLiteral(".hatali.csv");
    QFile out(report.badRowsFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        report.notes << QStringLiteral("Hatalı satırlar %1 dosyasına yazılamadı: %2").arg(report.badRowsFile, out.errorString());
        // The path is cleared so the report never points to a file that was not written. The
        // failure appears among the notes instead.
        report.badRowsFile.clear();
        return;
    }
    // The UTF-8 byte order mark lets spreadsheet programs read the file as UTF-8.
    out.write("\xEF\xBB\xBF");
    // The three error columns come before the input's own header, so every rejected row's fields
    // stay under their original column names. Rows refused by the reader itself have an empty
    // error column.
    out.write(csvLine(QStringList{QStringLiteral("HATA_SATIR"), QStringLiteral("HATA_SUTUN"), QStringLiteral("HATA")}
                      + report.header)
                  .toUtf8());
    for (const Rejected &r : report.rejected)
        out.write(csvLine(QStringList{QString::number(r.line), r.column, r.reason} + r.fields).toUtf8());
}

} // namespace server::admin
