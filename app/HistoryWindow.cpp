/*
 * Builds the History window and keeps it in step with the history store. refresh reads the servo
 * names and up to kShownEntries entries into entries_. It rebuilds the list in the same order, so
 * a row's index is its entry's index, and it keeps the selection by entry id. showSelected then
 * fills the comparison table from that entry's before and after blocks. While the window is shown,
 * a timer calls followOthers, which refreshes when the store's data version has moved or an entry
 * is still started; the store's entryRecorded signal refreshes at once. Loading into the editor
 * goes through the session.
 */
#include "app/HistoryWindow.h"

#include "params/SettingsFile.h"
#include "session/ServoSession.h"
#include "widgets/AccessibleControls.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <set>

using namespace settings;

namespace {

// Columns of the entry list; the Time item also carries the entry id under Qt::UserRole.
enum Column { Time, Command, Servo, Result, From };

// A changed setting stands out on the dark pages' light counterpart as on any theme.
const QColor kChangedBackground(255, 224, 130);

// A time as the window shows it: local, with its offset from UTC, so that the hour a clock goes
// back through reads apart.
QString localTime(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    const int offset = local.offsetFromUtc();
    // Example: an offset of 19800 seconds gives 330 minutes and "+05:30"; -12600 gives "-03:30".
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// A changed row is marked in its words as well as its colours, for screen readers and for eyes
// that cannot tell the colours apart.
enum ComparisonColumn { Setting, Before, After, Change, ComparisonColumns };

QTableWidgetItem* cell(const QString& text, bool changed)
{
    auto* item = new QTableWidgetItem(text);
    // Without Qt::ItemIsEditable the cell can be selected but not edited.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (changed) {
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
        item->setBackground(kChangedBackground);
        // Black text keeps the light background readable whatever the theme's text colour is.
        item->setForeground(Qt::black);
    }
    return item;
}

} // namespace

QString HistoryWindow::commandText(HistoryCommand command)
{
    switch (command) {
    case HistoryCommand::Read:
        return tr("read");
    case HistoryCommand::Write:
        return tr("write");
    case HistoryCommand::Default:
        return tr("default");
    case HistoryCommand::Flash:
        return tr("flash");
    case HistoryCommand::Program:
        return tr("program");
    case HistoryCommand::Restore:
        return tr("restore");
    }
    // Reached only by a value outside the listed enumerators, and gives an empty string.
    return {};
}

QString HistoryWindow::frontEndText(FrontEnd frontEnd)
{
    switch (frontEnd) {
    case FrontEnd::Window:
        return tr("window");
    case FrontEnd::Cli:
        return tr("cli");
    case FrontEnd::Batch:
        return tr("batch");
    }
    return {};
}

QString HistoryWindow::interruptedText(HistoryCommand command)
{
    return command == HistoryCommand::Flash ? tr("interrupted: flash the servo again")
                                            : tr("interrupted: the servo may hold either settings");
}

QString HistoryWindow::resultText(const HistoryEntry& entry)
{
    // Started and interrupted entries have no outcome yet, so only a completed one shows ok or its
    // failure line.
    switch (entry.state) {
    case EntryState::Started:
        return tr("started");
    case EntryState::Interrupted:
        return interruptedText(entry.command);
    case EntryState::Completed:
        break;
    }
    // The line a failed command ended with is the status log's, which stays as the log has it.
    return entry.ok ? tr("ok") : tr("failed: %1").arg(entry.line);
}

QString HistoryWindow::otherBytesText(const std::vector<int>& offsets)
{
    QStringList numbers;
    for (const int offset : offsets)
        numbers << QString::number(offset);
    // Example: offsets 3 and 17 give "Bytes outside the settings that differ: 3, 17."
    return tr("Bytes outside the settings that differ: %1.").arg(numbers.join(QStringLiteral(", ")));
}

