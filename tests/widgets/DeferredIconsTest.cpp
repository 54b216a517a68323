/*
 * Checks that DeferredIconStyle gives the same standard icons as Fusion, in size, pixels and
 * available sizes, for each standard pixmap up to SP_TabCloseButton and both layout directions. It
 * also checks that a non-native file dialog asks the wrapped style for its folder and back icons
 * only once it is shown. CountingFusion wraps Fusion and counts those requests, and
 * ApplicationStyle installs a style for one test and puts Fusion back when it goes out of scope.
 */
#include "widgets/DeferredIcons.h"

#include "tests/support/QtEnvironment.h"

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fusion, counting the folder and back icons it is asked for.
class CountingFusion : public QProxyStyle {
public:
    CountingFusion()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override
    {
        // Only the folder and back icons count, so other icons the dialog asks for while it is
        // being built do not change the tally.
        if (icon == SP_DirIcon || icon == SP_ArrowBack)
            ++asked;
        return QProxyStyle::standardIcon(icon, option, widget);
    }
    // Mutable because standardIcon is const yet must count.
    mutable int asked = 0;
};

// The application's style for one test, Fusion again afterwards.
class ApplicationStyle {
public:
    // QApplication takes ownership of the style passed in.
    explicit ApplicationStyle(QStyle* style) { QApplication::setStyle(style); }
    ~ApplicationStyle() { QApplication::setStyle(QStringLiteral("Fusion")); }
    ApplicationStyle(const ApplicationStyle&) = delete;
    ApplicationStyle& operator=(const ApplicationStyle&) = delete;
};

QImage imageOf(const QIcon& icon, int size)
{
    return icon.pixmap(QSize(size, size), 1.0).toImage();
}

TEST(DeferredIcons, EveryStandardIconLooksAndMeasuresAsFusionsOwn)
{
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    const DeferredIconStyle deferred;
    for (int sp = 0; sp <= int{QStyle::SP_TabCloseButton}; ++sp) {
        const auto pixmap = static_cast<QStyle::StandardPixmap>(sp);
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            SCOPED_TRACE(testing::Message() << "icon " << sp << " direction " << direction);
            QStyleOption option;
            option.direction = direction;
            const QIcon expected = fusion->standardIcon(pixmap, &option);
            // Measured before it is drawn, as a file dialog's views do, then drawn.
            const QIcon icon = deferred.standardIcon(pixmap, &option);
            EXPECT_EQ(icon.isNull(), expected.isNull());
            for (const int size : {16, 20, 24, 32, 64, 128, 256})
                EXPECT_EQ(icon.actualSize(QSize(size, size)), expected.actualSize(QSize(size, size))) << size;
            // A non-square request checks that the deferred icon fits a 24x16 box the same way
            // Fusion does.
            EXPECT_EQ(icon.actualSize(QSize(24, 16)), expected.actualSize(QSize(24, 16)));
            for (const int size : {16, 32, 48})
                EXPECT_EQ(imageOf(icon, size), imageOf(expected, size)) << size;
            EXPECT_EQ(icon.availableSizes(), expected.availableSizes());
        }
    }
}

TEST(DeferredIcons, AFileDialogDecodesItsIconsWhenShownNotWhenMade)
{
    auto* counting = new CountingFusion;
    const ApplicationStyle style(new DeferredIconStyle(counting));
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Still zero here means building the dialog decoded neither icon.
    EXPECT_EQ(counting->asked, 0);

    dialog.show();
    // Lets the shown dialog lay out and paint, which is when its icons are first drawn.
    QApplication::processEvents();
    EXPECT_GT(counting->asked, 0);
    auto* back = dialog.findChild<QToolButton*>(QStringLiteral("backButton"));
    ASSERT_NE(back, nullptr);
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    EXPECT_EQ(imageOf(back->icon(), 16), imageOf(fusion->standardIcon(QStyle::SP_ArrowBack), 16));
}

} // namespace
