// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/grid/grid_p.h"

#include <QCollator>
#include <QSet>
#include <QVBoxLayout>

#include <functional>

using namespace Qt::StringLiterals;

namespace grid {

namespace {

// What a row of the group tree is, and which result-set row a data row shows.
constexpr int KindRole = Qt::UserRole + 1;
constexpr int RowRole = Qt::UserRole + 2;
constexpr int KeyRole = Qt::UserRole + 3;
enum RowKind { DataRow = 0, HeaderRow = 1, FooterRow = 2 };

const QChar kKeySeparator = QChar(0x1F);

} // namespace

QString GridView::Private::groupHeader(const detail::Group &group) const
{
    const Column *c = columnAt(group.column);
    QString caption = c ? c->caption() : QString();
    if (caption.isEmpty() && c)
        caption = c->fieldName();
    return u"%1: %2 (%3)"_s.arg(caption, group.value.isEmpty() ? u"(Boş)"_s : group.value)
        .arg(group.rows.size());
}

double GridView::Private::groupSummaryValue(const SummarySpec &summary, const QList<int> &rows) const
{
    if (summary.kind == SummarySpec::Count)
        return double(rows.size());
    const ds::Field *field = summaryField(summary);
    double sum = 0;
    for (int row : rows) {
        if (field && row >= 0 && row < set->recordCount())
            sum += field->asFloat(row);
    }
    return sum;
}

QString GridView::Private::groupFooter(const detail::Group &group, const QString &objectName) const
{
    QStringList parts;
    for (const SummarySpec &s : summaries) {
        if (s.column == objectName)
            parts.append(formatSummary(s, groupSummaryValue(s, group.rows)));
    }
    return parts.join(u' ');
}

void GridView::Private::ensureGroups() const
{
    if (groupsDirty)
        const_cast<Private *>(this)->rebuildGroups();
}

void GridView::Private::rebuildGroups()
{
    if (groupFields.isEmpty() || !tree) {
        groups.clear();
        groupsDirty = false;
        return;
    }
    if (updates > 0) {
        groupsDirty = true; // once, at the outermost endUpdate()
        return;
    }
    groupsDirty = false;

    // Collapsed groups stay collapsed across a refresh; new groups open.
    QSet<QString> collapsed;
    const std::function<void(const QModelIndex &)> remember = [&](const QModelIndex &parent) {
        for (int r = 0, n = groupModel->rowCount(parent); r < n; ++r) {
            const QModelIndex index = groupModel->index(r, 0, parent);
            if (index.data(KindRole).toInt() != HeaderRow)
                continue;
            if (!tree->isExpanded(index))
                collapsed.insert(index.data(KeyRole).toString());
            remember(index);
        }
    };
    remember(QModelIndex());

    QList<int> groupBy;
    for (const QString &field : std::as_const(groupFields)) {
        for (const auto &c : columns) {
            if (!field.isEmpty() && c->fieldName().compare(field, Qt::CaseInsensitive) == 0) {
                groupBy.append(c->index());
                break;
            }
        }
    }

    // Rows in screen order (the user's filter and sort), grouped by display text.
    QList<int> screenRows;
    for (int r = 0, n = proxy->rowCount(); r < n; ++r)
        screenRows.append(r);
    QCollator collator;
    collator.setNumericMode(true);
    const std::function<std::vector<detail::Group>(const QList<int> &, int)> build =
        [&](const QList<int> &proxyRows, int level) {
            std::vector<detail::Group> out;
            if (level >= groupBy.size())
                return out;
            const int column = groupBy[level];
            QList<QString> order;
            QHash<QString, QList<int>> members;
            for (int r : proxyRows) {
                const QString value = proxy->index(r, column).data().toString();
                auto it = members.find(value);
                if (it == members.end()) {
                    order.append(value);
                    it = members.insert(value, {});
                }
                it->append(r);
            }
            std::sort(order.begin(), order.end(),
                      [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
            for (const QString &value : std::as_const(order)) {
                detail::Group g;
                g.column = column;
                g.value = value;
                const QList<int> &inGroup = members[value];
                for (int r : inGroup)
                    g.rows.append(proxy->mapToSource(proxy->index(r, 0)).row());
                g.children = build(inGroup, level + 1);
                out.push_back(std::move(g));
            }
            return out;
        };
    groups = groupBy.isEmpty() ? std::vector<detail::Group>() : build(screenRows, 0);

    // The tree: a header row per group, its rows (or inner groups), then its footer.
    const int columnCount = int(columns.size());
    groupModel->clear();
    groupModel->setColumnCount(columnCount);
    QStringList labels;
    for (const auto &c : columns)
        labels.append(c->caption());
    groupModel->setHorizontalHeaderLabels(labels);
    QFont bold = style.font;
    bold.setBold(true);
    const std::function<void(QStandardItem *, const detail::Group &, const QString &)> add =
        [&](QStandardItem *parent, const detail::Group &g, const QString &parentKey) {
            const QString key = parentKey + kKeySeparator + g.value;
            QList<QStandardItem *> header;
            for (int i = 0; i < columnCount; ++i) {
                auto *item = new QStandardItem(i == 0 ? groupHeader(g) : QString());
                item->setData(HeaderRow, KindRole);
                item->setData(key, KeyRole);
                item->setFont(bold);
                item->setSizeHint(QSize(-1, 28));
                header.append(item);
            }
            parent->appendRow(header);
            QStandardItem *headerItem = header.first();
            if (!g.children.empty()) {
                for (const detail::Group &child : g.children)
                    add(headerItem, child, key);
            } else {
                int n = 0;
                for (int row : g.rows) {
                    QList<QStandardItem *> cells;
                    const QBrush background(n++ % 2 == 0 ? style.evenRow : style.oddRow);
                    for (int i = 0; i < columnCount; ++i) {
                        const QModelIndex source = model->index(row, i);
                        auto *item = new QStandardItem(source.data(Qt::DisplayRole).toString());
                        item->setData(DataRow, KindRole);
                        item->setData(row, RowRole);
                        item->setBackground(background);
                        const Column *c = columnAt(i);
                        const QVariant align = source.data(Qt::TextAlignmentRole);
                        if (c && c->spec().alignment != Qt::Alignment())
                            item->setTextAlignment(c->spec().alignment);
                        else if (align.isValid())
                            item->setTextAlignment(qvariant_cast<Qt::Alignment>(align));
                        else
                            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                        item->setSizeHint(QSize(-1, style.rowHeight));
                        cells.append(item);
                    }
                    headerItem->appendRow(cells);
                }
            }
            QList<QStandardItem *> footerCells;
            bool any = false;
            for (int i = 0; i < columnCount; ++i) {
                const QString text = groupFooter(g, columns[size_t(i)]->objectName());
                any = any || !text.isEmpty();
                auto *item = new QStandardItem(text);
                item->setData(FooterRow, KindRole);
                item->setBackground(style.footerBackground);
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                item->setSizeHint(QSize(-1, 26));
                footerCells.append(item);
            }
            if (!any)
                qDeleteAll(footerCells);
            else if (style.groupFootersAlwaysVisible)
                parent->appendRow(footerCells);
            else
                headerItem->appendRow(footerCells);
        };
    for (const detail::Group &g : groups)
        add(groupModel->invisibleRootItem(), g, QString());

    const std::function<void(const QModelIndex &)> restore = [&](const QModelIndex &parent) {
        for (int r = 0, n = groupModel->rowCount(parent); r < n; ++r) {
            const QModelIndex index = groupModel->index(r, 0, parent);
            if (index.data(KindRole).toInt() != HeaderRow)
                continue;
            tree->setFirstColumnSpanned(r, parent, true);
            tree->setExpanded(index, !collapsed.contains(index.data(KeyRole).toString()));
            restore(index);
        }
    };
    restore(QModelIndex());
    for (const auto &c : columns) {
        tree->setColumnHidden(c->index(), !c->visible());
        tree->setColumnWidth(c->index(), treeWidth(c->index(), c->width()));
    }
}

void GridView::setGroupColumns(const QStringList &fields)
{
    d->groupFields = fields;
    if (fields.isEmpty()) {
        d->groups.clear();
        d->groupsDirty = false;
        if (d->tree) {
            d->groupModel->clear();
            d->tree->hide();
        }
        d->table->show();
        return;
    }
    if (!d->tree) {
        d->groupModel = new QStandardItemModel(this);
        d->tree = new QTreeView(this);
        d->tree->setObjectName(u"groupView"_s);
        d->tree->setModel(d->groupModel);
        d->tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        d->tree->setSelectionBehavior(QAbstractItemView::SelectRows);
        d->tree->setUniformRowHeights(false);
        d->tree->setIndentation(14);
        d->tree->setFont(d->style.font);
        d->tree->header()->setStretchLastSection(false);
        d->tree->header()->setFixedHeight(d->style.headerHeight);
        d->tree->header()->setStyleSheet(
            u"QHeaderView::section { background: %1; color: %2; font-weight: bold; border: 0; padding-left: 4px; }"_s
                .arg(d->style.headerBackground.name(), d->style.headerText.name()));
        if (auto *box = qobject_cast<QVBoxLayout *>(layout()))
            box->insertWidget(1, d->tree);
        // A data row in the tree is the set's current row, as in the table.
        connect(d->tree->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex &current) {
                    if (current.data(KindRole).toInt() != DataRow || !current.isValid())
                        return;
                    const int row = current.data(RowRole).toInt();
                    if (d->set && d->attached && !d->set->controlsDisabled()) {
                        d->syncing = true;
                        d->set->setRecNo(row);
                        d->syncing = false;
                    }
                    emit focusedRowChanged(row);
                });
        connect(d->tree, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
            if (index.data(KindRole).toInt() == DataRow)
                emit doubleClicked(index.data(RowRole).toInt(), d->columnAt(index.column()));
        });
        connect(this, &GridView::columnVisibilityChanged, this, [this](Column *c) {
            if (d->tree && c)
                d->tree->setColumnHidden(c->index(), !c->visible());
        });
        connect(d->header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
            if (d->tree && size > 0)
                d->tree->setColumnWidth(logical, d->treeWidth(logical, size));
        });
    }
    d->table->hide();
    d->tree->show();
    d->rebuildGroups();
}