HistoryWindow::HistoryWindow(HistoryStore& store, ServoSession& session, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , connection_(store)
    , session_(session)
{
    setObjectName(QStringLiteral("historyWindow"));
    setWindowTitle(tr("History"));
    resize(640, 560);
    auto* layout = new QVBoxLayout(this);

    servoFilter_ = new QComboBox(this);
    servoFilter_->setObjectName(QStringLiteral("servoFilter"));
    servoFilter_->setAccessibleName(tr("Servo"));
    servoFilter_->setToolTip(tr("Lists the entries of one servo only, or of all"));
    NameListByWhatItSets(*servoFilter_);
    connect(servoFilter_, &QComboBox::currentIndexChanged, this, &HistoryWindow::refresh);
    layout->addWidget(servoFilter_);

    auto* split = new QSplitter(Qt::Vertical, this);
    entryList_ = new QTreeWidget(split);
    entryList_->setObjectName(QStringLiteral("entryList"));
    entryList_->setRootIsDecorated(false);
    entryList_->setHeaderLabels({tr("Time"), tr("Command"), tr("Servo"), tr("Result"), tr("From")});
    entryList_->setAccessibleName(tr("History entries"));
    entryList_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    entryList_->setToolTip(
        tr("What was done to the servos, newest first; select an entry to compare its settings (Tab moves on)"));
    connect(entryList_, &QTreeWidget::currentItemChanged, this, &HistoryWindow::showSelected);

    // Columns follow ComparisonColumn; Change is sized to its word while the others share the
    // width.
    comparison_ = new QTableWidget(0, ComparisonColumns, split);
    comparison_->setObjectName(QStringLiteral("comparison"));
    comparison_->setHorizontalHeaderLabels({tr("Setting"), tr("Before"), tr("After"), tr("Change")});
    comparison_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    comparison_->horizontalHeader()->setSectionResizeMode(Change, QHeaderView::ResizeToContents);
    comparison_->setAccessibleName(tr("Settings before and after"));
    comparison_->verticalHeader()->hide();
    comparison_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the next control; the arrows move between its cells.
    comparison_->setTabKeyNavigation(false);
    comparison_->setToolTip(tr("The selected entry's settings before and after, the changed ones marked (Tab moves on)"));
    layout->addWidget(split, 1);

    entryNotice_ = new QLabel(this);
    entryNotice_->setObjectName(QStringLiteral("entryNotice"));
    entryNotice_->setWordWrap(true);
    layout->addWidget(entryNotice_);

    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("historyMessage"));
    message_->setWordWrap(true);
    layout->addWidget(message_);

    loadButton_ = new QPushButton(tr("Load into editor"), this);
    loadButton_->setObjectName(QStringLiteral("loadButton"));
    loadButton_->setToolTip(tr("Shows the settings from before this entry's change on the page; WRITE puts them on "
                               "the servo (Escape closes this window)"));
    loadButton_->setEnabled(false);
    connect(loadButton_, &QPushButton::clicked, this, &HistoryWindow::loadIntoEditor);
    layout->addWidget(loadButton_);

    // Entries recorded while the window is hidden are read by showEvent's refresh instead.
    connect(&store, &HistoryStore::entryRecorded, this, [this] {
        if (isVisible())
            refresh();
    });
    follow_ = new QTimer(this);
    follow_->setInterval(kFollowPeriodMs);
    connect(follow_, &QTimer::timeout, this, &HistoryWindow::followOthers);
}

void HistoryWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The timer runs only while the window is shown, so a hidden window never polls the store.
    follow_->stop();
}

void HistoryWindow::followOthers()
{
    const std::optional<qint64> version = connection_.dataVersion();
    // A started entry may still change its state, so the window re-reads on every tick while one
    // is listed.
    const bool started = std::any_of(entries_.begin(), entries_.end(),
                                     [](const HistoryEntry& e) { return e.state == EntryState::Started; });
    if (version != seenVersion_ || started)
        refresh();
}

void HistoryWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
    follow_->start();
}

void HistoryWindow::refreshServos()
{
    const std::optional<QStringList> names = connection_.servoNames();
    // The chosen servo is kept by its data (the name), not its index, because the list of names
    // may change.
    const QString chosen = servoFilter_->currentData().toString();
    // Without the blocker, clear and addItem would emit currentIndexChanged, which calls refresh
    // and so this method again.
    const QSignalBlocker quiet(servoFilter_);
    servoFilter_->clear();
    servoFilter_->addItem(tr("All servos"), QString());
    for (const QString& name : names.value_or(QStringList()))
        servoFilter_->addItem(name, name);
    // findData gives -1 when the chosen servo is no longer listed, and that becomes 0, the All
    // servos item.
    servoFilter_->setCurrentIndex(std::max(0, servoFilter_->findData(chosen)));
}

