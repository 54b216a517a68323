#pragma once

#include "history/HistoryStore.h"

#include <QWidget>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;
class QTreeWidget;
class ServoSession;

// The history of operations on servos, a tool window beside the main window (Alt+H): the entries
// newest first, filtered by servo, and for the selected entry its settings before and after, as
// the pages show them, with the changed ones marked. "Load into editor" shows the settings the
// entry had before its change on the page, through the session, for the user to WRITE; the window
// itself never writes to a servo. Times are local, with their offset from UTC. Entries other
// programs write appear while the window is shown, and an entry whose program ended before
// completing it shows as interrupted.
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    // The newest entries the list holds; the command line lists them all.
    static constexpr int kShownEntries = 1000;

    HistoryWindow(HistoryStore& store, ServoSession& session, QWidget* parent = nullptr);

    // How often the shown window looks for entries of other programs.
    static constexpr int kFollowPeriodMs = 1000;

    // The history's words as the window shows them, in the user's language; the command line
    // and the history's file keep the English words of history/HistoryEntry.h.
    static QString commandText(HistoryCommand command);
    static QString frontEndText(FrontEnd frontEnd);
    static QString resultText(const HistoryEntry& entry);
    static QString interruptedText(HistoryCommand command);
    static QString otherBytesText(const std::vector<int>& offsets);

    // Reads the entries again; done whenever one is added while the window is shown.
    void refresh();
    // Reads the entries again if another program wrote to the history since the last look, or an
    // entry shown is still started; the window's timer calls it every kFollowPeriodMs.
    void followOthers();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refreshServos();
    void showSelected();
    void loadIntoEditor();
    const HistoryEntry* selected() const;

    HistoryConnection connection_;
    ServoSession& session_;
    QComboBox* servoFilter_ = nullptr;
    QTreeWidget* entryList_ = nullptr;
    QTableWidget* comparison_ = nullptr;
    QPushButton* loadButton_ = nullptr;
    QLabel* entryNotice_ = nullptr; // what the selected entry leaves to know beside its settings
    QLabel* message_ = nullptr;
    QTimer* follow_ = nullptr;
    std::vector<HistoryEntry> entries_; // with their blocks, in the list's order
    std::optional<qint64> seenVersion_;
};
