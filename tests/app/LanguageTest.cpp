// The window in the user's language: German through the translator main() installs, with the
// texts that files, scripts and tests rely on still in English; and every shipped translation
// complete, so that a new text cannot ship untranslated.
#include "app/GuideWindow.h"
#include "app/HistoryWindow.h"
#include "app/SimulatorPanel.h"
#include "app/Translations.h"
#include "cipher/XAes.h"
#include "common/StatusLines.h"
#include "editor/SpinEdit.h"
#include "history/HistoryStore.h"
#include "params/SettingDescriptions.h"
#include "link/Protocol.h"
#include "tests/app/SimWindow.h"
#include "tests/support/Files.h"
#include "tests/support/HistoryFiles.h"
#include "tests/support/QtEnvironment.h"
#include "widgets/CornerButton.h"
#include "widgets/Guarded.h"
#include "widgets/Picture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QXmlStreamReader>
#include <QImage>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <functional>

namespace {

// Switches the process default locale to German before the Translations member is built and puts
// the old default back afterwards, so each test sees the window as main() would build it in
// Germany.
class German : public ::testing::Test {
protected:
    // Restores the locale saved in before_, so tests that run later in the same process do not
    // inherit German number formats such as "39,2".
    ~German() override { QLocale::setDefault(before_); }

    // Static so it can run in a member initializer; it changes the default as a side effect and
    // returns QLocale(), which by then is the new German default.
    static QLocale german()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        return QLocale();
    }

    // Default-constructed, so it copies the process default locale; it is declared above
    // translations, and members are initialized in declaration order, so it is filled before
    // german() changes that default.
    QLocale before_;
    // As main() installs them, for the locale the program runs in.
    Translations translations{german()};
};

// One row of an expectation table: where names the row in a failure message, and text is a
// callable, so the widget is read only when the row is checked.
struct Shown {
    const char* where;
    std::function<QString()> text;
    QString expected;
};

// Uses EXPECT rather than ASSERT, so one wrong text is reported and the rows after it are still
// checked.
void expectAll(const std::vector<Shown>& table)
{
    for (const Shown& s : table)
        EXPECT_EQ(s.text(), s.expected) << s.where;
}

