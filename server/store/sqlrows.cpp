// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/store/sqlrows.h"

#include "platform/dataset/packetbuilder.h"
#include "server/store/error.h"
#include "server/store/store.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlQuery>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>

namespace server {

namespace {

// Each failing SQLite or libpq call ends here, so callers see the same ServerError with the code
// EDatabaseError that store::exec throws.
[[noreturn]] void fail(const QString &reason)
{
    throw ServerError(QStringLiteral("Veritabanı hatası: %1").arg(reason), QStringLiteral("EDatabaseError"));
}

// Reads the native connection handle from the Qt driver's QVariant, but only when its type name
// matches exactly. A closed connection or the other backend yields nullptr, and this is how the
// constructors tell SQLite from PostgreSQL.
template<typename Handle>
Handle handleOf(const QSqlDatabase &db, const char *typeName)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), typeName) != 0)
        return nullptr;
    return *static_cast<Handle const *>(v.constData());
}

// "?" placeholders become $1, $2, ... outside quoted text.
QByteArray numberedPlaceholders(const QString &sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    // quote holds the opening quote character while inside quoted text, so "a = ? AND b = 'x?' AND
    // c = ?" becomes "a = $1 AND b = 'x?' AND c = $2". A doubled quote such as 'it''s' closes and
    // at once reopens the text, so it is still skipped.
    QChar quote;
    for (QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            out += u'$' + QString::number(++n);
            continue;
        }
        out += c;
    }
    return out.toUtf8();
}

} // namespace

// Only one backend's members are ever set: stmt for SQLite, or result, row and rows for
// PostgreSQL. row starts at -1 so that the first next() lands on row 0.
struct SqlRows::Private
{
    // SQLite
    sqlite3_stmt *stmt = nullptr;
    // True for a private statement this object must finalise; false for one borrowed from the
    // thread's cache, which must be handed back.
    bool ownStatement = false;
    // PostgreSQL
    PGresult *result = nullptr;
    int row = -1;
    int rows = 0;
    QByteArray scratch;

    // A borrowed statement is reset and unbound before release, so its next user starts at the
    // first row with no values left over.
    ~Private()
    {
        if (stmt) {
            if (ownStatement) {
                sqlite3_finalize(stmt);
            } else {
                sqlite3_reset(stmt);
                sqlite3_clear_bindings(stmt);
                store::releaseSqliteStatement(stmt);
            }
        }
        if (result)
            PQclear(result);
    }
};

// On SQLite only the values are bound here and each next() steps the statement. On PostgreSQL the
// whole statement runs here, and every row is held in the PGresult.
SqlRows::SqlRows(QSqlDatabase db, const QString &sql, const QVariantList &binds) : d(std::make_unique<Private>())
{
    if (sqlite3 *lite = handleOf<sqlite3 *>(db, "sqlite3*")) {
        d->stmt = store::sqliteStatement(db, sql, &d->ownStatement);
        for (int i = 0; i < binds.size(); ++i) {
            const QVariant &v = binds[i];
            int rc = SQLITE_OK;
            // Bool and every integer type bind as a 64-bit integer, so true binds as 1.
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Bool: rc = sqlite3_bind_int64(d->stmt, i + 1, v.toLongLong()); break;
            case QMetaType::Double: rc = sqlite3_bind_double(d->stmt, i + 1, v.toDouble()); break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob64(d->stmt, i + 1, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default:
                // An invalid variant or a null non-text value binds as NULL; a null QString falls
                // through to empty text.
                if (!v.isValid() || (v.isNull() && v.typeId() != QMetaType::QString)) {
                    rc = sqlite3_bind_null(d->stmt, i + 1);
                } else {
                    // A null QString binds as empty text, as store::exec does.
                    const QByteArray t = v.toString().toUtf8();
                    rc = sqlite3_bind_text64(d->stmt, i + 1, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT,
                                             SQLITE_UTF8);
                }
            }
            if (rc != SQLITE_OK)
                fail(QString::fromUtf8(sqlite3_errmsg(lite)));
        }
        return;
    }
    // Qt names the handle's type after libpq's struct tag.
    PGconn *pg = handleOf<PGconn *>(db, "pg_conn*");
    if (!pg)
        fail(QStringLiteral("bağlantı açık değil"));
    // values own the bytes of each parameter and pointers hands them to libpq; a pointer left null
    // is sent as SQL NULL.
    std::vector<QByteArray> values(size_t(binds.size()));
    std::vector<const char *> pointers(size_t(binds.size()));
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant &v = binds[i];
        // Bool is sent as "1" or "0". Double is sent with 17 significant digits so that it reads
        // back as the same double.
        if (v.typeId() == QMetaType::Bool)
            values[size_t(i)] = v.toBool() ? "1" : "0";
        else if (v.typeId() == QMetaType::Double)
            values[size_t(i)] = QByteArray::number(v.toDouble(), 'g', 17);
        else if (!v.isValid() || (v.isNull() && v.typeId() != QMetaType::QString))
            continue; // stays a null pointer: SQL NULL
        else
            values[size_t(i)] = v.toString().toUtf8();
        pointers[size_t(i)] = values[size_t(i)].constData();
    }
    const QByteArray text = numberedPlaceholders(sql);
    // Parameter types and formats are left null, so every value goes as text. Result format 0 asks
    // for text rows, which integer() and real() parse.
    d->result = PQexecParams(pg, text.constData(), int(binds.size()), nullptr, pointers.data(), nullptr, nullptr, 0);
    const ExecStatusType status = d->result ? PQresultStatus(d->result) : PGRES_FATAL_ERROR;
    // COMMAND_OK is accepted for statements without rows; rows is then 0 and next() returns false
    // at once.
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        fail(QString::fromUtf8(d->result ? PQresultErrorMessage(d->result) : PQerrorMessage(pg)).trimmed());
    d->rows = PQntuples(d->result);
}

