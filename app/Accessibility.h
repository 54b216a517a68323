#pragma once

#include <QObject>

#include <memory>

struct ParamPageControls;
class ParamPages;
class QAbstractSlider;
class QStackedWidget;

// What the label of a settings slider shows at any position: asked of a second copy of the
// settings pages, built when first needed and never shown, whose editor writes its labels exactly
// as the window's does. A screen reader hears a slider's range as the label would show its ends,
// without a second copy of any conversion.
class SliderRuler : public QObject {
    Q_OBJECT
public:
    explicit SliderRuler(QObject* parent);
    ~SliderRuler() override;

    // The value `slider`'s label shows with the slider at `position` ("39.2 %", "High"), or
    // nothing when the slider is not one of the pages' or its label shows no value.
    QString textAt(const QAbstractSlider& slider, int position);

private:
    std::unique_ptr<QStackedWidget> stack_;
    std::unique_ptr<ParamPages> pages_;
};

// Lets screen readers read the pages' controls as the user sees them: the sliders and spin edits
// give their values and ranges in the units their labels and fields show, and the support badge
// is a link. These interfaces take the place of Qt's own for these controls, which Qt would
// otherwise always hand out for a slider.
void ExposeToScreenReaders(const ParamPageControls& ui, SliderRuler& ruler);