TEST_F(German, EachWindowSpeaksGermanAndKeepsItsFixedTextsInEnglish)
{
    // Without a loaded translator every German row below would fail, so this stops the test early
    // with one clear failure.
    ASSERT_TRUE(translations.translated());
    QTemporaryDir dir;
    // The history lives in a temporary folder and is removed with dir, so the test never reads or
    // writes a real history file.
    HistoryStore store(dir.filePath(QStringLiteral("history.sqlite")));
    SimWindow sim;
    // Must be set before start(), because the window is created inside start() and records into
    // the store it finds there.
    sim.history = &store;
    TForm1& form = sim.start();
    const TForm1::Controls& ui = form.controls();

    // The main window: what it says of itself is German; the fixed look, the captions of the
    // pages, the log and the file filters are not.
    expectAll({
        {"page source", [&] { return ui.pageSource->text(); }, "Angezeigte Einstellungen: Standardwerte"},
        {"log name", [&] { return ui.cxm1->accessibleName(); }, "Statusprotokoll"},
        {"READ tooltip", [&] { return ui.vgcrnrbtnCornerButton1->toolTip(); },
         "Liest die Einstellungen des Servos (Alt+R)"},
        {"travel tooltip", [&] { return ui.rztrAngle->toolTip(); },
         "Wie weit der Servo bei vollem Knüppelausschlag dreht. Größere Werte ergeben einen weiteren Ausschlag."},
        {"level 2 power name", [&] { return ui.edtL2PWM->accessibleName(); }, "Stufe 2 Leistung"},
        {"PWM description", [&] { return ui.rztrPWM->accessibleDescription(); },
         "Antriebsleistung, 39,2 bis 100,0 Prozent"},
        {"badge", [&] { return ui.img8->accessibleName(); }, "Support-Seite"},

        {"caption", [&] { return form.windowTitle(); }, "Program Software"},
        {"READ", [&] { return ui.vgcrnrbtnCornerButton1->text(); }, "READ"},
        {"DEFAULT", [&] { return ui.vgcrnrbtnCornerButton9->text(); }, "DEFAULT"},
        {"travel label", [&] { return ui.lbl2->text(); }, "Travel Range: 22"},
        {"sensitivity label", [&] { return ui.lbl5->text(); }, "Sensitivity: High"},
        {"PWM label", [&] { return ui.lbl3->text(); }, "PWM Power: 39,2 %"},
        {"soft start", [&] { return ui.ckSoftStart->text(); }, "Soft Start"},
        {"lost PPM", [&] { return ui.cbbLostPPM->itemText(0); }, "Release"},
        {"group", [&] { return ui.cxgrpbx2->title(); }, "  Servo Information  "},
        // The compact page.
        {"protection time name", [&] { return ui.rztr2->accessibleName(); }, "Schutzzeit"},
        {"protection time label", [&] { return ui.lbl12->text(); }, "ProPTL: 6,0 s"},
        {"compact group", [&] { return ui.cxgrpbx4->title(); }, "Servo Information"},
        {"log", [&] { return ui.cxm1->toPlainText(); }, VersionLine()},
        {"open filters", [&] { return ui.dlgOpen1->nameFilters().join(QLatin1Char('|')); },
         "Servo config file(*.svo)|Servo firewire file(*.sfw)"},
        {"save filter", [&] { return ui.dlgSave1->nameFilters().join(QLatin1Char('|')); }, "Servo config file(*.svo)"},
    });

    // The tool windows.
    form.showHistory();
    // showHistory() is called first, so historyWindow() already has a window to return.
    HistoryWindow& history = *form.historyWindow();
    const auto* entries = control<QTreeWidget>(history, "entryList");
    const auto* comparison = control<QTableWidget>(history, "comparison");
    // An empty guide text and a place that does not exist make the window show its not-found page,
    // whose first line the "guide missing" row checks.
    GuideWindow guide(QString(), {QStringLiteral("/nowhere/index.md")});
    // The panel is built on the same simulated link as the window and has no parent.
    SimulatorPanel panel(sim.jv1, nullptr);
    expectAll({
        {"history title", [&] { return history.windowTitle(); }, "Verlauf"},
        {"history list", [&] { return entries->accessibleName(); }, "Verlaufseinträge"},
        {"history column", [&] { return entries->headerItem()->text(1); }, "Befehl"},
        {"comparison column", [&] { return comparison->horizontalHeaderItem(1)->text(); }, "Vorher"},
        {"load", [&] { return control<QAbstractButton>(history, "loadButton")->text(); }, "In den Editor laden"},
        {"filter", [&] { return control<QComboBox>(history, "servoFilter")->itemText(0); }, "Alle Servos"},
        {"guide title", [&] { return guide.windowTitle(); }, "servoprog-Benutzerhandbuch"},
        {"guide close", [&] { return control<QAbstractButton>(guide, "closeGuide")->text(); }, "Schließen"},
        {"guide missing", [&] { return guide.browser()->toPlainText().section(QLatin1Char('\n'), 0, 0); },
         "Das Benutzerhandbuch wurde nicht gefunden"},
        {"simulator title", [&] { return panel.windowTitle(); }, "Simulator"},
        {"adapter button", [&] { return control<QAbstractButton>(panel, "adapterButton")->text(); },
         "Adapter einstecken"},
        {"fault", [&] { return control<QAbstractButton>(panel, "noReplyButton")->text(); }, "Keine Antwort"},
        {"model", [&] { return control<QComboBox>(panel, "modelBox")->itemText(0); }, "SP 850 (Familie 850)"},
    });
}

// The window recording into `store`, on a family-850 servo it has found.
TForm1& startOnServo(SimWindow& sim, HistoryStore& store, SimAdapter*& adapter)
{
    // Set before start() so the window records into store from its first command.
    sim.history = &store;
    // adapter is an out-parameter, so a caller can later read or change the simulated servo, as
    // the OPEN test does with its memory.
    adapter = sim.jv1.plugAdapter();
    adapter->mode = proto::kModeServo;
    adapter->servo = SimServo::family850();
    TForm1& form = sim.start();
    // With polling held, the timer handler is run once by hand, so the servo is found before this
    // function returns rather than on a later timer tick.
    sim.holdPoll();
    form.tmr1Timer();
    return form;
}

