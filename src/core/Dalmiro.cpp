// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "core/Dalmiro.h"

#include "platform/os/system.h"
#include "platform/ui/messagedialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>
#include <QUrl>
#include <QtGlobal>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

#if __has_include("platform/ui/style.h")
#include "platform/ui/style.h"
#define DALMIRO_HAS_STYLE 1
#endif

namespace core {

namespace {

// A style that cannot be applied is reported and the default look stays.
void applyBuiltInStyle()
{
#ifdef DALMIRO_HAS_STYLE
    const QString name = QStringLiteral("oskel");
    if (!ui::applyStyle(name))
        ui::standardBox(ui::styleErrorText(name), ui::Error);
#endif
}

bool openWithDefaultHandler(const QString &target)
{
    const QFileInfo file(target);
    const QUrl url = file.exists() ? QUrl::fromLocalFile(file.absoluteFilePath()) : QUrl::fromUserInput(target);
    return QDesktopServices::openUrl(url);
}

} // namespace

void prepareProcess()
{
#if defined(Q_OS_UNIX)
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
}

bool loadQtTranslations()
{
    static QTranslator *translator = nullptr;
    if (translator)
        return true;
    auto *loaded = new QTranslator(QCoreApplication::instance());
    if (!loaded->load(QStringLiteral("qtbase_tr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete loaded;
        return false;
    }
    QCoreApplication::installTranslator(loaded);
    translator = loaded;
    return true;
}

void setupApplication(QApplication &app)
{
    QCoreApplication::setApplicationName(QStringLiteral("dalmiro"));
    QCoreApplication::setApplicationVersion(QStringLiteral("14"));

    // The windows were laid out for these families; where they are missing,
    // the metric compatible (or closest) fonts a Linux desktop has. DejaVu Sans
    // Condensed comes within 2 % of Tahoma's widths, regular and bold, with
    // every Turkish letter; DejaVu Sans, the last resort, is 11-14 % wider.
    // (The Tahoma of fonts-wine has Tahoma's widths, but its bold face has the
    // regular strokes and its İ is drawn off centre, so it is not used.)
    const QStringList tahomaLike{QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")};
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), tahomaLike);
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), tahomaLike);
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));

    loadQtTranslations();
    os::setDefaultHandlerOpener(openWithDefaultHandler);
    os::setBeepHandler([](int) { QApplication::beep(); });

    applyBuiltInStyle();
    Q_UNUSED(app);
}

} // namespace core
