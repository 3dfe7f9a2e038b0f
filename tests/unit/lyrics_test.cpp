// SPDX-License-Identifier: GPL-3.0-or-later
// LRC parsing, sidecar names, reading lyric files and the line the sheet highlights.
#include "platform/native_path.h"
#include "services/lyrics_service.h"
#include "support/temp_tree.h"
#include "widgets/lyrics_sheet_state.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using Lines = std::vector<std::pair<int64_t, QString>>;

// Reduces the parser's lines to pairs of milliseconds and words, so a whole result compares with
// one ==. The order is kept, so a wrongly sorted parse fails as well.
Lines flat(const QList<TimedLyricLine>& lines) {
    Lines out;
    for (const TimedLyricLine& line : lines)
        out.emplace_back(line.time.count(), line.text);
    return out;
}

// One row of the parse table. The expected lines stand in output order, sorted by time and not by
// their place in the text; the name is printed when the row fails.
struct ParseCase {
    const char* name;
    QString text;
    Lines expected;
};

TEST(LyricsParse, table) {
    // Builds one line with a tag for each second from 0 to 999, zero-padded to two digits. The
    // last, i = 999, gives 999 / 60 = 16 and 999 % 60 = 39, so [16:39.00], which is 999000 ms.
    const QString thousandTags = [] {
        QString s;
        for (int i = 0; i < 1000; ++i)
            s += QStringLiteral("[%1:%2.00]").arg(i / 60, 2, 10, QChar(u'0')).arg(i % 60, 2, 10, QChar(u'0'));
        return s + QStringLiteral("la");
    }();
    // Times are in milliseconds: [01:02.345] is 62 * 1000 + 345 = 62345. The fraction counts by
    // its digits, so ",25" adds 250 and ".5" adds 500. Tags are cut out wherever they stand and
    // the rest of the line is shared by all of them, which is why "Intro [00:03.00] words" keeps
    // both inner spaces. A bracket that does not form a valid tag makes no line by itself.
    const std::vector<ParseCase> cases = {
        {"minutes, seconds, three fraction digits", QStringLiteral("[01:02.345]Hello"), {{62345, "Hello"}}},
        {"one digit each, no fraction", QStringLiteral("[1:2]Hi"), {{62000, "Hi"}}},
        {"comma before the fraction", QStringLiteral("[00:05,25]x"), {{5250, "x"}}},
        {"one fraction digit is tenths", QStringLiteral("[00:07.5]y"), {{7500, "y"}}},
        {"three-digit minutes", QStringLiteral("[100:00.00]late"), {{6000000, "late"}}},
        {"a tag alone gives nothing", QStringLiteral("[00:10.00]\n[00:11.00]   \t"), {}},
        {"metadata and plain words give nothing",
         QStringLiteral("[ar:Someone]\n[offset:+200]\nplain words"),
         {}},
        {"words around a tag keep the inner spaces",
         QStringLiteral("Intro [00:03.00] words"),
         {{3000, "Intro  words"}}},
        {"sorted by time", QStringLiteral("[00:20.00]B\n[00:10.00]A"), {{10000, "A"}, {20000, "B"}}},
        {"several tags repeat the words",
         QStringLiteral("[00:10.00][00:42.50]Chorus\n[00:20.00]Verse"),
         {{10000, "Chorus"}, {20000, "Verse"}, {42500, "Chorus"}}},
        {"out-of-order tags on one line",
         QStringLiteral("[00:30.00][00:05.00]echo"),
         {{5000, "echo"}, {30000, "echo"}}},
        {"four fraction digits are no tag", QStringLiteral("[00:07.1234]x"), {}},
        {"Windows line ends", QStringLiteral("[00:01.00]a\r\n[00:02.00]b\r\n"), {{1000, "a"}, {2000, "b"}}},
        {"a lone carriage return is no line break",
         QStringLiteral("[00:01.00]a\r[00:02.00]b"),
         {{1000, "a\rb"}, {2000, "a\rb"}}},
        {"overflowing time is no tag", QStringLiteral("[99999999:99.999]big\n[00:01.00]ok"), {{1000, "ok"}}},
        {"negative time is no tag", QStringLiteral("[-1:00.00]neg\n[00:-5]neg"), {}},
        {"three-digit seconds are no tag", QStringLiteral("[00:123]x"), {}},
        {"only ASCII digits", QStringLiteral(u"[०१:०२]देवनागरी\n[01:02]ok"), {{62000, "ok"}}},
        {"a broken bracket before a tag", QStringLiteral("[[00:04.00]x]"), {{4000, "[x]"}}},
        {"empty text", QString(), {}},
    };
    for (const ParseCase& c : cases)
        EXPECT_EQ(flat(LyricsService::parseLrc(c.text)), c.expected) << c.name;

    const QList<TimedLyricLine> many = LyricsService::parseLrc(thousandTags);
    // Must stop the test on a wrong size, because first() and last() below are not valid on an
    // empty list.
    ASSERT_EQ(many.size(), 1000) << "a thousand tags on one line";
    EXPECT_EQ(many.first().time.count(), 0);
    EXPECT_EQ(many.last().time.count(), 999000);
    EXPECT_EQ(many.last().text, QStringLiteral("la"));
}

