/*
 * Turns bytes from the line into requests and requests into timed replies. Both entry points pass
 * what the shared assembler yields to handle(), which offers each request to the stations in order
 * until one answers. hears() filters by framing and line settings, nextReplyFaulty() decides
 * whether the reply is spoilt, and transmission() encodes and cuts it. Time comes in as an
 * argument, and delays go out as numbers for the caller to carry out.
 */
#include "SimEngine.h"

#include "DeviceSettings.h"

#include <utility>

namespace sim {

namespace {

// The configuration exchange always runs at the tool's fixed line: 9600 baud, 7N2.
constexpr long kConfigLineBaud = 9600;

}  // namespace

SimEngine::SimEngine(const SimOptions& options)
    : options_{options.replyFaults, options.silent, options.split,  options.faultEvery,
               options.delayMs,     options.pace,   options.lenient}
{
    // The order of the setups is the order of the stations; the first one must exist, as
    // speaksRtu() falls back on it.
    for (const TransducerSetup& setup : lineSetups(options))
        stations_.push_back({Transducer(setup), faultsAimedAt(options, setup.settings.address)});
}

EngineOutput SimEngine::receive(std::span<const std::uint8_t> bytes, double seconds,
                                const std::optional<LineSettings>& line)
{
    return handle(assembler_.feed(bytes), seconds, line);
}

EngineOutput SimEngine::lineIdle(double seconds, const std::optional<LineSettings>& line)
{
    // Silence gives up bytes that could only begin an unfinished RTU frame; an unfinished ASCII
    // frame stays pending.
    return handle(assembler_.lineIdle(), seconds, line);
}

bool SimEngine::hears(const Transducer& transducer, const Request& request,
                      const std::optional<LineSettings>& line) const
{
    if (options_.lenient)
        return true;
    const bool configExchange = request.framing == Framing::Ascii && request.pdu.size() >= 2 && request.pdu[0] == 0
        && (request.pdu[1] == kReadConfig || request.pdu[1] == kWriteConfig);
    if (configExchange)
        return true;
    const std::uint8_t own = transducer.linkSettings();
    // The framing must match even when the line's settings are unknown; only speed and stop bits
    // go unchecked then.
    if ((request.framing == Framing::Rtu) != LinkSettings::isRtu(own))
        return false;
    // A transducer at another speed or another number of stop bits hears only noise.
    if (!line)
        return true;
    const bool ownTwoStopBits = LinkSettings::stopBitsText(own) == QStringLiteral("2");
    // The low four bits of the settings byte select the speed.
    return line->baud == static_cast<unsigned>(LinkSettings::baudText(own & 0x0F).toUInt())
        && (line->stopBits == StopBits::Two) == ownTwoStopBits;
}

bool SimEngine::speaksRtu(std::uint8_t address) const
{
    const Station* speaker = &stations_.front();
    for (const Station& station : stations_)
        if (station.transducer.address() == address)
            speaker = &station;
    return LinkSettings::isRtu(speaker->transducer.linkSettings());
}

bool SimEngine::nextReplyFaulty(std::size_t index) const
{
    const Station& station = stations_.at(index);
    // With faultEvery 3, counts 0 and 1 give good replies and count 2 spoils the third; 0 and 1
    // both spoil every reply, and testing them first avoids a modulo by zero.
    return station.faultsAimed
        && (options_.faultEvery <= 1 || (station.repliesAnswered + 1) % options_.faultEvery == 0);
}

EngineOutput SimEngine::handle(std::vector<Request> requests, double seconds, const std::optional<LineSettings>& line)
{
    EngineOutput out;
    const bool several = stations_.size() > 1;
    for (const Request& request : requests) {
        if (several && !request.pdu.empty() && request.pdu[0] == 0)
            continue;
        // Addresses on the line are distinct, so at most one transducer answers.
        for (std::size_t index = 0; index < stations_.size(); ++index) {
            Station& station = stations_[index];
            if (!hears(station.transducer, request, line))
                continue;
            // Pacing follows the line the request came on, as it was before any write changes it.
            const std::uint8_t settingsBefore = station.transducer.linkSettings();
            // Asked before repliesAnswered goes up, since the count must still be that of the
            // earlier replies.
            const bool faulty = nextReplyFaulty(index);
            std::optional<Reply> reply = station.transducer.answer(request, seconds, faulty);
            if (!reply)
                continue;
            // A reply withheld by the silent fault counts too; otherwise the count would stay put
            // and every later reply would be withheld as well.
            ++station.repliesAnswered;
            if (!(faulty && options_.silent))
                out.replies.push_back(transmission(request, *reply, faulty, settingsBefore, station.transducer));
            break;
        }
    }
    // Moved only after the loop, which reads the requests by reference.
    out.received = std::move(requests);  // all of them, as they came
    return out;
}

Transmission SimEngine::transmission(const Request& request, const Reply& reply, bool faulty,
                                     std::uint8_t settingsBefore, const Transducer& from) const
{
    Transmission t;
    t.framing = reply.framing;
    // A good reply is encoded with default faults, so the configured ones touch only the replies
    // chosen for them.
    t.frame = encodeFrame(reply.framing, reply.pdu, faulty ? options_.replyFaults : ReplyFaults{});
    const bool configExchange = request.pdu.size() >= 2 && request.pdu[0] == 0
        && (request.pdu[1] == kReadConfig || request.pdu[1] == kWriteConfig);
    // Without pacing both times stay 0.
    if (options_.pace) {
        t.characterMicros = configExchange ? characterTimeMicros(kConfigLineBaud, 7, false, 2)
                                           : characterTimeMicros(settingsBefore);
        t.requestWireMicros = static_cast<long>(request.wire.size()) * t.characterMicros;
    }
    if (faulty && options_.split && t.frame.size() > 1) {
        // An odd length leaves the longer half for last: 17 bytes go as 8 and 9, with a delay of
        // 50 ms at 50 and 350 ms. A single byte is never split, as its first half would be empty.
        const auto half = static_cast<std::ptrdiff_t>(t.frame.size() / 2);
        t.pieces.push_back({options_.delayMs, Bytes(t.frame.begin(), t.frame.begin() + half)});
        t.pieces.push_back({options_.delayMs + kSplitPauseMs, Bytes(t.frame.begin() + half, t.frame.end())});
    } else {
        t.pieces.push_back({options_.delayMs, t.frame});
    }
    // answer() has already run, so `from` holds the new settings while settingsBefore holds the
    // old; a write that leaves them equal reports no change.
    if (reply.imageWritten && from.linkSettings() != settingsBefore)
        t.newSettings = from.linkSettings();
    return t;
}

}  // namespace sim
