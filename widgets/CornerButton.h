#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QVariantAnimation>

// A command button of the command column: a rounded rectangle with a vertical grey gradient, a
// dark outline and centred light grey text. Its fill turns lighter under the mouse and darker
// while pressed, each change animated over 0.2 s.
class CornerButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CornerButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QColor targetFace() const;
    void animateFace();

    // The colour the gradient is made from; it moves towards the colour of the button's state.
    QColor face_;
    QVariantAnimation animation_;
};