QStringList GridView::groupColumns() const { return d->groupFields; }

bool GridView::grouped() const { return !d->groupFields.isEmpty(); }

int GridView::groupCount() const
{
    d->ensureGroups();
    return int(d->groups.size());
}

QString GridView::groupValue(int group) const
{
    d->ensureGroups();
    return group >= 0 && group < groupCount() ? d->groups[size_t(group)].value : QString();
}

QString GridView::groupHeaderText(int group) const
{
    d->ensureGroups();
    return group >= 0 && group < groupCount() ? d->groupHeader(d->groups[size_t(group)]) : QString();
}

int GridView::groupRowCount(int group) const { return int(groupRows(group).size()); }

QList<int> GridView::groupRows(int group) const
{
    d->ensureGroups();
    return group >= 0 && group < groupCount() ? d->groups[size_t(group)].rows : QList<int>();
}

QString GridView::groupFooterText(int group, const QString &objectName) const
{
    d->ensureGroups();
    return group >= 0 && group < groupCount() ? d->groupFooter(d->groups[size_t(group)], objectName) : QString();
}

int GridView::Private::treeWidth(int column, int width) const
{
    // The tree's first column also holds the rows' indentation: a step per
    // group level, and one more for the decorated root.
    if (column != 0 || !tree)
        return width;
    const int steps = int(groupFields.size()) + (tree->rootIsDecorated() ? 1 : 0);
    return width + tree->indentation() * steps;
}

QModelIndex GridView::Private::groupIndex(int group) const
{
    // Footers that stay in view stand between the top-level header rows.
    for (int r = 0, seen = 0, n = groupModel ? groupModel->rowCount() : 0; r < n; ++r) {
        const QModelIndex index = groupModel->index(r, 0);
        if (index.data(KindRole).toInt() == HeaderRow && seen++ == group)
            return index;
    }
    return QModelIndex();
}

bool GridView::groupExpanded(int group) const
{
    d->ensureGroups();
    if (!d->tree || group < 0 || group >= groupCount())
        return false;
    return d->tree->isExpanded(d->groupIndex(group));
}

void GridView::setGroupExpanded(int group, bool expanded)
{
    d->ensureGroups();
    if (d->tree && group >= 0 && group < groupCount())
        d->tree->setExpanded(d->groupIndex(group), expanded);
}

void GridView::expandAll()
{
    d->ensureGroups();
    if (d->tree)
        d->tree->expandAll();
}

void GridView::collapseAll()
{
    d->ensureGroups();
    if (d->tree)
        d->tree->collapseAll();
}

QTreeView *GridView::groupView() const { return d->tree; }

} // namespace grid
