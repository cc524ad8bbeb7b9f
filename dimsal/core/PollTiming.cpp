/*
 * Poll timing is worked out here by functions that keep no state. One pair turns a register count
 * and baud rate into a minimum period, the text overload parsing the rate and handing it to the
 * numeric one. The rest read a typed record time field by field, stopping at the first
 * unacceptable one, and format times through one shared layout.
 */
#include "PollTiming.h"

#include "RegisterMap.h"
#include "TextRules.h"

#include <climits>

std::uint32_t computeMinPollPeriod(unsigned registerCount, long baud, bool rtuMode)
{
    if (baud <= 0)
        baud = kSlowestBaud;
    // Request and reply are each about (n + 11) characters of 10 bits; ASCII sends two
    // characters per byte.
    std::uint64_t t = (static_cast<std::uint64_t>(registerCount) + 11) * 10000 / static_cast<std::uint64_t>(baud);
    t *= 2;
    if (!rtuMode)
        t *= 2;
    // Division truncates at each step: 10 registers at 9600 baud give 21, doubled to 42, so 50 ms
    // in RTU; ASCII reaches 84, so 100 ms.
    const std::uint64_t period = (t / 50 + 1) * 50;
    return period > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(period);
}

std::uint32_t computeMinPollPeriod(unsigned registerCount, const QString& baudText, bool rtuMode)
{
    return computeMinPollPeriod(registerCount, parseDecimalText(baudText), rtuMode);
}

namespace {

// One field as C's atoi reads it, kept within int so the duration arithmetic cannot overflow.
int fieldNumber(const QString& field)
{
    const long value = parseDecimalText(field);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

RecordTime parseRecordTime(const QString& text)
{
    // Every early return leaves ok false but keeps the fields read so far, so "25:10:00" comes
    // back with hours 25 and minutes 0.
    RecordTime result;
    const qsizetype firstColon = text.indexOf(u':');
    const QString hoursField = firstColon < 0 ? text : text.left(firstColon);
    // Only a zero-length field is rejected; one holding just blanks passes and reads as 0.
    if (hoursField.isEmpty())
        return result;
    result.hours = fieldNumber(hoursField);
    if (result.hours > 24 || firstColon < 0)
        return result;

    const QString rest = text.mid(firstColon + 1);
    const qsizetype secondColon = rest.indexOf(u':');
    const QString minutesField = secondColon < 0 ? rest : rest.left(secondColon);
    if (minutesField.isEmpty())
        return result;
    result.minutes = fieldNumber(minutesField);
    if (result.minutes > 60 || secondColon < 0)
        return result;

    const QString secondsField = rest.mid(secondColon + 1);
    if (secondsField.isEmpty())
        return result;
    result.seconds = fieldNumber(secondsField);
    if (result.seconds > 60)
        return result;

    result.ok = true;
    return result;
}

QString formatRecordTime(int hours, int minutes, int seconds)
{
    return QString::asprintf("%.2d : %.2d : %.2d", hours, minutes, seconds);
}

QString formatRemainingTime(long long secondsLeft)
{
    if (secondsLeft <= 0)
        return formatRecordTime(0, 0, 0);
    // Hours are not wrapped at a day: 3725 seconds gives "01 : 02 : 05", 90000 gives "25 : 00 :
    // 00".
    const auto hours = static_cast<int>(secondsLeft / 3600);
    const auto minutes = static_cast<int>(secondsLeft / 60 % 60);
    const auto seconds = static_cast<int>(secondsLeft % 60);
    return formatRecordTime(hours, minutes, seconds);
}
