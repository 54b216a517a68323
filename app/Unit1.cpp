#include "app/Unit1.h"

TForm1::TForm1(HidDeviceController& jv1, QWidget* parent)
    : QWidget(parent)
    , jv1_(jv1)
{
    setObjectName(QStringLiteral("Form1"));
    resize(748, 638);
}