TEST(LyricsParse, boundedOutputFromAHostileText) {
    // Every line full of tags: the parse stops at its cap instead of making millions of lines.
    QString text;
    // 500 tags on each of 100 lines ask for 50000 timed lines. The equality below therefore holds
    // only while kMaxLines is no larger than that; raising the cap further needs a longer text
    // here.
    const QString line = QString(QStringLiteral("[00:01.00]")).repeated(500) + QStringLiteral("x\n");
    for (int i = 0; i < 100; ++i)
        text += line;
    const QList<TimedLyricLine> lines = LyricsService::parseLrc(text);
    EXPECT_EQ(lines.size(), LyricsService::kMaxLines);

    // Bytes that happen to be valid UTF-8 but are no lyrics give nothing.
    QByteArray junk(64 * 1024, '\0');
    // 7919 is odd, so the values run through all 128 ASCII codes, NUL and line feed included,
    // before they repeat. Staying below 128 keeps each byte a complete UTF-8 character.
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = char((i * 7919) % 128);
    EXPECT_NO_THROW(LyricsService::parseLrc(QString::fromUtf8(junk)));
}

// Only the path varies between the cases; the sidecar names are derived from data, which may also
// hold an address or be empty.
Song localSong(const QString& path) {
    return Song{.id = 7, .title = QStringLiteral("Song"), .artist = QStringLiteral("Artist"), .data = path};
}

