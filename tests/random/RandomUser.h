#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <utility>

// A tireless user: seeded random sequences of ordinary steps against the simulator, with the rules
// of what may reach a servo checked after every step. A sequence that breaks a rule is shrunk to
// the fewest steps that still break it and printed with the commands that replay it.
namespace randomuser {

// A rule broken by a step: the rule's name and what was seen.
struct Broken {
    QString rule;
    QString detail;
};

// One user in front of one fresh simulated bench.
class User {
public:
    virtual ~User() = default;
    // A step this user might take now. Its text holds every choice made, so that taking the same
    // texts again on a fresh bench repeats the sequence; it never contains ';'.
    virtual QString choose(std::mt19937_64& rng) = 0;
    // Takes a step. One that cannot be taken now (a click on a disabled button, a poll tick while
    // the poll is stopped) does nothing, so that a sequence with steps dropped still replays.
    virtual void take(const QString& step) = 0;
    // The first rule that the steps taken so far broke.
    virtual std::optional<Broken> check() = 0;
};

using NewUser = std::function<std::unique_ptr<User>()>;

// Where a replay broke a rule: the index of the step, and the rule.
using Breach = std::pair<int, Broken>;

// Takes `steps` on a fresh user, checking after each; the first breach, if any.
std::optional<Breach> Replay(const NewUser& newUser, const QStringList& steps);

// The steps of sequence `seed` up to and including the first breach (or all of them).
struct Sequence {
    QStringList steps;
    std::optional<Breach> breach;
};
Sequence RunSeed(const NewUser& newUser, std::uint64_t seed);

// Drops steps while the same rule still breaks, replaying from scratch each time.
QStringList Shrink(const NewUser& newUser, QStringList steps, const QString& rule);

// Runs what the environment asks for and reports through GoogleTest:
//   SERVOPROG_RANDOM_STEPLIST  "step;step;...": exactly these steps, once
//   SERVOPROG_RANDOM_SEED      one sequence, the one with this seed
//   otherwise                  sequences from run seed 1 (SERVOPROG_RANDOM_RUN_SEED takes another),
//                              for SERVOPROG_RANDOM_STEPS steps in all or SERVOPROG_RANDOM_SECONDS,
//                              whichever ends first; without either, for 30 s
// A breach fails the test with the sequence's seed, the shrunk steps and both replay commands.
// `name` is the test's name for --gtest_filter.
void RunUsers(const QString& name, const NewUser& newUser);

// Joins steps the way SERVOPROG_RANDOM_STEPLIST takes them.
QString StepList(const QStringList& steps);

// A step drawn from weighted choices.
template <class T>
const T& Pick(std::mt19937_64& rng, const std::vector<std::pair<int, T>>& weighted)
{
    int total = 0;
    for (const auto& [weight, value] : weighted)
        total += weight;
    int at = std::uniform_int_distribution<int>(0, total - 1)(rng);
    for (const auto& [weight, value] : weighted) {
        if (at < weight)
            return value;
        at -= weight;
    }
    return weighted.back().second;
}

template <class T>
const T& PickOne(std::mt19937_64& rng, const std::vector<T>& values)
{
    return values[std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(rng)];
}

} // namespace randomuser