SqlRows::~SqlRows() = default;

bool SqlRows::next()
{
    // On SQLite any code other than ROW or DONE, such as a busy or constraint error, throws here.
    if (d->stmt) {
        const int rc = sqlite3_step(d->stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(d->stmt))));
        return false;
    }
    // On PostgreSQL this only advances an index over rows already fetched.
    return d->result && ++d->row < d->rows;
}

int SqlRows::columnCount() const
{
    return d->stmt ? sqlite3_column_count(d->stmt) : d->result ? PQnfields(d->result) : 0;
}

bool SqlRows::isNull(int column) const
{
    if (d->stmt)
        return sqlite3_column_type(d->stmt, column) == SQLITE_NULL;
    // Expects a current row, that is, next() last returned true.
    return PQgetisnull(d->result, d->row, column);
}

qint64 SqlRows::integer(int column) const
{
    if (d->stmt)
        return sqlite3_column_int64(d->stmt, column);
    const char *v = PQgetvalue(d->result, d->row, column);
    // PostgreSQL spells booleans as "t" and "f"; these read as 1 and 0.
    if (*v == 't' || *v == 'f')
        return *v == 't';
    char *end = nullptr;
    // "42" parses whole. For "12.75", strtoll stops at '.', so strtod reads 12.75 and the cast
    // truncates it to 12. For "1e3" the result is 1000.
    const qint64 n = std::strtoll(v, &end, 10);
    // Numeric results (sums, averages) may carry a fraction.
    return end && (*end == '.' || *end == 'e' || *end == 'E') ? qint64(std::strtod(v, nullptr)) : n;
}

double SqlRows::real(int column) const
{
    if (d->stmt)
        return sqlite3_column_double(d->stmt, column);
    return std::strtod(PQgetvalue(d->result, d->row, column), nullptr);
}

QByteArrayView SqlRows::utf8(int column) const
{
    if (d->stmt) {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(d->stmt, column));
        // A NULL column has no text pointer and gives an empty view.
        return QByteArrayView(p, p ? sqlite3_column_bytes(d->stmt, column) : 0);
    }
    return QByteArrayView(PQgetvalue(d->result, d->row, column), PQgetlength(d->result, d->row, column));
}

// The builder's field type decides which reader is used. NULL columns are skipped, so their fields
// stay unset.
void copyValues(const SqlRows &q, ds::PacketBuilder &rows, int count)
{
    for (int i = 0; i < count; ++i) {
        if (q.isNull(i))
            continue;
        switch (rows.fieldType(i)) {
        case ds::FieldType::Integer:
        case ds::FieldType::LargeInt:
        case ds::FieldType::Boolean: rows.setInteger(i, q.integer(i)); break;
        case ds::FieldType::Float:
        case ds::FieldType::Currency: rows.setFloat(i, q.real(i)); break;
        case ds::FieldType::Text: rows.setText(i, q.utf8(i)); break;
        case ds::FieldType::Blob: rows.setBytes(i, q.utf8(i)); break;
        case ds::FieldType::DateTime:
            // Date-times are read as ISO text with milliseconds.
            rows.setDateTime(i, QDateTime::fromString(q.text(i), Qt::ISODateWithMs).toMSecsSinceEpoch());
            break;
        }
    }
}

// blob is set only after a successful SQLite open; whole is filled only on the other backend.
struct BlobReader::Private
{
    sqlite3_blob *blob = nullptr;
    QByteArray whole;  // where the value is fetched once
    QByteArray buffer; // the last piece read from the blob
    qint64 size = 0;
};

BlobReader::BlobReader(QSqlDatabase db, const char *table, const char *column, const char *keyColumn, qint64 key)
    : d(std::make_unique<Private>())
{
    if (sqlite3 *lite = handleOf<sqlite3 *>(db, "sqlite3*")) {
        // No such row, or a value that is not there, is simply nothing to send.
        if (sqlite3_blob_open(lite, "main", table, column, key, 0, &d->blob) != SQLITE_OK) {
            sqlite3_blob_close(d->blob);
            d->blob = nullptr;
            return;
        }
        // The size is taken once at open; read() checks every range against it.
        d->size = sqlite3_blob_bytes(d->blob);
        return;
    }
    // Through the Qt driver: it decodes bytea, which the text rows of SqlRows do not.
    QSqlQuery q = store::exec(db,
                              QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                  .arg(QLatin1StringView(column), QLatin1StringView(table), QLatin1StringView(keyColumn)),
                              {key});
    if (q.next())
        d->whole = q.value(0).toByteArray();
    d->size = d->whole.size();
}

BlobReader::~BlobReader()
{
    // Also reached when blob is null (PostgreSQL, or a failed open), which sqlite3_blob_close
    // accepts.
    sqlite3_blob_close(d->blob);
}

qint64 BlobReader::size() const { return d->size; }

QByteArrayView BlobReader::read(qint64 offset, qint64 n)
{
    // With size 10, offset 8 and n 4, the range ends at 12 > 10, so the result is empty. On an
    // empty value only offset 0 with n 0 passes.
    if (offset < 0 || n < 0 || offset + n > d->size)
        return {};
    if (!d->blob)
        return QByteArrayView(d->whole).sliced(offset, n);
    // buffer is reused by every read, so a returned view is overwritten by the next call.
    d->buffer.resize(n);
    if (sqlite3_blob_read(d->blob, d->buffer.data(), int(n), int(offset)) != SQLITE_OK)
        return {};
    return d->buffer;
}

} // namespace server
