// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/rpc/marshal.h"

#include "platform/rpc/error.h"

#include <QCborArray>
#include <QCborMap>

namespace rpc {

namespace {

// Keys of the travelling map, shared by marshalRecord, marshalledClassName and unmarshalRecord.
const QString TypeKey = QStringLiteral("type");
const QString FieldsKey = QStringLiteral("fields");

[[noreturn]] void badValue(const QString &what)
{
    throw Error(QString::fromUtf16(ProtocolErrorClass), QStringLiteral("Geçersiz nesne verisi: %1").arg(what));
}

// Converts by the declared field type, not by what the QVariant holds. An unconvertible value
// travels as the conversion's default (empty text, 0, 0.0 or false). A Date goes out as its
// day-number double.
QCborValue fieldToCbor(FieldType type, const QVariant &v)
{
    switch (type) {
    case FieldType::Text: return QCborValue(v.toString());
    case FieldType::Int: return QCborValue(qint64(v.toInt()));
    case FieldType::Float:
    case FieldType::Date: return QCborValue(v.toDouble());
    case FieldType::Bool: return QCborValue(v.toBool());
    }
    return QCborValue();
}

} // namespace

// A Float or Date field accepts an integer, so 5 becomes 5.0. An Int field refuses anything
// outside 32 bits, so 3000000000 gives nullopt. Null is accepted only for Text, as an empty
// string.
std::optional<QVariant> fieldFromCbor(FieldType type, const QCborValue &v)
{
    switch (type) {
    case FieldType::Text:
        if (v.isString())
            return v.toString();
        if (v.isNull())
            return QString();
        break;
    case FieldType::Int:
        if (v.isInteger() && v.toInteger() >= INT_MIN && v.toInteger() <= INT_MAX)
            return QVariant::fromValue(qint32(v.toInteger()));
        break;
    case FieldType::Float:
    case FieldType::Date:
        if (v.isDouble() || v.isInteger())
            return v.toDouble();
        break;
    case FieldType::Bool:
        if (v.isBool())
            return v.toBool();
        break;
    }
    return std::nullopt;
}

QString fieldKindText(FieldType type)
{
    switch (type) {
    case FieldType::Text: return QStringLiteral("metin");
    case FieldType::Int: return QStringLiteral("32 bitlik tam sayı");
    case FieldType::Float: return QStringLiteral("sayı");
    case FieldType::Date: return QStringLiteral("gün sayısı olarak tarih");
    case FieldType::Bool: return QStringLiteral("true ya da false");
    }
    return QString();
}

// Fields follow the order of meta.fields. A RecordList also gets its items, each marshalled
// recursively, as an array under its items field name.
QCborValue marshalRecord(const Record *record)
{
    if (!record)
        return QCborValue(QCborValue::Null);
    const RecordMeta &meta = record->meta();
    QCborMap fields;
    for (size_t i = 0; i < meta.fields.size(); ++i)
        fields.insert(QLatin1StringView(meta.fields[i].name), fieldToCbor(meta.fields[i].type, record->value(int(i))));
    if (auto list = dynamic_cast<const RecordList *>(record)) {
        QCborArray items;
        for (int i = 0; i < list->count(); ++i)
            items.append(marshalRecord(list->item(i)));
        fields.insert(QLatin1StringView(list->itemsFieldName()), items);
    }
    QCborMap map;
    map.insert(TypeKey, meta.className);
    map.insert(FieldsKey, fields);
    return map;
}

QString marshalledClassName(const QCborValue &value)
{
    // Gives an empty string both for a non-map and for a map without a string "type".
    return value.isMap() ? value.toMap().value(TypeKey).toString() : QString();
}

// The class name must match exactly. Each declared field is looked up by name. An absent one
// (undefined) keeps its current value, while a present one of the wrong kind throws through
// badValue.
void unmarshalRecord(const QCborValue &value, Record &into, std::vector<std::unique_ptr<Record>> &keep)
{
    const RecordMeta &meta = into.meta();
    if (!value.isMap())
        badValue(QStringLiteral("%1 bekleniyordu").arg(meta.className));
    const QCborMap map = value.toMap();
    const QString cls = map.value(TypeKey).toString();
    if (cls != meta.className)
        badValue(QStringLiteral("%1 bekleniyordu, %2 geldi").arg(meta.className, cls));
    const QCborValue fieldsValue = map.value(FieldsKey);
    if (!fieldsValue.isMap())
        badValue(QStringLiteral("alanlar yok"));
    const QCborMap fields = fieldsValue.toMap();
    for (size_t i = 0; i < meta.fields.size(); ++i) {
        const QCborValue v = fields.value(QLatin1StringView(meta.fields[i].name));
        if (v.isUndefined())
            continue;
        const std::optional<QVariant> value = fieldFromCbor(meta.fields[i].type, v);
        if (!value)
            badValue(QStringLiteral("%1 alanı %2 olmalı").arg(QLatin1StringView(meta.fields[i].name),
                                                             fieldKindText(meta.fields[i].type)));
        into.setValue(int(i), *value);
    }
    if (auto list = dynamic_cast<RecordList *>(&into)) {
        const QCborValue items = fields.value(QLatin1StringView(list->itemsFieldName()));
        // An absent or null item list leaves the list's current items untouched. Any other
        // non-array throws.
        if (items.isUndefined() || items.isNull())
            return;
        if (!items.isArray())
            badValue(QStringLiteral("liste öğeleri yok"));
        for (const QCborValue &itemValue : items.toArray()) {
            // A new item is filled recursively, sharing keep. If that throws, the unique_ptr frees
            // the item before it is appended.
            std::unique_ptr<Record> item = list->newItem();
            unmarshalRecord(itemValue, *item, keep);
            Record *raw = item.get();
            // Either way the raw pointer is appended. Ownership goes to the list when it owns
            // items, and to keep otherwise.
            if (list->ownsItems()) {
                item.release();
            } else {
                keep.push_back(std::move(item));
            }
            list->appendItem(raw);
        }
    }
}

} // namespace rpc
