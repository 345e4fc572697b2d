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
    /// means the plain text of the value.
    const QString &displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format) { m_displayFormat = format; }

    bool isNull(int row) const;
    QVariant value(int row) const;
    QString asString(int row) const;
    double asFloat(int row) const;
    qint64 asLargeInt(int row) const;
    int asInteger(int row) const { return int(asLargeInt(row)); }
    bool asBoolean(int row) const;
    QByteArray asBytes(int row) const;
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
    double AsFloat() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    bool AsBoolean() const;
    bool IsNull() const;
    /// Writes the current row (the set must be in edit mode, or the write is
    /// made directly when the set is browsing: both end up in the row).
    void setValue(const QVariant &v);

private:
    DataSet *m_set;
    Field *m_field;
};

/// A client-side result set: typed fields, rows, a cursor, and the packet
/// form in which whole result sets travel ("data packets" and readers).
class DataSet : public QObject
{
    Q_OBJECT
public:
    explicit DataSet(QObject *parent = nullptr);
    ~DataSet() override;

    // --- structure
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
    void open();
    void close();

    // --- rows
    int recordCount() const;
    /// Appends an all-null row and returns its index (the cursor does not move).
    int appendRow();
    void setValue(int row, int field, const QVariant &v);
    QVariant value(int row, int field) const;
    void deleteRow(int row);
    /// Removes every row, keeps the fields.
    void emptyDataSet();

    // --- cursor
    int recNo() const;            // 0-based current row, -1 when empty
    void setRecNo(int row);
    void first();
    void next();
    bool eof() const;
    bool locate(const QString &fieldName, const QVariant &value);
    void edit();
    void post();

    // --- bound views: while disabled (nested), views do not refresh
    void disableControls();
    void enableControls();
    bool controlsDisabled() const;

    // --- packets
    /// The whole set (fields and rows) in its travelling form.
    QByteArray toPacket() const;
    /// Replaces the whole content with the packet's; false (and an empty,
    /// closed set) when the bytes are not a valid packet.
    bool loadPacket(const QByteArray &packet);
    /// The reader copy: fields of the source are defined here, then its rows
    /// are appended, value by value.
    void copyFrom(const DataSet &source);

signals:
    /// Fields or rows changed wholesale (load, clear, empty).
    void reset();
    /// One value changed.
    void valueChanged(int row, int field);
    /// The cursor moved.
    void currentChanged(int row);

private:
    struct Private;
    std::unique_ptr<Private> d;
    friend class Field;
    friend class FieldRef;
};

/// Renders a "#,###,##0.00"-style pattern for a number with the given locale
/// (grouping when the pattern has ",", the pattern's number of decimals).
QString formatNumber(double value, const QString &pattern);

} // namespace ds
