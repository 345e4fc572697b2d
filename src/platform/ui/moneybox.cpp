// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/ui/moneybox.h"

#include <QEvent>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QValidator>

#include <cmath>

namespace ui {

namespace {

// Characters that make up the number part of a section; everything before the first one and after
// the last one is copied as prefix and suffix.
bool isPlaceholder(QChar c)
{
    return c == QLatin1Char('#') || c == QLatin1Char('0') || c == QLatin1Char(',') || c == QLatin1Char('.');
}

struct Section
{
    QString prefix;
    QString suffix;
    bool grouping = false;
    // minInt counts the '0's before the point; minFrac counts the '0's after it, and maxFrac adds
    // the '#'s after it.
    int minInt = 0;
    int minFrac = 0;
    int maxFrac = 0;
};

// Example: ",0.00 TL" gives an empty prefix, core ",0.00", suffix " TL", grouping on, minInt 1,
// minFrac 2 and maxFrac 2.
Section parseSection(const QString &text)
{
    Section s;
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isPlaceholder(text[i])) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // A section with no placeholder is all prefix, with no digits required and no decimals.
    if (first < 0) {
        s.prefix = text;
        return s;
    }
    s.prefix = text.left(first);
    s.suffix = text.mid(last + 1);
    const QString core = text.mid(first, last - first + 1);
    const qsizetype dot = core.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? core : core.left(dot);
    const QString fracPart = dot < 0 ? QString() : core.mid(dot + 1);
    // A ',' anywhere before the point turns grouping on; groups are always three digits wide,
    // whatever the ',' position.
    s.grouping = intPart.contains(QLatin1Char(','));
    s.minInt = int(intPart.count(QLatin1Char('0')));
    s.minFrac = int(fracPart.count(QLatin1Char('0')));
    s.maxFrac = s.minFrac + int(fracPart.count(QLatin1Char('#')));
    return s;
}

QString formatSection(double magnitude, const Section &s, const QLocale &locale)
{
    // Rounds in the C locale to maxFrac places, so '.' is the only separator to find; formatValue
    // passes a nonnegative magnitude.
    const QString fixed = QLocale::c().toString(magnitude, 'f', s.maxFrac);
    const qsizetype dot = fixed.indexOf(QLatin1Char('.'));
    QString intDigits = dot < 0 ? fixed : fixed.left(dot);
    QString fracDigits = dot < 0 ? QString() : fixed.mid(dot + 1);
    // Trailing zeros are dropped only beyond minFrac: "0.##" with 1.50 rounds to "1.50" and shows
    // "1.5".
    while (fracDigits.size() > s.minFrac && fracDigits.endsWith(QLatin1Char('0')))
        fracDigits.chop(1);
    // With no required integer digit, a zero integer part vanishes: "#.00" shows 0.5 as the
    // decimal point followed by "50".
    if (intDigits == QLatin1String("0") && s.minInt == 0)
        intDigits.clear();
    while (intDigits.size() < s.minInt)
        intDigits.prepend(QLatin1Char('0'));
    // Groups from the right: "1234567" becomes "1", separator, "234", separator, "567".
    if (s.grouping && intDigits.size() > 3) {
        const QString sep = locale.groupSeparator();
        QString grouped;
        const qsizetype n = intDigits.size();
        for (qsizetype i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0)
                grouped += sep;
            grouped += intDigits[i];
        }
        intDigits = grouped;
    }
    QString number = intDigits;
    // The point appears only when decimals remain, so "#,##0.##" shows 12.00 as "12".
    if (!fracDigits.isEmpty())
        number += locale.decimalPoint() + fracDigits;
    return s.prefix + number + s.suffix;
}

// An empty view counts as all digits; callers check for emptiness themselves.
bool allDigits(QStringView s)
{
    for (QChar c : s)
        if (!c.isDigit())
            return false;
    return true;
}

// What may be typed while editing: digits, one decimal separator with at most
// the format's decimals, and a leading minus when negatives are allowed.
class MoneyValidator : public QValidator
{
public:
    MoneyValidator(int decimals, bool negative, QObject *parent)
        : QValidator(parent), m_decimals(decimals), m_negative(negative)
    {
    }

