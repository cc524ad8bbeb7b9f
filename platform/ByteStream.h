#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// Little-endian numbers and counted Windows-1251 texts, as the configuration file holds them.
// A counted text is a length prefix and exactly that many bytes, no terminating zero:
// 0..254 one byte; 255..65533 0xFF + u16; 65534 and more 0xFF 0xFF 0xFF + u32.
class ByteWriter {
public:
    void u8(std::uint8_t value);
    void u32(std::uint32_t value);
    void countedText(const QString& text);  // converted to Windows-1251
    // Room for this many more bytes, so that writing them does not grow the buffer step by step.
    void reserve(qsizetype more);
    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

// Reads the same forms, plus the prefix 0xFF 0xFE 0xFF before a length, which announces a UTF-16
// text (two bytes a character). Never reads past the end: a field that is not complete returns
// false, leaves its output untouched and the position where that field began.
class ByteReader {
public:
    explicit ByteReader(const QByteArray& bytes) : bytes_(bytes) { }
    bool u8(std::uint8_t& value);
    bool u32(std::uint32_t& value);
    bool countedText(QString& text);
    qsizetype position() const { return pos_; }
    bool atEnd() const { return pos_ >= bytes_.size(); }

private:
    bool take(qsizetype count, const char*& data);
    const QByteArray& bytes_;
    qsizetype pos_ = 0;
};
