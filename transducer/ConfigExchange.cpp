/*
 * Builds the read and write request frames and judges what came back. Received bytes pass through
 * decodeConfigReply, which checks the frame first, then branches on the function code and fills a
 * ConfigReply. configReplyVerdict then maps that result to a ReplyVerdict, looking at the received
 * bytes again only to tell a damaged frame from a good one with extra bytes behind it. It
 * therefore needs the same bytes that were decoded.
 */
#include "ConfigExchange.h"

#include "FrameCodec.h"

#include <algorithm>
#include <array>
#include <utility>

Bytes readRequestFrame(std::uint16_t deviceId)
{
    const std::array<std::uint8_t, 4> raw{0x00, kReadConfig, static_cast<std::uint8_t>(deviceId >> 8),
                                          static_cast<std::uint8_t>(deviceId & 0xFF)};
    return FrameCodec::asciiFrame(raw);
}

Bytes writeRequestFrame(std::span<const std::uint8_t> writeLayoutBlock)
{
    Bytes raw;
    raw.reserve(writeLayoutBlock.size() + 2);
    raw.push_back(0x00);
    raw.push_back(kWriteConfig);
    raw.insert(raw.end(), writeLayoutBlock.begin(), writeLayoutBlock.end());
    return FrameCodec::asciiFrame(raw);
}

ConfigReply decodeConfigReply(std::span<const std::uint8_t> received, int rowCount,
                              std::span<const std::uint8_t> sentBlock)
{
    ConfigReply reply;
    const std::size_t len = received.size();
    if (len == 0)
        return reply;

    // Set before the checks, so that each early return below reports a reception error unless a
    // later branch has chosen another kind.
    reply.kind = ReplyKind::ReceptionError;
    const FrameCodec::AsciiCheck check = FrameCodec::checkAsciiFrame(received);
    reply.frameStatus = check.status;
    if (check.status == FrameCodec::AsciiStatus::BadLrc) {
        reply.expectedChecksum = hexDigits(check.expectedLrc, 2);
        reply.receivedChecksum.assign(check.receivedLrcDigits.begin(), check.receivedLrcDigits.end());
    }
    if (check.status != FrameCodec::AsciiStatus::Ok)
        return reply;
    const Bytes& raw = check.body;
    // A valid frame must still hold an address and a function code, since raw[0] and raw[1] are
    // read next. frameStatus stays Ok on this return, which configReplyVerdict reports as
    // TooShort.
    if (raw.size() < 2)
        return reply;

    const std::uint8_t f = raw[1];
    reply.function = f;
    reply.address = raw[0];
    // The body: the raw reply without its function code, transducer address first.
    Bytes body;
    body.reserve(raw.size() - 1);
    body.push_back(raw[0]);
    body.insert(body.end(), raw.begin() + 2, raw.end());

    if (f == kReadConfig) {
        // The function code is already gone from body, so the 6 counts the address and five more
        // setting bytes. Two rows need 18 bytes; a negative rowCount counts as none.
        const std::size_t needed = 6 + 6 * static_cast<std::size_t>(rowCount < 0 ? 0 : rowCount);
        if (body.size() < needed)
            return reply;  // shorter than the map needs: a reception error, nothing is shown
        reply.kind = ReplyKind::ReadData;
        reply.block = std::move(body);
        return reply;
    }
    if (f == kWriteConfig) {
        if (sentBlock.empty()) {
            reply.kind = ReplyKind::WriteEchoNoBlock;
            return reply;
        }
        // Back into the write layout: identifier first, the address after it.
        Bytes echo(body.begin() + 1, body.end());
        // Two identifier bytes must be present, or the insert position below would lie past the
        // end.
        if (echo.size() < 2) {
            reply.kind = ReplyKind::WriteEchoDiffers;
            return reply;
        }
        // A body of 05 12 34 became 12 34 when its address was dropped, and is now 12 34 05, the
        // order in which sentBlock starts. This reverses writeLayoutToDeviceLayout.
        echo.insert(echo.begin() + 2, body[0]);
        // Only the sent length is compared: trailing bytes of a longer echo do not count.
        const bool same =
            echo.size() >= sentBlock.size() && std::equal(sentBlock.begin(), sentBlock.end(), echo.begin());
        reply.kind = same ? ReplyKind::WriteEchoMatch : ReplyKind::WriteEchoDiffers;
        return reply;
    }
    // Tested after the two known codes. The body must hold the address and both identifier bytes:
    // 05 12 34 gives reportedId 0x1234.
    if (f > 0x80) {
        if (body.size() < 3)
            return reply;  // no identifier to judge
        reply.kind = ReplyKind::Exception;
        reply.reportedId = static_cast<std::uint16_t>(body[1] * 256 + body[2]);
        return reply;
    }
    reply.kind = ReplyKind::Ignored;
    return reply;
}

ReplyVerdict configReplyVerdict(std::span<const std::uint8_t> received, const ConfigReply& reply,
                                const std::string& meaning)
{
    ReplyVerdict record;
    record.address = reply.address;
    switch (reply.kind) {
    case ReplyKind::NoReply:
        record.kind = FrameVerdict::NoReply;
        break;
    case ReplyKind::ReceptionError:
        switch (reply.frameStatus) {
        case FrameCodec::AsciiStatus::NoStart:
            record.kind = FrameVerdict::NoStart;
            break;
        case FrameCodec::AsciiStatus::NoStop:
            // Extra bytes after a complete frame can make the check of the whole buffer fail, here
            // for the stop and below for the checksum. Both cases ask whether a good frame comes
            // first, so that line noise behind it is not counted as a broken frame.
            record.kind =
                FrameCodec::goodAsciiFrameWithBytesAfter(received) ? FrameVerdict::TrailingBytes : FrameVerdict::NoStop;
            break;
        case FrameCodec::AsciiStatus::BadLrc:
            record.kind = FrameCodec::goodAsciiFrameWithBytesAfter(received) ? FrameVerdict::TrailingBytes
                                                                                : FrameVerdict::BadChecksum;
            record.expectedChecksum = reply.expectedChecksum;
            record.receivedChecksum = reply.receivedChecksum;
            break;
        // Status Ok also lands here, when the frame was sound but its content was too short for
        // decodeConfigReply to accept.
        default:  // shorter than a frame, or than the map needs
            record.kind = FrameVerdict::TooShort;
            break;
        }
        break;
    case ReplyKind::ReadData:
    case ReplyKind::WriteEchoMatch:
    case ReplyKind::WriteEchoNoBlock:
        record.kind = FrameVerdict::Good;
        break;
    case ReplyKind::WriteEchoDiffers:
        record.kind = FrameVerdict::EchoDiffers;
        break;
    case ReplyKind::Exception:
        record.kind = FrameVerdict::Exception;
        // The whole function byte is passed on, with its high bit still set.
        record.exceptionCode = reply.function;
        record.meaning = meaning;
        break;
    case ReplyKind::Ignored:
        record.kind = FrameVerdict::UnexpectedFunction;
        break;
    }
    return record;
}
