#include "firmware/Update.h"
#include "common/StatusLines.h"

#include "cipher/XAes.h"
#include "link/Protocol.h"
#include "link/ReportExchange.h"

#include <QLocale>

namespace firmware {

namespace {

// Adapters of this generation have to be switched to mode 0 before their servo can be updated.
const QString kModeSwitchProduct = QStringLiteral("1.2");

constexpr int kGreetingReplyLen = 6; // version text, then the model id
constexpr int kGreetingPauseMs = 5;
constexpr char kBootVersionMark = 'V';

QString bootVersionLine(const std::uint8_t* reply)
{
    QString version;
    for (int i = 0; i < 4; ++i)
        version += QLatin1Char(static_cast<char>(reply[i]));
    return lines::BootVersion(version);
}

// Bootloaders "V0.2" and alike speak an older protocol.
bool bootVersionTooOld(const std::uint8_t* reply)
{
    return reply[3] == '2' && reply[1] == '0';
}

QString withoutSpaces(QString text)
{
    return text.remove(QLatin1Char(' '));
}

// Case aside by the rules of the user's locale, and nothing else aside: a collation could call two
// different model names equal, and the answer decides what is flashed.
bool sameModuleName(const QString& a, const QString& b)
{
    const QLocale locale;
    return locale.toLower(a) == locale.toLower(b);
}

QString confirmationText(const QString& moduleName)
{
    return QStringLiteral("Unable to determine the current module model.The firmware you currently select is suitable "
                          "for module [ ") +
           moduleName +
           QStringLiteral(" ].If you select an inappropriate firmware to update to the current module, it may cause "
                          "damage.Please select YES to update, else please choose No.");
}

} // namespace

ModelFit PackageFitsServo(const PackageHeader& header, const KnownServo& servo)
{
    const QString servoName = withoutSpaces(servo.name);
    if (servoName.size() < 2 && servo.family == Family::None)
        return ModelFit::Unknown;
    return sameModuleName(header.moduleName, servoName) ? ModelFit::Fits : ModelFit::OtherModel;
}

UpdateOutcome FirmwareUpdate::run(ReportExchange& exchange, TXAes& xs1, UpdateHost& host)
{
    const auto leave = [&exchange] { exchange.leaveBootloader(); };
    // An update that ends with this line and leaves the poll stopped.
    const auto closing = [](const QString& line) {
        UpdateOutcome outcome;
        outcome.closingLine = line;
        return outcome;
    };
    // Most refusals leave the bootloader and let polling go on.
    const auto leaveAndPoll = [&](const QString& line = {}) {
        leave();
        UpdateOutcome outcome = closing(line);
        outcome.restartPoll = true;
        return outcome;
    };
    // The path of a transfer that broke off: the poll stays stopped until the adapter is
    // connected again, and the adapter stays in the mode it is in.
    const auto failUpdate = [&] {
        leave();
        return closing(lines::kUpdateNotConnected);
    };

    const KnownServo atStart = host.knownServo();
    if (!exchange.isReady() || atStart.pollBusy)
        return closing(lines::kUpdateNoAdapter);

    bool modeSwitched = false;
    if (atStart.family == Family::None && exchange.adapter() != nullptr &&
        exchange.adapter()->productName().contains(kModeSwitchProduct)) {
        exchange.setAdapterMode(proto::kModeIdle);
        modeSwitched = true;
        host.runRead();
    }

    exchange.sendBootFrame(proto::kCmdBootGreeting, proto::kGreetingPattern.data(),
                           static_cast<int>(proto::kGreetingPattern.size()));
    exchange.pause(kGreetingPauseMs);
    std::array<std::uint8_t, kGreetingReplyLen> reply{};
    if (exchange.readBootReply(reply.data(), kGreetingReplyLen) != kGreetingReplyLen || reply[0] != kBootVersionMark) {
        host.addLine(lines::kBootVersionError);
        return leaveAndPoll();
    }
    host.addLine(bootVersionLine(reply.data()));
    const std::array<std::uint8_t, 2> bootModelId{reply[4], reply[5]};
    if (bootVersionTooOld(reply.data())) {
        host.addLine(lines::kBootVersionTooOld);
        return leaveAndPoll();
    }

    // Ends an update that sent no programming frame: out of the bootloader, the adapter back in
    // the mode it had, and the poll running, so that a servo swapped meanwhile is seen.
    const auto endUntouched = [&](const QString& line = {}) {
        if (modeSwitched)
            exchange.setAdapterMode(proto::kModeServo);
        return leaveAndPoll(line);
    };

    std::optional<QStringList> packageLines;
    std::vector<PackageFrame> frames;
    try {
        packageLines = LoadPackageLines(xs1, host.choosePackage());
        if (!packageLines)
            return endUntouched(lines::kUpdateNotConnected);
        // Every frame is built before the first goes out, so that nothing of a package that cannot
        // be used reaches the servo. The filler bytes are drawn after the mask's, in the order in
        // which building each frame just before sending it would draw them.
        Frame maskSent{};
        for (std::uint8_t& byte : maskSent)
            byte = random_.next();
        const PackageHeader header = ParsePackageHeader(*packageLines);
        frames = BuildPackageFrames(*packageLines, random_);

        exchange.sendBootFrame(proto::kCmdBootMask, maskSent.data(), kFrameLen);
        Frame maskReply{};
        if (exchange.readBootReply(maskReply.data(), kFrameLen) != kFrameLen)
            return leaveAndPoll(lines::kBootMaskFailed);
        for (std::size_t i = 0; i < mask_.size(); ++i)
            mask_[i] = maskSent[i] ^ maskReply[i];

        // A package that does not fit this servo.
        if (!header.hasMarker)
            return leaveAndPoll();
        if (header.modelId != bootModelId)
            return leaveAndPoll(lines::kPackageOtherModel);
        const ModelFit fit = PackageFitsServo(header, host.knownServo());
        if (fit == ModelFit::OtherModel)
            return leaveAndPoll(lines::kPackageOtherModelName);
        if (fit == ModelFit::Unknown && !host.confirm(confirmationText(header.moduleName)))
            return leaveAndPoll(lines::kUpdateDeclined);
    } catch (const PackageError& refusal) {
        UpdateOutcome outcome = endUntouched();
        outcome.refusal = refusal;
        return outcome;
    }

    host.addLine(lines::kUpdating);
    host.repaintLog();
    host.changeStarting();
    const qsizetype lineCount = packageLines->size();
    auto next = frames.begin();
    for (qsizetype j = 0; j < lineCount; ++j) {
        for (; next != frames.end() && next->line == j; ++next) {
            if (host.stopRequested())
                return failUpdate();
            Frame masked{};
            for (std::size_t i = 0; i < masked.size(); ++i)
                masked[i] = next->frame[i] ^ mask_[i];
            exchange.sendBootFrame(proto::kCmdBootProgram, masked.data(), kFrameLen);
            std::uint8_t answer = 0;
            // An unread reply counts as wrong even where the expected byte happens to be 0.
            const bool confirmed = exchange.readBootReply(&answer, 1) == 1 && answer == next->expectedReply;
            if (confirmed)
                continue;
            if (next->kind == FrameKind::Erase) {
                host.addLine(lines::kEraseFailed);
            } else {
                host.addLine(lines::kWriteFrameFailed);
                host.addLine(lines::FrameRefused(answer, j));
            }
            return failUpdate();
        }
        const int percent = static_cast<int>(j * 100 / lineCount);
        host.replaceLastLine(lines::Progress(percent));
        host.transferProgressed(percent);
        host.repaintLog();
    }

    if (modeSwitched)
        exchange.setAdapterMode(proto::kModeServo);
    UpdateOutcome outcome = leaveAndPoll(lines::kUpdateDone);
    outcome.updated = true;
    outcome.servoReplaced = true;
    return outcome;
}

} // namespace firmware
