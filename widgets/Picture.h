#pragma once

#include <QPixmap>
#include <QStringList>
#include <QWidget>

// A picture drawn from the project's SVG artwork. Several sources are drawn one over the other,
// each over the whole picture. The picture is rendered once per size, just after the first paint
// that needs it, and then only copied.
class Picture : public QWidget {
    Q_OBJECT
public:
    enum class Fit {
        Stretch, // every source is scaled to the widget's size
        Natural, // every source keeps its own size at the top left; the rest is clipped
    };

    Picture(const QStringList& sources, Fit fit, QWidget* parent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void render();

    QStringList sources_;
    Fit fit_;
    QPixmap cache_;
    bool renderPending_ = false;
};

// A click area without a picture: reports a click when a press and the release of the left
// button both fall inside it, or, once it takes the keyboard focus, on Space or Return.
class ClickArea : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

signals:
    void clicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};
