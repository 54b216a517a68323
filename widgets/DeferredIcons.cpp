#include "widgets/DeferredIcons.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>

namespace {

// The icons of folders, files and the file dialog's toolbar: the ones a file dialog takes when it
// is made. Fusion has each of them, square, in sizes up to kLargest pixels.
constexpr QStyle::StandardPixmap kDeferred[] = {
    QStyle::SP_DirIcon,        QStyle::SP_DirHomeIcon,           QStyle::SP_FileIcon,
    QStyle::SP_FileLinkIcon,   QStyle::SP_FileDialogToParent,    QStyle::SP_FileDialogNewFolder,
    QStyle::SP_FileDialogBack, QStyle::SP_FileDialogDetailedView, QStyle::SP_FileDialogListView,
    QStyle::SP_ArrowBack,      QStyle::SP_ArrowForward,
};
constexpr int kLargest = 128;

// An icon that asks its style for the real one the first time it is drawn or measured otherwise
// than as a square it fills.
class DeferredIconEngine : public QIconEngine {
public:
    explicit DeferredIconEngine(std::function<QIcon()> make)
        : make_(std::move(make))
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        real().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    // A file dialog's views measure their folders' icons when the dialog is made. (An icon theme's
    // folder may stop short of kLargest: its first picture is then centred in a place a little
    // too large, until it is drawn.)
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        if (!real_ && size.width() == size.height() && size.width() <= kLargest)
            return size;
        return real().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return real().pixmap(size, 1.0, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return real().availableSizes(mode, state);
    }
    // Asked by every widget that takes an icon; answered without decoding anything, since every
    // icon deferred exists.
    bool isNull() override { return real_ && real_->isNull(); }
    QString key() const override { return QStringLiteral("DeferredIconEngine"); }
    QIconEngine* clone() const override
    {
        auto* copy = new DeferredIconEngine(make_);
        copy->real_ = real_;
        return copy;
    }

private:
    QIcon& real()
    {
        if (!real_)
            real_ = make_();
        return *real_;
    }

    std::function<QIcon()> make_;
    std::optional<QIcon> real_;
};

} // namespace

DeferredIconStyle::DeferredIconStyle(QStyle* base)
    : QProxyStyle(base != nullptr ? base : QStyleFactory::create(QStringLiteral("Fusion")))
{
}

QIcon DeferredIconStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    if (std::ranges::find(kDeferred, icon) == std::end(kDeferred))
        return QProxyStyle::standardIcon(icon, option, widget);
    // The option and the widget may be gone by the time the icon is drawn: of them the standard
    // icons use only the direction, which picks an arrow's way.
    QStyleOption direction;
    direction.direction = option != nullptr ? option->direction
        : widget != nullptr                 ? widget->layoutDirection()
                                            : QGuiApplication::layoutDirection();
    return QIcon(new DeferredIconEngine([base = QPointer<QStyle>(baseStyle()), icon, direction] {
        return base ? base->standardIcon(icon, &direction) : QIcon();
    }));
}
