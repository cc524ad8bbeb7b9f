/*
 * Checks how a settings text such as "9600,N,7,2" is parsed and how the result lands in the
 * kernel's termios2 structure. The parsed LineSettings value is what links the two halves, and the
 * structures live in memory, so no serial device is needed. Turning a line raw is a separate step
 * that leaves the speed alone but forces eight data bits without parity. Settings with seven bits
 * or with parity therefore have to be applied after it, or they are lost.
 */
#include "LineSettings.h"

#include <asm/termbits.h>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Takes its arguments in the order of the text's fields, so a table row can be compared with its
// string by eye.
LineSettings line(unsigned baud, Parity parity, int data, StopBits stop) { return {baud, parity, data, stop}; }

} // namespace

TEST(LineSettingsText, AcceptedTexts)
{
    struct Case { const char* shows; const char* text; LineSettings expected; };
    // Latin parity words go by their upper-case first letter, Russian ones by the whole word: НЕТ
    // and НЕЧЕТ begin alike, so a first-letter rule could not tell none from odd. Blanks count for
    // nothing even inside a number: "1 . 5" is read as 1.5.
    const Case cases[] = {
        {"the configuration tool's own line", "9600,N,7,2", line(9600, Parity::None, 7, StopBits::Two)},
        {"blanks anywhere are ignored", "9 600, N ,7,2", line(9600, Parity::None, 7, StopBits::Two)},
        {"Russian even", "19200,ЧЕТ,8,1", line(19200, Parity::Even, 8, StopBits::One)},
        {"Russian odd with 1.5 stop bits", "9600,НЕЧЕТ,7,1.5", line(9600, Parity::Odd, 7, StopBits::OneAndHalf)},
        {"Russian none", "9600,НЕТ,7,2", line(9600, Parity::None, 7, StopBits::Two)},
        {"a word starting with O is odd", "9600,Odd,7,2", line(9600, Parity::Odd, 7, StopBits::Two)},
        {"the letter O is odd", "9600,O,7,2", line(9600, Parity::Odd, 7, StopBits::Two)},
        {"E is even", "4800,E,8,1", line(4800, Parity::Even, 8, StopBits::One)},
        {"a word starting with N is none", "1200,None,8,1", line(1200, Parity::None, 8, StopBits::One)},
        {"M is mark", "2400,M,7,1", line(2400, Parity::Mark, 7, StopBits::One)},
        {"S is space", "2400,Space,7,1", line(2400, Parity::Space, 7, StopBits::One)},
        {"14400 has no classic code", "14400,N,8,1", line(14400, Parity::None, 8, StopBits::One)},
        {"28800 has no classic code", "28800,N,8,2", line(28800, Parity::None, 8, StopBits::Two)},
        {"115200", "115200,N,8,1", line(115200, Parity::None, 8, StopBits::One)},
        {"five data bits", "9600,N,5,1.5", line(9600, Parity::None, 5, StopBits::OneAndHalf)},
        {"baud is the leading digits of its field", "9600bps,N,8,1", line(9600, Parity::None, 8, StopBits::One)},
        {"blanks inside the stop bits", "9600,N,8,1 . 5", line(9600, Parity::None, 8, StopBits::OneAndHalf)},
    };
    for (const auto& c : cases) {
        const auto parsed = parseSettingsText(c.text);
        // ASSERT leaves the test here, because the next line dereferences the optional, which must
        // not be empty.
        ASSERT_TRUE(parsed.has_value()) << c.shows;
        EXPECT_EQ(*parsed, c.expected) << c.shows;
    }
}

