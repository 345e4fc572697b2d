// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QList>
#include <QSize>
#include <QString>

#include <functional>

class QWidget;

namespace ui {

/// What a screenshot factory may use to fill its window: the demo server to
/// talk to (empty host when none runs).
struct ScreenshotContext
{
    QString host;
    quint16 port = 0;
};

/// One picture of the screenshot tool: a factory that builds and fills a
/// window, the size to render it at, and an optional test that tells when
/// its loading has finished.
struct Screenshot
{
    QString name;  ///< file name without ".png"; also the tool's argument
    QString title; ///< one line for the tool's --list
    std::function<QWidget *(const ScreenshotContext &)> make;
    QSize size;                           ///< empty: the window's own size hint
    std::function<bool(QWidget *)> ready; ///< empty: ready at once
};

/// Adds a screenshot; a later one with the same name replaces it.
bool registerScreenshot(const Screenshot &shot);
/// Every registered screenshot, by name.
QList<Screenshot> screenshots();

} // namespace ui

/// Registers a screenshot from a source file of the tool:
///   DALMIRO_SCREENSHOT(basket, { "basket", "Sepet sayfası", make, {1280, 800}, {} })
/// The tool links its pictures' library whole, so such a registration is
/// never dropped by the linker.
#define DALMIRO_SCREENSHOT(id, ...) \
    static const bool dalmiroScreenshot_##id = ::ui::registerScreenshot(::ui::Screenshot __VA_ARGS__)
