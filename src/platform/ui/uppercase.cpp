// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/ui/uppercase.h"

#include <QLocale>

namespace ui {

QValidator::State UpperCaseValidator::validate(QString &input, int &) const
{
    input = QLocale(QLocale::Turkish, QLocale::Turkey).toUpper(input);
    return Acceptable;
}

} // namespace ui
