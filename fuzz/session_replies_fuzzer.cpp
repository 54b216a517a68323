// The session against an adapter whose every reply comes from the input: any bytes, short
// reports, no report at all, or an unplug at any read. On every input: no operation waits longer
// than its exchanges allow, every status-log line is one of the session's messages, a block
// write goes out only for WRITE, a factory restore only for DEFAULT, and a programming frame only
// from an update whose checks have passed.

#include "common/StatusLines.h"
#include "fuzz/ReplyScript.h"
#include "link/Protocol.h"

#include <QLocale>

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace replyscript;

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

class Bytes final : public Source {
public:
    Bytes(const std::uint8_t* data, std::size_t size)
        : at_(data)
        , end_(data + size)
    {
    }

    std::optional<Op> nextOp() override
    {
        if (at_ == end_)
            return std::nullopt;
        return static_cast<Op>(*at_++ % kOpCount);
    }
    void written(const Report&) override {}
    ReplyKind nextReply(Report& reply) override
    {
        if (at_ == end_)
            return ReplyKind::Missing;
        const auto kind = static_cast<ReplyKind>(*at_++ % kReplyKindCount);
        if (kind == ReplyKind::Whole)
            take(reply, static_cast<std::size_t>(reply.size()));
        else if (kind == ReplyKind::Short && at_ != end_)
            take(reply, *at_++ % reply.size());
        return kind;
    }
    bool nextAnswer() override { return at_ != end_ && (*at_++ & 1) != 0; }

private:
    void take(Report& reply, std::size_t n)
    {
        n = std::min(n, static_cast<std::size_t>(end_ - at_));
        std::copy_n(at_, n, reply.begin());
        at_ += n;
    }

    const std::uint8_t* at_;
    const std::uint8_t* end_;
};

constexpr int kQuick = proto::kQuickReplyMs;
constexpr int kBoot = proto::kBootReplyMs;
constexpr int kPause = proto::kBlockPauseMs;
constexpr int kGreetingPauseMs = 5;
// The longest READ: the identity, the pause, the block's first chunk answered and its second not.
constexpr int kReadMs = 4 * kPause + kQuick;

// The longest each operation may take: its pauses, and a wait for each reply that stays away
// where the operation goes on regardless; every other missing reply ends it.
constexpr int budgetMs(Op op)
{
    switch (op) {
    case Op::Arrive: return 3 * kPause + 2 * kQuick; // adapter state answered, mode and state again not
    case Op::Poll: return 3 * kPause + kQuick;       // identity and the block's first chunk answered
    case Op::Read: return kReadMs;
    case Op::Write: // the block read, then its last chunk written unanswered, or another servo found and polled
        return std::max(4 * kPause + kQuick, 2 * kPause + budgetMs(Op::Poll));
    case Op::Default: // the reset answered, then the block read back cut short, or another servo found and polled
        return kPause + std::max(kReadMs - kPause, 2 * kPause + budgetMs(Op::Poll));
    case Op::Update:                                 // mode unanswered, READ, greeting, leave
        return kQuick + kReadMs + kGreetingPauseMs + 2 * kBoot;
    case Op::Remove: return 0;
    }
    return 0;
}

// Follows the update as the bootloader sees it, to tell when programming frames are allowed.
class Checks final : public Observer {
public:
    void opStarted(Op op) override
    {
        started_ = clockMs;
        if (op == Op::Update)
            update_ = {};
    }
    void opEnded(Op op) override { check(clockMs - started_ <= budgetMs(op)); }

    void written(Op op, const Report& report) override
    {
        lastCommand_ = report[1];
        switch (report[1]) {
        case proto::kCmdWriteBlock: check(op == Op::Write); break;
        case proto::kCmdRestoreDefaults: check(op == Op::Default); break;
        case proto::kCmdBootGreeting:
            check(op == Op::Update);
            update_ = {};
            update_.servoName = session->servoName();
            update_.servoName.remove(QLatin1Char(' '));
            update_.family = session->family();
            break;
        case proto::kCmdBootProgram: check(op == Op::Update && programmingAllowed()); break;
        default: break;
        }
    }

    void read(const Report& reply, bool arrived) override
    {
        const bool good = arrived && reply[proto::kStatusByte] != 0 && reply[proto::kErrorByte] == 0;
        const std::uint8_t* payload = &reply[proto::kPayload];
        if (lastCommand_ == proto::kCmdBootGreeting) {
            update_.greeted = good && payload[0] == 'V' && !(payload[3] == '2' && payload[1] == '0');
            update_.modelFits = payload[4] == 0x85 && payload[5] == 0x01;
        } else if (lastCommand_ == proto::kCmdBootMask) {
            update_.masked = good;
        }
    }

    void waited(int ms) override { clockMs += ms; }
    void answered(bool yes) override { update_.answers.push_back(yes); }

    const ServoSession* session = nullptr;
    long long clockMs = 0;

private:
    bool programmingAllowed() const
    {
        if (!update_.greeted || !update_.masked || !update_.modelFits || update_.answers.empty() || !update_.answers[0])
            return false;
        if (update_.servoName.size() >= 2 || update_.family != Family::None) {
            const QLocale locale;
            return locale.toLower(update_.servoName) == locale.toLower(QStringLiteral("SP850"));
        }
        return update_.answers.size() == 2 && update_.answers[1];
    }

    struct Update {
        QString servoName;
        Family family = Family::None;
        bool greeted = false;
        bool modelFits = false;
        bool masked = false;
        std::vector<bool> answers; // package chosen, then go on when asked
    };

    long long started_ = 0;
    std::uint8_t lastCommand_ = 0;
    Update update_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes script(data, size);
    Checks checks;
    Run run(script, checks);
    ServoSession& session = run.session();
    checks.session = &session;
    session.setSleep([&checks](int ms) { checks.clockMs += ms; });
    QObject::connect(&session, &ServoSession::lineAdded, [](const QString& line) { check(lines::IsKnown(line)); });
    QObject::connect(&session, &ServoSession::lastLineReplaced, [](const QString& line) { check(lines::IsProgress(line)); });
    run.run();
    return 0;
}
