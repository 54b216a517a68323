#pragma once

// A session driven by a script: which operation comes next and what the adapter does with each
// report it is sent. The reply fuzzer reads the script from its input; the seed recorder writes
// one down while the simulator answers, so that a seed replays a real conversation.
//
// Script bytes, in the order the session asks for them:
//   operation  one byte, modulo the number of operations;
//   reply      one byte, modulo the number of reply kinds; a whole reply is followed by its 64
//              bytes, a short one by its length (modulo 64) and that many bytes;
//   answer     one byte per question of the update (package chosen, go on): odd is yes.
// A script that ends early reads as missing replies and no to every question.

#include "cipher/XAes.h"
#include "firmware/Package.h"
#include "link/HidDevice.h"
#include "session/ServoSession.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

namespace replyscript {

enum class Op : std::uint8_t { Arrive, Poll, Read, Write, Default, Update, Remove };
inline constexpr int kOpCount = 7;

enum class ReplyKind : std::uint8_t { Whole, Short, Missing, Unplug };
inline constexpr int kReplyKindCount = 4;

inline constexpr char kProductName[] = "USB Servo Programmer 1.2";
// The update's package: a header that fits the simulated 850 servo, one erase record and one
// data record.
inline constexpr char kPackageText[] = "@8501SP850\r\n$0000\r\n:0400000001020304F2\r\n:00000001FF\r\n";
inline constexpr int kPackageFrames = 2;
// The wait of a device that keeps its own bound.
inline constexpr int kDeviceBoundMs = 2000;

// Where the script comes from.
class Source {
public:
    virtual ~Source() = default;
    virtual std::optional<Op> nextOp() = 0;
    // Sees every output report the adapter takes.
    virtual void written(const Report& report) = 0;
    // What happens to the next input report; fills reply for Whole and Short.
    virtual ReplyKind nextReply(Report& reply) = 0;
    virtual bool nextAnswer() = 0;
};

// What the script's run lets an observer see, besides the session's own signals.
struct Observer {
    virtual ~Observer() = default;
    virtual void opStarted(Op) {}
    virtual void opEnded(Op) {}
    virtual void written(Op, const Report&) {}
    // An input report asked for: whether one came, and which.
    virtual void read(const Report&, bool) {}
    virtual void waited(int) {}
    virtual void answered(bool) {}
};

class Adapter final : public HidDevice {
public:
    Adapter(Source& source, Observer& observer, const Op& op)
        : source_(source)
        , observer_(observer)
        , op_(op)
    {
    }

    std::uint16_t vendorId() const override { return kAdapterVendorId; }
    std::uint16_t productId() const override { return kAdapterProductId; }
    QString productName() const override { return QString::fromLatin1(kProductName); }

    bool writeReport(const Report& report) override
    {
        if (unplugged)
            return false;
        observer_.written(op_, report);
        source_.written(report);
        return true;
    }

    bool readReport(Report& report) override { return readReportWithin(report, kDeviceBoundMs); }

    bool readReportWithin(Report& report, int timeoutMs) override
    {
        if (unplugged)
            return false;
        Report reply{};
        switch (source_.nextReply(reply)) {
        case ReplyKind::Whole:
        case ReplyKind::Short:
            report = reply;
            observer_.read(report, true);
            return true;
        case ReplyKind::Missing:
            observer_.waited(timeoutMs);
            break;
        case ReplyKind::Unplug:
            unplugged = true;
            break;
        }
        observer_.read(report, false);
        return false;
    }

    bool unplugged = false;

private:
    Source& source_;
    Observer& observer_;
    const Op& op_;
};

// Hands out the one adapter of the script, as the real controllers do.
class Controller final : public HidDeviceController {
public:
    HidDevice* checkOutById(std::uint16_t vendorId, std::uint16_t productId) override
    {
        if (device == nullptr || device->unplugged || taken || vendorId != kAdapterVendorId ||
            productId != kAdapterProductId)
            return nullptr;
        taken = true;
        return device.get();
    }
    void checkIn(HidDevice* d) override
    {
        if (d == device.get())
            taken = false;
    }

    std::unique_ptr<Adapter> device;
    bool taken = false;
};

// The package file, written once.
inline const QString& packagePath()
{
    static const QTemporaryDir dir;
    static const QString path = [] {
        const QString plain = dir.filePath(QStringLiteral("package.txt"));
        const QString package = dir.filePath(QStringLiteral("package.sfw"));
        FILE* f = std::fopen(QFile::encodeName(plain).constData(), "wb");
        if (f == nullptr)
            return QString();
        std::fputs(kPackageText, f);
        std::fclose(f);
        TXAes xs;
        firmware::PackFile(xs, plain, package);
        return package;
    }();
    return path;
}

// Runs a whole script against a fresh session.
class Run final : private UpdatePrompts {
public:
    Run(Source& source, Observer& observer)
        : source_(source)
        , observer_(observer)
    {
        session_.firmwareUpdate().setRandom(firmware::RandomBytes(1));
    }

    ServoSession& session() { return session_; }

    void run()
    {
        while (const std::optional<Op> next = source_.nextOp()) {
            op_ = *next;
            observer_.opStarted(op_);
            perform(op_);
            deliverRemoval();
            observer_.opEnded(op_);
        }
        if (controller_.device != nullptr) {
            controller_.device->unplugged = true;
            deliverRemoval();
        }
    }

private:
    void perform(Op op)
    {
        switch (op) {
        case Op::Arrive:
            if (controller_.device == nullptr)
                controller_.device = std::make_unique<Adapter>(source_, observer_, op_);
            session_.deviceArrived(controller_.device.get());
            break;
        case Op::Poll:
            session_.poll();
            break;
        case Op::Read:
            session_.read();
            break;
        case Op::Write:
            session_.write([](Family, ParamBlockBytes& block) { block[20] ^= 1; });
            break;
        case Op::Default:
            session_.restoreDefaults();
            break;
        case Op::Update:
            session_.updateFirmware(cipher_, *this);
            break;
        case Op::Remove:
            if (controller_.device != nullptr)
                controller_.device->unplugged = true;
            break;
        }
    }

    // The removal comes through the event loop: after the operation, or while a dialog is open.
    void deliverRemoval()
    {
        if (controller_.device == nullptr || !controller_.device->unplugged)
            return;
        session_.deviceRemoved(controller_.device.get());
        controller_.taken = false;
        controller_.device.reset();
    }

    bool answer()
    {
        deliverRemoval();
        const bool yes = source_.nextAnswer();
        observer_.answered(yes);
        return yes;
    }

    QString choosePackage() override { return answer() ? packagePath() : QString(); }
    bool confirm(const QString&) override { return answer(); }

    Source& source_;
    Observer& observer_;
    Controller controller_;
    ServoSession session_{controller_};
    TXAes cipher_;
    Op op_ = Op::Arrive;
};

} // namespace replyscript
