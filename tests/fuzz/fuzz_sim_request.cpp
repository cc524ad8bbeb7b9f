// Arbitrary bytes from the line into the simulator's frame assembler and answers: whatever
// arrives, nothing may be read out of bounds, and every reply must be a well-formed frame.
#include "SimEngine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte picks the transducer, so that every model's map and the empty one are fed.
    // Building one costs far more than a run, so each kind is built once and copied.
    static std::unique_ptr<sim::SimEngine> prototypes[256];
    std::uint8_t kind = 0;
    if (size > 0) {
        kind = data[0];
        ++data;
        --size;
    }
    std::unique_ptr<sim::SimEngine>& prototype = prototypes[kind];
    if (!prototype) {
        static const int models[] = {100, 200, 300, 400, 401, 555};
        sim::SimOptions options;
        options.setup.modelId = models[kind % 6];
        options.setup.settings.address = static_cast<std::uint8_t>((kind >> 3 & 1) ? 0 : 1);
        options.split = kind & 0x40;
        options.replyFaults.noCr = kind & 0x80;
        prototype = std::make_unique<sim::SimEngine>(options);
    }
    sim::SimEngine engine = *prototype;
    // Feed in uneven pieces, with the line going quiet now and then, as a serial line delivers.
    std::size_t at = 0;
    double seconds = 0;
    while (at < size) {
        const std::size_t piece = 1 + (data[at] % 97);
        const std::size_t n = piece < size - at ? piece : size - at;
        auto out = engine.receive(std::span<const std::uint8_t>(data + at, n), seconds);
        if (data[at] % 5 == 0) {
            auto idle = engine.lineIdle(seconds);
            out.replies.insert(out.replies.end(), std::make_move_iterator(idle.replies.begin()),
                               std::make_move_iterator(idle.replies.end()));
        }
        for (const sim::Transmission& t : out.replies) {
            if (t.frame.empty())
                std::abort();
            if (t.framing == sim::Framing::Ascii && (t.frame.front() != ':' || t.frame.back() != '\n'))
                std::abort();
        }
        if (engine.pendingBytes() > sim::FrameAssembler::kMaxAsciiFrame + 1024)
            std::abort();
        at += n;
        seconds += 0.05;
    }
    engine.lineIdle(seconds);
    return 0;
}
