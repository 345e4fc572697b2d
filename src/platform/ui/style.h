// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QString>
#include <QStringList>

namespace ui {

/// Applies a built-in visual style: the Fusion base, the style's palette and
/// its style sheet, all from the resources (":/styles/<name>.qss" and
/// ":/styles/<name>.palette"). Returns false, changing nothing, when the
/// style is not built in; the caller reports it and goes on with the default
/// look. Needs a QApplication.
bool applyStyle(const QString &name);

/// The built-in style names ("oskel").
QStringList styleNames();

/// The message for a style that cannot be applied.
QString styleErrorText(const QString &name);

} // namespace ui
