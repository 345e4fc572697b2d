// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "screenshot/screenshots.h"

#include <QMap>

namespace ui {

namespace {
// Filled by static initialisers, so it must exist before the first use.
QMap<QString, Screenshot> &registry()
{
    static QMap<QString, Screenshot> shots;
    return shots;
}
} // namespace

bool registerScreenshot(const Screenshot &shot)
{
    if (shot.name.isEmpty() || !shot.make)
        return false;
    registry().insert(shot.name, shot);
    return true;
}

QList<Screenshot> screenshots()
{
    return registry().values();
}

} // namespace ui
