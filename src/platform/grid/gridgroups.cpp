// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/grid/grid_p.h"

#include <QCollator>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>

#include <functional>

using namespace Qt::StringLiterals;

namespace grid {

namespace {

// What a row of the group tree is, and which result-set row a data row shows.
constexpr int KindRole = Qt::UserRole + 1;
// RowRole carries a data row's data-set row, and the selection and double-click handlers read it
// back.
constexpr int RowRole = Qt::UserRole + 2;
// KeyRole carries a header row's path key; rebuildGroups uses it to carry collapsed groups across
// rebuilds.
constexpr int KeyRole = Qt::UserRole + 3;
// The values returned for KindRole.
enum RowKind { DataRow = 0, HeaderRow = 1, FooterRow = 2 };

// A header's key is its parent's key, this separator, then the group value. Two groups with the
// same value under different parents therefore get different keys, and so do different value paths
// at the same level.
const QChar kKeySeparator = QChar(0x1F);

} // namespace

namespace detail {

// The grouped rows as the tree shows them: a header row per group, under it
// its inner groups or its rows, and its footer row. Only the groups are
// laid out when the rows change; a data row's cells are read from the
// grid's model when the tree asks for them, so a large result grouped costs
// no more than the rows on screen.
class GroupModel : public QAbstractItemModel
{
public:
    // Keeps a reference to the grid's private part and reads its columns, style and model on every
    // call, so it must not outlive it.
    GroupModel(const GridView::Private &grid, QObject *parent) : QAbstractItemModel(parent), m_grid(grid) {}

    // Lays out `groups` (kept by the grid, unchanged until the next reset).
    void reset(const std::vector<Group> &groups)
    {
        // Old indexes point at nodes owned by m_nodes. Clearing and rebuilding inside
        // begin/endResetModel keeps views from using an index into a destroyed node.
        beginResetModel();
        m_nodes.clear();
        m_labels.clear();
        // One column per grid column, hidden ones included; the tree hides columns itself, and
        // captions are refreshed only on reset.
        for (const auto &c : m_grid.columns)
            m_labels.append(c->caption());
        m_bold = m_grid.style.font;
        m_bold.setBold(true);
        // The root node goes first and has no group; each top-level group's header becomes one of
        // its entries.
        m_nodes.push_back(std::make_unique<Node>());
        for (const Group &g : groups)
            add(m_nodes.front().get(), g, QString());
        endResetModel();
    }

    // An empty layout still creates the root, so rowCount on the root returns zero instead of
    // reading a null node.
    void clear() { reset({}); }

    // An index's internal pointer is the node that contains the row, not the row's own node. Rows
    // 0 to dataRows-1 are data rows, and later rows are entries. Only a header row can be a
    // parent, so a data or footer parent yields no index.
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override
    {
        const Node *container = parent.isValid() ? headerNode(parent) : root();
        if (!container || row < 0 || row >= rowsIn(container) || column < 0 || column >= m_labels.size())
            return {};
        return createIndex(row, column, const_cast<Node *>(container));
    }

    // A row's parent is its container's header row, rebuilt from the row stored on the container
    // and the container's own parent. Rows of the root have no parent.
    QModelIndex parent(const QModelIndex &child) const override
    {
        const Node *container = containerOf(child);
        if (!container || container == root())
            return {};
        return createIndex(container->row, 0, container->parent);
    }

    // Data rows, footer rows and any column other than 0 have no children.
    int rowCount(const QModelIndex &parent = {}) const override
    {
        if (m_nodes.empty())
            return 0;
        if (!parent.isValid())
            return rowsIn(root());
        const Node *node = parent.column() == 0 ? headerNode(parent) : nullptr;
        return node ? rowsIn(node) : 0;
    }

    int columnCount(const QModelIndex & = {}) const override { return int(m_labels.size()); }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_labels.size())
            return m_labels[section];
        return QAbstractItemModel::headerData(section, orientation, role);
    }

