#pragma once

#include "Values.h"

#include <QStringList>

#include <span>

// The poll cycle hands a good reply to the decoder; whatever a parser accepted, decoding it must
// not read past it either. A 40-row poll list of every parameter and sizes 0..5.
inline void decodeGoodReply(std::span<const std::uint8_t> replyData)
{
    QStringList pollList;
    for (std::size_t k = 0; k < 40; ++k)
        pollList << kShortNames[k % kParameterCount] + QStringLiteral(")") << QString::number(k % 6);
    MonitorValues values;
    values.decodeValues(pollList, replyData);
    values.computeDerived(0.001);
    values.formatTexts(true, ConversionFactors{});
}
