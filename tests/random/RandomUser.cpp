/*
 * Runs seeded random step sequences against a User and turns the first broken rule into a
 * GoogleTest failure. RunUsers reads the environment to choose between one given step list, one
 * seed, or a timed run over seeds. RunSeed draws each step with User::choose, takes it and checks
 * it. Replay takes given steps on a fresh user. A breach goes to report, which calls Shrink;
 * Shrink replays shorter candidates through Replay. Throughout, a HangWatch thread, reached
 * through the hangWatch pointer that RunUsers sets, learns of each step and aborts the process if
 * one runs too long.
 */
#include "tests/random/RandomUser.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <limits>
#include <mutex>
#include <thread>

namespace randomuser {

namespace {

// The length of a sequence is drawn evenly from 8 to 60 inclusive.
constexpr int kShortestSequence = 8;
constexpr int kLongestSequence = 60;
// A shrink replays the sequence this often at most; a failing sequence is short, so this is ample.
constexpr int kMostShrinkReplays = 600;
// Used only when neither a time bound nor a step bound is set.
constexpr double kDefaultSeconds = 30;

// A step that has not ended after this long hangs: the watchdog prints what replays it and stops
// the run, so that a hang is reported like any broken rule rather than as a test timeout.
constexpr auto kHangAfter = std::chrono::seconds(120);

// Watches the steps of the sequence under way from a thread of its own.
class HangWatch {
public:
    // Members are built in declaration order and thread_ comes last, so the mutex, condition, flag
    // and since_ exist before watch() starts.
    HangWatch()
        : thread_([this] { watch(); })
    {
    }
    // The flag is set under the lock and then the watcher is woken, so its predicate sees done_
    // and the loop ends before join; without this, join would wait for the next deadline.
    ~HangWatch()
    {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    // A step begins: what replays the sequence up to and with it.
    void stepBegins(std::optional<std::uint64_t> seed, const QStringList& steps)
    {
        const std::lock_guard lock(mutex_);
        seed_ = seed;
        steps_ = steps;
        // Moving since_ moves the deadline; the notify makes the watcher compute its new limit at
        // once.
        since_ = std::chrono::steady_clock::now();
        wake_.notify_one();
    }

private:
    void watch()
    {
        std::unique_lock lock(mutex_);
        while (!done_) {
            const auto limit = since_ + kHangAfter;
            // The predicate is true when the run ends or a new step has moved since_, and the loop
            // then recomputes the limit. Example: a step starts at t with limit t+120 s, and the
            // next starts at t+5 s, so the limit becomes t+125 s. Only a deadline passed by the
            // same step falls through to the report.
            if (wake_.wait_until(lock, limit, [&] { return done_ || since_ + kHangAfter != limit; }))
                continue;
            std::printf("the step \"%s\" has not ended after %lld s%s; replay it with\n"
                        "  SERVOPROG_RANDOM_STEPLIST='%s'\n",
                        qPrintable(steps_.isEmpty() ? QString() : steps_.constLast()),
                        static_cast<long long>(kHangAfter.count()),
                        seed_ ? qPrintable(QStringLiteral(" (sequence seed %1)").arg(*seed_)) : "",
                        qPrintable(StepList(steps_)));
            std::fflush(stdout);
            // abort ends the whole process, not only the test; the replay line is flushed first so
            // that it is not lost.
            std::abort();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::optional<std::uint64_t> seed_;
    QStringList steps_;
    std::chrono::steady_clock::time_point since_ = std::chrono::steady_clock::now();
    std::thread thread_;
};

// Set only while RunUsers runs; a Replay called from elsewhere, such as the found-sequence test,
// goes unwatched.
HangWatch* hangWatch = nullptr;

void stepBegins(std::optional<std::uint64_t> seed, const QStringList& steps)
{
    if (hangWatch != nullptr)
        hangWatch->stepBegins(seed, steps);
}

// Sequence seeds spread over 64 bits, so that neighbouring sequences share nothing.
std::uint64_t sequenceSeed(std::uint64_t runSeed, std::uint64_t index)
{
    // The index plus one keeps the first state from being zero: with run seed 0 and index 0, z
    // starts at 1, whereas 0 would stay 0 through the shifts and multiplies.
    std::uint64_t z = runSeed * 0x9E3779B97F4A7C15ULL + index + 1;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::optional<QByteArray> setting(const char* name)
{
    // Tells an unset variable from one set to empty; empty text later reads as 0 and so counts as
    // not given.
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qgetenv(name);
}

// Prints a breach, shrinks it and fails the test with the commands that replay it.
void report(const QString& name, const NewUser& newUser, std::optional<std::uint64_t> seed, QStringList steps,
            const Broken& broken)
{
    const QString binary = QCoreApplication::applicationFilePath() + QStringLiteral(" --gtest_filter=") + name;
    std::printf("%s broke \"%s\" after %lld steps: %s\nshrinking...\n", qPrintable(name), qPrintable(broken.rule),
                static_cast<long long>(steps.size()), qPrintable(broken.detail));
    std::fflush(stdout);
    // Shrinking keeps candidates by rule name alone, so the shrunk steps may break the rule with
    // another detail.
    const QStringList shrunk = Shrink(newUser, steps, broken.rule);
    const std::optional<Breach> again = Replay(newUser, shrunk);
    // The detail comes from replaying the shrunk steps; it falls back to the original detail if
    // that replay shows no breach.
    QString message = QStringLiteral("rule \"%1\" broken: %2\n").arg(broken.rule, again ? again->second.detail : broken.detail);
    if (seed)
        message += QStringLiteral("sequence seed %1 (%2 steps); replay it with\n  SERVOPROG_RANDOM_SEED=%1 %3\n")
                       .arg(*seed)
                       .arg(steps.size())
                       .arg(binary);
    message += QStringLiteral("shrunk to %1 steps; replay them with\n  SERVOPROG_RANDOM_STEPLIST='%2' %3")
                   .arg(shrunk.size())
                   .arg(StepList(shrunk), binary);
    // A non-fatal failure: report returns and RunUsers ends normally after it.
    ADD_FAILURE() << message.toStdString();
}

} // namespace

QString StepList(const QStringList& steps)
{
    // Steps never contain ';', so splitting on ';' gives the same list back.
    return steps.join(QLatin1Char(';'));
}

std::optional<Breach> Replay(const NewUser& newUser, const QStringList& steps)
{
    // A fresh user for every replay, so no state carries over from an earlier run of the steps.
    const std::unique_ptr<User> user = newUser();
    for (int i = 0; i < steps.size(); ++i) {
        // No seed is given, so a hang here is reported only by its step list.
        stepBegins(std::nullopt, steps.mid(0, i + 1));
        user->take(steps[i]);
        if (std::optional<Broken> broken = user->check())
            return Breach{i, *broken};
    }
    return std::nullopt;
}

Sequence RunSeed(const NewUser& newUser, std::uint64_t seed)
{
    // The same seed gives the same length and the same choices, as long as choose draws only from
    // rng and the user's state.
    std::mt19937_64 rng(seed);
    const int length = std::uniform_int_distribution<int>(kShortestSequence, kLongestSequence)(rng);
    const std::unique_ptr<User> user = newUser();
    Sequence sequence;
    for (int i = 0; i < length; ++i) {
        // The step is chosen before stepBegins, so a hang report names the step under way.
        sequence.steps << user->choose(rng);
        stepBegins(seed, sequence.steps);
        user->take(sequence.steps.constLast());
        if (std::optional<Broken> broken = user->check()) {
            sequence.breach = Breach{i, *broken};
            // No step after the breaking one is chosen, so steps ends at the breach and
            // breach->first is its last index.
            break;
        }
    }
    return sequence;
}

QStringList Shrink(const NewUser& newUser, QStringList steps, const QString& rule)
{
    int replays = 0;
    // Chunks first, halving down to single steps; a pass that dropped something is tried again.
    for (qsizetype chunk = std::max<qsizetype>(steps.size() / 2, 1); chunk >= 1; chunk /= 2) {
        bool dropped = true;
        // The replay budget is shared by every chunk size; once spent, each remaining pass ends at
        // once and the shortest list found so far is returned.
        while (dropped && replays < kMostShrinkReplays) {
            dropped = false;
            for (qsizetype at = 0; at < steps.size() && replays < kMostShrinkReplays;) {
                QStringList candidate = steps;
                // The last chunk may be shorter: with 5 steps and chunk 2, at 4 removes one step.
                candidate.remove(at, std::min(chunk, steps.size() - at));
                ++replays;
                const std::optional<Breach> breach = Replay(newUser, candidate);
                if (breach && breach->second.rule == rule) {
                    // Cut at the candidate's own breach, which may come earlier. at stays put
                    // because different steps now sit there.
                    steps = candidate.mid(0, breach->first + 1);
                    dropped = true;
                } else {
                    at += chunk;
                }
            }
        }
    }
    return steps;
}

void RunUsers(const QString& name, const NewUser& newUser)
{
    HangWatch watch;
    hangWatch = &watch;
    const auto unwatch = qScopeGuard([] { hangWatch = nullptr; });
    if (const auto list = setting("SERVOPROG_RANDOM_STEPLIST")) {
        const QStringList steps = QString::fromUtf8(*list).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (const std::optional<Breach> breach = Replay(newUser, steps))
            report(name, newUser, std::nullopt, steps.mid(0, breach->first + 1), breach->second);
        return;
    }
    if (const auto seedText = setting("SERVOPROG_RANDOM_SEED")) {
        bool ok = false;
        const std::uint64_t seed = seedText->toULongLong(&ok);
        // On failure ASSERT_TRUE returns from RunUsers, so no sequence runs.
        ASSERT_TRUE(ok) << "SERVOPROG_RANDOM_SEED must be a whole number";
        const Sequence sequence = RunSeed(newUser, seed);
        std::printf("%s: sequence %llu: %s\n", qPrintable(name), static_cast<unsigned long long>(seed),
                    qPrintable(StepList(sequence.steps)));
        if (sequence.breach)
            report(name, newUser, seed, sequence.steps, sequence.breach->second);
        return;
    }

    // Unset or non-numeric text gives 0 for either bound, which counts as not given.
    const double seconds = setting("SERVOPROG_RANDOM_SECONDS").value_or(QByteArray()).toDouble();
    const qint64 stepBudget = setting("SERVOPROG_RANDOM_STEPS").value_or(QByteArray()).toLongLong();
    // A step bound alone sets no time bound, so that the same steps run on any machine.
    const qint64 budgetMs = seconds > 0 ? static_cast<qint64>(seconds * 1000)
        : stepBudget > 0                ? std::numeric_limits<qint64>::max()
                                        : static_cast<qint64>(kDefaultSeconds * 1000);
    // The run seed is 1 when unset; text that is not a whole number reads as 0.
    const std::uint64_t runSeed = setting("SERVOPROG_RANDOM_RUN_SEED").value_or(QByteArray("1")).toULongLong();
    QElapsedTimer clock;
    clock.start();
    qint64 steps = 0;
    qint64 sequences = 0;
    std::printf("%s: run seed %llu\n", qPrintable(name), static_cast<unsigned long long>(runSeed));
    std::fflush(stdout);
    // Both bounds are checked only between sequences, so a run may overshoot: with a step bound of
    // 100 and 95 steps taken, one more sequence of up to 60 steps still runs.
    for (std::uint64_t k = 0; clock.elapsed() < budgetMs && (stepBudget <= 0 || steps < stepBudget); ++k) {
        const std::uint64_t seed = sequenceSeed(runSeed, k);
        const Sequence sequence = RunSeed(newUser, seed);
        steps += sequence.steps.size();
        ++sequences;
        if (sequence.breach) {
            std::printf("%s: run seed %llu: found after %lld sequences, %lld steps, %.1f s\n", qPrintable(name),
                        static_cast<unsigned long long>(runSeed), static_cast<long long>(sequences),
                        static_cast<long long>(steps), static_cast<double>(clock.elapsed()) / 1000);
            report(name, newUser, seed, sequence.steps, sequence.breach->second);
            // The first breach ends the run; no later seed is tried.
            return;
        }
    }
    std::printf("%s: run seed %llu: %lld sequences, %lld steps in %.1f s\n", qPrintable(name),
                static_cast<unsigned long long>(runSeed), static_cast<long long>(sequences),
                static_cast<long long>(steps), static_cast<double>(clock.elapsed()) / 1000);
    std::fflush(stdout);
}

} // namespace randomuser
