#include "widgets/AccessibleControls.h"

#include "widgets/Picture.h"

#include <QAbstractSlider>
#include <QLabel>
#include <QLocale>

#include <cmath>
#include <limits>

QString ShownValue(const QLabel& label)
{
    const QString text = label.text();
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : text.mid(colon + 1).trimmed();
}

QVariant ValueOfText(const QString& shown)
{
    bool ok = false;
    const double number = QLocale().toDouble(shown.section(QLatin1Char(' '), 0, 0), &ok);
    return ok ? QVariant(number) : QVariant(shown);
}

QLabel* LabelOf(const QWidget& control)
{
    if (control.parentWidget() == nullptr)
        return nullptr;
    for (QLabel* label : control.parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (label->buddy() == &control)
            return label;
    return nullptr;
}

LabelledSliderAccessible::LabelledSliderAccessible(QAbstractSlider& slider, PositionText textAt)
    : QAccessibleWidget(&slider, QAccessible::Slider)
    , textAt_(std::move(textAt))
{
}

QAbstractSlider& LabelledSliderAccessible::slider() const
{
    return *static_cast<QAbstractSlider*>(widget());
}

void* LabelledSliderAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString LabelledSliderAccessible::shownText() const
{
    // A label still showing its caption alone (the compact page before its first servo) has not
    // been told the position yet; it would show what the same label shows there.
    const QLabel* label = LabelOf(slider());
    const QString shown = label != nullptr ? ShownValue(*label) : QString();
    return shown.isEmpty() ? textAt_(slider().value()) : shown;
}

QString LabelledSliderAccessible::text(QAccessible::Text t) const
{
    return t == QAccessible::Value ? shownText() : QAccessibleWidget::text(t);
}

QVariant LabelledSliderAccessible::currentValue() const
{
    return ValueOfText(shownText());
}

QVariant LabelledSliderAccessible::minimumValue() const
{
    return ValueOfText(textAt_(slider().minimum()));
}

QVariant LabelledSliderAccessible::maximumValue() const
{
    return ValueOfText(textAt_(slider().maximum()));
}

QVariant LabelledSliderAccessible::minimumStepSize() const
{
    const QAbstractSlider& s = slider();
    if (s.minimum() == s.maximum())
        return {};
    const QVariant first = minimumValue();
    const QVariant second = ValueOfText(textAt_(s.minimum() + 1));
    if (first.typeId() != QMetaType::Double || second.typeId() != QMetaType::Double)
        return {};
    return second.toDouble() - first.toDouble();
}

void LabelledSliderAccessible::setCurrentValue(const QVariant& value)
{
    // The position whose shown value is the one asked for: the same text, or the nearest number.
    QAbstractSlider& s = slider();
    const bool number = value.typeId() != QMetaType::QString;
    int best = s.value();
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int position = s.minimum(); position <= s.maximum(); ++position) {
        const QVariant shown = ValueOfText(textAt_(position));
        double distance = std::numeric_limits<double>::infinity();
        if (number && shown.typeId() == QMetaType::Double)
            distance = std::abs(shown.toDouble() - value.toDouble());
        else if (!number && shown.toString() == value.toString())
            distance = 0;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = position;
        }
    }
    if (bestDistance < std::numeric_limits<double>::infinity())
        s.setValue(best);
}

LinkAccessible::LinkAccessible(ClickArea& area)
    : QAccessibleWidget(&area, QAccessible::Link)
{
}

QStringList LinkAccessible::actionNames() const
{
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
}

void LinkAccessible::doAction(const QString& action)
{
    if (action == pressAction())
        emit static_cast<ClickArea*>(widget())->clicked();
    else
        QAccessibleWidget::doAction(action);
}
