#pragma once

#include "common/UpdateEnd.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>

// Every line the status log shows, each written here once: the session and the firmware update
// say them, front ends show them, and the fuzzers and tests recognise them by these names.
namespace lines {

// The adapter and the servo coming and going.
inline const QString kAdapterPlugIn = QStringLiteral("Adapter plug-in!");
inline const QString kAdapterRemove = QStringLiteral("Adapter remove!");
inline const QString kInitialRead = QStringLiteral("Initial read parameter!");
inline const QString kServoPlugIn = QStringLiteral("Servo plug-in!");
inline const QString kServoRemove = QStringLiteral("Servo remove!");

// READ, WRITE and DEFAULT.
inline const QString kReadNoAdapter = QStringLiteral("Error 01:Please check connect of module!");
inline const QString kReadNoServo = QStringLiteral("Error 02:Please check connect of module!");
inline const QString kReadFailed = QStringLiteral("Error 03:Can't read parameter!");
inline const QString kReadDone = QStringLiteral("Success read parameter!");
inline const QString kWriteReadFailed = QStringLiteral("Error 04:Can't read parameter!");
inline const QString kWriteNoAdapter = QStringLiteral("Error 05:Please check connect or module");
inline const QString kWriteFailed = QStringLiteral("Error 06:Can't write parameter!");
inline const QString kWriteOtherServo = QStringLiteral("Error 07:Another servo is connected, please READ first.");
inline const QString kWriteDone = QStringLiteral("Success write parameter!");
inline const QString kDefaultDone = QStringLiteral("Success to default!");
inline const QString kDefaultFailed = QStringLiteral("Error! Can't set default!");
inline const QString kDefaultNotRecorded =
    QStringLiteral("DEFAULT not sent: the servo's settings could not be read first, so it could not be undone.");

// The settings page.
inline const QString kPageKept = QStringLiteral("Same servo with the same settings: your edits on the page are kept.");

// The firmware update.
inline const QString kUpdateNoAdapter = QStringLiteral("Error :Please check connect of module!");
inline const QString kUpdateNotConnected = QStringLiteral("Error Update,please check connect.");
inline const QString kBootVersionError = QStringLiteral("Boot Version:ERROR!");
inline const QString kBootVersionTooOld =
    QStringLiteral("Boot Version is too old, Can't update.Please use v1.1 software to update.");
inline const QString kBootMaskFailed = QStringLiteral("Error Update-01 please check connect.");
inline const QString kPackageOtherModel = QStringLiteral("Error 1030:Firmware is incorrect.");
inline const QString kPackageOtherModelName = QStringLiteral("Error 1031:Firmware is incorrect.");
inline const QString kUpdateDeclined = QStringLiteral("Error 1032:Firmware upgrade is terminated.");
inline const QString kUpdating = QStringLiteral("Update....Don't Remove device!");
inline const QString kEraseFailed = QStringLiteral("Error Update-02 Erase error.");
inline const QString kWriteFrameFailed = QStringLiteral("Error Update-02 Write error.");
inline const QString kUpdateDone = QStringLiteral("Success Update!");

// Every line above, for checks that a line is one of them.
inline const std::array<QString, 30> kFixed{
    kAdapterPlugIn, kAdapterRemove, kInitialRead, kServoPlugIn, kServoRemove, kReadNoAdapter, kReadNoServo,
    kReadFailed, kReadDone, kWriteReadFailed, kWriteNoAdapter, kWriteFailed, kWriteOtherServo, kWriteDone,
    kDefaultDone, kDefaultFailed, kUpdateNoAdapter, kUpdateNotConnected, kBootVersionError, kBootVersionTooOld,
    kBootMaskFailed, kPackageOtherModel, kPackageOtherModelName, kUpdateDeclined, kUpdating, kEraseFailed,
    kWriteFrameFailed, kUpdateDone, kDefaultNotRecorded, kPageKept};

// The line that closes a firmware update that ended so; empty where the update told its end as it
// happened (the bootloader's version) or has no line for it (a package without a marker, or one
// that cannot be used, which a front end shows with its reason).
inline QString UpdateClosing(UpdateEnd end)
{
    switch (end) {
    case UpdateEnd::Updated:
        return kUpdateDone;
    case UpdateEnd::NoAdapter:
        return kUpdateNoAdapter;
    case UpdateEnd::Cancelled:
    case UpdateEnd::Stopped:
    case UpdateEnd::TransferFailed:
        return kUpdateNotConnected;
    case UpdateEnd::MaskFailed:
        return kBootMaskFailed;
    case UpdateEnd::OtherModel:
        return kPackageOtherModel;
    case UpdateEnd::OtherModelName:
        return kPackageOtherModelName;
    case UpdateEnd::Declined:
        return kUpdateDeclined;
    case UpdateEnd::BootVersionError:
    case UpdateEnd::BootTooOld:
    case UpdateEnd::NoMarker:
    case UpdateEnd::Refused:
        break;
    }
    return {};
}

// READ, WRITE, SAVE and DEFAULT of a servo that has no settings page here, named as the page names it.
inline QString NoSettingsPage(const QString& model)
{
    return model + QStringLiteral(": this model's settings cannot be edited here.");
}

// OPEN of a file whose name field names another model than the servo attached: the command line's
// refusal (settings::OtherModel), asked as a question.
inline QString OtherModelQuestion(const QString& otherModel)
{
    return otherModel + QStringLiteral(": show it anyway?");
}

// "Info:" and the adapter's product name, when it is plugged in.
inline QString AdapterInfo(const QString& productName)
{
    return QStringLiteral("Info:") + productName;
}

// The bootloader's four-character version, e.g. "Boot Version:V1.3".
inline QString BootVersion(const QString& version)
{
    return QStringLiteral("Boot Version:") + version;
}

// The reply of a programming frame that was refused, and the package line (counted from 0) it came from.
inline QString FrameRefused(std::uint8_t reply, int line)
{
    return QStringLiteral("-->0x%1 at %2 line").arg(static_cast<uint>(reply), 2, 16, QLatin1Char('0')).arg(line);
}

// The progress of a transfer: "0%" to "99%", which replaces the log's last line.
inline QString Progress(int percent)
{
    return QStringLiteral("%1%").arg(percent);
}

// Whether the status log may show `line`: one of the lines above, whatever they name. A transfer's
// progress, which replaces the last line, is told apart by IsProgress.
inline bool IsKnown(const QString& line)
{
    if (std::find(kFixed.begin(), kFixed.end(), line) != kFixed.end())
        return true;
    const QString info = AdapterInfo(QString());
    const QString boot = BootVersion(QString());
    const QString noPage = NoSettingsPage(QString());
    if ((line.size() > info.size() && line.startsWith(info)) || (line.size() == boot.size() + 4 && line.startsWith(boot))
        || (line.size() > noPage.size() && line.endsWith(noPage)))
        return true;
    static const QRegularExpression refused(QStringLiteral("\\A-->0x[0-9a-f]{2} at [0-9]+ line\\z"));
    return refused.match(line).hasMatch();
}

inline bool IsProgress(const QString& line)
{
    static const QRegularExpression progress(QStringLiteral("\\A[0-9]{1,2}%\\z"));
    return progress.match(line).hasMatch();
}

} // namespace lines
