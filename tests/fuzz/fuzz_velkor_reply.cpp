// Whatever a transducer (or line noise) leaves in the port by the reply deadline is judged here:
// the decoder must stay within the received bytes and give a consistent verdict.
#include "ConfigExchange.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // First byte: rows of the map the window holds; second: how long the block of the last write was.
    const int rowCount = data[0] % 64;
    const int sentLength = data[1] % 80;
    Bytes sent;
    for (int i = 0; i < sentLength; ++i)
        sent.push_back(static_cast<std::uint8_t>(i * 7));
    const std::span<const std::uint8_t> received(data + 2, size - 2);
    const ConfigReply reply = decodeConfigReply(received, rowCount, sent);
    if (reply.kind == ReplyKind::ReadData && reply.block.size() < 6 + 6 * static_cast<std::size_t>(rowCount))
        std::abort();
    if (reply.kind == ReplyKind::NoReply && !received.empty())
        std::abort();
    return 0;
}
