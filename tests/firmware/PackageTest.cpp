/*
 * Tests the firmware package reader through its public functions. Text is split into lines, the
 * header's model id and name are read, and each line is classed as an erase or data record. The
 * whole package is checked, then erase and data frames are built with filler from a RandomBytes
 * generator. Small helpers build expected frames and valid Intel HEX records with their checksums,
 * and catch a PackageError's message and zero-based line, so each test compares exact bytes,
 * replies and messages. The last test checks that building all frames at once matches building
 * each line's frames in turn from the same seed.
 */
#include "firmware/Package.h"
#include "link/Protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace firmware;

// Readable failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// Random bytes 0, 1, 2, ... so that every filled index shows which draw it took.
RandomBytes counting(int* draws = nullptr)
{
    // The counter lives in the lambda's own copy, so each generator made by counting() starts
    // again at 0. `draws`, when given, counts the calls, for tests that check how many filler
    // bytes a frame took.
    return RandomBytes([draws, n = 0u]() mutable {
        if (draws != nullptr)
            ++*draws;
        return n++;
    });
}

// Every expected vector in this file holds 22 bytes. The caller must pass at least f.size() bytes,
// since the loop reads `bytes` by index.
Frame frame(std::vector<std::uint8_t> bytes)
{
    Frame f{};
    for (std::size_t i = 0; i < f.size(); ++i)
        f[i] = bytes[i];
    return f;
}

