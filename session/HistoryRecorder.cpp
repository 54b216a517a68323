#include "session/HistoryRecorder.h"

#include "common/Files.h"
#include "common/NativePath.h"
#include "firmware/Package.h"

#include <QCryptographicHash>
#include <QFileInfo>

HistoryRecorder::HistoryRecorder(HistoryStore& store, FrontEnd frontEnd)
    : store_(store)
    , frontEnd_(frontEnd)
{
}

HistoryRecorder::~HistoryRecorder() = default;

void HistoryRecorder::begin(std::optional<HistoryCommand> command, const QString& adapter, const HistoryServo& servo)
{
    if (depth_++ > 0)
        return;
    pending_.reset();
    recorded_.reset();
    changed_ = false;
    reachedServo_ = true;
    if (!command)
        return;
    HistoryEntry entry;
    entry.time = QDateTime::currentDateTimeUtc();
    entry.frontEnd = frontEnd_;
    entry.adapter = adapter;
    entry.servo = servo;
    entry.command = *command;
    // A command that ends without a result was cut short.
    entry.ok = false;
    pending_ = entry;
}

void HistoryRecorder::end()
{
    if (--depth_ > 0 || !pending_)
        return;
    HistoryEntry entry = std::move(*pending_);
    pending_.reset();
    const bool journalled = entry.id != 0;
    if (!reachedServo_ && !journalled)
        return;
    entry.state = EntryState::Completed;
    recorded_ = journalled ? connection().complete(entry) : connection().add(entry);
}

HistoryConnection& HistoryRecorder::connection()
{
    // Made on the thread that runs the session's commands.
    if (!connection_)
        connection_ = std::make_unique<HistoryConnection>(store_);
    return *connection_;
}

void HistoryRecorder::blockSeen(const ParamBlockBytes& block, const HistoryServo& servo)
{
    if (!pending_)
        return;
    if (changed_) {
        pending_->after = block;
    } else if (!pending_->before) {
        pending_->before = block;
        pending_->servo = servo;
    }
}

void HistoryRecorder::changeStarting(const std::optional<ParamBlockBytes>& sent)
{
    if (!pending_)
        return;
    changed_ = true;
    pending_->sent = sent;
    pending_->after.reset();
    if (pending_->id != 0)
        return;
    pending_->state = EntryState::Started;
    // An entry the history does not take now is tried again, whole, at the end.
    connection().add(*pending_);
}

void HistoryRecorder::changeSent(const ParamBlockBytes& sent)
{
    if (!pending_)
        return;
    changed_ = true;
    pending_->after = sent;
}

void HistoryRecorder::packageChosen(const QString& path)
{
    if (!pending_ || path.isEmpty())
        return;
    // The name as messages show it: the history's text holds no bytes outside UTF-8.
    pending_->packageName = ShownText(QFileInfo(path).fileName());
    // The package check refuses what is larger; such a file is not hashed here either.
    try {
        const QByteArray bytes = files::ReadRegularFile(path, firmware::kMaxPackageBytes + 1);
        if (bytes.size() <= firmware::kMaxPackageBytes)
            pending_->packageSha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    } catch (const files::FileError&) {
        // No hash for a package that cannot be read; the update tells why.
    }
}

void HistoryRecorder::result(bool ok, bool reachedServo, const QString& line)
{
    if (!pending_)
        return;
    pending_->ok = ok;
    pending_->line = line;
    reachedServo_ = reachedServo;
}
