#pragma once

#include "LineSettings.h"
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

// Everything the simulated transducers on one line do between the bytes they receive and the
// bytes they send, without touching a file or a clock: the program feeds it and carries out what
// it returns. Each request is for the transducer at its address; with several on the line, a
// request to address 0 (a broadcast, or the configuration exchange) draws no answer, since on a
// real line nobody answers a broadcast and the exchange's answers would all collide.
class SimEngine {
public:
    explicit SimEngine(const SimOptions& options);

    // Bytes from the line at `seconds` after start. `line`: how the client has set the line (none
    // when that cannot be seen); a transducer answers only on a line set as it is set, and only
    // in its own framing, unless the options are lenient. The configuration exchange is answered
    // whatever its settings, as the configuration tool always speaks 9600 7N2 to address 0.
    EngineOutput receive(std::span<const std::uint8_t> bytes, double seconds,
                         const std::optional<LineSettings>& line = std::nullopt);
    // The line has been quiet for a while.
    EngineOutput lineIdle(double seconds, const std::optional<LineSettings>& line = std::nullopt);

    // The first transducer on the line: the only one of the single form.
    const Transducer& transducer() const { return stations_.front().transducer; }
    std::size_t transducerCount() const { return stations_.size(); }
    const Transducer& transducer(std::size_t index) const { return stations_.at(index).transducer; }
    // Whether the faults spoil the next reply of transducer `index`: every reply, or every N-th
    // of its own with --fault-every N; never one of a transducer the faults are not aimed at.
    bool nextReplyFaulty(std::size_t index = 0) const;
    // Whether the transducer at `address` speaks RTU (the first one's framing for an address
    // nobody has): the framing a gateway in front of the line turns a request into.
    bool speaksRtu(std::uint8_t address) const;
    // Received bytes not yet part of a frame.
    std::size_t pendingBytes() const { return assembler_.pendingBytes(); }

    // Pause between the two halves of a split reply.
    static constexpr int kSplitPauseMs = 300;

private:
    EngineOutput handle(std::vector<Request> requests, double seconds, const std::optional<LineSettings>& line);
    // Whether `transducer` hears `request` on a line set as `line` is.
    bool hears(const Transducer& transducer, const Request& request, const std::optional<LineSettings>& line) const;
    // The reply of `from` as it goes on the wire, cut into pieces.
    Transmission transmission(const Request& request, const Reply& reply, bool faulty, std::uint8_t settingsBefore,
                              const Transducer& from) const;

    struct Station {
        Transducer transducer;
        bool faultsAimed = true;             // --fault-address: the faults hit this one
        unsigned long repliesAnswered = 0;  // counts its replies for --fault-every
    };

    // What the engine follows of the options: only these, so that an engine is cheap to copy.
    struct Behaviour {
        ReplyFaults replyFaults;
        bool silent = false;
        bool split = false;
        unsigned faultEvery = 0;
        int delayMs = 0;
        bool pace = false;
        bool lenient = false;
    };

    Behaviour options_;
    FrameAssembler assembler_;
    std::vector<Station> stations_;
};

}  // namespace sim
