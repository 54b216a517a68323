// Sequences that once broke a rule, kept so that they never break it again: found.txt, one per
// line as "window STEPS" or "cli STEPS" (steps as SERVOPROG_RANDOM_STEPLIST takes them), each
// after a comment that says what it caught.
#include "tests/random/Users.h"

#include <QFile>

#include <gtest/gtest.h>

TEST(RandomUser, FoundSequences)
{
    QFile found(QStringLiteral(SERVOPROG_RANDOM_FOUND));
    ASSERT_TRUE(found.open(QIODevice::ReadOnly | QIODevice::Text));
    int replayed = 0;
    while (!found.atEnd()) {
        const QString line = QString::fromUtf8(found.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QString front = line.section(QLatin1Char(' '), 0, 0);
        const QStringList steps = line.section(QLatin1Char(' '), 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        ASSERT_TRUE(front == QLatin1String("window") || front == QLatin1String("cli")) << line.toStdString();
        const std::optional<randomuser::Breach> breach =
            randomuser::Replay(front == QLatin1String("window") ? NewWindowUser : NewCliUser, steps);
        EXPECT_FALSE(breach) << line.toStdString() << "\nbroke \"" << breach->second.rule.toStdString()
                             << "\" at step " << breach->first + 1 << ": " << breach->second.detail.toStdString();
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
}
