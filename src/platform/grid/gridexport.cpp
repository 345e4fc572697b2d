// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/dataset/dataset.h"
#include "platform/grid/grid_p.h"

#include <QDir>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace grid {

namespace {

// Excel's own limit for one cell's text.
constexpr qsizetype kMaxCellText = 32767;

// Picks the name actually written. A name ending in .xlsx in any case is kept. Another suffix
// starting with xls, such as "report.xls" or "report.xlsm", becomes "report.xlsx" in the same
// folder. Anything else gets ".xlsx" appended, so "report.csv" becomes "report.csv.xlsx" and
// "report" becomes "report.xlsx".
QString xlsxPath(const QString &path)
{
    const QFileInfo fi(path);
    if (fi.suffix().compare(u"xlsx"_s, Qt::CaseInsensitive) == 0)
        return path;
    if (fi.suffix().startsWith(u"xls"_s, Qt::CaseInsensitive))
        return fi.dir().filePath(fi.completeBaseName() + u".xlsx"_s);
    return path + u".xlsx"_s;
}

lxw_datetime toLxw(const QDateTime &dt)
{
    const QDate date = dt.date();
    const QTime time = dt.time();
    return lxw_datetime{date.year(), date.month(), date.day(), time.hour(), time.minute(),
                        time.second() + time.msec() / 1000.0};
}

} // namespace