    // Group separators are Invalid here, so while editing only plain digits are typed.
    State validate(QString &input, int &) const override
    {
        QStringView s(input);
        const QString minus = locale().negativeSign();
        if (s.startsWith(minus) || s.startsWith(QLatin1Char('-'))) {
            if (!m_negative)
                return Invalid;
            s = s.mid(s.startsWith(minus) ? minus.size() : 1);
        }
        // A lone minus or empty text is Intermediate so typing can go on.
        if (s.isEmpty())
            return Intermediate;
        const QString point = locale().decimalPoint();
        const qsizetype at = s.indexOf(point);
        const QStringView whole = at < 0 ? s : s.left(at);
        const QStringView frac = at < 0 ? QStringView() : s.mid(at + point.size());
        // Rejects a keystroke that would give more decimals than the format has.
        if (!allDigits(whole) || !allDigits(frac) || frac.size() > m_decimals)
            return Invalid;
        // With zero decimals even a bare point is refused.
        if (at >= 0 && m_decimals == 0)
            return Invalid;
        // The range is not checked here; commit clamps when editing ends.
        return Acceptable;
    }

private:
    int m_decimals;
    bool m_negative;
};

} // namespace

MoneyBox::MoneyBox(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // textEdited fires only for user edits, not for setText, so showing text never feeds back into
    // the value.
    connect(this, &QLineEdit::textEdited, this, &MoneyBox::onTextEdited);
    connect(this, &QLineEdit::editingFinished, this, &MoneyBox::commit);
    updateValidator();
    showDisplayText();
}

double MoneyBox::value(bool *ok) const
{
    // ok reflects the last parse of typed text, or true after setValue.
    if (ok)
        *ok = m_readable;
    return value();
}

void MoneyBox::setValue(double v)
{
    // NaN and infinities are stored as 0.
    if (!std::isfinite(v))
        v = 0.0;
    // Also emits when the value is equal but the text was unreadable, since value() then changes
    // from 0.
    const bool changed = v != m_value || !m_readable;
    m_value = v;
    m_readable = true;
    // While focused, the plain edit form is shown instead of the display format.
    if (m_editing)
        showEditText();
    else
        showDisplayText();
    if (changed)
        emit valueChanged(v);
}

void MoneyBox::setDisplayFormat(const QString &format)
{
    m_format = format;
    // The format can change the number of decimals, so the validator is rebuilt.
    updateValidator();
    if (!m_editing)
        showDisplayText();
}

int MoneyBox::decimals() const
{
    // Only the first section sets the decimals used for editing.
    return parseSection(m_format.section(QLatin1Char(';'), 0, 0)).maxFrac;
}

void MoneyBox::setRange(double minimum, double maximum)
{
    m_hasRange = true;
    // Swapped bounds are accepted: setRange(10, 0) keeps 0 to 10.
    m_minimum = qMin(minimum, maximum);
    m_maximum = qMax(minimum, maximum);
    // The validator is rebuilt because a minimum below 0 decides whether a minus may be typed.
    updateValidator();
}

void MoneyBox::clearRange()
{
    m_hasRange = false;
    updateValidator();
}

QString MoneyBox::formatValue(double v, const QString &format, const QLocale &locale)
{
    if (!std::isfinite(v))
        v = 0.0;
    const QStringList sections = format.split(QLatin1Char(';'));
    const Section positive = parseSection(sections.value(0));
    // Whether the amount is negative is decided on what will be shown, so
    // -0.001 with two decimals is not written as "-0,00".
    const double shown = std::abs(v);
    const QString zeroCheck = QLocale::c().toString(shown, 'f', positive.maxFrac);
    // Example: -0.001 under "0.00" rounds to "0.00", which has no nonzero digit, so it is shown
    // unsigned.
    const bool negative = v < 0 && zeroCheck.contains(QRegularExpression(QStringLiteral("[1-9]")));
    if (!negative)
        return formatSection(shown, positive, locale);
    // The negative section gets only the magnitude, so its own text carries the sign, e.g. "-,0.00
    // TL".
    if (sections.size() > 1 && !sections[1].isEmpty())
        return formatSection(shown, parseSection(sections[1]), locale);
    // Without a negative section, the locale's minus goes before everything, prefix included.
    return locale.negativeSign() + formatSection(shown, positive, locale);
}

