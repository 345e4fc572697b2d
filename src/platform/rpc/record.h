// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QAtomicInt>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace rpc {

/// Kind of one record field as it travels: text, 32-bit int, double, bool,
/// or a date as a day number (days since 30 December 1899).
enum class FieldType { Text, Int, Float, Bool, Date };

class Record;

/// Description of one field: its travelling name (F-prefixed), its kind and
/// how to read and write it on any instance of the owning class.
struct FieldDef
{
    const char *name;
    FieldType type;
    QVariant (*get)(const Record &);
    void (*set)(Record &, const QVariant &);
};

/// Description of a record class: qualified class name and fields in
/// declaration order (which is also the order they are marshalled in).
struct RecordMeta
{
    QString className;
    std::vector<FieldDef> fields;

    int indexOf(QLatin1StringView name) const;
};

/// Base of every transfer record. Records are plain data; the meta description
/// is the one fact that marshalling on both sides works from.
class Record
{
public:
    Record() { s_live.fetchAndAddRelaxed(1); }
    Record(const Record &) { s_live.fetchAndAddRelaxed(1); }
    Record &operator=(const Record &) = default;
    virtual ~Record() { s_live.fetchAndSubRelaxed(1); }
    virtual const RecordMeta &meta() const = 0;

    /// Records alive in this process: lets tests see who frees what.
    static int liveCount() { return s_live.loadRelaxed(); }

    QVariant value(int field) const { return meta().fields[field].get(*this); }
    void setValue(int field, const QVariant &v) { meta().fields[field].set(*this, v); }

private:
    static inline QAtomicInt s_live{0};
};

/// Base of the record lists. A list either owns its items (freeing the list
/// frees them) or only refers to them.
class RecordList : public Record
{
public:
    virtual QString itemClassName() const = 0;
    virtual bool ownsItems() const = 0;
    virtual int count() const = 0;
    virtual const Record *item(int i) const = 0;
    /// Appends; a non-owning list keeps only the pointer and the caller keeps
    /// the object alive.
    virtual void appendItem(Record *item) = 0;
    virtual std::unique_ptr<Record> newItem() const = 0;
    /// The field under which the items travel.
    virtual const char *itemsFieldName() const { return "FItems"; }
};

/// An owning list of T (the item records), as the record lists are.
template <class T>
class OwningList : public RecordList
{
public:
    int Count() const { return int(m_items.size()); }
    T *Items(int i) const { return m_items[size_t(i)].get(); }
    void Add(T *item) { m_items.emplace_back(item); }
    void Clear() { m_items.clear(); }

    QString itemClassName() const override { return T::staticMeta().className; }
    bool ownsItems() const override { return true; }
    int count() const override { return Count(); }
    const Record *item(int i) const override { return Items(i); }
    void appendItem(Record *item) override { Add(static_cast<T *>(item)); }
    std::unique_ptr<Record> newItem() const override { return std::make_unique<T>(); }

private:
    std::vector<std::unique_ptr<T>> m_items;
};

} // namespace rpc

// Field declaration helpers: a record lists its fields once as
// X(kind, name) and these expand the list into fields, properties and meta.
#define DALMIRO_T_Text QString
#define DALMIRO_T_Int qint32
#define DALMIRO_T_Float double
#define DALMIRO_T_Bool bool
#define DALMIRO_T_Date double

#define DALMIRO_FIELD_MEMBER(kind, name) DALMIRO_T_##kind F##name{};
#define DALMIRO_FIELD_PROPERTY(kind, name) \
    DALMIRO_T_##kind name() const { return F##name; } \
    void set##name(const DALMIRO_T_##kind &v) { F##name = v; }
#define DALMIRO_FIELD_DEF(kind, name) \
    rpc::FieldDef{"F" #name, rpc::FieldType::kind, \
        [](const rpc::Record &r) { return QVariant::fromValue(static_cast<const Self &>(r).F##name); }, \
        [](rpc::Record &r, const QVariant &v) { static_cast<Self &>(r).F##name = v.value<DALMIRO_T_##kind>(); }},
#define DALMIRO_FIELD_COPY(kind, name) set##name(source.name());

/// Declares the properties, the fields and the meta hooks of a record class.
#define DALMIRO_RECORD(Class, FIELDS) \
public: \
    using Self = Class; \
    FIELDS(DALMIRO_FIELD_PROPERTY) \
    static const rpc::RecordMeta &staticMeta(); \
    const rpc::RecordMeta &meta() const override { return staticMeta(); } \
private: \
    FIELDS(DALMIRO_FIELD_MEMBER)

/// Defines staticMeta() in the record's source file.
#define DALMIRO_RECORD_META(Class, unitName, FIELDS) \
    const rpc::RecordMeta &Class::staticMeta() \
    { \
        static const rpc::RecordMeta meta{QStringLiteral(unitName "." #Class), {FIELDS(DALMIRO_FIELD_DEF)}}; \
        return meta; \
    }