TEST(LyricsSidecars, candidatesInOrder) {
    struct Case {
        const char* name;
        QString data;
        LyricsLanguage language;
        QStringList expected;
    };
    // Only the last extension is dropped, so a.b.flac keeps the stem a.b. Each language suffix
    // gives .lrc and then .LRC before the next suffix starts, while the drive-letter path expects
    // the lower-case spelling alone. The lists are compared in order, so swapping two candidates
    // fails the row. The test creates none of these files: the names come from the path alone.
    const std::vector<Case> cases = {
        {"original beside the file, both spellings",
         QStringLiteral("/music/Song.mp3"),
         LyricsLanguage::original,
         {QStringLiteral("/music/Song.lrc"), QStringLiteral("/music/Song.LRC")}},
        {"english suffixes in order",
         QStringLiteral("/music/Song.mp3"),
         LyricsLanguage::english,
         {QStringLiteral("/music/Song.en.lrc"), QStringLiteral("/music/Song.en.LRC"),
          QStringLiteral("/music/Song.english.lrc"), QStringLiteral("/music/Song.english.LRC")}},
        {"romanized suffixes in order",
         QStringLiteral("/m/a.b.flac"),
         LyricsLanguage::romanized,
         {QStringLiteral("/m/a.b.rom.lrc"), QStringLiteral("/m/a.b.rom.LRC"),
          QStringLiteral("/m/a.b.romanized.lrc"), QStringLiteral("/m/a.b.romanized.LRC")}},
        {"Windows path keeps backslashes",
         QStringLiteral("D:\\Music\\Song.mp3"),
         LyricsLanguage::english,
         {QStringLiteral("D:\\Music\\Song.en.lrc"), QStringLiteral("D:\\Music\\Song.english.lrc")}},
        {"a leading dot is no extension",
         QStringLiteral("/m/.hidden"),
         LyricsLanguage::original,
         {QStringLiteral("/m/.hidden.lrc"), QStringLiteral("/m/.hidden.LRC")}},
        {"file address is decoded",
         QStringLiteral("file:///m/My%20Song.ogg"),
         LyricsLanguage::original,
         {QStringLiteral("/m/My Song.lrc"), QStringLiteral("/m/My Song.LRC")}},
        {"radio station: none", QString(), LyricsLanguage::original, {}},
        {"web address: none", QStringLiteral("https://host/ep.mp3"), LyricsLanguage::original, {}},
        {"relative name: none", QStringLiteral("Song.mp3"), LyricsLanguage::original, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LyricsService::_sidecarFiles(localSong(c.data), c.language), c.expected) << c.name;
}

class LyricsFiles : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    // Writes the bytes unchanged and returns the full path, so a call can stand directly inside
    // _readText. It uses EXPECT because a fatal ASSERT cannot be used in a function that returns a
    // value.
    QString write(const char* name, const QByteArray& bytes) const {
        EXPECT_TRUE(temp_tree::makeFile(path(name).toUtf8(), bytes));
        return path(name);
    }
    // Each test gets its own fixture object and so its own empty folder, removed with its contents
    // when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(LyricsFiles, readsUtf8AndSkipsWhatIsNot) {
    EXPECT_EQ(LyricsService::_readText(write("plain.lrc", "[00:01.00]a\n")), QStringLiteral("[00:01.00]a\n"));
    EXPECT_EQ(LyricsService::_readText(write("bom.lrc", "\xEF\xBB\xBF[00:01.00]a")),
              QStringLiteral("[00:01.00]a"))
        << "the byte-order mark is no part of the text";
    // 0xE9 opens a three-byte UTF-8 sequence, but the file ends there. One such byte refuses the
    // whole file; the readable part before it is not returned.
    EXPECT_EQ(LyricsService::_readText(write("latin1.lrc", "[00:01.00]caf\xE9")), std::nullopt);
    // The length is given because the data holds zero bytes, at which a plain C string would end.
    // The literal is split after \0 so that the digit 0 that follows is not taken into the octal
    // escape.
    EXPECT_EQ(LyricsService::_readText(write("utf16.lrc", QByteArray("\xFF\xFE[\0"
                                                                     "0\0",
                                                                     6))),
              std::nullopt);
    EXPECT_EQ(LyricsService::_readText(
                  write("binary.lrc", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xd8", 18))),
              std::nullopt);
    EXPECT_EQ(LyricsService::_readText(path("missing.lrc")), std::nullopt);

    // A folder, a pipe nobody writes to: not read, and nothing waits.
    ASSERT_EQ(::mkdir(path("folder.lrc").toUtf8().constData(), 0755), 0);
    EXPECT_EQ(LyricsService::_readText(path("folder.lrc")), std::nullopt);
    // Opening a pipe for reading normally blocks until a writer appears, so a reader that simply
    // opened it would hang the test here instead of failing it.
    ASSERT_EQ(::mkfifo(path("pipe.lrc").toUtf8().constData(), 0644), 0);
    EXPECT_EQ(LyricsService::_readText(path("pipe.lrc")), std::nullopt);

    // A name that is not valid UTF-8 is opened by its exact bytes.
    const QByteArray rawName = dir.path().toUtf8() + "/Caf\xE9.lrc";
    ASSERT_TRUE(temp_tree::makeFile(rawName, "[00:02.00]b"));
    // decode turns the raw bytes into a QString from which _readText can find the same file again.
    // An ordinary UTF-8 conversion would replace 0xE9 and lose the name.
    EXPECT_EQ(LyricsService::_readText(native_path::decode(rawName)), QStringLiteral("[00:02.00]b"));
    ::unlink(rawName.constData()); // QTemporaryDir cannot remove a name that is not UTF-8
}

TEST_F(LyricsFiles, aHugeFileIsReadUpToItsLastWholeLineWithinTheCap) {
    const QByteArray line = "[00:01.00]la la la la la la la la la la la la la la la la la la\n";
    QByteArray big;
    big.reserve(20 * 1024 * 1024 + line.size());
    // The loop may pass 20 MiB by less than one line, which the extra line.size() in the reserve
    // covers.
    while (big.size() < 20 * 1024 * 1024)
        big += line;
    const QString file = write("huge.lrc", big);
    const std::optional<QString> text = LyricsService::_readText(file);
    ASSERT_TRUE(text.has_value());
    // The text is pure ASCII, so its count of UTF-16 units equals its count of bytes and can be
    // compared with the byte cap.
    EXPECT_LE(text->size(), LyricsService::kMaxTextBytes);
    EXPECT_TRUE(text->endsWith(u'\n')) << "no half line at the end";
    // Even the shortened text must hold at least kMaxLines timed lines, so the two caps are tied:
    // lowering kMaxTextBytes too far breaks this check.
    EXPECT_EQ(LyricsService::parseLrc(*text).size(), LyricsService::kMaxLines);
}

TEST(LyricsSheet, activeLineIsTheLastAtOrBeforeThePosition) {
    // The times are ascending, with one repeated. Position 15000 gives index 2, the last entry not
    // later than it, and 14999 still gives 0. Positions before 12000, negative ones too, are held
    // at 0.
    const std::vector<int64_t> times = {12000, 15000, 15000, 20000};
    const std::vector<std::pair<int64_t, int>> cases = {
        {0, 0},      // before the first line: the first is highlighted from the start
        {11999, 0},  //
        {12000, 0},  // exactly at a line's time
        {14999, 0},  //
        {15000, 2},  // of two lines at one time, the later
        {19999, 2},  //
        {20000, 3},  //
        {999999, 3}, // after the last line
        {-500, 0},   //
    };
    for (const auto& [position, expected] : cases)
        EXPECT_EQ(LyricsSheetState::_activeIndexFor(times, position), expected) << position;
    // Without lines there is no index to hold on to, so -1 stands for no active line.
    EXPECT_EQ(LyricsSheetState::_activeIndexFor({}, 1000), -1);
}

TEST(LyricsSheet, opensOnTheFirstLanguageWithLinesAndCentresOnlyNewLines) {
    QList<TimedLyricLine> english = {{std::chrono::milliseconds(1000), QStringLiteral("one")},
                                     {std::chrono::milliseconds(5000), QStringLiteral("two")}};
    LyricsSheetState sheet;
    QList<int> centred;
    // With no receiver object given, the lambda runs directly inside each emission, so the list is
    // up to date as soon as a setter returns.
    QObject::connect(&sheet, &LyricsSheetState::centreRequested, [&](int index) { centred.append(index); });
    sheet._showBundle(LyricsBundle({{LyricsLanguage::english, english}}));
    EXPECT_EQ(sheet.selectedLanguage(), int(LyricsLanguage::english)) << "only english has lines";
    EXPECT_EQ(sheet.languages().size(), 1);
    EXPECT_TRUE(sheet.languageButtonEnabled());
    EXPECT_TRUE(centred.isEmpty()) << "nothing is centred before the list is on screen";
    sheet.setListAttached(true);
    sheet.setPosition(1200);
    sheet.setPosition(1400);
    sheet.setPosition(6000);
    sheet.setPosition(1000); // seeking back
    // Lines start at 1000 and 5000. Attaching the list and the positions 1200 and 1400 together
    // yield a single 0, since the active line stays the same; 6000 moves to 1, and going back to
    // exactly 1000 yields 0 again.
    EXPECT_EQ(centred, (QList<int>{0, 1, 0}));

    LyricsSheetState empty;
    empty._showBundle(LyricsBundle());
    // A bundle without lines turns the language button off and leaves the selection on original,
    // whereas a single language with lines was enough to enable it above.
    EXPECT_FALSE(empty.languageButtonEnabled());
    EXPECT_FALSE(empty.hasLines());
    EXPECT_EQ(empty.selectedLanguage(), int(LyricsLanguage::original));
}

} // namespace