// The history's words and the OPEN question are the window's own, made from what the history and
// the session hand over; the line a failed command ended with is the status log's and stays English.
TEST_F(German, HistoryWordsAndTheOpenQuestionSpeakGerman)
{
    QTemporaryDir dir;
    HistoryStore store(dir.filePath(QStringLiteral("history.sqlite")));
    // The failed WRITE keeps its English status line, which the history must show unchanged after
    // the German "fehlgeschlagen:".
    HistoryEntry failed = SampleEntry(QStringLiteral("SP 850"), HistoryCommand::Write, QDateTime::currentDateTimeUtc());
    failed.ok = false;
    failed.line = QStringLiteral("Write Error!");
    // Shares the failed entry's time, so both entries carry the same timestamp.
    HistoryEntry interrupted = SampleEntry(QStringLiteral("SP 850"), HistoryCommand::Flash, failed.time);
    interrupted.frontEnd = FrontEnd::Window;
    interrupted.state = EntryState::Interrupted;
    {
        // The braces close this connection before the window opens the same store.
        HistoryConnection connection(store);
        ASSERT_TRUE(connection.add(failed) && connection.add(interrupted));
    }
    SimWindow sim;
    SimAdapter* adapter = nullptr;
    TForm1& form = startOnServo(sim, store, adapter);

    // Starts from the connected servo's own memory and overwrites only its 8-byte name field, so
    // the file differs from the servo in its name alone and OPEN asks before showing it.
    ParamBlockBytes other = adapter->servo->memory;
    std::copy_n("SP*855\0\0", 8, other.begin() + blk::kName);
    // Exactly kParamBlockSize bytes are written, the size a configuration file must have (95, as
    // the short-file refusal below reports).
    writeFileBytes(dir.filePath(QStringLiteral("x.svo")),
                   QByteArray(reinterpret_cast<const char*>(other.data()), kParamBlockSize));
    QString question;
    // The modals are answered in order: the file dialog picks x.svo, then the message box's text
    // is captured in question and answered No.
    withModals([&form] { form.imgOpenClick(); },
               {chooseFile(dir.filePath(QStringLiteral("x.svo"))), answerMessage(&question, QMessageBox::No)});

    form.showHistory();
    HistoryWindow& history = *form.historyWindow();
    const auto* entries = control<QTreeWidget>(history, "entryList");
    // One row per stored entry; the OPEN answered No adds none.
    ASSERT_EQ(entries->topLevelItemCount(), 2);
    const auto shown = [entries](int row, int column) { return entries->topLevelItem(row)->text(column); };
    expectAll({
        {"OPEN question", [&] { return question; },
         "x.svo wurde von einem SP 855 gespeichert; angeschlossen ist ein SP 850: trotzdem anzeigen?"},
        {"interrupted command", [&] { return shown(0, 1); }, "Flashen"},
        {"interrupted result", [&] { return shown(0, 3); }, "unterbrochen: Servo erneut flashen"},
        {"from the window", [&] { return shown(0, 4); }, "Fenster"},
        {"interrupted notice", [&] { return control<QLabel>(history, "entryNotice")->text(); },
         QStringLiteral("Eintrag %1: unterbrochen: Servo erneut flashen.").arg(interrupted.id)},
        {"failed command", [&] { return shown(1, 1); }, "Schreiben"},
        {"failed result", [&] { return shown(1, 3); }, "fehlgeschlagen: Write Error!"},
        {"from the command line", [&] { return shown(1, 4); }, "Kommandozeile"},
    });
}

