// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QValidator>

namespace ui {

/// A box whose letters become capitals as they are typed, with the Turkish
/// rules (i → İ, ı → I), as the dealers' own keyboards do it.
class UpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &position) const override;
};

} // namespace ui