void HistoryWindow::refresh()
{
    // Recorded before reading, so a change made during the read shows as a new version at the next
    // followOthers.
    seenVersion_ = connection_.dataVersion();
    refreshServos();
    // The selection is remembered by id because the rows are rebuilt.
    const qint64 current = selected() != nullptr ? selected()->id : 0;
    HistoryFilter filter;
    filter.servo = servoFilter_->currentData().toString();
    filter.limit = kShownEntries;
    const std::optional<std::vector<HistoryEntry>> entries = connection_.list(filter, true);
    // Blocks currentItemChanged while the rows and entries_ are rebuilt; showSelected runs once at
    // the end instead.
    const QSignalBlocker quiet(entryList_);
    entryList_->clear();
    // entries_ is replaced before the rows are added, so each row's index matches its entry, as
    // selected() relies on.
    entries_ = entries.value_or(std::vector<HistoryEntry>());
    // A failed read leaves the list empty and shows the store's error phrase.
    message_->setText(entries ? QString() : connection_.errorPhrase().translated());
    for (const HistoryEntry& e : entries_) {
        auto* item = new QTreeWidgetItem(entryList_);
        item->setText(Time, localTime(e.time));
        item->setText(Command, commandText(e.command));
        item->setText(Servo, e.servo.name);
        item->setText(Result, resultText(e));
        item->setText(From, frontEndText(e.frontEnd));
        item->setData(Time, Qt::UserRole, e.id);
        if (e.id == current)
            entryList_->setCurrentItem(item);
    }
    // If the previously selected entry is gone, the newest one, first in the list, is selected.
    if (entryList_->currentItem() == nullptr && entryList_->topLevelItemCount() > 0)
        entryList_->setCurrentItem(entryList_->topLevelItem(0));
    showSelected();
}

const HistoryEntry* HistoryWindow::selected() const
{
    QTreeWidgetItem* item = entryList_->currentItem();
    if (item == nullptr)
        return nullptr;
    const int row = entryList_->indexOfTopLevelItem(item);
    // A row outside entries_ yields no entry rather than an out-of-range index.
    return row >= 0 && static_cast<std::size_t>(row) < entries_.size() ? &entries_[static_cast<std::size_t>(row)]
                                                                       : nullptr;
}

void HistoryWindow::showSelected()
{
    comparison_->setRowCount(0);
    const HistoryEntry* e = selected();
    // Loading needs a before block whose Show(...) reports hasPage().
    loadButton_->setEnabled(e != nullptr && e->before && Show(e->servo.family, *e->before).hasPage());
    const std::vector<int> others = e != nullptr && e->before && e->after
                                        ? BytesOutsideSettings(e->servo.family, *e->before, *e->after)
                                        : std::vector<int>();
    // An interrupted entry's notice takes precedence over the list of other differing bytes.
    entryNotice_->setText(e != nullptr && e->state == EntryState::Interrupted
                              ? tr("Entry %1: %2.").arg(e->id).arg(interruptedText(e->command))
                          : !others.empty() ? otherBytesText(others)
                                            : QString());
    if (e == nullptr || !e->before)
        return;
    const std::vector<SettingItem> before = Items(Show(e->servo.family, *e->before));
    const std::vector<SettingItem> after =
        e->after ? Items(Show(e->servo.family, *e->after)) : std::vector<SettingItem>();
    std::set<QString> changed;
    if (e->after)
        for (const SettingChange& change : Differences(Show(e->servo.family, *e->before), Show(e->servo.family, *e->after)))
            changed.insert(change.key);
    // Page order: the settings before, then those in force only after.
    std::vector<QString> keys;
    for (const SettingItem& it : before)
        keys.push_back(it.key);
    // Settings found only after the change follow in the after block's order, each key once.
    for (const SettingItem& it : after)
        if (std::find(keys.begin(), keys.end(), it.key) == keys.end())
            keys.push_back(it.key);
    const auto shown = [](const std::vector<SettingItem>& items, const QString& key) {
        const auto it = std::find_if(items.begin(), items.end(), [&key](const SettingItem& i) { return i.key == key; });
        // A dash marks a setting that side does not have.
        return it != items.end() ? it->shown : QStringLiteral("-");
    };
    for (const QString& key : keys) {
        const int row = comparison_->rowCount();
        // A differing key marks all four cells of its row, in words through the Change column as
        // well as in colour.
        const bool differs = changed.count(key) > 0;
        comparison_->insertRow(row);
        comparison_->setItem(row, Setting, cell(key, differs));
        comparison_->setItem(row, Before, cell(shown(before, key), differs));
        // With no after block the After column stays blank, unlike the dash for a setting missing
        // from an existing after block.
        comparison_->setItem(row, After, cell(e->after ? shown(after, key) : QString(), differs));
        comparison_->setItem(row, Change, cell(differs ? tr("changed") : QString(), differs));
    }
}

void HistoryWindow::loadIntoEditor()
{
    const HistoryEntry* e = selected();
    if (e == nullptr || !e->before)
        return;
    // The session decides whether the block can be shown; the window only reports its reason or
    // its success.
    const CommandResult shown = session_.showRecordedBlock(e->servo, *e->before, e->id);
    message_->setText(!shown.ok() ? tr("Not loaded: %1").arg(shown.reason.translated())
                                  : tr("The settings from before entry %1 are on the page: WRITE puts them on the servo.")
                                        .arg(e->id));
}
