// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "core/excelkaydet.h"

#include "core/utils.h"
#include "platform/grid/gridview.h"

#include <QFileDialog>

void ExcelKaydet(QWidget *parent, const grid::GridView &grid)
{
    QFileDialog dialog(parent, QStringLiteral("Excel Kaydet"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(QStringLiteral("Excel (*.xls*)"));
    // A name typed without an extension gets .xlsx.
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    dialog.setDirectory(DocumentsFolder());
    // Cancelling, or accepting with no file selected, writes nothing.
    if (ui::execModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString error;
    // Only the first selected file is written; nullptr asks for no written path back, and unlike
    // SaveGridToExcel the workbook is not opened afterwards.
    if (!grid.exportToXlsx(dialog.selectedFiles().constFirst(), nullptr, &error))
        MessageDialog(error, ui::Error, ui::OkOnly, ui::Ok);
}