// `count` bytes counting up from `from`, then `tail`.
std::vector<std::uint8_t> run(std::vector<std::uint8_t> head, int from, int count, std::vector<std::uint8_t> tail = {})
{
    // Example: run({0x0A, 0x12, 0xAB}, 0, 19) gives 0x0A, 0x12, 0xAB, then 0, 1, ..., 18, which is
    // 22 bytes. Values past 255 wrap in the cast to uint8_t.
    for (int i = 0; i < count; ++i)
        head.push_back(static_cast<std::uint8_t>(from + i));
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// An Intel HEX data record with `count` data bytes 0xA0, 0xA1, ... and its checksum.
QString record(int count, int address = 0x0100)
{
    // The fields are count, address high byte, address low byte and record type 0.
    std::vector<int> bytes{count, address >> 8, address & 0xFF, 0};
    for (int i = 0; i < count; ++i)
        bytes.push_back((0xA0 + i) & 0xFF);
    int sum = 0;
    for (int b : bytes)
        sum += b;
    // The Intel HEX checksum is the low byte of the negated byte sum. For record(2) at 0x0100 the
    // sum is 2 + 1 + 0 + 0 + 0xA0 + 0xA1 = 0x144, and -0x144 & 0xFF = 0xBC, so the line reads
    // :02010000A0A1BC.
    bytes.push_back(-sum & 0xFF);
    QString line = QStringLiteral(":");
    for (int b : bytes)
        line += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return line;
}

std::uint8_t checksum(const QString& record)
{
    // record() puts the checksum in the last two characters.
    return static_cast<std::uint8_t>(record.right(2).toUInt(nullptr, 16));
}

template <typename F>
std::string errorOf(F&& f, int* line = nullptr)
{
    try {
        f();
    } catch (const PackageError& e) {
        if (line != nullptr)
            *line = e.line();
        return e.what();
    }
    return "no error";
}

// The cases expect CR, LF or CRLF to end a line, with no empty line after a final break. LF
// followed by CR ends the line and then an empty one. Text after a NUL is dropped, and a byte
// above 127 is read as Latin-1, so 0xB5 becomes µ.
TEST(PackageText, SplitsAtCrLfOrCrLfAndStopsAtNul)
{
    struct Case {
        QByteArray text;
        QStringList lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\n", {""}},
        {"a\n\r", {"a", ""}},
        {QByteArray("a\nb\0c\nd", 7), {"a", "b"}},
        {"\xB5x", {QStringLiteral("\u00B5x")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(SplitPackageText(c.text), c.lines);
    }
}

// The cases expect the model id from characters 1-4 in either letter case, and spaces dropped from
// the name with the text after a run of spaces left out. hasMarker is false only for the line
// starting with '#'. "@850" still yields 0x00 for the low byte and an empty name.
TEST(PackageHeader, ReadsModelIdNameWithoutSpacesAndMarker)
{
    struct Case {
        QString line;
        QString name;
        std::array<std::uint8_t, 2> modelId;
        bool marker;
    };
    const Case cases[] = {
        {"@8501SP850   demo firmware", "SP850", {0x85, 0x01}, true},
        {"@85abSP850", "SP850", {0x85, 0xAB}, true},
        {"@85ABSP850", "SP850", {0x85, 0xAB}, true},
        {"@8501A B CD Etail", "ABCDE", {0x85, 0x01}, true},
        {"#8501SP\t850", "SP\t850", {0x85, 0x01}, false},
        {"x8501SP850    tail @", "SP850", {0x85, 0x01}, true},
        {"@850", "", {0x85, 0x00}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const PackageHeader h = ParsePackageHeader({c.line, "$0000"});
        EXPECT_EQ(h.modelId, c.modelId);
        EXPECT_EQ(h.moduleName, c.name);
        EXPECT_EQ(h.hasMarker, c.marker);
    }
}

// Header errors carry line index 0 and give positions counted from 1. An empty list has no line at
// all and reports -1.
TEST(PackageHeader, MissingOrMalformedModelIdIsAnErrorOnLineZero)
{
    int line = -2;
    EXPECT_EQ(errorOf([] { ParsePackageHeader({"@8G01SP850"}); }, &line),
              "line 1: \"8G\" at positions 2-3 is not a hexadecimal pair");
    EXPECT_EQ(line, 0);
    EXPECT_EQ(errorOf([] { ParsePackageHeader({"@85"}); }),
              "line 1: the line ends before positions 4-5, which must hold a hexadecimal pair");
    EXPECT_EQ(errorOf([] { ParsePackageHeader({}); }, &line), "The package is empty: it has no header line.");
    EXPECT_EQ(line, -1);
}

// The cases expect a data record to be any line holding a ':' anywhere with characters 7-8 reading
// 00. A header, or a line ending in ':', can therefore count as one. An erase record holds a '$',
// and one line may be both kinds.
TEST(PackageRecords, EachLineIsTestedForBothKinds)
{
    struct Case {
        QString line;
        bool erase;
        bool data;
    };
    const Case cases[] = {
        {"$0004", true, false},
        {record(2), false, true},
        {":020000040000FA", false, false},
        {":00000001FF", false, false},
        {"", false, false},
        {"text 0000000", false, false},
        {record(2) + "$", true, true},
        {"@8501:0000000", false, true}, // a header that happens to look like a data record
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(IsEraseRecord(c.line), c.erase);
        EXPECT_EQ(IsDataRecord(c.line), c.data);
    }
}

// The whole text is checked before anything is sent: what passes is exactly what its maker wrote
// as far as a host can tell, and what fails names its line from 1.
TEST(PackageCheck, RefusesWhatCouldPutOtherBytesIntoTheServo)
{
    const QString end = QStringLiteral(":00000001FF");
    // good holds each kind of line a package may hold. Five of them make frames: "$0000",
    // record(16), record(0), and the line with '$' after record(2, 0x0200), which makes two. The
    // extended-address and end-of-file records make none.
    const QStringList good{"@8501SP850   x", "$0000", record(16), record(2, 0x0200) + "$", "", ":020000040000FA",
                           record(0), "\ttext, not a record", end, "after the end: text"};
    struct Case {
        const char* name;
        QStringList lines;
        const char* error; // nullptr: accepted
    };
    // Copies good and replaces one line, so each case differs from an accepted package in that
    // line only.
    const auto with = [&good](int index, const QString& line) {
        QStringList lines = good;
        lines[index] = line;
        return lines;
    };
    const Case cases[] = {
        {"every kind of line a package may hold", good, nullptr},
        {"control character", with(0, "@8501SP850\x01x"), "line 1: the byte 01 at position 11 does not belong in a package text"},
        {"byte above 126", with(5, QString::fromLatin1("text \xE9")), "line 6: the byte E9 at position 6"},
        {"DEL", with(5, "text \x7F"), "line 6: the byte 7F at position 6"},
        {"checksum", with(2, record(16).chopped(2) + "00"), "line 3: the checksum is 00, the record needs "},
        {"checksum of another type", with(5, ":020000040000FB"), "line 6: the checksum is FB, the record needs FA"},
        {"record cut short", with(2, record(16).left(20)), "line 3: the record is cut short: with 16 data bytes it needs 21 pairs"},
        {"cut inside a pair", with(8, ":00000001F"), "line 9: the record is cut short"},
        {"colon only", with(5, ":"), "line 6: the record is cut short: with 0 data bytes"},
        {"garbled record type", with(2, record(16).replace(7, 2, "0G")), "line 3: \"0G\" at positions 8-9 is not a hexadecimal pair"},
        {"text after the checksum", with(2, record(16) + "0"), "line 3: \"0\" follows the record's checksum"},
        // A ":" past the last pair makes a data record of a line that does not start with one.
        {"data line that does not start with a colon", with(5, "x" + record(2).mid(1).chopped(2) + "00:"),
         "line 6: the checksum is 00"},
        {"data line cut before its checksum", with(5, "x" + record(2).mid(1).chopped(2) + ":"), "line 6: the record is cut short"},
        {"erase pair", with(1, "$00G0"), "line 2: \"G0\" at positions 4-5"},
        {"data count above 58", with(2, record(59)), "line 3: "},
        {"no data record", {"@8501SP850", "$0000", end}, "the package holds no data record"},
        {"no end-of-file record", good.mid(0, 8), "line 7: the records do not end with an end-of-file record"},
        {"a record after the end", good + QStringList{"$0001"}, "line 11: the records do not end with an end-of-file record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string error = errorOf([&c] { CheckPackageLines(c.lines); });
        // An accepted package must also build: five frames from good, as counted above.
        if (c.error == nullptr) {
            EXPECT_EQ(error, "no error");
            RandomBytes random = counting();
            EXPECT_EQ(BuildPackageFrames(c.lines, random).size(), 5u);
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

TEST(PackageFrames, EraseFrameCarriesTwoBytesAndRandomFill)
{
    RandomBytes random = counting();
    // The expected frame is 0x0A, the two bytes read from characters 1-4, then 19 filler bytes 0
    // to 18. The text after the pair is not read.
    EXPECT_EQ(BuildEraseFrame("$12ab and more", 3, random), frame(run({0x0A, 0x12, 0xAB}, 0, 19)));
}

TEST(PackageFrames, DataFramesFillAfterTheRecordAndExpectItsChecksum)
{
    struct Case {
        const char* name;
        QString line;
        std::vector<std::uint8_t> frame;
        std::uint8_t expected;
        int draws;
    };
    std::vector<std::uint8_t> shortTail(14, 0xFF); // indexes 7 to 20 keep the work buffer's 0xFF
    shortTail.push_back(0);                        // index 21, the one random byte
    const Case cases[] = {
        // N = 0: everything after the header is random; the checksum is expected.
        {"empty", ":00ABCD0088", run({0x3A, 0x00, 0xAB, 0xCD, 0x00}, 0, 17), 0x88, 17},
        // N = 2, lower-case digits, ":" not at position 1.
        {"lower case", "x0201000041e3d7:", run({0x3A, 0x02, 0x01, 0x00, 0x00, 0x41, 0xE3}, 0, 15), 0xD7, 15},
        // N = 16 in 43 characters fills the frame; one random byte in its last index.
        {"sixteen", record(16), run({0x3A, 0x10, 0x01, 0x00, 0x00}, 0xA0, 16, {0}), checksum(record(16)), 1},
        // An even length: the last character is not read.
        {"even length", record(16) + "Z", run({0x3A, 0x10, 0x01, 0x00, 0x00}, 0xA0, 16, {0}), checksum(record(16)), 1},
        // N = 17: the record's first 21 bytes, nothing random; the checksum is still expected.
        {"seventeen", record(17), run({0x3A, 0x11, 0x01, 0x00, 0x00}, 0xA0, 17), checksum(record(17)), 0},
        // A record shorter than its count: the work buffer's 0xFF shows, and is expected.
        {"short", ":10010000AABB", run({0x3A, 0x10, 0x01, 0x00, 0x00, 0xAA, 0xBB}, 0, 0, shortTail), 0xFF, 1},
    };
    // Each frame is ':' (0x3A), then the record's bytes without the checksum, then filler up to 22
    // bytes. The checksum becomes expectedReply instead. Example: with N = 2 there are 5 + 2
    // bytes, so 15 draws, and with N = 17 there are 22 bytes and no draw.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int draws = 0;
        RandomBytes random = counting(&draws);
        const DataFrame f = BuildDataFrame(c.line, 1, random);
        EXPECT_EQ(f.frame, frame(c.frame));
        EXPECT_EQ(f.expectedReply, c.expected);
        EXPECT_EQ(draws, c.draws);
    }
}

TEST(PackageFrames, LinesTheWorkBufferCannotHoldAreRefusedByLine)
{
    RandomBytes random = counting();
    // The largest record that fits: N = 58, its checksum at the buffer's last index.
    EXPECT_EQ(BuildDataFrame(record(58), 9, random).expectedReply, checksum(record(58)));

    int line = -1;
    EXPECT_EQ(errorOf([&] { BuildDataFrame(record(58) + "00", 9, random); }, &line),
              "line 10: 64 pairs are too many for one record (at most 63)");
    EXPECT_EQ(line, 9);
    // 0x3B is 59, so the count alone is refused, although the line holds only three data bytes.
    EXPECT_EQ(errorOf([&] { BuildDataFrame(":3B000000112233", 12, random); }),
              "line 13: the data count 59 is above 58, the most one record may hold");
    // The space spoils the pair at zero-based characters 11-12, reported as positions 12-13.
    EXPECT_EQ(errorOf([&] { BuildDataFrame(":0400000011 2", 4, random); }),
              "line 5: \" 2\" at positions 12-13 is not a hexadecimal pair");
    EXPECT_EQ(errorOf([&] { BuildEraseFrame("$1", 5, random); }),
              "line 6: the line ends before positions 4-5, which must hold a hexadecimal pair");
}

TEST(PackageFrames, RandomBytesAreTheGeneratorsValueModulo255)
{
    // next() is expected to reduce each value modulo 255. So 255, 510 and 0xFFFFFFFF (255 ×
    // 16843009) give 0, 509 and 0xFFFFFFFE give 254, and 255 itself never comes out.
    std::vector<std::uint32_t> values{254, 255, 256, 509, 510, 0xFFFFFFFF, 0xFFFFFFFE};
    RandomBytes random([&, i = std::size_t{0}]() mutable { return values[i++]; });
    std::vector<int> bytes;
    for (std::size_t i = 0; i < values.size(); ++i)
        bytes.push_back(random.next());
    EXPECT_EQ(bytes, (std::vector<int>{254, 0, 1, 254, 0, 0, 254}));

    // Equal seeds must give equal sequences, which AllFramesUpFrontMatchFrameByFrameBuilding
    // relies on.
    RandomBytes a(7);
    RandomBytes b(7);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(a.next(), b.next());
}

TEST(PackageFrames, AllFramesUpFrontMatchFrameByFrameBuilding)
{
    const QStringList lines{
        "@8501SP850", "$0001", ":020000040000FA", record(2, 0), "", record(2, 2) + "$", record(16, 4), ":00000001FF",
    };
    RandomBytes upFront(99);
    const std::vector<PackageFrame> frames = BuildPackageFrames(lines, upFront);

    RandomBytes oneByOne(99);
    std::vector<PackageFrame> expected;
    for (int j = 0; j < lines.size(); ++j) {
        // Erase comes before data for the same line, and every frame draws from the one generator
        // in line order. The filler bytes match only if BuildPackageFrames draws in this same
        // order.
        if (IsEraseRecord(lines[j]))
            expected.push_back({j, FrameKind::Erase, BuildEraseFrame(lines[j], j, oneByOne), proto::kEraseOk});
        if (IsDataRecord(lines[j])) {
            const DataFrame d = BuildDataFrame(lines[j], j, oneByOne);
            expected.push_back({j, FrameKind::Data, d.frame, d.expectedReply});
        }
    }
    ASSERT_EQ(frames.size(), 5u);
    ASSERT_EQ(frames.size(), expected.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].line, expected[i].line);
        EXPECT_EQ(frames[i].kind, expected[i].kind);
        EXPECT_EQ(frames[i].frame, expected[i].frame);
        EXPECT_EQ(frames[i].expectedReply, expected[i].expectedReply);
    }
    EXPECT_EQ(frames[2].line, 5);
    EXPECT_EQ(frames[3].line, 5);

    // One bad line anywhere stops the whole package before any frame is handed out.
    QStringList bad = lines;
    // The bad line goes in at index 8, after the end-of-file record, and the error is expected to
    // report that index.
    bad.append(":04000000zz");
    int line = -1;
    EXPECT_NE(errorOf([&] { BuildPackageFrames(bad, upFront); }, &line), "no error");
    EXPECT_EQ(line, 8);
}

} // namespace
