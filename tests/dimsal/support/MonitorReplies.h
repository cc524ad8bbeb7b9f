#pragma once

#include "Bytes.h"
#include "FrameCodec.h"
#include "Values.h"

#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>

// The reply data (address, function, data bytes) a transducer gives for `pollList`: each row
// carries the code of its parameter (0 when not given), big-endian in the row's size.
inline Bytes replyData(const QStringList& pollList, const std::map<int, std::uint32_t>& codes, std::uint8_t address = 1)
{
    Bytes data{address, 0x04};
    for (qsizetype k = 0; k + 1 < pollList.size(); k += 2) {
        const int size = pollList[k + 1].toInt();
        const std::optional<int> j = matchShortName(pollList[k]);
        const auto it = j ? codes.find(*j) : codes.end();
        const std::uint32_t code = it != codes.end() ? it->second : 0;
        for (int b = size - 1; b >= 0; --b)
            data.push_back(static_cast<std::uint8_t>(b < 4 ? code >> (8 * b) : 0));
    }
    return data;
}

// A whole reply frame: the data with its byte count, framed.
inline Bytes replyFrame(const Bytes& data, bool rtu)
{
    Bytes body{data[0], data[1], static_cast<std::uint8_t>(data.size() - 2)};
    body.insert(body.end(), data.begin() + 2, data.end());
    return rtu ? FrameCodec::rtuFrame(body) : FrameCodec::asciiFrame(body);
}
