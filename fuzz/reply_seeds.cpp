// Writes the reply fuzzer's seeds: each is a script of session operations run against the
// simulated adapter, written down with the replies the simulator gave, so that the fuzzer starts
// from real conversations. Usage: reply_seeds <folder>

#include "fuzz/ReplyScript.h"
#include "sim/SimAdapter.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <utility>
#include <vector>

using namespace replyscript;

namespace {

// A script source that hands out a fixed list of operations, passes each written report to the
// simulated adapter and takes its replies. In the order the run asks, it appends every op, reply
// kind, reply's bytes and answer to script. That is the layout the reply fuzzer's byte source
// reads back: one byte per op, kind and answer, with a whole report's bytes after its kind.
class Recorder final : public Source {
public:
    Recorder(std::vector<Op> ops, std::optional<SimServo> servo, std::uint8_t mode)
        : ops_(std::move(ops))
        , sim_(kAdapterVendorId, kAdapterProductId, QString::fromLatin1(kProductName))
    {
        // The seed's servo, or none for an empty optional, and the adapter mode are set before any
        // operation runs.
        sim_.servo = std::move(servo);
        sim_.mode = mode;
    }

    std::optional<Op> nextOp() override
    {
        // An empty optional ends the run once every listed op has been handed out.
        if (next_ == ops_.size())
            return std::nullopt;
        const Op op = ops_[next_++];
        script.append(static_cast<char>(op));
        return op;
    }
    void written(const Report& report) override { sim_.writeReport(report); }
    ReplyKind nextReply(Report& reply) override
    {
        // A missing report is recorded as its kind alone, with no bytes after it.
        if (!sim_.readReport(reply)) {
            script.append(static_cast<char>(ReplyKind::Missing));
            return ReplyKind::Missing;
        }
        script.append(static_cast<char>(ReplyKind::Whole));
        script.append(reinterpret_cast<const char*>(reply.data()), static_cast<qsizetype>(reply.size()));
        return ReplyKind::Whole;
    }
    bool nextAnswer() override
    {
        // Every question is answered yes. The byte 1 has its low bit set, which the fuzzer reads
        // as yes.
        script.append('\1');
        return true;
    }

    QByteArray script;

private:
    std::vector<Op> ops_;
    std::size_t next_ = 0;
    SimAdapter sim_;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: reply_seeds <folder>\n", stderr);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    using enum Op;
    // Each of these operations at least once, with repeated polls, ending in an unplug.
    const std::vector<Op> everything{Arrive, Poll, Poll, Read, Write, Default, Update, Poll, Poll, Remove};
    const std::vector<Op> plugAndPoll{Arrive, Poll, Poll, Poll, Remove, Arrive, Poll};
    struct Seed {
        const char* name;
        std::vector<Op> ops;
        std::optional<SimServo> servo;
        std::uint8_t mode;
    };
    const Seed seeds[] = {
        {"servo-850", everything, SimServo::family850(), 0},
        {"servo-850-ready-adapter", everything, SimServo::family850(), 14},
        {"servo-855", everything, SimServo::family855(), 14},
        {"servo-760", everything, SimServo::family760(), 14},
        {"no-servo", everything, std::nullopt, 14},
        {"replug", plugAndPoll, SimServo::family850(), 14},
        {"update-first", {Arrive, Update, Poll, Read}, SimServo::family850(), 14},
    };
    for (const Seed& seed : seeds) {
        Recorder recorder(seed.ops, seed.servo, seed.mode);
        Observer quiet;
        Run run(recorder, quiet);
        // Pauses are skipped, so recording takes no real time.
        run.session().setSleep([](int) {});
        run.run();
        QFile out(folder.filePath(QString::fromLatin1(seed.name)));
        // A file that cannot be opened or is written short stops the program with status 1. Seeds
        // written before it stay.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(recorder.script) != recorder.script.size()) {
            std::fprintf(stderr, "reply_seeds: cannot write %s\n", qPrintable(out.fileName()));
            return 1;
        }
    }
    return 0;
}
