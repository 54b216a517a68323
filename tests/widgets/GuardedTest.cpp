#include "widgets/Guarded.h"
#include "tests/support/Modals.h"
#include "tests/support/QtEnvironment.h"

#include <QEventLoop>
#include <QTimer>

#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

struct Shown {
    QString title;
    QString text;
};

// Runs `handler` from the event loop and closes the `boxes` message boxes it is to show; returns
// them. Fails the test unless the event loop goes on afterwards.
std::vector<Shown> runFromEventLoop(const std::function<void()>& handler, std::size_t boxes = 1)
{
    std::vector<Shown> shown(boxes);
    std::vector<std::function<void(QWidget*)>> steps;
    for (Shown& box : shown)
        steps.push_back(answerMessage(&box.text, 0, &box.title));

    QWidget owner;
    QEventLoop loop;
    bool wentOn = false;
    withModals(
        [&] {
            QTimer::singleShot(0, &owner, [&] { guarded(&owner, handler); });
            QTimer::singleShot(0, &owner, [&] {
                wentOn = true;
                loop.quit();
            });
            QTimer::singleShot(5000, &loop, &QEventLoop::quit);
            loop.exec();
        },
        std::move(steps));
    EXPECT_TRUE(wentOn);
    return shown;
}

TEST(Guarded, ShowsWhatAHandlerThrowsAndTheEventLoopGoesOn)
{
    struct Case {
        std::function<void()> handler;
        const char* text;
    };
    const Case cases[] = {
        {[] { throw std::runtime_error("Cannot open file \"servo.svo\"."); }, "Cannot open file \"servo.svo\"."},
        {[] { throw std::out_of_range("Ä bad index"); }, "Ä bad index"},
        {[] { throw 42; }, ""},
    };
    for (const Case& c : cases) {
        const std::vector<Shown> shown = runFromEventLoop(c.handler);
        ASSERT_EQ(shown.size(), 1u) << c.text;
        EXPECT_EQ(shown[0].title, "Program Software");
        EXPECT_EQ(shown[0].text, QString::fromUtf8(c.text));
    }
    EXPECT_TRUE(runFromEventLoop([] {}, 0).empty());
}

// A handler run by another one (a program change of a control) abandons the outer handler too,
// and the error is shown once.
TEST(Guarded, NestedHandlerAbandonsTheOuterOne)
{
    bool outerWentOn = false;
    const std::vector<Shown> shown = runFromEventLoop([&] {
        guarded(nullptr, [] { throw std::runtime_error("inner"); });
        outerWentOn = true;
    });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "inner");
    EXPECT_FALSE(outerWentOn);
}

// A modal dialog runs its own event loop, whose handlers are guarded again.
TEST(Guarded, ModalLoopGuardsItsOwnHandlers)
{
    bool outerWentOn = false;
    const std::vector<Shown> shown = runFromEventLoop([&] {
        QEventLoop modal;
        QTimer::singleShot(0, &modal, [&] {
            guarded(nullptr, [] { throw std::runtime_error("in the dialog"); });
            modal.quit();
        });
        modal.exec();
        outerWentOn = true;
    });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "in the dialog");
    EXPECT_TRUE(outerWentOn);
}

} // namespace
