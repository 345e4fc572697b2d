// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace ds {

/// Field types of a client-side result set.
enum class FieldType : quint8 { Integer, LargeInt, Float, Currency, Text, DateTime, Boolean, Blob };

/// The type's name as it appears in messages and documentation ("Float", ...).
QString fieldTypeName(FieldType type);

class DataSet;

/// One column of a result set. Values are held by column in typed storage;
/// display text is made only when asked for.
class Field
{
public:
    virtual ~Field();

    const QString &name() const { return m_name; }
    FieldType type() const { return m_type; }
    int index() const { return m_index; }

    /// A "#,###,##0.00"-style pattern, rendered with the user's locale; empty
    /// means the plain text of the value. For date-time fields a Qt date-time
    /// pattern ("dd.MM.yyyy HH:mm").
    const QString &displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format) { m_displayFormat = format; }

    /// True for Integer, LargeInt, Float and Currency.
    bool isNumeric() const;

    bool isNull(int row) const;
    /// The typed value: int, qlonglong, double, QString, QDateTime, bool or
    /// QByteArray; an invalid QVariant for null or a row out of range.
    QVariant value(int row) const;
    /// Plain text of the value (numbers in the user's locale, no grouping).
    QString asString(int row) const;
    double asFloat(int row) const;
    qint64 asLargeInt(int row) const;
    int asInteger(int row) const { return int(asLargeInt(row)); }
    bool asBoolean(int row) const;
    QDateTime asDateTime(int row) const;
    /// A date-time column's value as milliseconds since the epoch, without
    /// building a QDateTime (a pass over many rows); 0 when null or when the
    /// column holds no date-times.
    qint64 asMSecsSinceEpoch(int row) const;
    QByteArray asBytes(int row) const;
    /// The text a view shows: the display format applied, empty for null.
    QString displayText(int row) const;

protected:
    friend class DataSet;
    Field(QString name, FieldType type, int index);
    QString m_name;
    FieldType m_type;
    int m_index;
    QString m_displayFormat;
};

/// The field and row the cursor stands on, as the windows use it:
/// ds.FieldByName("SEC").AsInteger().
class FieldRef
{
public:
    FieldRef(DataSet *set, Field *field) : m_set(set), m_field(field) {}
    bool isValid() const { return m_field != nullptr; }
    Field *field() const { return m_field; }
    QVariant Value() const;
    QString AsString() const;
    QString DisplayText() const;
    double AsFloat() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    bool AsBoolean() const;
    QDateTime AsDateTime() const;
    bool IsNull() const;
    /// Writes the current row (the set must be in edit mode, or the write is
    /// made directly when the set is browsing: both end up in the row).
    /// False when there is no current row or the value does not convert.
    bool setValue(const QVariant &v);

private:
    int row() const;
    DataSet *m_set;
    Field *m_field;
};

/// A client-side result set: typed fields, rows, a cursor, and the packet
/// form in which whole result sets travel ("data packets" and readers).
///
/// Views bind through DataSetModel; every change is announced by a signal
/// after it is made.
class DataSet : public QObject
{
    Q_OBJECT
public:
    explicit DataSet(QObject *parent = nullptr);
    ~DataSet() override;

    // --- structure
    /// Adds a field (only while the set has no rows) and returns its index;
    /// -1 when the name is empty or already taken or rows exist.
    int addField(const QString &name, FieldType type);
    int fieldCount() const;
    Field *field(int i) const;
    /// -1 when there is no such field (names compare case-insensitively).
    int fieldIndex(const QString &name) const;
    Field *findField(const QString &name) const;
    FieldRef FieldByName(const QString &name);
    /// Removes every field and row and closes the set.
    void clear();

    // --- state
    bool active() const;
    /// Opens the set with its current fields and rows.
    void open();
    /// Closes the set and drops its rows; the fields stay.
    void close();

    // --- rows
    int recordCount() const;
    /// Appends an all-null row and returns its index (the cursor does not move,
    /// except onto the row when it is the first). Opens a closed set.
    int appendRow();
    /// Stores a value converted to the field's type; an invalid or null
    /// QVariant stores null. False (value unchanged) for a bad row, field or
    /// a value that does not convert.
    bool setValue(int row, int field, const QVariant &v);
    QVariant value(int row, int field) const;
    /// Typed writes for filling large sets: the value is stored as given,
    /// without conversion (text is stored non-null, empty included). False
    /// (nothing written) for a bad row or field or a field of another type;
    /// setFloat takes Float and Currency fields; setDateTime takes the
    /// milliseconds since 1970-01-01T00:00:00Z of a DateTime field.
    bool setInteger(int row, int field, qint32 value);
    bool setFloat(int row, int field, double value);
    bool setDateTime(int row, int field, qint64 msecsSinceEpoch);
    bool setText(int row, int field, QStringView value);
    /// Gives a Text field's row the text of \a sourceRow in the same field
    /// without copying it: a large result whose rows repeat a few texts holds
    /// each once, and its packet carries it once. False for a bad row, field
    /// or a field of another type.
    bool shareText(int row, int field, int sourceRow);
    void deleteRow(int row);
    /// Removes every row, keeps the fields.
    void emptyDataSet();
    /// Makes room for the given number of rows in every field.
    void reserve(int rows);

    // --- cursor
    int recNo() const;            // 0-based current row, -1 when empty
    void setRecNo(int row);
    void first();
    void last();
    void next();
    void prior();
    bool eof() const;
    bool bof() const;
    /// Moves to the first row whose field equals the value (text compares
    /// exactly); false and no move when none does.
    bool locate(const QString &fieldName, const QVariant &value);
    /// Edit mode on the current row: writes go to the row, cancel() undoes them.
    void edit();
    void post();
    void cancel();
    bool editing() const;

    // --- bound views: while disabled (nested), views do not refresh
    void disableControls();
    void enableControls();
    bool controlsDisabled() const;

    // --- packets
    /// The whole set (fields and rows) in its travelling form
    /// (docs/dataset-packet.md).
    QByteArray toPacket() const;
    /// Replaces the whole content with the packet's and opens the set; false
    /// (and an empty, closed set without fields) when the bytes are not a
    /// valid packet.
    bool loadPacket(const QByteArray &packet);
    /// The reader copy: the source's fields are defined here (kept, with their
    /// display formats, when they already match), then its rows are copied.
    void copyFrom(const DataSet &source);
    /// The reader copy without the copy, for a source about to be dropped:
    /// its fields and rows move here, as copyFrom would define them, and the
    /// source is left empty and closed.
    void takeOver(DataSet &source);

signals:
    /// Fields or rows changed wholesale (load, clear, empty, open, close).
    void reset();
    /// One row was appended at this index.
    void rowAppended(int row);
    /// The row at this index is about to be removed.
    void rowAboutToBeRemoved(int row);
    /// The row at this index was removed.
    void rowRemoved(int row);
    /// One value changed.
    void valueChanged(int row, int field);
    /// The cursor moved.
    void currentChanged(int row);
    /// The outermost enableControls() ran: bound views refresh now.
    void controlsEnabled();

private:
    void adopt(std::vector<std::unique_ptr<Field>> fields, int rows);
    struct Private;
    std::unique_ptr<Private> d;
    friend class Field;
    friend class FieldRef;
};

/// Renders a "#,###,##0.00"-style pattern for a number with the user's locale
/// (QLocale()): grouping when the pattern has ",", as many decimals as the
/// pattern has after "." ("0" always shown, "#" only when not zero), quoted or
/// other literal text kept, ";" separating positive;negative;zero sections.
QString formatNumber(double value, const QString &pattern);

} // namespace ds