    // A row below dataRows is a data row of the container's group; later rows come from entries.
    // For a leaf group with 3 rows and its footer kept inside, rows 0-2 are data and row 3 is the
    // footer.
    QVariant data(const QModelIndex &index, int role) const override
    {
        const Node *container = containerOf(index);
        if (!container)
            return {};
        const int r = index.row();
        const int column = index.column();
        if (r < container->dataRows)
            return dataRow(container->group->rows[r], r, column, role);
        const Entry &e = container->entries[size_t(r - container->dataRows)];
        if (role == KindRole)
            return e.kind;
        if (e.kind == HeaderRow) {
            switch (role) {
            case Qt::DisplayRole:
                // The header text sits in column 0 only; rebuildGroups makes that column span the
                // row.
                return column == 0 ? m_grid.groupHeader(*e.node->group) : QString();
            case KeyRole:
                return e.node->key;
            case Qt::FontRole:
                return m_bold;
            case Qt::SizeHintRole:
                return QSize(-1, 28);
            default:
                return {};
            }
        }
        switch (role) {
        case Qt::DisplayRole:
            // value() returns an empty string past the end, which covers footers whose list was
            // cleared.
            return e.node->footer.value(column);
        case Qt::BackgroundRole:
            return QBrush(m_grid.style.footerBackground);
        case Qt::TextAlignmentRole:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::SizeHintRole:
            return QSize(-1, 26);
        default:
            return {};
        }
    }

private:
    struct Node;
    // A row of a container besides its data rows: a group's header or footer.
    struct Entry
    {
        // HeaderRow or FooterRow; data rows are counted by dataRows and have no entry.
        RowKind kind;
        // For both kinds, the group the row belongs to.
        Node *node;
    };
    // The root, or a group: the rows under it are its data rows (a group
    // without inner groups) followed by its entries.
    struct Node
    {
        // Null only for the root; otherwise it points into the grid's groups vector, so that
        // vector must not change before the next reset.
        const Group *group = nullptr;
        Node *parent = nullptr;
        // Taken when the header is added, before it is pushed, so it equals the header's row under
        // parent.
        int row = 0; ///< of the group's header under its parent
        QString key;
        // One formatted footer per grid column, or empty when no column has a summary.
        QStringList footer;
        // The group's row count for a leaf, and 0 for the root and for outer groups.
        int dataRows = 0;
        // Header entries of inner groups in group order, each followed by its footer when footers
        // always show, plus this group's own footer at the end otherwise.
        std::vector<Entry> entries;
    };

    const Node *root() const { return m_nodes.empty() ? nullptr : m_nodes.front().get(); }
    // The number of rows under a node: data rows first, then entries.
    static int rowsIn(const Node *n) { return n->dataRows + int(n->entries.size()); }
    static const Node *containerOf(const QModelIndex &index)
    {
        return index.isValid() ? static_cast<const Node *>(index.internalPointer()) : nullptr;
    }
    // The group whose header `index` is, or null.
    static const Node *headerNode(const QModelIndex &index)
    {
        const Node *container = containerOf(index);
        if (!container || index.row() < container->dataRows)
            return nullptr;
        const Entry &e = container->entries[size_t(index.row() - container->dataRows)];
        return e.kind == HeaderRow ? e.node : nullptr;
    }

    // Appends the group's node and header entry to parent, recurses into inner groups, then
    // decides where the footer goes. Because node->row is read before the push, a parent holding 2
    // data rows and 1 entry places the new header at row 3.
    void add(Node *parent, const Group &g, const QString &parentKey)
    {
        // m_nodes owns every node. unique_ptr keeps each node's address fixed while the vector
        // grows, which the raw Node pointers in entries and indexes depend on.
        m_nodes.push_back(std::make_unique<Node>());
        Node *node = m_nodes.back().get();
        node->group = &g;
        node->parent = parent;
        node->key = parentKey + kKeySeparator + g.value;
        node->row = rowsIn(parent);
        parent->entries.push_back({HeaderRow, node});
        if (!g.children.empty()) {
            for (const Group &child : g.children)
                add(node, child, node->key);
        } else {
            node->dataRows = int(g.rows.size());
        }
        // The footer is dropped when every column's part is empty, so such a group gets no footer
        // row.
        bool any = false;
        for (const auto &c : m_grid.columns) {
            node->footer.append(m_grid.groupFooter(g, c->objectName()));
            any = any || !node->footer.last().isEmpty();
        }
        if (!any)
            node->footer.clear();
        else if (m_grid.style.groupFootersAlwaysVisible)
            parent->entries.push_back({FooterRow, node});
        else
            node->entries.push_back({FooterRow, node});
    }

    // n is the row's position within its group, so the alternating colours restart at each group.
    QVariant dataRow(int row, int n, int column, int role) const
    {
        switch (role) {
        case KindRole:
            return DataRow;
        case RowRole:
            return row;
        case Qt::DisplayRole:
            // The tree's column number is used as the grid model's column, and the text is read
            // when the tree asks for it.
            return m_grid.model->index(row, column).data(Qt::DisplayRole).toString();
        case Qt::BackgroundRole:
            return QBrush(n % 2 == 0 ? m_grid.style.evenRow : m_grid.style.oddRow);
        case Qt::TextAlignmentRole: {
            // A column's own alignment wins over the model's; with neither, the text is
            // left-aligned and vertically centred.
            const Column *c = m_grid.columnAt(column);
            if (c && c->spec().alignment != Qt::Alignment())
                return int(c->spec().alignment);
            const QVariant align = m_grid.model->index(row, column).data(Qt::TextAlignmentRole);
            return align.isValid() ? int(qvariant_cast<Qt::Alignment>(align)) : int(Qt::AlignLeft | Qt::AlignVCenter);
        }
        case Qt::SizeHintRole:
            return QSize(-1, m_grid.style.rowHeight);
        default:
            return {};
        }
    }

