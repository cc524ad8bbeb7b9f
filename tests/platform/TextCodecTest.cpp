#include "TextCodec.h"

#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <thread>
#include <vector>

TEST(TextCodec, RoundTripsRussianAndAscii)
{
    struct Case { const char* shows; QString text; QByteArray cp1251; };
    const Case cases[] = {
        {"empty", QString(), QByteArray()},
        {"ascii", QStringLiteral("Ua 0x0000"), QByteArray("Ua 0x0000")},
        {"capital cyrillic", QStringLiteral("НЕТ"), QByteArray("\xCD\xC5\xD2")},
        {"small cyrillic and yo", QStringLiteral("аяё"), QByteArray("\xE0\xFF\xB8")},
        {"capital yo", QStringLiteral("Ё"), QByteArray("\xA8")},
        {"numero sign and euro", QStringLiteral("№€"), QByteArray("\xB9\x88")},
    };
    // Each row runs in both directions, so only characters with a byte of their own belong in this
    // table; a replaced one would not come back as itself.
    for (const auto& c : cases) {
        EXPECT_EQ(toCp1251(c.text), c.cp1251) << c.shows;
        EXPECT_EQ(fromCp1251(c.cp1251), c.text) << c.shows;
    }
}

// Checked towards bytes only, since a question mark no longer tells which character it stands for.
// The emoji takes two UTF-16 units in the QString, so its row has four units but expects three
// bytes.
TEST(TextCodec, UnmappableCharactersBecomeQuestionMarks)
{
    struct Case { const char* shows; QString text; QByteArray cp1251; };
    const Case cases[] = {
        {"one CJK character between letters", QStringLiteral("a漢b"), QByteArray("a?b")},
        {"a character outside the BMP is one mark", QString::fromUtf8("x\xF0\x9F\x98\x80y"), QByteArray("x?y")},
        {"several in a row", QStringLiteral("ΩΩ"), QByteArray("??")},
        {"unmappable last", QStringLiteral("Я漢"), QByteArray("\xDF?")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toCp1251(c.text), c.cp1251) << c.shows;
}

TEST(TextCodec, HalvesOfPairsAndNonCharactersBecomeQuestionMarks)
{
    // Texts from the toolkit may hold what no encoding takes: each such unit is one mark, a
    // whole pair one mark, and what follows is kept.
    auto units = [](std::initializer_list<char16_t> list) {
        // Appending one QChar at a time puts each UTF-16 unit in unchanged. Half a pair could not
        // be written through UTF-8, which has no valid form for it.
        QString text;
        for (char16_t unit : list)
            text.append(QChar(unit));
        return text;
    };
    struct Case { const char* shows; QString text; QByteArray cp1251; };
    const Case cases[] = {
        {"high half last", units({u'a', 0xD800}), QByteArray("a?")},
        {"high half before a letter", units({u'a', 0xD800, u'b'}), QByteArray("a?b")},
        {"low half alone", units({u'a', 0xDC00, u'b'}), QByteArray("a?b")},
        {"halves in the wrong order", units({u'a', 0xDC00, 0xD800, u'b'}), QByteArray("a??b")},
        {"high half before a whole pair", units({u'a', 0xD800, 0xD83D, 0xDE00, u'b'}), QByteArray("a??b")},
        {"byte order mark first", units({0xFEFF, u'Я'}), QByteArray("?\xDF")},
        {"non-character", units({0xFFFE, u'b'}), QByteArray("?b")},
        {"zero is a character", units({0, u'b'}), QByteArray("\0b", 2)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toCp1251(c.text), c.cp1251) << c.shows;
}

TEST(TextCodec, EveryByteDecodesToOneCharacter)
{
    QByteArray all;
    // The counter is an int, as one of eight bits would wrap before it reached 256.
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = fromCp1251(all);
    // Fatal on a mismatch, because the lines below index up to 0xC0 and need those characters to
    // be there.
    ASSERT_EQ(text.size(), 256);
    // 0x98 has no character in Windows-1251.
    EXPECT_EQ(text[0x98], QChar('?'));
    EXPECT_EQ(text[0xC0], QChar(0x0410));
    // Byte 0x98 was decoded to a question mark and so comes back as 0x3F. It is put back by hand,
    // which leaves the other 255 bytes to prove the round trip.
    QByteArray back = toCp1251(text);
    back[0x98] = static_cast<char>(0x98);
    EXPECT_EQ(back, all);
}

TEST(TextCodec, EachByteAloneConvertsAsBesideCyrillic)
{
    // A text of ASCII alone skips the converter: each byte alone must come out as it does beside
    // a Cyrillic letter, which takes the text through it (the first byte past ASCII too).
    for (int b = 0; b < 0x100; ++b) {
        if (b == 0x98)
            continue;  // unassigned: it reads as '?', which writes back as '?', not as 0x98
        const QByteArray alone(1, static_cast<char>(b));
        const QString beside = fromCp1251(alone + QByteArray("\xC0"));
        ASSERT_EQ(beside.size(), 2) << b;
        EXPECT_EQ(fromCp1251(alone), beside.left(1)) << b;
        EXPECT_EQ(toCp1251(beside.left(1)), alone) << b;
    }
    QByteArray out("\xC0");
    EXPECT_EQ(appendCp1251(out, QStringLiteral("Ua 7")), 4);
    EXPECT_EQ(out, QByteArray("\xC0Ua 7"));
}

TEST(TextCodec, LongTextIsConvertedWhole)
{
    const QString text = QString(QStringLiteral("Щ")).repeated(5000) + QStringLiteral("漢") + QStringLiteral("z");
    const QByteArray bytes = toCp1251(text);
    // One byte per character: 5000 letters, the mark for the CJK character and the z.
    ASSERT_EQ(bytes.size(), 5002);
    EXPECT_EQ(bytes.left(5000), QByteArray(5000, '\xD9'));
    EXPECT_EQ(bytes.right(2), QByteArray("?z"));
    EXPECT_EQ(fromCp1251(QByteArray(5000, '\xD9')), QString(QStringLiteral("Щ")).repeated(5000));
}

namespace {

enum class Direction { ToCp1251, FromCp1251 };

struct Conversion {
    // Points at a string literal, so convertInARow can return it without a copy.
    const char* shows;
    Direction direction;
    // The input when direction is ToCp1251 and the expected result when it is FromCp1251; cp1251
    // plays the opposite part. Rows with the unassigned byte therefore hold a question mark here
    // and 0x98 there.
    QString text;
    QByteArray cp1251;
};

// Conversions in the order given, as a file's reader and writer interleave them: texts right
// after one that ended on an unmappable character or the unassigned byte, after one longer
// than a pass of the converter, after an empty one.
const Conversion kInARow[] = {
    {"ends on an unmappable character", Direction::ToCp1251, QStringLiteral("Ж漢"), QByteArray("\xC6?")},
    {"ascii after it", Direction::ToCp1251, QStringLiteral("Ua"), QByteArray("Ua")},
    {"ends on the unassigned byte", Direction::FromCp1251, QStringLiteral("Б?"), QByteArray("\xC1\x98")},
    {"cyrillic after it", Direction::FromCp1251, QStringLiteral("яЁ"), QByteArray("\xFF\xA8")},
    {"cyrillic the other way", Direction::ToCp1251, QStringLiteral("яЁ"), QByteArray("\xFF\xA8")},
    {"longer than a pass, unmappable last", Direction::ToCp1251,
     QString(QStringLiteral("Щ")).repeated(1500) + QStringLiteral("Ω"), QByteArray(1500, '\xD9') + QByteArray("?")},
    {"longer than a pass, unassigned last", Direction::FromCp1251,
     QString(QStringLiteral("Щ")).repeated(1500) + QStringLiteral("?"), QByteArray(1500, '\xD9') + QByteArray("\x98")},
    {"empty", Direction::ToCp1251, QString(), QByteArray()},
    {"outside the BMP first", Direction::ToCp1251, QString::fromUtf8("\xF0\x9F\x98\x80№"), QByteArray("?\xB9")},
    {"numero and euro last", Direction::FromCp1251, QStringLiteral("№€"), QByteArray("\xB9\x88")},
};

// The cases of kInARow that came out wrong, in order; empty when all were right.
std::vector<const char*> convertInARow()
{
    std::vector<const char*> wrong;
    // A wrong row does not end the loop, because the later rows are there to show what it left
    // behind for them.
    for (const auto& c : kInARow) {
        const bool right = c.direction == Direction::ToCp1251 ? toCp1251(c.text) == c.cp1251
                                                               : fromCp1251(c.cp1251) == c.text;
        if (!right)
            wrong.push_back(c.shows);
    }
    return wrong;
}

}  // namespace

TEST(TextCodec, EachConversionStartsAfreshAfterThePrevious)
{
    // Twice, so the second round starts right after the first one's last conversion.
    for (int round = 0; round < 2; ++round) {
        for (const char* shows : convertInARow())
            ADD_FAILURE() << shows << " (round " << round << ")";
    }
}

TEST(TextCodec, ThreadsConvertAtOnce)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 300;
    std::atomic<int> wrong{0};
    // Each thread takes one off and spins until the count is zero, so none converts before the
    // last has started.
    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Captures by reference, which holds because the threads are joined before these locals go
        // out of scope.
        threads.emplace_back([&] {
            // All start together, so their conversions overlap.
            waiting.fetch_sub(1);
            while (waiting.load() > 0)
                std::this_thread::yield();
            // The rows are compared inside convertInARow and only a count leaves the thread, so
            // the expectations stay on the main thread.
            for (int round = 0; round < kRounds; ++round)
                wrong.fetch_add(static_cast<int>(convertInARow().size()));
        });
    }
    // Joining first makes the count final, and a thread still joinable when destroyed would end
    // the program.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // This thread's converters were not disturbed by the others'.
    EXPECT_TRUE(convertInARow().empty());
}
