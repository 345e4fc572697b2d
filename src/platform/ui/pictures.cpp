// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/ui/pictures.h"

// Resources compiled into a static library are only registered when something
// refers to them; Q_INIT_RESOURCE must be used outside any namespace.
static void initDalmiroResources()
{
    Q_INIT_RESOURCE(pictures);
    Q_INIT_RESOURCE(styles);
}

namespace ui {

void ensureResources()
{
    static const bool done = [] {
        initDalmiroResources();
        return true;
    }();
    Q_UNUSED(done);
}

QString picturePath(const QString &name)
{
    ensureResources();
    return QStringLiteral(":/pictures/") + name + QStringLiteral(".png");
}

QString gifPath(const QString &name)
{
    ensureResources();
    return QStringLiteral(":/pictures/") + name + QStringLiteral(".gif");
}

QPixmap picture(const QString &name)
{
    ensureResources();
    // QPixmap::load keeps loaded files in the pixmap cache.
    QPixmap pixmap;
    pixmap.load(picturePath(name));
    return pixmap;
}

QPixmap statusPicture(int durum)
{
    if (durum < 0 || durum > 5)
        return {};
    return picture(QStringLiteral("status-%1").arg(durum));
}

QPixmap legendPicture(int durum)
{
    if (durum < 0 || durum > 5)
        return {};
    return picture(QStringLiteral("legend-%1").arg(durum));
}

QPixmap documentPicture(int kind)
{
    if (kind < 0 || kind > 6)
        kind = 0;
    return picture(QStringLiteral("document-%1").arg(kind));
}

} // namespace ui
