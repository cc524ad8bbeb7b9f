#include "TextCodec.h"

#include <gtest/gtest.h>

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
    for (const auto& c : cases) {
        EXPECT_EQ(toCp1251(c.text), c.cp1251) << c.shows;
        EXPECT_EQ(fromCp1251(c.cp1251), c.text) << c.shows;
    }
}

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

TEST(TextCodec, EveryByteDecodesToOneCharacter)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = fromCp1251(all);
    ASSERT_EQ(text.size(), 256);
    // 0x98 has no character in Windows-1251.
    EXPECT_EQ(text[0x98], QChar('?'));
    EXPECT_EQ(text[0xC0], QChar(0x0410));
    QByteArray back = toCp1251(text);
    back[0x98] = static_cast<char>(0x98);
    EXPECT_EQ(back, all);
}

TEST(TextCodec, LongTextIsConvertedWhole)
{
    const QString text = QString(QStringLiteral("Щ")).repeated(5000) + QStringLiteral("漢") + QStringLiteral("z");
    const QByteArray bytes = toCp1251(text);
    ASSERT_EQ(bytes.size(), 5002);
    EXPECT_EQ(bytes.left(5000), QByteArray(5000, '\xD9'));
    EXPECT_EQ(bytes.right(2), QByteArray("?z"));
    EXPECT_EQ(fromCp1251(QByteArray(5000, '\xD9')), QString(QStringLiteral("Щ")).repeated(5000));
}
