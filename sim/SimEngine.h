#pragma once

#include "SimFrames.h"
#include "SimOptions.h"
#include "Transducer.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sim {

// One reply on its way out: the whole frame as it goes on the wire, cut into the pieces the
// faults and the delay call for.
struct Transmission {
    struct Piece {
        int afterMs;  // from the moment the request was taken
        Bytes bytes;
    };
    Framing framing = Framing::Ascii;
    Bytes frame;
    std::vector<Piece> pieces;
    long characterMicros = 0;  // 0: as fast as the line takes them
    // Paced: the time the request itself spent on the wire, which a pseudo-terminal does not
    // take; the reply waits for it as a transducer waits for the request's last character.
    long requestWireMicros = 0;
    std::optional<std::uint8_t> newSettings;  // a write changed the line: set it once sent
};

struct EngineOutput {
    std::vector<Request> received;
    std::vector<Transmission> replies;
};

// Everything the simulated transducer does between the bytes it receives and the bytes it sends,
// without touching a file or a clock: the program feeds it and carries out what it returns.
class SimEngine {
public:
    explicit SimEngine(const SimOptions& options);

    // Bytes from the line at `seconds` after start.
    EngineOutput receive(std::span<const std::uint8_t> bytes, double seconds);
    // The line has been quiet for a while.
    EngineOutput lineIdle(double seconds);

    const Transducer& transducer() const { return transducer_; }
    // Whether the faults spoil the next reply: every reply, or every N-th with --fault-every N.
    bool nextReplyFaulty() const;
    // Received bytes not yet part of a frame.
    std::size_t pendingBytes() const { return assembler_.pendingBytes(); }

    // Pause between the two halves of a split reply.
    static constexpr int kSplitPauseMs = 300;

private:
    EngineOutput handle(std::vector<Request> requests, double seconds);

    SimOptions options_;
    FrameAssembler assembler_;
    Transducer transducer_;
    unsigned long repliesAnswered_ = 0;  // counts replies for --fault-every
};

}  // namespace sim
