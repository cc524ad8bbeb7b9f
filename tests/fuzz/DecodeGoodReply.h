#pragma once

#include "Values.h"

#include <QStringList>

#include <span>

// The poll cycle hands a good reply to the decoder; whatever a parser accepted, decoding it must
// not read past it either. A 40-row poll list of every parameter and sizes 0..5.
inline void decodeGoodReply(std::span<const std::uint8_t> replyData)
{
    // The same list every time, so it is built once rather than once per reply.
    static const QStringList pollList = [] {
        QStringList list;
        for (std::size_t k = 0; k < 40; ++k)
            list << kShortNames[k % kParameterCount] + QStringLiteral(")") << QString::number(k % 6);
        return list;
    }();
    MonitorValues values;
    values.decodeValues(pollList, replyData);
    values.computeDerived(0.001);
    values.formatTexts(true, ConversionFactors{});
}
