// Whatever the line holds at a poll tick reaches the ASCII reply parser: it must stay within the
// received bytes, and its verdict and reply data must agree with each other.
#include "DecodeGoodReply.h"
#include "ModbusMaster.h"
#include "Values.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> received(data, size);
    Bytes replyData;
    const ReplyJudgement judgement = parseAsciiReply(received, replyData);
    if (judgement.ok()) {
        if (size < 11 || data[0] != ':' || data[size - 1] != '\n')
            std::abort();
        // Address and function, then at most one byte per digit pair before the LRC.
        if (replyData.size() < 2 || replyData.size() > 2 + (size - 11) / 2 || replyData[1] >= 0x80)
            std::abort();
        decodeGoodReply(replyData);
    } else if (judgement.status == ReplyStatus::Exception) {
        if (replyData.size() != 4 || replyData[1] < 0x80 || replyData[2] != 0 || replyData[3] != 0)
            std::abort();
    } else if (!replyData.empty()) {
        std::abort();
    }
    if (!judgement.ok() && replyStatusMessage(judgement).isEmpty())
        std::abort();
    // The one verdict agrees with the judgement: a reply the cycle takes is counted good, and
    // nothing else is; at the expected length of any plan.
    const std::size_t expected = expectedReplyLength(size > 0 ? data[0] : 0, false);
    const JudgedReply judged = judgeReply(received, false, 1, expected);
    if (judged.judgement != judgement || (countedAs(judged.verdict.kind) == ReplyCount::Good) != judgement.ok())
        std::abort();
    return 0;
}
