// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QLineEdit>
#include <QLocale>

namespace ui {

/// An edit box for amounts. Away from the focus it shows its value in its
/// display format ("#,###,##0.00" by default, with the widget's locale);
/// while edited it shows the plain number and accepts digits, one decimal
/// separator and, when negative values are allowed, a leading minus.
class MoneyBox : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged USER true)
    Q_PROPERTY(QString displayFormat READ displayFormat WRITE setDisplayFormat)
public:
    explicit MoneyBox(QWidget *parent = nullptr);

    /// The amount; 0 while the typed text cannot be read as a number.
    double value() const { return m_readable ? m_value : 0.0; }
    /// As value(); ok tells whether the text could be read.
    double value(bool *ok) const;
    void setValue(double value);

    /// A pattern such as "#,###,##0.00" or ",0.00 TL;-,0.00 TL": ',' groups
    /// thousands, '0' is a required and '#' an optional digit, an optional
    /// second section after ';' is used for negative amounts, other
    /// characters are copied. Separators come from the widget's locale.
    QString displayFormat() const { return m_format; }
    void setDisplayFormat(const QString &format);
    /// Decimal places taken from the display format.
    int decimals() const;

    /// Limits applied when editing ends; without a range any value is kept.
    void setRange(double minimum, double maximum);
    void clearRange();
    bool hasRange() const { return m_hasRange; }
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }

    /// The value as the display format shows it under a locale.
    static QString formatValue(double value, const QString &format, const QLocale &locale);
    /// Reads an amount written with a locale's separators: "1.234,5" or
    /// "1234,50" under tr_TR, "1,234.5" under C. Thousands separators are
    /// only accepted in groups of three; a trailing unit such as " TL" is
    /// ignored. Empty or malformed text gives ok = false and 0.
    static double parseValue(const QString &text, const QLocale &locale, bool *ok = nullptr);

signals:
    void valueChanged(double value);
    /// A key was released in the box (the windows recompute on key release).
    void keyReleased(int key);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void onTextEdited(const QString &text);
    void commit();
    void showDisplayText();
    void showEditText();
    void updateValidator();
    double clamp(double v) const;

    double m_value = 0.0;
    bool m_readable = true;
    bool m_editing = false;
    bool m_hasRange = false;
    double m_minimum = 0.0;
    double m_maximum = 0.0;
    QString m_format = QStringLiteral("#,###,##0.00");
};

} // namespace ui
