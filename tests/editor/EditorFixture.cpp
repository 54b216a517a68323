#include "tests/editor/EditorFixture.h"

#include "editor/SpinEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>

namespace {

QSlider* slider(QWidget& root, int minimum, int maximum, int value)
{
    auto* s = new QSlider(Qt::Horizontal, &root);
    s->setRange(minimum, maximum);
    s->setValue(value);
    return s;
}

SpinEdit* spinEdit(QWidget& root, double minimum, double maximum, double step, const char* format,
                   double value)
{
    auto* e = new SpinEdit(&root);
    e->setRange(minimum, maximum);
    e->setSingleStep(step);
    e->setDisplayFormat(QString::fromLatin1(format));
    e->setValue(value);
    e->setEnabled(false);
    return e;
}

ServoPageControls buildServoPage(QWidget& root)
{
    ServoPageControls s;
    s.rztrAngle = slider(root, 1, 255, 22);
    s.rztrNeutral = slider(root, -127, 127, 0);
    s.rztrDamping = slider(root, 50, 600, 50);
    s.rztrPWM = slider(root, 100, 255, 100);
    s.rztrSensi = slider(root, 0, 3, 1);
    s.rztrPPM = slider(root, 0, 2, 0);
    s.rztrPPM->hide();
    s.ckSoftStart = new QCheckBox(QStringLiteral("Soft Start"), &root);
    s.ckInv = new QCheckBox(QStringLiteral("Inversion"), &root);
    s.ckNB = new QCheckBox(QStringLiteral("Narrow Band"), &root);
    s.ckSSR = new QCheckBox(QStringLiteral("SANWA SSR"), &root);
    s.ckOLpro = new QCheckBox(QStringLiteral("Over Load Protection"), &root);
    s.cbbLostPPM = new QComboBox(&root);
    s.cbbLostPPM->addItems(
        {QStringLiteral("Release"), QStringLiteral("Keep Position"), QStringLiteral("Go Neutral Position")});
    s.edtL1Time = spinEdit(root, 0, 10.5, 0.2, "0.0 S", 1.5);
    s.edtL1PWM = spinEdit(root, 29, 100, 0.1, "0.0 %", 60);
    s.edtL2Time = spinEdit(root, 0, 10.5, 0.2, "0.0 S", 5);
    s.edtL2PWM = spinEdit(root, 29, 100, 0.1, "0.0 %", 40);
    s.edtL3Time = spinEdit(root, 0, 10.5, 0.2, "0.0 S", 10.5);
    s.edtL3PWM = spinEdit(root, 29, 100, 0.1, "0.0 %", 29);
    s.lbl1 = new QLabel(QStringLiteral("PPM Range:"), &root);
    s.lbl1->hide();
    s.lbl2 = new QLabel(QStringLiteral("Travel Range:"), &root);
    s.lbl3 = new QLabel(QStringLiteral("PWM Power:"), &root);
    s.lbl4 = new QLabel(QStringLiteral("Damping Factor: "), &root);
    s.lbl5 = new QLabel(QStringLiteral("Sensitivity : "), &root);
    s.lbl6 = new QLabel(QStringLiteral("Servo Neutral:"), &root);
    return s;
}

CompactPageControls buildCompactPage(QWidget& root)
{
    CompactPageControls c;
    c.rztr3 = slider(root, 100, 255, 100);
    c.rztr2 = slider(root, 0, 255, 60);
    c.ck1 = new QCheckBox(QStringLiteral("Inversion"), &root);
    c.lbl13 = new QLabel(QStringLiteral("PWM Power:"), &root);
    c.lbl12 = new QLabel(QStringLiteral("ProPTL:"), &root);
    return c;
}

} // namespace

EditorPages::EditorPages()
    : s(buildServoPage(root))
    , c(buildCompactPage(root))
    , editor(s, c)
{
    const std::pair<QAbstractSlider*, void (ParamEditor::*)()> sliders[] = {
        {s.rztrPPM, &ParamEditor::rztrPPMChange},
        {s.rztrAngle, &ParamEditor::rztrAngleChange},
        {s.rztrNeutral, &ParamEditor::rztrNeutralChange},
        {s.rztrPWM, &ParamEditor::rztrPWMChange},
        {s.rztrDamping, &ParamEditor::rztrDampingChange},
        {s.rztrSensi, &ParamEditor::rztrSensiChange},
        {c.rztr2, &ParamEditor::rztr2Change},
        {c.rztr3, &ParamEditor::rztr3Change},
    };
    for (const auto& [control, handler] : sliders)
        QObject::connect(control, &QAbstractSlider::valueChanged, &root,
                         [this, h = handler] { (editor.*h)(); });
    const std::pair<QAbstractButton*, void (ParamEditor::*)()> boxes[] = {
        {s.ckNB, &ParamEditor::ckNBClick},
        {s.ckSSR, &ParamEditor::ckSSRClick},
        {s.ckOLpro, &ParamEditor::ckOLproClick},
    };
    for (const auto& [control, handler] : boxes)
        QObject::connect(control, &QAbstractButton::toggled, &root, [this, h = handler] { (editor.*h)(); });

    editor.rztrPPMChange();
    editor.rztrAngleChange();
    editor.rztrPWMChange();
    editor.rztrDampingChange();
    editor.rztrSensiChange();
    editor.rztrNeutralChange();
}
