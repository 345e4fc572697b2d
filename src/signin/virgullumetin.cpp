// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "signin/virgullumetin.h"

namespace {

bool needsQuotes(const QString &line)
{
    for (const QChar c : line) {
        // A character at or below space (control characters and the space itself), a double quote
        // or a comma forces quotes.
        if (c.unicode() <= u' ' || c == u'"' || c == u',')
            return true;
    }
    return false;
}

} // namespace

QStringList MemoLines(const QString &text)
{
    QString plain = text;
    // \r\n is replaced before a lone \r, so a CRLF pair becomes one break instead of two.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(u'\r', u'\n');
    QStringList lines = plain.split(u'\n');
    // split always returns at least one item, so last() is valid. A trailing break adds no empty
    // line: "a\nb\n" gives two lines.
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString CommaText(const QStringList &lines)
{
    // A single empty line becomes a pair of quotes, while an empty list joins to an empty string.
    if (lines.size() == 1 && lines.first().isEmpty())
        return QStringLiteral("\"\"");
    QStringList parts;
    parts.reserve(lines.size());
    for (const QString &line : lines) {
        if (needsQuotes(line)) {
            QString quoted = line;
            // Quotes inside a line are doubled: a"b becomes "a""b".
            quoted.replace(u'"', QStringLiteral("\"\""));
            parts << u'"' + quoted + u'"';
        } else {
            parts << line;
        }
    }
    return parts.join(u',');
}