// Trouble with the history is told in the window's language, the advice included; the system's own
// reason and the paths stay as they are.
TEST_F(German, HistoryTroubleIsToldInGerman)
{
    // The store is placed in a read-only folder, so READ succeeds on the servo but recording it in
    // the history fails.
    TroubledHistory place(HistoryTrouble::ReadOnlyFolder);
    HistoryStore store(place.path());
    SimWindow sim;
    SimAdapter* adapter = nullptr;
    startOnServo(sim, store, adapter).imgReadClick();
    // startOnServo's result was used only for the click; the same form is fetched again to look
    // for the notice.
    TForm1& form = sim.form();
    const QList<QMessageBox*> notices = form.findChildren<QMessageBox*>(QStringLiteral("historyNotice"));
    // Exactly one notice is expected for the one READ.
    ASSERT_EQ(notices.size(), 1);
    const QString text = notices[0]->text();
    // Only the start and the end are checked, since the middle carries the system's reason and the
    // path, which differ between machines.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Dieser Vorgang wurde am Servo ausgeführt, aber der Verlauf ")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("setzen Sie SERVOPROG_HISTORY=off, um die Aufzeichnung zu beenden.")))
        << text.toStdString();
}

// Why OPEN, SAVE, UPF and "Load into editor" refused is told in German, phrases within phrases
// included; the paths, the caption and the status log stay as they are.
TEST_F(German, RefusedFilesAndPackagesAreToldInGerman)
{
    QTemporaryDir dir;
    const auto file = [&dir](const char* name) { return dir.filePath(QLatin1String(name)); };
    HistoryStore store(file("history.sqlite"));
    HistoryEntry compact = SampleEntry(QStringLiteral("SP 855"), HistoryCommand::Read, QDateTime::currentDateTimeUtc());
    // Marks the entry as a compact 855's, so "Load into editor" below has a family mismatch to
    // refuse.
    compact.servo.family = Family::Compact855;
    ASSERT_TRUE(HistoryConnection(store).add(compact));
    SimWindow sim;
    SimAdapter* adapter = nullptr;
    TForm1& form = startOnServo(sim, store, adapter);
    // The log before any refusal, so the final check can show that refusals wrote nothing to it.
    const QStringList log = sim.log();

    ParamBlockBytes unnamed{};
    // A zero-filled block whose name field starts with byte 0x01; the expected message reports
    // this offset as byte 64 and the byte as not printable.
    unnamed[blk::kName] = 0x01;
    // Ten bytes, shorter than a configuration file, so OPEN refuses on size before looking at any
    // field.
    writeFileBytes(file("short.svo"), QByteArray(10, 0));
    writeFileBytes(file("unnamed.svo"), QByteArray(reinterpret_cast<const char*>(unnamed.data()), kParamBlockSize));
    writeFileBytes(file("raw.sfw"), "plain text, not a package");
    TXAes cipher;
    // A valid package whose second text line carries a record checksum that the expected refusal
    // names as wrong.
    packText(cipher, "@8501SP850   x\r\n:00000001FE\r\n", file("checksum.sfw"));

    // Each refused command picks path in the file dialog and answers the following message box
    // with button 0, capturing its text and its caption; the caption must stay the English title.
    const auto refusal = [](const std::function<void()>& command, const QString& path) {
        QString text;
        QString caption;
        withModals(command, {chooseFile(path), answerMessage(&text, 0, &caption)});
        EXPECT_EQ(caption, "Program Software");
        return text;
    };
    const auto open = [&](const char* name) { return refusal([&form] { form.imgOpenClick(); }, file(name)); };
    const auto update = [&](const char* name) { return refusal([&form] { form.imgUPFClick(); }, file(name)); };
    expectAll({
        {"short file", [&] { return open("short.svo"); },
         QStringLiteral("Die Datei %1 kann nicht geöffnet werden: sie hat 10 Bytes, eine Konfigurationsdatei hat genau 95.")
             .arg(file("short.svo"))},
        {"name not text", [&] { return open("unnamed.svo"); },
         QStringLiteral("%1: Name: Byte 64 ist 0x01, kein druckbares ASCII-Zeichen; ein Name ist Text, gefolgt von Nullbytes")
             .arg(file("unnamed.svo"))},
        {"save nowhere", [&] { return refusal([&form] { form.imgSaveClick(); }, file("no/x.svo")); },
         QStringLiteral("Die Datei %1 kann nicht angelegt werden").arg(file("no/x.svo"))},
        {"not a package", [&] { return update("raw.sfw"); },
         QStringLiteral("„%1“ ist kein Firmware-Paket oder wurde mit einem anderen Schlüssel gepackt.").arg(file("raw.sfw"))},
        {"bad checksum", [&] { return update("checksum.sfw"); },
         QStringLiteral("Das Firmware-Paket „%1“ ist nicht verwendbar: Zeile 2: die Prüfsumme ist FE, der Datensatz braucht FF.")
             .arg(file("checksum.sfw"))},
    });
    // Each update greeted the bootloader; nothing else reached the log.
    EXPECT_EQ(sim.log(), log + QStringList({"Boot Version:V1.3", "Boot Version:V1.3"}));

    form.showHistory();
    HistoryWindow& history = *form.historyWindow();
    auto* entries = control<QTreeWidget>(history, "entryList");
    // The refused update is an entry of its own: the 855's is the one with its name.
    const QList<QTreeWidgetItem*> named = entries->findItems(QStringLiteral("SP 855"), Qt::MatchExactly, 2);
    // The failed update is also in the history, so exactly one match shows that the update's entry
    // is not listed under SP 855.
    ASSERT_EQ(named.size(), 1);
    entries->setCurrentItem(named[0]);
    // The connected servo is an 850 and the entry is an 855's, so loading is refused and the
    // reason appears in historyMessage.
    control<QAbstractButton>(history, "loadButton")->click();
    EXPECT_EQ(control<QLabel>(history, "historyMessage")->text(),
              "Nicht geladen: am Adapter ist ein SP 850 (Familie 850), der Eintrag gehört zu einem SP 855 (Familie 855): "
              "READ für die eigenen Einträge dieses Servos");
}

