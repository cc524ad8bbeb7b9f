#pragma once

#include <optional>
#include <string>

struct termios2;

// The line settings a settings text asks for, and their translation to the Linux line state.
// Both are pure so they can be tested without a serial device (pseudo-terminals refuse 7 data
// bits and custom rates, so a pty cannot show them).

enum class Parity { None, Odd, Even, Mark, Space };
enum class StopBits { One, OneAndHalf, Two };

struct LineSettings {
    unsigned baud = 9600;
    Parity parity = Parity::None;
    int dataBits = 8;
    StopBits stopBits = StopBits::One;

    bool operator==(const LineSettings&) const = default;
};

// "baud,parity,data,stop" with every blank removed first. Baud: the leading digits of the first
// field. Parity: the whole words "НЕТ", "НЕЧЕТ", "ЧЕТ" first, then the first letter E, M, N, O,
// S. Data bits: exactly one digit 5..8. Stop bits: "1", "1.5" or "2".
// std::nullopt for a text that is not of this form (fewer than three commas, no baud digits, a
// rate of 0, an unknown parity letter, data bits that are not one digit 5..8 followed by the
// comma, any other stop-bits text): such a text never comes from the programs, and guessing
// would put the line in a state nobody asked for.
std::optional<LineSettings> parseSettingsText(const std::string& text);

// The time one character takes on the line, in microseconds (rounded): start bit, data bits,
// parity bit, stop bits (1.5 counted as such). A baud of 0 is taken as 9600.
long characterTimeMicros(const LineSettings& settings);

// Puts speed, data bits, parity and stop bits into `state`, leaving every other flag as it is.
// Rates with a classic Bxxx code use it; any other rate (14400, 28800, ...) goes through BOTHER.
// Mark and space parity use CMSPAR. There is no 1.5-stop-bit flag: it sets CSTOPB, which a
// 16550-style UART sends as 1.5 stop bits with 5 data bits and as 2 otherwise; a receiver set
// for 1.5 reads 2 stop bits without error.
void applyLineSettings(const LineSettings& settings, termios2& state);

// What a descriptor's line is set to: its speed and stop bits, and the data bits and parity as
// the driver keeps them (a pseudo-terminal keeps neither: 8 bits, no parity). None when the
// descriptor is no terminal. Read from a pseudo-terminal's master side, it gives the settings
// its slave side was given.
std::optional<LineSettings> lineSettingsOf(int fd);

// Raw binary line: no echo, no CR/LF translation, no signal characters, no software or hardware
// flow control, 8 data bits, receiver on, modem lines ignored, reads return at once (VMIN 0,
// VTIME 0).
void makeRaw(termios2& state);
