/*
 * Pins down the byte layout that ByteWriter produces and ByteReader takes: little-endian numbers
 * and texts preceded by their length. Written streams are compared with literal bytes or read
 * back, and the reader is also fed hand-made UTF-16 texts and fields cut short. A failed read must
 * leave both the output and the position alone, so a caller can tell where the stream broke off.
 */
#include "ByteStream.h"

#include <gtest/gtest.h>

namespace {

// Takes ints because a value such as 0xFF in a braced list of char would be a narrowing error
// where char is signed; the cast keeps the low eight bits.
QByteArray raw(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(static_cast<char>(v));
    return b;
}

} // namespace

TEST(ByteWriter, NumbersAreLittleEndian)
{
    ByteWriter w;
    w.u8(0xAB);
    w.u32(0x01020304);
    w.u32(0xFFFFFFFF);
    EXPECT_EQ(w.bytes(), raw({0xAB, 0x04, 0x03, 0x02, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(ByteWriter, CountedTextUsesTheShortestLengthForm)
{
    struct Case { const char* shows; qsizetype length; QByteArray prefix; };
    // The steps follow from reserved values. 0xFF as first byte announces a longer form, so one
    // byte ends at 254. In the u16 form 0xFFFF announces a u32, and 65534 would be written FF FE
    // FF, the very bytes that mark a UTF-16 text, so that form ends at 65533. 70000 is 0x11170,
    // hence 70 11 01 00.
    const Case cases[] = {
        {"empty text is one zero byte", 0, raw({0x00})},
        {"254 fits one byte", 254, raw({0xFE})},
        {"255 takes 0xFF and a u16", 255, raw({0xFF, 0xFF, 0x00})},
        {"65533 is the longest u16 form", 65533, raw({0xFF, 0xFD, 0xFF})},
        {"65534 takes 0xFF 0xFFFF and a u32", 65534, raw({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {"70000 in the u32 form", 70000, raw({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
    };
    for (const auto& c : cases) {
        ByteWriter w;
        // 'x' takes one byte in Windows-1251, so the whole field is the prefix plus exactly length
        // bytes.
        w.countedText(QString(c.length, QChar('x')));
        EXPECT_EQ(w.bytes().left(c.prefix.size()), c.prefix) << c.shows;
        EXPECT_EQ(w.bytes().size(), c.prefix.size() + c.length) << c.shows;

        ByteReader r(w.bytes());
        QString back;
        ASSERT_TRUE(r.countedText(back)) << c.shows;
        EXPECT_EQ(back.size(), c.length) << c.shows;
        EXPECT_TRUE(r.atEnd()) << c.shows;
    }
}

TEST(ByteWriter, CountedTextIsWindows1251WithoutTerminator)
{
    ByteWriter w;
    w.countedText(QStringLiteral("Ток Ia"));
    EXPECT_EQ(w.bytes(), raw({6, 0xD2, 0xEE, 0xEA, ' ', 'I', 'a'}));
}

TEST(ByteReader, ReadsBackWhatTheWriterWrote)
{
    ByteWriter w;
    w.u32(400);
    w.countedText(QStringLiteral("Напряжение Ua"));
    w.u8(7);
    w.countedText(QString());
    w.countedText(QStringLiteral("0x0010"));

    ByteReader r(w.bytes());
    std::uint32_t id = 0;
    std::uint8_t b = 0;
    // empty starts with a text so that a zero-length field has to overwrite it to pass.
    QString name, empty = QStringLiteral("was"), address;
    ASSERT_TRUE(r.u32(id));
    ASSERT_TRUE(r.countedText(name));
    ASSERT_TRUE(r.u8(b));
    ASSERT_TRUE(r.countedText(empty));
    ASSERT_TRUE(r.countedText(address));
    EXPECT_EQ(id, 400u);
    EXPECT_EQ(name, QStringLiteral("Напряжение Ua"));
    EXPECT_EQ(b, 7);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(address, QStringLiteral("0x0010"));
    EXPECT_TRUE(r.atEnd());
    EXPECT_FALSE(r.u8(b));
}

TEST(ByteReader, TakesUtf16Texts)
{
    struct Case { const char* shows; QByteArray bytes; QString text; };
    // After the marker FF FE FF the length uses the same three forms but counts 16-bit units, not
    // bytes: 3 covers the six bytes of "UЯb", where 2F 04 is U+042F.
    const Case cases[] = {
        {"short length", raw({0xFF, 0xFE, 0xFF, 3, 'U', 0, 0x2F, 0x04, 'b', 0}), QStringLiteral("UЯb")},
        {"empty", raw({0xFF, 0xFE, 0xFF, 0}), QString()},
        {"u16 length", raw({0xFF, 0xFE, 0xFF, 0xFF, 0x01, 0x00, 'Z', 0}), QStringLiteral("Z")},
        {"u32 length", raw({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0, 0, 0, 0x26, 0x04, 0x3E, 0x04}),
         QStringLiteral("Цо")},
        {"character outside Windows-1251 kept", raw({0xFF, 0xFE, 0xFF, 1, 0x22, 0x6F}), QStringLiteral("漢")},
    };
    for (const auto& c : cases) {
        ByteReader r(c.bytes);
        QString text = QStringLiteral("untouched");
        ASSERT_TRUE(r.countedText(text)) << c.shows;
        EXPECT_EQ(text, c.text) << c.shows;
        EXPECT_TRUE(r.atEnd()) << c.shows;
    }
}

// Every field cut short fails, leaves its output as it was and the position where it began,
// and the reader never looks past the end (the sanitizer build checks the last part).
TEST(ByteReader, IncompleteFieldsFailWithoutConsumingAnything)
{
    struct Case { const char* shows; QByteArray bytes; };
    // The overflow case claims 0x7FFFFFFF units, that is 4294967294 bytes, which a signed 32-bit
    // count would turn into -2 and so let past a check against the bytes left.
    const Case cases[] = {
        {"nothing at all", QByteArray()},
        {"one-byte length, text short", raw({5, 'a', 'b'})},
        {"0xFF without its u16", raw({0xFF, 0x00})},
        {"u16 length, text short", raw({0xFF, 0x00, 0x01, 'a'})},
        {"0xFF 0xFFFF without its u32", raw({0xFF, 0xFF, 0xFF, 0x01, 0x00})},
        {"u32 length far beyond the bytes", raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a'})},
        {"UTF-16 marker alone", raw({0xFF, 0xFE, 0xFF})},
        {"UTF-16 odd byte count", raw({0xFF, 0xFE, 0xFF, 2, 'a', 0, 'b'})},
        {"UTF-16 u32 length whose byte count overflows 32 bits",
         raw({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0})},
        {"UTF-16 marker twice", raw({0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0})},
    };
    for (const auto& c : cases) {
        QByteArray bytes = raw({0x2A});  // one good field first, so the start position is not 0
        bytes.append(c.bytes);
        ByteReader r(bytes);
        std::uint8_t first = 0;
        ASSERT_TRUE(r.u8(first));
        QString text = QStringLiteral("untouched");
        EXPECT_FALSE(r.countedText(text)) << c.shows;
        EXPECT_EQ(text, QStringLiteral("untouched")) << c.shows;
        EXPECT_EQ(r.position(), 1) << c.shows;
    }
}

TEST(ByteReader, IncompleteNumbersFailWithoutConsumingAnything)
{
    // Three bytes are one too few for a u32; the u8 read in between shows that the failed read
    // left the first byte in place.
    const QByteArray bytes = raw({1, 2, 3});
    ByteReader r(bytes);
    std::uint32_t word = 77;
    EXPECT_FALSE(r.u32(word));
    EXPECT_EQ(word, 77u);
    EXPECT_EQ(r.position(), 0);
    std::uint8_t b = 0;
    ASSERT_TRUE(r.u8(b));
    EXPECT_EQ(b, 1);
    EXPECT_FALSE(r.u32(word));
    EXPECT_EQ(r.position(), 1);
}

TEST(ByteReader, EveryTruncationOfAWrittenStreamStopsAtAFieldStart)
{
    ByteWriter w;
    w.u32(0xDEADBEEF);
    w.countedText(QString(300, QChar(0x0436)));
    w.u8(9);
    w.countedText(QStringLiteral("конец"));
    const QByteArray whole = w.bytes();
    // The u32 takes 4 bytes; the 300 letters take one byte each after a 3-byte length; the u8
    // takes 1. The fields therefore start at 0, 4, 307 and 308, and the last entry is the end of
    // the stream, 314.
    const qsizetype fieldStarts[] = {0, 4, 4 + 3 + 300, 4 + 3 + 300 + 1, whole.size()};

    for (qsizetype cut = 0; cut <= whole.size(); ++cut) {
        const QByteArray part = whole.left(cut);
        ByteReader r(part);
        std::uint32_t u = 0;
        std::uint8_t b = 0;
        QString t1, t2;
        int fields = 0;
        // The chain stops at the first failed read, and ++fields is never 0 here, so counting does
        // not break it.
        if (r.u32(u) && ++fields && r.countedText(t1) && ++fields && r.u8(b) && ++fields && r.countedText(t2))
            ++fields;
        // Fields that fit completely are read, and the reader stops where the first cut one began.
        int expected = 0;
        // With cut at 306, 4 fits but 307 does not, so one field is expected and the reader must
        // stand at 4. The bound of 4 keeps the index inside the five entries.
        while (expected < 4 && fieldStarts[expected + 1] <= cut)
            ++expected;
        EXPECT_EQ(fields, expected) << "cut at " << cut;
        EXPECT_EQ(r.position(), fieldStarts[expected]) << "cut at " << cut;
    }
}
