#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class Picture;

// The borderless dialog that asks whether a firmware package may be written when the servo's
// model cannot be told. Created once, hidden, by the main window.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    // The user's answer to the showing under way or the last one: 1 after Yes, 0 otherwise. Every
    // showing starts from 0 with No as the default button, so that Escape, closing the window or
    // a stray Return never carries an earlier Yes into another update.
    int Confirmed = 0;

    // The question, wrapped at word boundaries.
    QLabel* ilbl1() const { return ilbl1_; }

public slots:
    void btn1Click();
    void btn2Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Picture* img1_ = nullptr;
    QLabel* ilbl1_ = nullptr;
    QPushButton* btn1_ = nullptr;
    QPushButton* btn2_ = nullptr;
};
