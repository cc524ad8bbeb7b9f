#include "TextRules.h"

#include <QByteArray>

#include <charconv>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace {

bool isBlank(QChar c)
{
    // The blanks the C library skips before a number.
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

int hexDigitValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// What strtol and strtoul take before the digits: blanks, then one optional sign. Returns whether
// the sign was a minus; `i` is left on the first character after them.
bool skipBlanksAndSign(const QString& text, qsizetype& i)
{
    const qsizetype n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    return negative;
}

}  // namespace

unsigned parseHexText(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // A sign is taken as strtoul takes it: "-1" is the largest value, never a small address.
    const bool negative = skipBlanksAndSign(text, i);
    if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') && i + 2 < n
        && hexDigitValue(text[i + 2]) >= 0)
        i += 2;
    // Saturate like a 32-bit strtoul, so an overlong address never wraps into a small valid one.
    unsigned long long value = 0;
    for (; i < n; ++i) {
        const int digit = hexDigitValue(text[i]);
        if (digit < 0)
            break;
        value = value * 16 + static_cast<unsigned>(digit);
        if (value > UINT_MAX)
            value = static_cast<unsigned long long>(UINT_MAX) + 1;
    }
    if (value > UINT_MAX)
        return UINT_MAX;
    const unsigned result = static_cast<unsigned>(value);
    return negative ? 0u - result : result;
}

long parseDecimalText(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    const bool negative = skipBlanksAndSign(text, i);
    // Accumulate negatively so LONG_MIN is reachable; saturate like strtol.
    long value = 0;
    bool overflow = false;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const long digit = text[i].unicode() - u'0';
        if (!overflow) {
            if (value < (LONG_MIN + digit) / 10)
                overflow = true;
            else
                value = value * 10 - digit;
        }
    }
    if (overflow)
        return negative ? LONG_MIN : LONG_MAX;
    if (negative)
        return value;
    return value == LONG_MIN ? LONG_MAX : -value;
}

double parseRealText(const QString& text)
{
    // Numbers in the files and the window always use a point: read them in the "C" locale,
    // whatever the user's locale says (Qt applications adopt the environment's locale).
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const QByteArray bytes = text.toUtf8();
    return strtod_l(bytes.constData(), nullptr, cLocale);
}

QString formatFixed(double value, int decimals)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return QString();
    return QString::fromLatin1(buffer, result.ptr - buffer);
}
