#pragma once

#include "Bytes.h"
#include "ConfigBlock.h"
#include "FrameCodec.h"
#include "FunctionCodes.h"
#include "RegisterMap.h"

#include <cstdint>
#include <string>

// The frames a transducer answers the configuration exchange with, built here from the image
// and the map so that each test states only what differs.

// A read data reply: the device layout with the function code after the address.
inline Bytes readDataReply(const ConfigImage& image, const RegisterMap& map)
{
    Bytes body = buildDeviceBlock(image, map);
    body.insert(body.begin() + 1, kReadConfig);
    return FrameCodec::asciiFrame(body);
}

// A refusal of `function` (with its 0x80 bit) by the transducer whose identifier is `id`.
inline Bytes exceptionReply(int function, int id)
{
    const Bytes body{0x01, static_cast<std::uint8_t>(function), static_cast<std::uint8_t>(id >> 8),
                     static_cast<std::uint8_t>(id & 0xFF)};
    return FrameCodec::asciiFrame(body);
}

// The raw bytes of an ASCII frame (the LRC pair left out).
inline Bytes rawOf(const std::string& frame)
{
    Bytes raw;
    for (std::size_t j = 1; j + 4 < frame.size(); j += 2)
        raw.push_back(FrameCodec::digitsToByte(static_cast<std::uint8_t>(frame[j]),
                                               static_cast<std::uint8_t>(frame[j + 1])));
    return raw;
}

// The echo a transducer at `address` sends for the write request `raw`.
inline Bytes echoOf(const Bytes& raw, std::uint8_t address)
{
    Bytes echo{address, kWriteConfig, raw[2], raw[3]};
    echo.insert(echo.end(), raw.begin() + 5, raw.end());
    return FrameCodec::asciiFrame(echo);
}