// F1 in German shows the German guide, with its pictures.
TEST_F(German, TheGuideWindowShowsTheGermanGuide)
{
    // The source tree holds docs/guide as a build tree does beside the program.
    const QString program = QStringLiteral(SERVOPROG_SOURCE_DIR);
    // The fixture's German default locale makes FindGuide pick the German guide from the places
    // GuidePlaces gives for the source tree.
    const GuideWindow window(FindGuide(program), GuidePlaces(program));
    const QString text = window.browser()->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("servoprog-Benutzerhandbuch\n"))) << text.left(80).toStdString();
    // The guide quotes this status line in English, as the status log itself shows it.
    EXPECT_TRUE(text.contains(QStringLiteral("Success read parameter!")));
    // The browser loads pictures named in the guide into its document; a picture that failed to
    // load gives a null image.
    const QVariant picture = window.browser()->document()->resource(
        QTextDocument::ImageResource, QUrl(QStringLiteral("history-800x600-de.png")));
    EXPECT_FALSE(qvariant_cast<QImage>(picture).isNull());
}

// Only the language and script choose the page: any German country gives the German guide,
// Simplified Chinese gives zh_CN, and Traditional Chinese, French and English fall back to
// index.md.
TEST(Language, TheGuideIsChosenByTheLanguageWithEnglishAsFallback)
{
    const QDir guide(QStringLiteral(SERVOPROG_SOURCE_DIR "/docs/guide"));
    const QString index = guide.filePath(QStringLiteral("index.md"));
    const std::pair<QLocale, const char*> rows[] = {
        {QLocale(QLocale::German, QLocale::Germany), "index.de.md"},
        {QLocale(QLocale::German, QLocale::Switzerland), "index.de.md"},
        {QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China), "index.zh_CN.md"},
        {QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan), "index.md"},
        {QLocale(QLocale::French, QLocale::France), "index.md"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "index.md"},
    };
    // A failing row is reported with the locale's name, such as "de_CH".
    for (const auto& [language, page] : rows)
        EXPECT_EQ(GuideInLanguage(index, language), guide.filePath(QLatin1String(page))) << language.name().toStdString();

    // Each translation has the English guide's sections and shows pictures the guide holds.
    const auto read = [&guide](const char* name) {
        QFile file(guide.filePath(QLatin1String(name)));
        // EXPECT rather than ASSERT: a missing file is reported and reads as empty text, so the
        // remaining checks still run.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        return QString::fromUtf8(file.readAll());
    };
    // Counts Markdown headings: MultilineOption lets ^ match at each line start, so "## Reading"
    // counts while "#tag" does not.
    const QRegularExpression section(QStringLiteral("^#+ "), QRegularExpression::MultilineOption);
    // Captures the target of a link to a .png, e.g. "](history-800x600-de.png)" captures
    // "history-800x600-de.png", which is then looked up relative to the guide folder.
    const QRegularExpression picture(QStringLiteral("\\]\\(([^)]+\\.png)\\)"));
    const QString english = read("index.md");
    for (const char* name : {"index.de.md", "index.zh_CN.md"}) {
        SCOPED_TRACE(name);
        const QString translated = read(name);
        // Same heading count as the English guide, so a translation cannot drop or add a section
        // unnoticed.
        EXPECT_EQ(translated.count(section), english.count(section));
        for (const QRegularExpressionMatch& m : picture.globalMatch(translated))
            EXPECT_TRUE(guide.exists(m.captured(1))) << m.captured(1).toStdString();
    }
}

