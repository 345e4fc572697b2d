// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "core/gridexcel.h"

#include "core/utils.h"
#include "platform/grid/gridview.h"

#include <QFileDialog>

void SaveGridToExcel(QWidget *owner, const grid::GridView &view)
{
    QFileDialog dialog(owner, QStringLiteral("Excel Kaydet"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(QStringLiteral("Excel (*.xls*)"));
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    dialog.setDirectory(DocumentsFolder());
    if (ui::execModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString error;
    // Filled by the export with the path it wrote; that path, not the chosen name, is the one
    // opened afterwards.
    QString written;
    if (!view.exportToXlsx(dialog.selectedFiles().constFirst(), &written, &error)) {
        // On failure the export's own error text is shown and nothing is opened.
        MessageDialog(error, ui::Error, ui::OkOnly, ui::Ok);
        return;
    }
    // Opens the workbook with the system's handler, or tells the dealer it could not; the status
    // line or a message confirms the save.
    OpenWrittenFile(written);
}
