#include "app/StatusLog.h"
#include "app/Unit1.h"
#include "sim/SimController.h"
#include "tests/support/QtEnvironment.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

#include <functional>

namespace {

class Log : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.show();
        QCoreApplication::processEvents(); // the window is exposed
    }

    SimController jv1;
    TForm1 form{jv1};
    StatusLog& log = form.statusLog();
    QPlainTextEdit* logView = control<QPlainTextEdit>(form, "cxm1");
};

TEST_F(Log, FourOperations)
{
    ASSERT_EQ(log.lines(), QStringList{VersionLine()});
    log.add(QStringLiteral("Servo plug-in!"));
    log.add(QStringLiteral("Update 10%"));
    EXPECT_EQ(log.lines(), QStringList({VersionLine(), "Servo plug-in!", "Update 10%"}));
    log.replaceLast(QStringLiteral("Update 20%"));
    EXPECT_EQ(log.lines(), QStringList({VersionLine(), "Servo plug-in!", "Update 20%"}));
    EXPECT_EQ(logView->toPlainText(), VersionLine() + "\nServo plug-in!\nUpdate 20%");

    log.clear();
    EXPECT_EQ(log.count(), 0);
    EXPECT_TRUE(logView->toPlainText().isEmpty());
    // On an empty log the replacement has no line to take the place of: it becomes the only one.
    log.replaceLast(QStringLiteral("Info:"));
    log.add(QStringLiteral("Adapter plug-in!"));
    EXPECT_EQ(log.lines(), QStringList({"Info:", "Adapter plug-in!"}));
}

TEST_F(Log, KeepsEveryLineAndShowsTheNewest)
{
    constexpr int kLines = 3000;
    for (int i = 1; i <= kLines; ++i)
        log.add(QString::number(i));
    ASSERT_EQ(log.count(), kLines + 1);
    EXPECT_EQ(log.lines().first(), VersionLine());
    EXPECT_EQ(log.lines().last(), QString::number(kLines));

    // The user has scrolled up to read: a new line and a replaced line are brought into view.
    QScrollBar* bar = logView->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const auto lastLineShown = [this] {
        QTextCursor end(logView->document());
        end.movePosition(QTextCursor::End);
        return logView->viewport()->rect().contains(logView->cursorRect(end));
    };
    bar->setValue(0);
    ASSERT_FALSE(lastLineShown());
    log.add(QStringLiteral("newer"));
    EXPECT_TRUE(lastLineShown());
    bar->setValue(0);
    log.replaceLast(QStringLiteral("newest"));
    EXPECT_TRUE(lastLineShown());
    EXPECT_EQ(log.lines().last(), "newest");
    EXPECT_EQ(log.count(), kLines + 2);
}

// Counts the paint events of one widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST_F(Log, RefreshRepaintsAtOnce)
{
    PaintCounter counter;
    logView->viewport()->installEventFilter(&counter);
    log.add(QStringLiteral("Update 50%"));
    EXPECT_EQ(counter.paints, 0); // an append alone waits for the event loop
    log.refresh();
    EXPECT_GT(counter.paints, 0);
}

// A progress line that shows the same text again is not laid out or painted again.
TEST_F(Log, RefreshPaintsOnlyWhatChanged)
{
    PaintCounter counter;
    logView->viewport()->installEventFilter(&counter);
    const auto paintsOf = [&](const std::function<void()>& change) {
        counter.paints = 0;
        change();
        log.refresh();
        return counter.paints;
    };
    EXPECT_GT(paintsOf([&] { log.add(QStringLiteral("1%")); }), 0);
    EXPECT_EQ(paintsOf([&] { log.replaceLast(QStringLiteral("1%")); }), 0);
    EXPECT_EQ(paintsOf([] {}), 0);
    EXPECT_GT(paintsOf([&] { log.replaceLast(QStringLiteral("2%")); }), 0);
    EXPECT_GT(paintsOf([&] { log.clear(); }), 0);
    EXPECT_EQ(log.lines(), QStringList{});
}

} // namespace
