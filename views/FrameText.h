#pragma once

#include "FrameRecord.h"

#include <QString>

// How a frame record reads in the traffic list and in its saved copies.
namespace FrameText {

// hh:mm:ss.mmm of the record's local time.
QString time(const FrameRecord& frame);
QString direction(const FrameRecord& frame);
// ASCII frames as text, CR and LF and any other byte outside printable ASCII shown in angle
// brackets (<CR><LF>, <1B>); RTU frames as hex bytes.
QString bytes(const FrameRecord& frame);
// The transducer the exchange is with: the address a request went to, the address a reply was
// asked for (a reply from another names it in its verdict). Empty where the record names none, and
// for the broadcast address 0, which no one transducer answers.
QString address(const FrameRecord& frame);
// The verdict with its details; empty for a request.
QString verdict(const FrameRecord& frame);

}  // namespace FrameText
