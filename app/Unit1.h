#pragma once

#include "link/HidDevice.h"

#include <QWidget>

// The main window.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(HidDeviceController& jv1, QWidget* parent = nullptr);

private:
    HidDeviceController& jv1_;
};
