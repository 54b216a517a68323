/*
 * Builds the fixed-size borderless Yes/No dialog and records the answer in Confirmed. The
 * constructor stacks a stretched background picture, a wrapping white question label and two
 * buttons. Each button sets Confirmed and closes the dialog, and showEvent puts the answer back to
 * 0 and focuses No before every showing.
 */
#include "firmware/Unit2.h"

#include "widgets/Guarded.h"
#include "widgets/Picture.h"
#include "widgets/WindowMover.h"

#include <QLabel>
#include <QPushButton>

TForm2::TForm2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QString::fromLatin1(kApplicationTitle));
    setFixedSize(442, 196);
    QPalette face = palette();
    // The window background takes the palette's button color, so the face matches the buttons
    // under any style.
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    QFont base(QStringLiteral("MS Sans Serif"));
    base.setStyleHint(QFont::SansSerif);
    base.setPixelSize(11);
    setFont(base);

    img1_ = new Picture({QStringLiteral(":/artwork/dialog.svg")}, Picture::Fit::Stretch, this);
    img1_->setObjectName(QStringLiteral("img1"));
    img1_->setGeometry(0, 0, 442, 196);
    // With no title bar, dragging the background picture is the only way to move the dialog.
    auto* mover = new WindowMover(*this);
    mover->addHandle(img1_);

    ilbl1_ = new QLabel(this);
    ilbl1_->setObjectName(QStringLiteral("ilbl1"));
    ilbl1_->setGeometry(16, 48, 417, 64);
    ilbl1_->setWordWrap(true);
    ilbl1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont text(QStringLiteral("Arial"));
    text.setPixelSize(13);
    ilbl1_->setFont(text);
    QPalette white = ilbl1_->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    ilbl1_->setPalette(white);

    // The buttons copy the base font, so they keep its family and sans-serif hint while growing to
    // 13 pixels and bold.
    QFont bold = base;
    bold.setPixelSize(13);
    bold.setBold(true);
    btn1_ = new QPushButton(QStringLiteral("Yes"), this);
    btn1_->setObjectName(QStringLiteral("btn1"));
    btn1_->setGeometry(56, 138, 113, 33);
    btn1_->setFont(bold);
    btn2_ = new QPushButton(QStringLiteral("No"), this);
    btn2_->setObjectName(QStringLiteral("btn2"));
    btn2_->setGeometry(264, 138, 113, 33);
    btn2_->setFont(bold);
    setTabOrder(btn1_, btn2_);
    btn2_->setDefault(true);
    connect(btn1_, &QAbstractButton::clicked, this, &TForm2::btn1Click);
    connect(btn2_, &QAbstractButton::clicked, this, &TForm2::btn2Click);
}

void TForm2::btn1Click()
{
    guarded(this, [this] {
        Confirmed = 1;
        close();
    });
}

void TForm2::btn2Click()
{
    guarded(this, [this] {
        Confirmed = 0;
        close();
    });
}

void TForm2::showEvent(QShowEvent* event)
{
    Confirmed = 0;
    btn2_->setFocus();
    QDialog::showEvent(event);
}