    // The grid's private part, held by reference; the model never owns it.
    const GridView::Private &m_grid;
    // The root node first, then each group in the order add() reached it.
    std::vector<std::unique_ptr<Node>> m_nodes; ///< the root first
    // Captions as they were at the last reset.
    QStringList m_labels;
    // A bold copy of the grid font for header rows.
    QFont m_bold;
};

} // namespace detail

// Produces "caption: value (count)", for example "City: Ankara (12)". An empty caption falls back
// to the field name, and an empty value is shown as a fixed placeholder. The count is the group's
// data-set rows at every level below it.
QString GridView::Private::groupHeader(const detail::Group &group) const
{
    const Column *c = columnAt(group.column);
    QString caption = c ? c->caption() : QString();
    if (caption.isEmpty() && c)
        caption = c->fieldName();
    return u"%1: %2 (%3)"_s.arg(caption, group.value.isEmpty() ? u"(Boş)"_s : group.value)
        .arg(group.rows.size());
}

// Count gives the number of rows. Every other kind returns the plain sum of the field over the
// rows, skipping rows outside the record range. Without a field the result is 0.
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

// Joins with single spaces the formatted values of every summary on that column, in the order of
// summaries; returns empty when there are none.
QString GridView::Private::groupFooter(const detail::Group &group, const QString &objectName) const
{
    QStringList parts;
    for (const SummarySpec &s : summaries) {
        if (s.column == objectName)
            parts.append(formatSummary(s, groupSummaryValue(s, group.rows)));
    }
    return parts.join(u' ');
}

// Lets const readers rebuild lazily. The const_cast is what allows a const method to refresh the
// cached groups.
void GridView::Private::ensureGroups() const
{
    if (groupsDirty)
        const_cast<Private *>(this)->rebuildGroups();
}

// Regroups the proxy's rows in screen order, lays the result out in the tree, and restores each
// group's collapsed state by key.
void GridView::Private::rebuildGroups()
{
    // With no group fields or no tree, there is nothing to lay out: the groups are emptied and
    // nothing stays pending.
    if (groupFields.isEmpty() || !tree) {
        if (groupModel)
            groupModel->clear();
        groups.clear();
        groupsDirty = false;
        return;
    }
    // While updates are batched, only the flag is set and the old groups stay in place.
    if (updates > 0) {
        groupsDirty = true; // once, at the outermost endUpdate()
        return;
    }
    groupsDirty = false;

    // Collapsed groups stay collapsed across a refresh; new groups open.
    QSet<QString> collapsed;
    // Walks the current layout before it is replaced, collecting the key of every collapsed header
    // at any depth.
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

    // Maps each group field name, compared case-insensitively, to the first column showing that
    // field. Names with no column are skipped, so groupBy can hold fewer levels than groupFields.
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
    // Proxy rows 0 to n-1 are already in filter and sort order.
    for (int r = 0, n = proxy->rowCount(); r < n; ++r)
        screenRows.append(r);
    // Numeric mode sorts "Item 2" before "Item 10".
    QCollator collator;
    collator.setNumericMode(true);
    // Splits the given proxy rows by the display text in this level's column, sorts the distinct
    // values with the collator and recurses into each with the next level. Past the last level it
    // returns no groups, which makes the caller a leaf.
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
                    // order records each distinct value once, at its first row; members keeps that
                    // value's rows in screen order.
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
    std::vector<detail::Group> built = groupBy.isEmpty() ? std::vector<detail::Group>() : build(screenRows, 0);
    // The tree stops showing the old groups before they go.
    groupModel->clear();
    groups = std::move(built);
    // The model keeps pointers into groups, so groups must stay unchanged until the next reset.
    groupModel->reset(groups);

    // Every header spans the row, and it opens unless its key was collapsed before; a group not
    // seen before has no such key, so it opens.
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
    // Reapplies column visibility and widths to the tree; column 0 also gets room for the
    // indentation.
    for (const auto &c : columns) {
        tree->setColumnHidden(c->index(), !c->visible());
        tree->setColumnWidth(c->index(), treeWidth(c->index(), c->width()));
    }
}