TEST(LineSettingsText, RefusedTexts)
{
    struct Case { const char* shows; const char* text; };
    // The baud field tolerates a tail after its digits ("9600bps" is accepted), but the data and
    // stop fields must match whole: "78" is refused although 7 alone is valid, and "1.0" although
    // it equals 1. The large baud exceeds 4294967295, so it must be refused, not wrapped to some
    // other speed.
    const Case cases[] = {
        {"empty", ""},
        {"no commas", "9600"},
        {"two commas only", "9600,N,8"},
        {"no baud digits", "fast,N,8,1"},
        {"baud zero would hang up the line", "0,N,8,1"},
        {"baud beyond 32 bits", "99999999999,N,8,1"},
        {"empty parity", "9600,,8,1"},
        {"lower-case parity letter", "9600,n,8,1"},
        {"unknown parity letter", "9600,X,8,1"},
        {"Russian word not matched whole", "9600,ЧЕТН,8,1"},
        {"data bits missing", "9600,N,,1"},
        {"two-digit data bits", "9600,N,78,2"},
        {"data bits below 5", "9600,N,4,1"},
        {"data bits above 8", "9600,N,9,1"},
        {"data bits not a digit", "9600,N,x,1"},
        {"stop bits missing", "9600,N,8,"},
        {"stop bits 3", "9600,N,8,3"},
        {"stop bits with a comma", "9600,N,8,1,5"},
        {"stop bits 1.0", "9600,N,8,1.0"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(parseSettingsText(c.text).has_value()) << c.shows;
}

TEST(LineSettingsTermios, FlagsForEachSetting)
{
    // The bits applyLineSettings owns. CIBAUD, the separate input speed code, is among them, and
    // no expected value below contains it: it has to end up zero, which on Linux means that input
    // runs at the output speed.
    const tcflag_t lineBits = CBAUD | CIBAUD | CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
    struct Case { const char* shows; LineSettings settings; tcflag_t flags; };
    // Termios has a single stop bit flag, so 1.5 and 2 stop bits give the same CSTOPB and cannot
    // be told apart from the flags afterwards.
    const Case cases[] = {
        {"9600 7N2", line(9600, Parity::None, 7, StopBits::Two), B9600 | CS7 | CSTOPB},
        {"19200 8E1", line(19200, Parity::Even, 8, StopBits::One), B19200 | CS8 | PARENB},
        {"odd", line(9600, Parity::Odd, 8, StopBits::One), B9600 | CS8 | PARENB | PARODD},
        {"mark is constant parity with PARODD", line(9600, Parity::Mark, 7, StopBits::One),
         B9600 | CS7 | PARENB | CMSPAR | PARODD},
        {"space is constant parity without PARODD", line(9600, Parity::Space, 7, StopBits::One),
         B9600 | CS7 | PARENB | CMSPAR},
        {"1.5 stop bits use CSTOPB", line(9600, Parity::Odd, 7, StopBits::OneAndHalf),
         B9600 | CS7 | PARENB | PARODD | CSTOPB},
        {"14400 through BOTHER", line(14400, Parity::None, 8, StopBits::One), BOTHER | CS8},
        {"28800 through BOTHER", line(28800, Parity::None, 8, StopBits::Two), BOTHER | CS8 | CSTOPB},
        {"115200 by code", line(115200, Parity::None, 8, StopBits::One), B115200 | CS8},
        {"5 data bits", line(1200, Parity::None, 5, StopBits::One), B1200 | CS5},
        {"6 data bits", line(1200, Parity::None, 6, StopBits::One), B1200 | CS6},
    };
    for (const auto& c : cases) {
        termios2 t{};
        // Start from a line holding the opposite of everything and some unrelated options.
        t.c_cflag = lineBits | CREAD | CLOCAL | HUPCL | CRTSCTS;
        // Unrelated options are set to non-zero values, since a function that wiped the whole
        // structure would go unnoticed if they started at zero.
        t.c_iflag = INPCK | IXON;
        t.c_oflag = OPOST;
        t.c_lflag = ICANON;
        t.c_cc[VSTART] = 0x11;
        // No case asks for 1 baud, so a speed field that was not written shows up below.
        t.c_ispeed = t.c_ospeed = 1;
        applyLineSettings(c.settings, t);
        // Old bits must be cleared before new ones are set. CSIZE has the same value as CS8, so
        // merely OR-ing CS7 into the starting flags would leave the line at eight bits.
        EXPECT_EQ(t.c_cflag & lineBits, c.flags) << c.shows;
        // The numeric speeds are expected for classic codes too; with BOTHER they are the sole
        // place where a rate such as 14400 is held.
        EXPECT_EQ(t.c_ispeed, c.settings.baud) << c.shows;
        EXPECT_EQ(t.c_ospeed, c.settings.baud) << c.shows;
        // Everything else stays as the driver had it.
        EXPECT_EQ(t.c_cflag & ~lineBits, tcflag_t(CREAD | CLOCAL | HUPCL | CRTSCTS)) << c.shows;
        EXPECT_EQ(t.c_iflag, tcflag_t(INPCK | IXON)) << c.shows;
        EXPECT_EQ(t.c_oflag, tcflag_t(OPOST)) << c.shows;
        EXPECT_EQ(t.c_lflag, tcflag_t(ICANON)) << c.shows;
        EXPECT_EQ(t.c_cc[VSTART], 0x11) << c.shows;
    }
}

TEST(LineSettingsTermios, RawModeCarriesBinaryUnchanged)
{
    termios2 t{};
    t.c_iflag = ICRNL | IXON | IXOFF | ISTRIP | BRKINT | INPCK;
    t.c_oflag = OPOST | ONLCR;
    t.c_lflag = ECHO | ICANON | ISIG | IEXTEN;
    t.c_cflag = B9600 | CS7 | PARENB | CRTSCTS | HUPCL;
    // Non-zero at the start, so the zeros expected at the end prove that makeRaw wrote them.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 5;
    makeRaw(t);
    // Each of these would alter or swallow data: ICRNL turns 0x0D into 0x0A, IXON takes 0x11 and
    // 0x13 as flow control, and ISTRIP cuts 0x80 down to 0x00.
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON | IXOFF | ISTRIP | BRKINT), 0u);
    EXPECT_EQ(t.c_iflag & INPCK, tcflag_t(INPCK)) << "parity checking is not raw mode's business";
    // ONLCR is not checked, as it has no effect once OPOST is off.
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CRTSCTS), tcflag_t(CS8));
    // Both start clear, so makeRaw has to set them: CREAD enables the receiver, and CLOCAL makes
    // the line ignore modem status signals.
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), tcflag_t(CREAD | CLOCAL));
    EXPECT_EQ(t.c_cflag & CBAUD, tcflag_t(B9600)) << "the speed is left alone";
    // With VMIN and VTIME both zero a read returns at once with whatever has arrived, even
    // nothing, so any waiting has to be done by the caller.
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
}
