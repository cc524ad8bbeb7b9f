#include "ConfigExchange.h"

#include "FrameCodec.h"

#include <array>

Bytes readRequestFrame(std::uint16_t deviceId)
{
    const std::array<std::uint8_t, 4> raw{0x00, kReadConfig, static_cast<std::uint8_t>(deviceId >> 8),
                                          static_cast<std::uint8_t>(deviceId & 0xFF)};
    return FrameCodec::asciiFrame(raw);
}

Bytes writeRequestFrame(const QByteArray& writeLayoutBlock)
{
    Bytes raw;
    raw.reserve(static_cast<std::size_t>(writeLayoutBlock.size()) + 2);
    raw.push_back(0x00);
    raw.push_back(kWriteConfig);
    for (char c : writeLayoutBlock)
        raw.push_back(static_cast<std::uint8_t>(c));
    return FrameCodec::asciiFrame(raw);
}

ConfigReply decodeConfigReply(std::span<const std::uint8_t> received, int rowCount,
                              const QByteArray& sentBlock)
{
    ConfigReply reply;
    const std::size_t len = received.size();
    if (len == 0)
        return reply;

    reply.kind = ReplyKind::ReceptionError;
    const FrameCodec::AsciiCheck check = FrameCodec::checkAsciiFrame(received);
    if (check.status != FrameCodec::AsciiStatus::Ok)
        return reply;
    const Bytes& raw = check.body;
    if (raw.size() < 2)
        return reply;

    const std::uint8_t f = raw[1];
    reply.function = f;
    reply.address = raw[0];
    // The body: the raw reply without its function code, transducer address first.
    QByteArray body;
    body.reserve(static_cast<qsizetype>(raw.size()) - 1);
    body.append(static_cast<char>(raw[0]));
    for (std::size_t k = 2; k < raw.size(); ++k)
        body.append(static_cast<char>(raw[k]));

    if (f == kReadConfig) {
        const qsizetype needed = 6 + 6 * static_cast<qsizetype>(rowCount < 0 ? 0 : rowCount);
        if (body.size() < needed)
            return reply;  // shorter than the map needs: a reception error, nothing is shown
        reply.kind = ReplyKind::ReadData;
        reply.block = body;
        return reply;
    }
    if (f == kWriteConfig) {
        if (sentBlock.isEmpty()) {
            reply.kind = ReplyKind::WriteEchoNoBlock;
            return reply;
        }
        // Back into the write layout: identifier first, the address after it.
        QByteArray echo = body.mid(1);
        if (echo.size() < 2) {
            reply.kind = ReplyKind::WriteEchoDiffers;
            return reply;
        }
        echo.insert(2, body[0]);
        const bool same = echo.size() >= sentBlock.size() && echo.left(sentBlock.size()) == sentBlock;
        reply.kind = same ? ReplyKind::WriteEchoMatch : ReplyKind::WriteEchoDiffers;
        return reply;
    }
    if (f > 0x80) {
        if (body.size() < 3)
            return reply;  // no identifier to judge
        reply.kind = ReplyKind::Exception;
        reply.reportedId = static_cast<std::uint16_t>(static_cast<std::uint8_t>(body[1]) * 256 +
                                                      static_cast<std::uint8_t>(body[2]));
        return reply;
    }
    reply.kind = ReplyKind::Ignored;
    return reply;
}
