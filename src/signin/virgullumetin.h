// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QString>
#include <QStringList>

// The comma-separated form in which a multi-line message travels as one text.

/// The lines of a message box's text. A line break at the very end opens no
/// line of its own, so "a\n" is one line and "\n" is one empty line.
QStringList MemoLines(const QString &text);

/// The lines joined by ","; a line holding a blank, a control character, a
/// comma or a double quote is put in double quotes with each inner quote
/// doubled. Exactly one empty line gives "\"\"".
QString CommaText(const QStringList &lines);
