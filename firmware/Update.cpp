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

UpdateResult FirmwareUpdate::run(ReportExchange& exchange, TXAes& xs1, UpdateHost& host)
{
    // Every end after the greeting leaves the bootloader.
    const auto leaving = [&exchange](UpdateEnd end) {
        exchange.leaveBootloader();
        return UpdateResult{end, std::nullopt};
    };

    const KnownServo atStart = host.knownServo();
    if (!exchange.isReady() || atStart.pollBusy)
        return {UpdateEnd::NoAdapter, std::nullopt};

    bool modeSwitched = false;
    if (atStart.family == Family::None && exchange.adapter() != nullptr &&
        exchange.adapter()->productName().contains(kModeSwitchProduct)) {
        exchange.setAdapterMode(proto::kModeIdle);
        modeSwitched = true;
        host.runRead();
    }

    exchange.sendBootFrame(proto::kCmdBootGreeting, proto::kGreetingPattern);
    exchange.pause(kGreetingPauseMs);
    std::array<std::uint8_t, kGreetingReplyLen> reply{};
    if (!exchange.readBootReply(reply) || reply[0] != kBootVersionMark) {
        host.addLine(lines::kBootVersionError);
        return leaving(UpdateEnd::BootVersionError);
    }
    host.addLine(bootVersionLine(reply.data()));
    const std::array<std::uint8_t, 2> bootModelId{reply[4], reply[5]};
    if (bootVersionTooOld(reply.data())) {
        host.addLine(lines::kBootVersionTooOld);
        return leaving(UpdateEnd::BootTooOld);
    }

    // Ends an update that sent no programming frame: out of the bootloader and the adapter back in
    // the mode it had.
    const auto endUntouched = [&](UpdateEnd end) {
        if (modeSwitched)
            exchange.setAdapterMode(proto::kModeServo);
        return leaving(end);
    };

    std::optional<QStringList> packageLines;
    std::vector<PackageFrame> frames;
    try {
        packageLines = LoadPackageLines(xs1, host.choosePackage());
        if (!packageLines)
            return endUntouched(UpdateEnd::Cancelled);
        // Every frame is built before the first goes out, so that nothing of a package that cannot
        // be used reaches the servo. The filler bytes are drawn after the mask's, in the order in
        // which building each frame just before sending it would draw them.
        Frame maskSent{};
        for (std::uint8_t& byte : maskSent)
            byte = random_.next();
        const PackageHeader header = ParsePackageHeader(*packageLines);
        frames = BuildPackageFrames(*packageLines, random_);

        exchange.sendBootFrame(proto::kCmdBootMask, maskSent);
        Frame maskReply{};
        if (!exchange.readBootReply(maskReply))
            return leaving(UpdateEnd::MaskFailed);
        for (std::size_t i = 0; i < mask_.size(); ++i)
            mask_[i] = maskSent[i] ^ maskReply[i];

        // A package that does not fit this servo.
        if (!header.hasMarker)
            return leaving(UpdateEnd::NoMarker);
        if (header.modelId != bootModelId)
            return leaving(UpdateEnd::OtherModel);
        const ModelFit fit = PackageFitsServo(header, host.knownServo());
        if (fit == ModelFit::OtherModel)
            return leaving(UpdateEnd::OtherModelName);
        if (fit == ModelFit::Unknown && !host.confirm(confirmationText(header.moduleName)))
            return leaving(UpdateEnd::Declined);
    } catch (const PackageError& refusal) {
        UpdateResult result = endUntouched(UpdateEnd::Refused);
        result.refusal = refusal;
        return result;
    }

    host.addLine(lines::kUpdating);
    host.repaintLog();
    host.changeStarting();
    const qsizetype lineCount = packageLines->size();
    auto next = frames.begin();
    for (qsizetype j = 0; j < lineCount; ++j) {
        for (; next != frames.end() && next->line == j; ++next) {
            if (host.stopRequested())
                return leaving(UpdateEnd::Stopped);
            Frame masked{};
            for (std::size_t i = 0; i < masked.size(); ++i)
                masked[i] = next->frame[i] ^ mask_[i];
            exchange.sendBootFrame(proto::kCmdBootProgram, masked);
            std::uint8_t answer = 0;
            // An unread reply counts as wrong even where the expected byte happens to be 0.
            const bool confirmed = exchange.readBootReply(std::span(&answer, 1)) && answer == next->expectedReply;
            if (confirmed)
                continue;
            if (next->kind == FrameKind::Erase) {
                host.addLine(lines::kEraseFailed);
            } else {
                host.addLine(lines::kWriteFrameFailed);
                host.addLine(lines::FrameRefused(answer, j));
            }
            return leaving(UpdateEnd::TransferFailed);
        }
        const int percent = static_cast<int>(j * 100 / lineCount);
        host.replaceLastLine(lines::Progress(percent));
        host.transferProgressed(percent);
        host.repaintLog();
    }

    if (modeSwitched)
        exchange.setAdapterMode(proto::kModeServo);
    return leaving(UpdateEnd::Updated);
}

} // namespace firmware
