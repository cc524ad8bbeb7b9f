#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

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
// false, leaves its output untouched and the position where that field began. The bytes are
// read where they lie, so they must outlive the reader and stay as they are.
class ByteReader {
public:
    explicit ByteReader(const QByteArray& bytes)
        : begin_(reinterpret_cast<const std::uint8_t*>(bytes.constData())), at_(begin_), end_(begin_ + bytes.size())
    { }
    // The numbers are here, inline, with one bounds check each: a file's reader asks for them
    // field by field. The position is a pointer compared with the end, not an index: in the fuzz
    // build every integer comparison is traced and every signed offset added to a pointer is
    // checked for overflow, while pointer comparisons cost nothing.
    bool u8(std::uint8_t& value)
    {
        if (at_ == end_)
            return false;
        value = *at_++;
        return true;
    }
    bool u32(std::uint32_t& value)
    {
        if (end_ - at_ < 4)
            return false;
        value = qFromLittleEndian<std::uint32_t>(at_);
        at_ += 4;
        return true;
    }
    bool countedText(QString& text);
    qsizetype position() const { return at_ - begin_; }
    bool atEnd() const { return at_ == end_; }

private:
    const std::uint8_t* begin_;
    const std::uint8_t* at_;  // never past end_
    const std::uint8_t* end_;
};
