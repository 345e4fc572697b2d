// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/dataset/datasetmodel.h"

namespace ds {

DataSetModel::DataSetModel(QObject *parent) : QAbstractTableModel(parent) {}

DataSetModel::DataSetModel(DataSet *set, QObject *parent) : QAbstractTableModel(parent)
{
    setDataSet(set);
}

DataSetModel::~DataSetModel() = default;

void DataSetModel::setDataSet(DataSet *set)
{
    // Skips only a repeated bind that is already connected; a null set has no connections, so
    // binding nullptr again still resets the model.
    if (set == m_set && m_connections.size() > 0)
        return;
    // Dropping the old set's connections first keeps its signals from reaching the handlers below,
    // which read m_set.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_set = set;
    connectSet();
    refresh();
}

DataSet *DataSetModel::dataSet() const { return m_set; }

void DataSetModel::connectSet()
{
    if (!m_set)
        return;
    // The destroyed connection clears the binding and resets the model, so the view shows no rows
    // once the set is gone.
    m_connections << connect(m_set, &DataSet::reset, this, &DataSetModel::onReset)
                  << connect(m_set, &DataSet::rowAppended, this, &DataSetModel::onRowAppended)
                  << connect(m_set, &DataSet::rowAboutToBeRemoved, this, &DataSetModel::onRowAboutToBeRemoved)
                  << connect(m_set, &DataSet::rowRemoved, this, &DataSetModel::onRowRemoved)
                  << connect(m_set, &DataSet::valueChanged, this, &DataSetModel::onValueChanged)
                  << connect(m_set, &DataSet::controlsEnabled, this, &DataSetModel::onControlsEnabled)
                  << connect(m_set, &QObject::destroyed, this, [this] { setDataSet(nullptr); });
}

void DataSetModel::setBindings(const QList<Binding> &columns)
{
    m_bindings = columns;
    refresh();
}

// A full reset: re-resolves the bindings against the current fields, takes a fresh row count and
// clears the pending-change mark.
void DataSetModel::refresh()
{
    beginResetModel();
    resolve();
    m_rows = m_set ? m_set->recordCount() : 0;
    m_dirty = false;
    endResetModel();
}

// Without bindings every field is shown in order; otherwise each binding maps to its field index,
// or -1 for an empty or unknown name. For example, bindings {"A", ""} over fields A, B give
// columns {0, -1}.
void DataSetModel::resolve()
{
    m_fields.clear();
    if (m_bindings.isEmpty()) {
        for (int i = 0; m_set && i < m_set->fieldCount(); ++i)
            m_fields.push_back(i);
        return;
    }
    for (const Binding &b : std::as_const(m_bindings))
        m_fields.push_back(m_set && !b.fieldName.isEmpty() ? m_set->fieldIndex(b.fieldName) : -1);
}

int DataSetModel::fieldOfColumn(int column) const
{
    return column >= 0 && column < int(m_fields.size()) ? m_fields[size_t(column)] : -1;
}

int DataSetModel::columnOfField(const QString &fieldName) const
{
    if (!m_set)
        return -1;
    const int f = m_set->fieldIndex(fieldName);
    for (size_t c = 0; f >= 0 && c < m_fields.size(); ++c) {
        if (m_fields[c] == f)
            return int(c);
    }
    return -1;
}

// The kept count, not recordCount(), so the view's row count changes only when the model announces
// it.
int DataSetModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Field *f = m_set ? m_set->field(fieldOfColumn(index.column())) : nullptr;
    // The set may hold fewer rows than shown while its controls are disabled.
    if (!f || index.row() >= m_set->recordCount()) {
        // Unbound columns and rows not yet known to the set still report the binding's field name.
        if (role == FieldNameRole && index.column() < m_bindings.size())
            return m_bindings[index.column()].fieldName;
        return {};
    }
    switch (role) {
    case Qt::DisplayRole: return f->displayText(index.row());
    case Qt::EditRole:
    case RawValueRole: return f->value(index.row());
    case FieldNameRole: return f->name();
    case FieldTypeRole: return int(f->type());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | (f->isNumeric() ? Qt::AlignRight : Qt::AlignLeft));
    default: return {};
    }
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The write goes through DataSet::setValue; its valueChanged signal then reaches
    // onValueChanged, which emits dataChanged.
    if (role != Qt::EditRole || !m_editable || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    const int f = fieldOfColumn(index.column());
    return m_set && f >= 0 && index.row() < m_set->recordCount() && m_set->setValue(index.row(), f, value);
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role != Qt::DisplayRole)
        return {};
    // Header text comes from the caption first, then the bound field's name, then the binding's
    // own name for an unknown field.
    if (section < m_bindings.size() && !m_bindings[section].caption.isEmpty())
        return m_bindings[section].caption;
    if (const Field *f = m_set ? m_set->field(fieldOfColumn(section)) : nullptr)
        return f->name();
    return section < m_bindings.size() ? m_bindings[section].fieldName : QString();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags fl = QAbstractTableModel::flags(index);
    if (m_editable && index.isValid() && fieldOfColumn(index.column()) >= 0)
        fl |= Qt::ItemIsEditable;
    return fl;
}

void DataSetModel::onReset()
{
    // While the controls are disabled the reset is only noted; onControlsEnabled performs it
    // later.
    if (m_set->controlsDisabled())
        m_dirty = true;
    else
        refresh();
}

void DataSetModel::onRowAppended(int row)
{
    // Once a change is pending, later changes are only noted too, since the kept count no longer
    // matches the set.
    if (m_set->controlsDisabled() || m_dirty) {
        m_dirty = true;
    } else if (row == m_rows && m_set->recordCount() == m_rows + 1) {
        beginInsertRows({}, row, row);
        ++m_rows;
        endInsertRows();
    } else {
        refresh();
    }
}

void DataSetModel::onRowAboutToBeRemoved(int row)
{
    // Remembers whether beginRemoveRows ran, so onRowRemoved pairs endRemoveRows with it; this
    // requires the known count to match the set before the removal.
    m_removing = !m_set->controlsDisabled() && !m_dirty && row < m_rows && m_set->recordCount() == m_rows;
    if (m_removing)
        beginRemoveRows({}, row, row);
}

void DataSetModel::onRowRemoved(int row)
{
    if (m_removing) {
        m_removing = false;
        --m_rows;
        endRemoveRows();
    } else if (m_set->controlsDisabled() || m_dirty) {
        m_dirty = true;
    } else {
        refresh();
    }
}

void DataSetModel::onValueChanged(int row, int field)
{
    if (m_set->controlsDisabled() || m_dirty) {
        m_dirty = true;
        return;
    }
    // A field bound to several columns gets a dataChanged for each; rows beyond the known count
    // are skipped.
    for (size_t c = 0; c < m_fields.size(); ++c) {
        if (m_fields[c] == field && row < m_rows)
            emit dataChanged(index(row, int(c)), index(row, int(c)));
    }
}

void DataSetModel::onControlsEnabled()
{
    // Only a noted change causes a reset; otherwise the incremental signals already kept the view
    // current.
    if (m_dirty)
        refresh();
}

} // namespace ds
