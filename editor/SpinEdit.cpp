#include "editor/SpinEdit.h"

#include <QLineEdit>
#include <QLocale>

#include <algorithm>

SpinEdit::SpinEdit(QWidget* parent)
    : QAbstractSpinBox(parent)
{
    setAlignment(Qt::AlignCenter);
    setKeyboardTracking(false);
    connect(this, &QAbstractSpinBox::editingFinished, this, &SpinEdit::takeTypedValue);
    refreshText();
}

void SpinEdit::setValue(double value)
{
    const bool changed = value != value_;
    value_ = value;
    // Shown even when unchanged, so that a half-typed entry never stands beside the held value.
    refreshText();
    if (changed)
        emit valueChanged(value_);
}

void SpinEdit::setRange(double minimum, double maximum)
{
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
}

void SpinEdit::setDisplayFormat(const QString& format)
{
    format_ = format;
    refreshText();
}

QString SpinEdit::suffix() const
{
    const int blank = format_.indexOf(QLatin1Char(' '));
    return blank < 0 ? QString() : format_.mid(blank);
}

QString SpinEdit::textFromValue(double value) const
{
    return QLocale().toString(value, 'f', 1) + suffix();
}

void SpinEdit::refreshText()
{
    lineEdit()->setText(textFromValue(value_));
}

bool SpinEdit::parse(const QString& text, double& out) const
{
    QString number = text.trimmed();
    const QString sfx = suffix().trimmed();
    if (!sfx.isEmpty() && number.endsWith(sfx))
        number.chop(sfx.size());
    bool ok = false;
    out = QLocale().toDouble(number.trimmed(), &ok);
    return ok;
}

void SpinEdit::stepBy(int steps)
{
    // A step starts from what the user has typed, if anything, and stays within the range.
    takeTypedValue();
    const double next = std::clamp(value_ + steps * step_, minimum_, maximum_);
    setValue(next);
    selectAll();
}

QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const
{
    StepEnabled enabled = StepNone;
    if (value_ < maximum_)
        enabled |= StepUpEnabled;
    if (value_ > minimum_)
        enabled |= StepDownEnabled;
    return enabled;
}

QValidator::State SpinEdit::validate(QString& input, int&) const
{
    // The held value as shown stands, in range or not: only what the user types is limited.
    if (input == textFromValue(value_))
        return QValidator::Acceptable;
    double v = 0;
    if (!parse(input, v))
        return QValidator::Intermediate;
    return (v >= minimum_ && v <= maximum_) ? QValidator::Acceptable : QValidator::Intermediate;
}

void SpinEdit::fixup(QString& input) const
{
    double v = 0;
    if (!parse(input, v)) {
        input = textFromValue(value_);
        return;
    }
    input = textFromValue(std::clamp(v, minimum_, maximum_));
}

void SpinEdit::takeTypedValue()
{
    // Text other than the held value's was typed. It is limited to the range; text that is no
    // number keeps the held value. (The line edit's modified flag cannot tell: Return clears it
    // before editingFinished arrives.)
    const QString text = lineEdit()->text();
    double v = 0;
    if (text != textFromValue(value_) && parse(text, v))
        setValue(std::clamp(v, minimum_, maximum_));
    refreshText();
}

void SpinEdit::focusOutEvent(QFocusEvent* event)
{
    takeTypedValue();
    QAbstractSpinBox::focusOutEvent(event);
}
