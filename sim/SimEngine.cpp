#include "SimEngine.h"

namespace sim {

namespace {

// The configuration exchange always runs at the tool's fixed line: 9600 baud, 7N2.
constexpr long kConfigLineBaud = 9600;

}  // namespace

SimEngine::SimEngine(const SimOptions& options) : options_(options), transducer_(options.setup)
{ }

EngineOutput SimEngine::receive(std::span<const std::uint8_t> bytes, double seconds)
{
    return handle(assembler_.feed(bytes), seconds);
}

EngineOutput SimEngine::lineIdle(double seconds)
{
    return handle(assembler_.lineIdle(), seconds);
}

bool SimEngine::nextReplyFaulty() const
{
    return options_.faultEvery <= 1 || (repliesAnswered_ + 1) % options_.faultEvery == 0;
}

EngineOutput SimEngine::handle(std::vector<Request> requests, double seconds)
{
    EngineOutput out;
    for (const Request& request : requests) {
        // Pacing follows the line the request came on, as it was before any write changes it.
        const std::uint8_t settingsBefore = transducer_.linkSettings();
        const bool faulty = nextReplyFaulty();
        std::optional<Reply> reply = transducer_.answer(request, seconds, faulty);
        if (reply)
            ++repliesAnswered_;
        if (reply && !(faulty && options_.silent)) {
            Transmission t;
            t.framing = reply->framing;
            t.frame = encodeFrame(reply->framing, reply->pdu, faulty ? options_.replyFaults : ReplyFaults{});
            const bool configExchange = request.pdu.size() >= 2 && request.pdu[0] == 0
                && (request.pdu[1] == kReadConfig || request.pdu[1] == kWriteConfig);
            if (options_.pace) {
                t.characterMicros = configExchange ? characterTimeMicros(kConfigLineBaud, 7, false, 2)
                                                   : characterTimeMicros(settingsBefore);
                t.requestWireMicros = static_cast<long>(request.wire.size()) * t.characterMicros;
            }
            if (faulty && options_.split && t.frame.size() > 1) {
                const auto half = static_cast<std::ptrdiff_t>(t.frame.size() / 2);
                t.pieces.push_back({options_.delayMs, Bytes(t.frame.begin(), t.frame.begin() + half)});
                t.pieces.push_back({options_.delayMs + kSplitPauseMs, Bytes(t.frame.begin() + half, t.frame.end())});
            } else {
                t.pieces.push_back({options_.delayMs, t.frame});
            }
            if (reply->imageWritten && transducer_.linkSettings() != settingsBefore)
                t.newSettings = transducer_.linkSettings();
            out.replies.push_back(std::move(t));
        }
        out.received.push_back(request);
    }
    return out;
}

}  // namespace sim
