// Bytes from a Modbus TCP peer into the MBAP scanner, and line frames into the gateway's
// taking apart: nothing may be read out of bounds, a frame found must be exactly the bytes it
// came from, and a line frame taken apart must be rebuilt byte for byte.
#include "MbapCodec.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void checkScan(std::span<const std::uint8_t> bytes)
{
    const MbapScan scan = scanMbap(bytes);
    const std::size_t size = bytes.size();
    const bool wrongProtocol = size >= 4 && (bytes[2] != 0 || bytes[3] != 0);
    const std::size_t declared = size >= 6 ? (std::size_t{bytes[4]} << 8 | bytes[5]) : 0;
    switch (scan.status) {
    case MbapScan::Status::Complete: {
        const MbapFrame& frame = scan.frame;
        if (wrongProtocol || scan.length > size || frame.pdu.empty() || frame.pdu.size() > kMaxMbapPdu
            || frame.pdu.size() + kMbapHeaderSize != scan.length || scan.length != 6 + declared)
            std::abort();
        if (frame.transaction != (bytes[0] << 8 | bytes[1]) || frame.unit != bytes[6]
            || !std::equal(frame.pdu.begin(), frame.pdu.end(), bytes.begin() + kMbapHeaderSize))
            std::abort();
        // The frame alone is the same frame, and encoding it gives its bytes back.
        const auto whole = bytes.first(scan.length);
        if (scanMbap(whole).status != MbapScan::Status::Complete)
            std::abort();
        const Bytes encoded = encodeMbap(frame.transaction, frame.unit, frame.pdu);
        if (!std::equal(encoded.begin(), encoded.end(), whole.begin(), whole.end()))
            std::abort();
        break;
    }
    case MbapScan::Status::NeedMore:
        // Only a header still arriving, or a good header whose frame has not all come.
        if (wrongProtocol || (size >= 6 && (declared < 2 || declared > kMaxMbapPdu + 1 || size >= 6 + declared)))
            std::abort();
        break;
    case MbapScan::Status::Invalid:
        if (size < 4 || (!wrongProtocol && size < 6))
            std::abort();
        break;
    }
}

void checkLineFrame(std::span<const std::uint8_t> bytes, bool rtu)
{
    const auto taken = linePduOf(bytes, rtu);
    if (!taken)
        return;
    if (taken->pdu.empty())
        std::abort();
    const Bytes rebuilt = lineFrameOf(taken->address, taken->pdu, rtu);
    if (!std::equal(rebuilt.begin(), rebuilt.end(), bytes.begin(), bytes.end()))
        std::abort();
    // What the gateway sends on: the same PDU under MBAP.
    if (taken->pdu.size() <= kMaxMbapPdu) {
        const MbapScan scan = scanMbap(encodeMbap(7, taken->address, taken->pdu));
        if (scan.status != MbapScan::Status::Complete || scan.frame != MbapFrame{7, taken->address, taken->pdu})
            std::abort();
    }
}

// A stream's whole frames taken out: re-encoded, they and what stays are the stream's start.
void checkStream(std::span<const std::uint8_t> bytes)
{
    Bytes pending(bytes.begin(), bytes.end());
    Bytes rebuilt;
    for (const MbapFrame& frame : takeMbapFrames(pending)) {
        const Bytes encoded = encodeMbap(frame.transaction, frame.unit, frame.pdu);
        rebuilt.insert(rebuilt.end(), encoded.begin(), encoded.end());
    }
    rebuilt.insert(rebuilt.end(), pending.begin(), pending.end());
    if (rebuilt.size() > bytes.size() || !std::equal(rebuilt.begin(), rebuilt.end(), bytes.begin()))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    checkScan(bytes);
    checkStream(bytes);
    checkLineFrame(bytes, true);
    checkLineFrame(bytes, false);
    return 0;
}
