// servoprog-cli killed at random moments of its commands on the built-in simulator, slowed so
// that a kill can land inside a block write (the harness: tests/support/KillRuns.h).
#include "sim/SimController.h"
#include "sim/SimServoFile.h"
#include "tests/support/KillRuns.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

namespace {

TEST(Kills, TheServoAndTheHistoryAgreeAfterEveryKill)
{
    constexpr int kKills = 200;
    constexpr int kLanes = 2;
    std::array<int, kLanes> kills{};
    std::vector<std::thread> lanes;
    for (int i = 0; i < kLanes; ++i)
        lanes.emplace_back([&kills, i] {
            KillLane lane(QStringLiteral(SERVOPROG_CLI), QStringLiteral(SERVOPROG_DEMO_PACKAGE), {QStringLiteral("--simulate")});
            lane.environment().insert(QLatin1String(kServoFileVariable), lane.servoFile());
            lane.environment().insert(QLatin1String(kServoReplyVariable), QStringLiteral("3"));
            lane.environment().insert(QLatin1String(kBootReplyVariable), QStringLiteral("0"));
            kills[static_cast<std::size_t>(i)] = lane.killRuns(kKills / kLanes, 20261213 + static_cast<std::uint32_t>(i)).kills;
        });
    for (std::thread& lane : lanes)
        lane.join();
    EXPECT_GE(kills[0] + kills[1], kKills);
}

} // namespace
