// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include "platform/dataset/dataset.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

namespace ds {

/// Qt model over a DataSet for views: one row per record, one column per
/// bound field (all fields in order unless columns are set).
///
/// Display role: the field's display text. Edit role and RawValueRole: the
/// typed value (invalid for null). The model keeps its own row count and
/// refreshes only while the set's controls are enabled; changes made while
/// they are disabled show in one reset when they are enabled again.
class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        RawValueRole = Qt::UserRole + 1, ///< the typed value
        FieldNameRole,                   ///< the bound field's name
        FieldTypeRole,                   ///< int(FieldType), invalid when unbound
    };

    /// One model column: the field it shows (empty or unknown: an unbound
    /// column with no data) and its header text (empty: the field's name).
    struct Binding
    {
        QString fieldName;
        QString caption;
    };

    explicit DataSetModel(QObject *parent = nullptr);
    explicit DataSetModel(DataSet *set, QObject *parent = nullptr);
    ~DataSetModel() override;

    /// Binds another set, or none (nullptr): the view shows no rows.
    void setDataSet(DataSet *set);
    DataSet *dataSet() const;

    void setBindings(const QList<Binding> &columns);
    const QList<Binding> &bindings() const { return m_bindings; }
    /// The field index a model column shows, -1 when unbound.
    int fieldOfColumn(int column) const;
    /// The first model column showing the field, -1 when none does.
    int columnOfField(const QString &fieldName) const;

    void setEditable(bool editable) { m_editable = editable; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void connectSet();
    void refresh();
    void resolve();
    void onReset();
    void onRowAppended(int row);
    void onRowAboutToBeRemoved(int row);
    void onRowRemoved(int row);
    void onValueChanged(int row, int field);
    void onControlsEnabled();

    QPointer<DataSet> m_set;
    QList<Binding> m_bindings;
    std::vector<int> m_fields; // model column -> field index or -1
    int m_rows = 0;
    bool m_dirty = false;
    bool m_removing = false;
    bool m_editable = false;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace ds