// What a translation may not hold: a text of the fixed look or of the status log.
bool Fixed(const QString& source)
{
    // Status log lines and the application title are fixed, because files, scripts and tests
    // compare them as English text.
    if (lines::IsKnown(source) || source == QLatin1String(kApplicationTitle))
        return true;
    // The command captions and the Yes/No answers are part of the fixed look.
    for (const char* command : {"READ", "WRITE", "OPEN", "SAVE", "UPF", "DEFAULT", "EXIT", "Yes", "No"})
        if (source == QLatin1String(command))
            return true;
    // A setting's caption and its choices are fixed for both families; a caption equal to the
    // accessible name is allowed, because that name is translated.
    for (Family family : {Family::Full850, Family::Compact855})
        for (const settings::SettingDescription& d : settings::Descriptions(family))
            // A screen reader's name of a setting may be the same word as its caption.
            if ((source == d.caption && source != d.accessibleName)
                || std::find(d.choices.begin(), d.choices.end(), source) != d.choices.end())
                return true;
    // File dialog filters, recognised by "(*.", as in "Servo config file(*.svo)".
    return source.contains(QLatin1String("(*."));
}

TEST(Language, EveryShippedTextIsTranslatedAndNoFixedTextIsOffered)
{
    // Each translation is read from its Qt Linguist .ts source in the source tree, not from the
    // compiled file.
    const QDir folder(QStringLiteral(SERVOPROG_SOURCE_DIR "/app/translations"));
    const QStringList files = folder.entryList({QStringLiteral("servoprog_*.ts")}, QDir::Files);
    // The exact list of files, so a new translation file fails here until it is added to this
    // list.
    EXPECT_EQ(files, (QStringList{QStringLiteral("servoprog_de.ts"), QStringLiteral("servoprog_zh_CN.ts")}));
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        int messages = 0;
        // Remembers the last source so that a failing translation is reported with the text it
        // belongs to; this relies on each source element coming before its translation.
        QString source;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("source")) {
                source = xml.readElementText();
                EXPECT_FALSE(Fixed(source)) << source.toStdString();
            } else if (xml.name() == QLatin1String("translation")) {
                ++messages;
                // A .ts translation with a type attribute is marked unfinished or obsolete by Qt
                // Linguist; only an unmarked translation counts as done.
                EXPECT_TRUE(xml.attributes().value(QLatin1String("type")).isEmpty()) << source.toStdString();
                EXPECT_FALSE(xml.readElementText().isEmpty()) << source.toStdString();
            }
        }
        // A parse error would end the loop early and leave untranslated messages unchecked.
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        // A lower bound, so a truncated or nearly empty file cannot pass with only a few messages.
        EXPECT_GT(messages, 100);
    }
}

TEST(Language, TranslationsAreChosenByTheLocale)
{
    // German is matched for any country, here Austria, as well as Germany.
    EXPECT_TRUE(Translations(QLocale(QLocale::German, QLocale::Austria)).translated());
    EXPECT_TRUE(Translations(QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China)).translated());
    // English has no translation file, so nothing is loaded and the built-in English texts are
    // used.
    EXPECT_FALSE(Translations(QLocale(QLocale::English, QLocale::UnitedStates)).translated());
}

} // namespace
