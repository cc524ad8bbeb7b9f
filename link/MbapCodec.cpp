/*
 * Converts PDUs between Modbus TCP frames and serial line frames. On the network side scanMbap
 * judges the front of a byte stream, takeMbapFrames repeats it to drain a receive buffer, and
 * encodeMbap builds the opposite direction. On the line side linePduOf strips address and checksum
 * after verifying them, and lineFrameOf puts them back through FrameCodec. Nothing is kept between
 * calls: an unfinished frame stays in the caller's buffer.
 */
#include "MbapCodec.h"

#include "FrameCodec.h"

#include <algorithm>

namespace {

// High byte first. The caller makes sure that at + 1 is within the bytes.
std::uint16_t wordAt(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

void appendWord(Bytes& bytes, std::uint16_t word)
{
    bytes.push_back(static_cast<std::uint8_t>(word >> 8));
    bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
}

bool isUpperHexDigit(std::uint8_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

}  // namespace

MbapScan scanMbap(std::span<const std::uint8_t> bytes)
{
    MbapScan scan;
    // Protocol and length are judged as soon as they are there, so a stream of garbage is
    // refused at once rather than waited on.
    if (bytes.size() >= 4 && wordAt(bytes, 2) != 0) {
        scan.status = MbapScan::Status::Invalid;
        return scan;
    }
    if (bytes.size() < 6)
        return scan;
    // The length counts the unit id and the PDU, which holds at least a function code.
    const std::size_t length = wordAt(bytes, 4);
    // Accepts 2 to 254: the unit id plus a PDU of 1 to 253 bytes.
    if (length < 2 || length > kMaxMbapPdu + 1) {
        scan.status = MbapScan::Status::Invalid;
        return scan;
    }
    // The length field does not count itself or the two words before it, hence the 6. A length of
    // 6 makes a frame of 12 bytes, of which 5 are the PDU.
    const std::size_t total = 6 + length;
    if (bytes.size() < total)
        return scan;
    scan.status = MbapScan::Status::Complete;
    scan.length = total;
    scan.frame.transaction = wordAt(bytes, 0);
    scan.frame.unit = bytes[6];
    scan.frame.pdu.assign(bytes.begin() + kMbapHeaderSize, bytes.begin() + static_cast<std::ptrdiff_t>(total));
    return scan;
}

std::vector<MbapFrame> takeMbapFrames(Bytes& pending)
{
    std::vector<MbapFrame> frames;
    std::size_t taken = 0;
    for (;;) {
        // Once all bytes are used up the scan sees an empty span and reports NeedMore, which ends
        // the loop.
        MbapScan scan = scanMbap(std::span<const std::uint8_t>(pending).subspan(taken));
        if (scan.status == MbapScan::Status::Invalid) {
            // Frames completed ahead of the broken header are still returned; only the bytes are
            // dropped.
            pending.clear();
            return frames;
        }
        if (scan.status == MbapScan::Status::NeedMore)
            break;
        taken += scan.length;
        frames.push_back(std::move(scan.frame));
    }
    // Erased once after the loop, so the remaining bytes are moved a single time however many
    // frames came out.
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(taken));
    return frames;
}

Bytes encodeMbap(std::uint16_t transaction, std::uint8_t unit, std::span<const std::uint8_t> pdu)
{
    // The cap keeps the length field at 254 or less, the most scanMbap accepts; bytes past it are
    // not sent.
    const std::size_t size = std::min(pdu.size(), kMaxMbapPdu);
    Bytes frame;
    frame.reserve(kMbapHeaderSize + size);
    appendWord(frame, transaction);
    appendWord(frame, 0);
    appendWord(frame, static_cast<std::uint16_t>(size + 1));
    frame.push_back(unit);
    frame.insert(frame.end(), pdu.begin(), pdu.begin() + static_cast<std::ptrdiff_t>(size));
    return frame;
}

std::optional<LinePdu> linePduOf(std::span<const std::uint8_t> frame, bool rtu)
{
    if (rtu) {
        // Address, function code, CRC.
        if (frame.size() < 4)
            return std::nullopt;
        const std::size_t body = frame.size() - 2;
        const std::uint16_t crc = FrameCodec::crc16(frame.first(body));
        // RTU carries the CRC low byte first, unlike the big-endian words of the MBAP header.
        if (frame[body] != (crc & 0xFF) || frame[body + 1] != (crc >> 8))
            return std::nullopt;
        return LinePdu{frame[0], Bytes(frame.begin() + 1, frame.begin() + static_cast<std::ptrdiff_t>(body))};
    }
    // The expected size is ':' plus two digits per body byte, two for the LRC and two for CR LF: a
    // body of 6 bytes needs 17 characters. The size test comes before the CR lookup, so that index
    // is always within the frame.
    const FrameCodec::AsciiCheck check = FrameCodec::checkAsciiFrame(frame);
    // Every digit pair whole, and the frame nothing but ':', upper-case digits, LRC and CR LF.
    if (check.status != FrameCodec::AsciiStatus::Ok || check.body.size() < 2 || check.wholePairs != check.body.size()
        || frame.size() != 1 + 2 * check.body.size() + 4 || frame[frame.size() - 2] != '\r'
        || !std::all_of(frame.begin() + 1, frame.end() - 2, isUpperHexDigit))
        return std::nullopt;
    return LinePdu{check.body[0], Bytes(check.body.begin() + 1, check.body.end())};
}

Bytes lineFrameOf(std::uint8_t address, std::span<const std::uint8_t> pdu, bool rtu)
{
    Bytes body;
    body.reserve(pdu.size() + 1);
    // The address goes in front of the PDU before framing because the checksum covers it too, as
    // the RTU check in linePduOf shows.
    body.push_back(address);
    body.insert(body.end(), pdu.begin(), pdu.end());
    return rtu ? FrameCodec::rtuFrame(body) : FrameCodec::asciiFrame(body);
}
