// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/ui/style.h"

#include "platform/ui/pictures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace ui {

namespace {

// Resource prefix from which both the .qss sheets and the .palette files are read.
const QString kStyleDir = QStringLiteral(":/styles/");

QPalette::ColorRole roleByName(QStringView name, bool *ok)
{
    static const QHash<QString, QPalette::ColorRole> roles = {
        {QStringLiteral("Window"), QPalette::Window},
        {QStringLiteral("WindowText"), QPalette::WindowText},
        {QStringLiteral("Base"), QPalette::Base},
        {QStringLiteral("AlternateBase"), QPalette::AlternateBase},
        {QStringLiteral("ToolTipBase"), QPalette::ToolTipBase},
        {QStringLiteral("ToolTipText"), QPalette::ToolTipText},
        {QStringLiteral("PlaceholderText"), QPalette::PlaceholderText},
        {QStringLiteral("Text"), QPalette::Text},
        {QStringLiteral("Button"), QPalette::Button},
        {QStringLiteral("ButtonText"), QPalette::ButtonText},
        {QStringLiteral("BrightText"), QPalette::BrightText},
        {QStringLiteral("Light"), QPalette::Light},
        {QStringLiteral("Midlight"), QPalette::Midlight},
        {QStringLiteral("Mid"), QPalette::Mid},
        {QStringLiteral("Dark"), QPalette::Dark},
        {QStringLiteral("Shadow"), QPalette::Shadow},
        {QStringLiteral("Highlight"), QPalette::Highlight},
        {QStringLiteral("HighlightedText"), QPalette::HighlightedText},
        {QStringLiteral("Link"), QPalette::Link},
        {QStringLiteral("LinkVisited"), QPalette::LinkVisited},
    };
    // The lookup is case-sensitive; an unknown name sets *ok false and returns Window only as a
    // placeholder, so callers must check ok.
    const auto it = roles.constFind(name.toString());
    *ok = it != roles.cend();
    return *ok ? *it : QPalette::Window;
}

// Lines "Role=#rrggbb" set a role in every group; "Disabled/Role=#rrggbb"
// only in that group. '#' at the start of a line begins a comment.
QPalette readPalette(const QString &path, const QPalette &base)
{
    QPalette palette = base;
    QFile file(path);
    // A missing or unreadable palette file leaves the base palette as it is.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return palette;
    const QString text = QString::fromUtf8(file.readAll());
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines without '=' or with nothing before it are skipped.
        if (eq <= 0)
            continue;
        QString key = line.left(eq).trimmed();
        const QColor colour = QColor::fromString(line.mid(eq + 1).trimmed());
        // A value that does not parse as a colour skips the line, leaving the role at its base
        // colour.
        if (!colour.isValid())
            continue;
        int group = -1;
        const qsizetype slash = key.indexOf(QLatin1Char('/'));
        if (slash > 0) {
            const QString g = key.left(slash);
            // Any prefix other than Disabled or Inactive selects Active: "Disabled/Text=#808080"
            // changes only disabled text, and an unknown prefix changes active text.
            group = g == QLatin1String("Disabled") ? QPalette::Disabled
                    : g == QLatin1String("Inactive") ? QPalette::Inactive
                                                     : QPalette::Active;
            key = key.mid(slash + 1);
        }
        bool ok = false;
        const QPalette::ColorRole role = roleByName(key, &ok);
        if (!ok)
            continue;
        // A key without a group sets the role in every colour group.
        if (group < 0)
            palette.setColor(role, colour);
        else
            palette.setColor(QPalette::ColorGroup(group), role, colour);
    }
    return palette;
}

} // namespace

bool applyStyle(const QString &name)
{
    ensureResources();
    // These checks and the two below return before anything is set, so a failed call leaves style,
    // palette and sheet as they were.
    if (name.isEmpty() || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    QFile sheet(kStyleDir + name + QStringLiteral(".qss"));
    if (!sheet.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QString css = QString::fromUtf8(sheet.readAll());
    if (css.trimmed().isEmpty())
        return false;
    // Fusion is set before the palette is read so the base palette is Fusion's standard one; if
    // Fusion cannot be created, the current style stays.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QApplication::setPalette(readPalette(kStyleDir + name + QStringLiteral(".palette"),
                                         QApplication::style()->standardPalette()));
    // The sheet goes on last, over the style and palette set above.
    qApp->setStyleSheet(css);
    return true;
}

QStringList styleNames()
{
    ensureResources();
    QStringList names;
    // Only .qss files count as styles, and the list is sorted by name.
    const QStringList files = QDir(kStyleDir).entryList({QStringLiteral("*.qss")}, QDir::Files, QDir::Name);
    for (const QString &f : files)
        names << f.chopped(4);
    return names;
}

QString styleErrorText(const QString &name)
{
    return QStringLiteral("\"%1\" görünüm stili yüklenemedi. Program varsayılan görünümle devam edecek.").arg(name);
}

} // namespace ui
