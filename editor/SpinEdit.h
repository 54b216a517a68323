#pragma once

#include <QAbstractSpinBox>

// A numeric field with up and down buttons that keeps the exact double it was given: a value
// set by the program is neither rounded to the display format nor clamped to the range; the
// range limits only what the user types or steps. The text is centred and shown with a format
// of the form "0.0 <suffix>", such as "0.0 S" or "0.0 %".
class SpinEdit : public QAbstractSpinBox {
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged USER true)
public:
    explicit SpinEdit(QWidget* parent = nullptr);

    double value() const { return value_; }
    void setValue(double value);

    void setRange(double minimum, double maximum);
    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }
    void setSingleStep(double step) { step_ = step; }
    double singleStep() const { return step_; }
    void setDisplayFormat(const QString& format);
    QString displayFormat() const { return format_; }

    // The value as the format shows it.
    QString textFromValue(double value) const;

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

signals:
    void valueChanged(double value);

protected:
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void takeTypedValue();
    bool parse(const QString& text, double& out) const;
    QString suffix() const;
    void refreshText();

    double value_ = 0;
    double minimum_ = 0;
    double maximum_ = 99.9;
    double step_ = 1;
    QString format_ = QStringLiteral("0.0");
};