// An empty list returns to the flat table and keeps the tree and its model, hidden, for later use.
// Otherwise the tree is built on first use, shown in place of the table, and the groups are
// rebuilt at once.
void GridView::setGroupColumns(const QStringList &fields)
{
    d->groupFields = fields;
    if (fields.isEmpty()) {
        if (d->tree) {
            d->groupModel->clear();
            d->tree->hide();
        }
        d->groups.clear();
        d->groupsDirty = false;
        d->table->show();
        return;
    }
    if (!d->tree) {
        // The model reads *d by reference; both the model and the tree are children of the grid.
        d->groupModel = new detail::GroupModel(*d, this);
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
        // Captions wrap onto the header's second line rather than being cut,
        // as the table's do.
        d->tree->header()->setDefaultAlignment(Qt::Alignment(int(Qt::AlignCenter) | int(Qt::TextWordWrap)));
        d->tree->header()->setStyleSheet(
            u"QHeaderView::section { background: %1; color: %2; font-weight: bold; border: 0; padding-left: 4px; }"_s
                .arg(d->style.headerBackground.name(), d->style.headerText.name()));
        // Placed at position 1 of the grid's vertical layout.
        if (auto *box = qobject_cast<QVBoxLayout *>(layout()))
            box->insertWidget(1, d->tree);
        // A data row in the tree is the set's current row, as in the table.
        connect(d->tree->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex &current) {
                    // Header and footer rows are ignored; only a data row moves the current
                    // record.
                    if (current.data(KindRole).toInt() != DataRow || !current.isValid())
                        return;
                    const int row = current.data(RowRole).toInt();
                    // The record moves only when a set is attached and its controls are enabled;
                    // focusedRowChanged is emitted either way.
                    if (d->set && d->attached && !d->set->controlsDisabled()) {
                        // syncing is true only while setRecNo runs, marking the record change as
                        // coming from the grid.
                        d->syncing = true;
                        d->set->setRecNo(row);
                        d->syncing = false;
                    }
                    emit focusedRowChanged(row);
                });
        connect(d->tree, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
            // Double-clicks on header and footer rows emit nothing.
            if (index.data(KindRole).toInt() == DataRow)
                emit doubleClicked(index.data(RowRole).toInt(), d->columnAt(index.column()));
        });
        connect(this, &GridView::columnVisibilityChanged, this, [this](Column *c) {
            // Keeps the tree's hidden columns in step with the grid's column visibility.
            if (d->tree && c)
                d->tree->setColumnHidden(c->index(), !c->visible());
        });
        connect(d->header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
            // A width change in the table's header is copied to the tree, with the indentation
            // added for column 0; a zero size, as a hidden section gives, is not copied.
            if (d->tree && size > 0)
                d->tree->setColumnWidth(logical, d->treeWidth(logical, size));
        });
        // The footer stands under the tree's columns while it shows.
        connect(d->tree->horizontalScrollBar(), &QScrollBar::valueChanged, d->footer, qOverload<>(&QWidget::update));
        // The footer follows the tree's column widths as well as its scrolling.
        connect(d->tree->header(), &QHeaderView::sectionResized, d->footer, qOverload<>(&QWidget::update));
    }
    d->table->hide();
    d->tree->show();
    d->rebuildGroups();
}

QStringList GridView::groupColumns() const { return d->groupFields; }

bool GridView::grouped() const { return !d->groupFields.isEmpty(); }

// Counts top-level groups only. The group numbers taken by the methods below index these, and
// out-of-range numbers give empty results.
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

// The data-set rows of the group at every level below it.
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

// For example, with two group fields, a decorated root and an indentation of 14, a 100-pixel
// column 0 becomes 100 + 14 × 3 = 142.
int GridView::Private::treeWidth(int column, int width) const
{
    // The tree's first column also holds the rows' indentation: a step per
    // group level, and one more for the decorated root.
    if (column != 0 || !tree)
        return width;
    const int steps = int(groupFields.size()) + (tree->rootIsDecorated() ? 1 : 0);
    return width + tree->indentation() * steps;
}

// Counts only header rows at the top level, so the n-th header is found even with footer rows
// between the headers. A number below 0 or past the end gives an invalid index.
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

// Without the tree, or for a number out of range, a group counts as not expanded.
bool GridView::groupExpanded(int group) const
{
    d->ensureGroups();
    if (!d->tree || group < 0 || group >= groupCount())
        return false;
    return d->tree->isExpanded(d->groupIndex(group));
}

// Out-of-range numbers and a grid without a tree are ignored.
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
