/*
 * Sorts verdicts into the statistics counters and builds the traffic records of an exchange. The
 * functions keep no state: the same ReplyVerdict supplies the kind to count and the details to
 * list.
 */
#include "ReplyVerdict.h"

ReplyCount countedAs(FrameVerdict verdict)
{
    switch (verdict) {
    case FrameVerdict::Request:
    case FrameVerdict::Good:
    // Deliberate: the monitor takes a well-formed reply whatever address it names, and shows and
    // logs its values; the list marks it, the counters count it with the replies it took.
    case FrameVerdict::WrongAddress:
        return ReplyCount::Good;
    case FrameVerdict::NoReply:
        return ReplyCount::NoReply;
    case FrameVerdict::BadChecksum:
        return ReplyCount::BadChecksum;
    case FrameVerdict::Exception:
        return ReplyCount::Exception;
    // Named one by one without a default, so a compiler that checks switches can point out a
    // verdict added later; until it is placed, it counts as malformed.
    case FrameVerdict::TooShort:
    case FrameVerdict::TrailingBytes:
    case FrameVerdict::NoStart:
    case FrameVerdict::NoStop:
    case FrameVerdict::EchoDiffers:
    case FrameVerdict::UnexpectedFunction:
        break;
    }
    return ReplyCount::Malformed;
}

FrameRecord requestRecord(std::span<const std::uint8_t> frame, bool rtu, std::int64_t timeMs)
{
    FrameRecord record;
    record.timeMs = timeMs;
    record.direction = FrameDirection::Sent;
    record.rtu = rtu;
    // Copied because a span owns nothing: the record stays valid after the caller reuses its
    // buffer.
    record.bytes.assign(frame.begin(), frame.end());
    return record;
}

FrameRecord replyRecord(std::span<const std::uint8_t> received, const ReplyVerdict& verdict, bool rtu,
                        std::int64_t timeMs)
{
    FrameRecord record;
    record.timeMs = timeMs;
    record.direction = FrameDirection::Received;
    record.rtu = rtu;
    // An empty span, as after silence, gives a record without bytes; the verdict still tells what
    // happened.
    record.bytes.assign(received.begin(), received.end());
    // The details are copied whatever the kind, so a reader must check the verdict before using,
    // say, exceptionCode.
    record.verdict = verdict.kind;
    record.address = verdict.address;
    record.expectedAddress = verdict.expectedAddress;
    record.exceptionCode = verdict.exceptionCode;
    record.meaning = verdict.meaning;
    record.expectedChecksum = verdict.expectedChecksum;
    record.receivedChecksum = verdict.receivedChecksum;
    return record;
}