double MoneyBox::parseValue(const QString &text, const QLocale &locale, bool *ok)
{
    if (ok)
        *ok = false;
    QString s = text;
    // Both non-breaking spaces are removed anywhere in the text.
    s.remove(QChar(0x00A0));
    s.remove(QChar(0x202F));
    s = s.trimmed();
    // A trailing unit ("TL") is not part of the number.
    while (!s.isEmpty() && s.back().isLetter())
        s.chop(1);
    s = s.trimmed();
    bool negative = false;
    const QString minus = locale.negativeSign();
    // The minus is removed once, so "--5" later fails the digit check.
    if (s.startsWith(minus) || s.startsWith(QLatin1Char('-'))) {
        negative = true;
        s = s.mid(s.startsWith(minus) ? minus.size() : 1).trimmed();
    }
    if (s.isEmpty())
        return 0.0;
    const QString point = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    const qsizetype at = s.indexOf(point);
    // Text with two decimal points is rejected.
    if (at >= 0 && s.indexOf(point, at + point.size()) >= 0)
        return 0.0;
    QString whole = at < 0 ? s : s.left(at);
    const QString frac = at < 0 ? QString() : s.mid(at + point.size());
    // The first group must have 1 to 3 digits and each later group exactly 3, so "12.34" read with
    // '.' as group separator is rejected.
    if (!group.isEmpty() && whole.contains(group)) {
        const QStringList groups = whole.split(group);
        if (groups.first().isEmpty() || groups.first().size() > 3)
            return 0.0;
        for (qsizetype i = 1; i < groups.size(); ++i)
            if (groups[i].size() != 3)
                return 0.0;
        whole = groups.join(QString());
    }
    // A bare point fails, while a point followed by "5" reads as 0.5.
    if ((whole.isEmpty() && frac.isEmpty()) || !allDigits(whole) || !allDigits(frac))
        return 0.0;
    const QString plain = (whole.isEmpty() ? QStringLiteral("0") : whole)
                          + (frac.isEmpty() ? QString() : QLatin1Char('.') + frac);
    bool converted = false;
    // The number is rebuilt in C form so the conversion does not depend on the locale.
    const double v = QLocale::c().toDouble(plain, &converted);
    if (!converted)
        return 0.0;
    if (ok)
        *ok = true;
    return negative ? -v : v;
}

void MoneyBox::focusInEvent(QFocusEvent *event)
{
    // Read-only boxes keep showing the display text.
    if (!isReadOnly()) {
        m_editing = true;
        showEditText();
    }
    QLineEdit::focusInEvent(event);
    // Select-all runs after the base handler so that handler cannot undo the selection.
    if (m_editing)
        selectAll();
}

void MoneyBox::focusOutEvent(QFocusEvent *event)
{
    // commit runs before m_editing is cleared, because commit returns at once when not editing.
    QLineEdit::focusOutEvent(event);
    if (m_editing)
        commit();
    m_editing = false;
    showDisplayText();
}

void MoneyBox::keyPressEvent(QKeyEvent *event)
{
    // Either separator key types the locale's decimal separator, so the
    // keypad's '.' works under a Turkish locale.
    const QString typed = event->text();
    const QString point = locale().decimalPoint();
    // Only when the typed separator differs from the locale's point; the mapped event carries the
    // point, so the validator accepts it.
    if (!isReadOnly() && (typed == QLatin1String(".") || typed == QLatin1String(",")) && typed != point) {
        QKeyEvent mapped(event->type(), event->key(), event->modifiers(), point, event->isAutoRepeat(),
                         ushort(event->count()));
        QLineEdit::keyPressEvent(&mapped);
        if (mapped.isAccepted())
            event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void MoneyBox::keyReleaseEvent(QKeyEvent *event)
{
    QLineEdit::keyReleaseEvent(event);
    // Emitted after the base handler, so the text has already been updated.
    emit keyReleased(event->key());
}

void MoneyBox::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) {
        updateValidator();
        // A locale change re-renders the text with the new separators.
        m_editing ? showEditText() : showDisplayText();
    }
}

void MoneyBox::onTextEdited(const QString &text)
{
    // Each edit emits, even when the value is unchanged; unreadable text gives a value of 0.
    bool ok = false;
    const double v = parseValue(text, locale(), &ok);
    m_readable = ok;
    m_value = ok ? v : 0.0;
    emit valueChanged(value());
}

void MoneyBox::commit()
{
    if (!m_editing)
        return;
    // Unreadable text reads as 0 and is clamped into range; setValue then marks the text readable
    // again.
    const double v = clamp(value());
    if (v != m_value || !m_readable)
        setValue(v);
    else
        showEditText();
}

void MoneyBox::showDisplayText()
{
    setText(formatValue(value(), m_format, locale()));
}

void MoneyBox::showEditText()
{
    // The edit text has no grouping; only '.' and '-' are mapped to the locale's signs.
    const QString plain = QLocale::c().toString(value(), 'f', decimals());
    QString text = plain;
    text.replace(QLatin1Char('.'), locale().decimalPoint());
    text.replace(QLatin1Char('-'), locale().negativeSign());
    setText(text);
}

void MoneyBox::updateValidator()
{
    // Negatives may be typed unless a range has a minimum of 0 or more.
    const bool negative = !m_hasRange || m_minimum < 0;
    auto *validator = new MoneyValidator(decimals(), negative, this);
    validator->setLocale(locale());
    // The old validator is deleted later rather than at once, because the line edit still holds it
    // until setValidator replaces it.
    if (QValidator *old = const_cast<QValidator *>(this->validator()))
        old->deleteLater();
    setValidator(validator);
}

double MoneyBox::clamp(double v) const
{
    return m_hasRange ? qBound(m_minimum, v, m_maximum) : v;
}

} // namespace ui