// Writes the visible columns' captions into sheet row 0. It then writes either every proxy row in
// screen order or, when grouped, each group's header, rows and footer values, and ends with the
// grand summary row. writtenPath receives the adjusted name even when the export fails. On
// failure, error receives a message naming the target and the function returns false.
bool GridView::exportToXlsx(const QString &path, QString *writtenPath, QString *error) const
{
    const QString target = xlsxPath(path);
    // Set before anything can fail, so the caller learns which path was tried.
    if (writtenPath)
        *writtenPath = target;
    // encodeName gives the local 8-bit file name that the C library opens.
    const QByteArray file = QFile::encodeName(target);
    // Rows are written in order, so the workbook can stream them to disk.
    lxw_workbook_options options{};
    // In constant-memory mode the library writes a row out once a later row is started, so cells
    // must be written strictly top to bottom; every loop below only moves xrow forward.
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(file.constData(), &options);
    lxw_worksheet *sheet = book ? workbook_add_worksheet(book, nullptr) : nullptr;
    // Either allocation failing ends the export; a book that was created is closed to release it.
    if (!sheet) {
        if (book)
            workbook_close(book);
        if (error)
            *error = u"Excel dosyası oluşturulamadı: %1"_s.arg(QDir::toNativeSeparators(target));
        return false;
    }

    lxw_format *headerFormat = workbook_add_format(book);
    format_set_bold(headerFormat);
    lxw_format *dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "dd.mm.yyyy");
    lxw_format *dateTimeFormat = workbook_add_format(book);
    format_set_num_format(dateTimeFormat, "dd.mm.yyyy hh:mm:ss");
    // One workbook format per distinct number pattern, so cells sharing a pattern share a format
    // instead of adding one per cell. An empty pattern returns null, which leaves the cell in the
    // default format.
    QHash<QString, lxw_format *> numberFormats;
    auto numberFormat = [&](const QString &pattern) -> lxw_format * {
        if (pattern.isEmpty())
            return nullptr;
        auto it = numberFormats.find(pattern);
        if (it == numberFormats.end()) {
            lxw_format *f = workbook_add_format(book);
            format_set_num_format(f, pattern.toUtf8().constData());
            it = numberFormats.insert(pattern, f);
        }
        return *it;
    };

    // The visible columns in grid order, each paired with its data-set field. The field is null
    // when no set is attached or the name matches no field, and such a column gets only its
    // caption.
    struct Out { const Column *column; const ds::Field *field; };
    QList<Out> out;
    for (const auto &c : d->columns) {
        if (!c->visible())
            continue;
        const ds::Field *f = d->set && d->attached ? d->set->findField(c->fieldName()) : nullptr;
        out.append({c.get(), f});
    }

    for (qsizetype i = 0; i < out.size(); ++i) {
        const lxw_col_t col = lxw_col_t(i);
        // Pixels become Excel character widths at 7 pixels a character, with a floor of 20 pixels:
        // a 140-pixel column gets 20, and a 5-pixel one gets 20 / 7 ≈ 2.86.
        worksheet_set_column(sheet, col, col, std::max(out[i].column->width(), 20) / 7.0, nullptr);
        worksheet_write_string(sheet, 0, col, out[i].column->caption().toUtf8().constData(), headerFormat);
    }

    // Next sheet row to fill; row 0 holds the captions. It is shared by the lambdas below, and
    // only their callers advance it.
    lxw_row_t xrow = 1;
    // Writes one data-set row's cells at sheet row xrow without moving xrow. Null values and
    // columns without a field leave their cells empty.
    auto writeRow = [&](int row) {
        for (qsizetype i = 0; i < out.size(); ++i) {
            const ds::Field *f = out[i].field;
            if (!f || f->isNull(row))
                continue;
            const lxw_col_t col = lxw_col_t(i);
            switch (f->type()) {
            case ds::FieldType::Integer:
            case ds::FieldType::LargeInt:
                // Both integer kinds go through a 64-bit value to double, since a sheet cell holds
                // a double; magnitudes above 2^53 lose their low digits.
                worksheet_write_number(sheet, xrow, col, double(f->asLargeInt(row)), numberFormat(f->displayFormat()));
                break;
            case ds::FieldType::Float:
                worksheet_write_number(sheet, xrow, col, f->asFloat(row), numberFormat(f->displayFormat()));
                break;
            case ds::FieldType::Currency:
                // Currency without its own pattern is shown with thousands grouping and two
                // decimals.
                worksheet_write_number(sheet, xrow, col, f->asFloat(row),
                                       numberFormat(f->displayFormat().isEmpty() ? u"#,##0.00"_s : f->displayFormat()));
                break;
            case ds::FieldType::DateTime: {
                const QDateTime dt = f->asDateTime(row);
                lxw_datetime when = toLxw(dt);
                worksheet_write_datetime(sheet, xrow, col, &when,
                                         dt.time() == QTime(0, 0) ? dateFormat : dateTimeFormat);
                break;
            }
            case ds::FieldType::Boolean:
                worksheet_write_boolean(sheet, xrow, col, f->asBoolean(row), nullptr);
                break;
            case ds::FieldType::Text:
                // Cut to the cell limit in characters before UTF-8 encoding.
                worksheet_write_string(sheet, xrow, col, f->asString(row).left(kMaxCellText).toUtf8().constData(),
                                       nullptr);
                break;
            // Blob fields are not exported; their cells stay empty.
            case ds::FieldType::Blob:
                break;
            }
        }
    };
    // Groups may be stale; this brings d->groups up to date with the current rows before they are
    // walked.
    d->ensureGroups();
    if (d->groupFields.isEmpty() || d->groups.empty()) {
        const int rows = d->proxy->rowCount();
        // Rows beyond the sheet's last row are dropped without an error.
        for (int r = 0; r < rows && xrow < LXW_ROW_MAX; ++r, ++xrow)
            writeRow(dataSetRow(r));
    } else {
        // Every group expanded: its header as text, its rows, its footer values.
        const std::function<void(const detail::Group &)> writeGroup = [&](const detail::Group &g) {
            // Each step checks the row limit, so once the sheet is full no further header, row or
            // footer is written.
            if (xrow >= LXW_ROW_MAX)
                return;
            // The header goes in the first column whichever column is grouped, in the bold caption
            // format; xrow++ moves past it.
            worksheet_write_string(sheet, xrow++, 0, d->groupHeader(g).toUtf8().constData(), headerFormat);
            if (!g.children.empty()) {
                for (const detail::Group &child : g.children)
                    writeGroup(child);
            } else {
                // Only leaf groups hold rows to write. An outer group's rows are reached through
                // its children, so no row is written twice.
                for (qsizetype i = 0; i < g.rows.size() && xrow < LXW_ROW_MAX; ++i, ++xrow)
                    writeRow(g.rows[i]);
            }
            // A footer row is used only when some visible column has a summary; otherwise xrow is
            // not advanced and no blank row appears.
            bool any = false;
            for (qsizetype i = 0; i < out.size() && xrow < LXW_ROW_MAX; ++i) {
                for (const SummarySpec &s : std::as_const(d->summaries)) {
                    if (s.column != out[i].column->objectName())
                        continue;
                    // The summary over this group's data-set rows alone, in the summary's own
                    // number format.
                    worksheet_write_number(sheet, xrow, lxw_col_t(i), d->groupSummaryValue(s, g.rows),
                                           numberFormat(d->summaryFormat(s)));
                    any = true;
                    break;
                }
            }
            if (any)
                ++xrow;
        };
        for (const detail::Group &g : d->groups)
            writeGroup(g);
    }

    // The footer values under their columns, as numbers.
    for (qsizetype i = 0; i < out.size() && xrow < LXW_ROW_MAX; ++i) {
        // Only the first summary spec for a column is written; break skips any later one.
        for (const SummarySpec &s : std::as_const(d->summaries)) {
            if (s.column != out[i].column->objectName())
                continue;
            // summaryValue covers all rows, while the group rows above used groupSummaryValue.
            worksheet_write_number(sheet, xrow, lxw_col_t(i), d->summaryValue(s),
                                   numberFormat(d->summaryFormat(s)));
            break;
        }
    }
    // The workbook is completed only on close, so errors such as an unwritable folder surface
    // here; the message adds the library's error text.
    const lxw_error result = workbook_close(book);
    if (result != LXW_NO_ERROR) {
        if (error)
            *error = u"Excel dosyası kaydedilemedi: %1 (%2)"_s.arg(QDir::toNativeSeparators(target),
                                                                   QString::fromUtf8(lxw_strerror(result)));
        return false;
    }
    return true;
}

} // namespace grid
