/*
 * Keeps the rows and their hidden flags in two parallel lists, which append and clear change
 * together so that one index serves both, and formats register addresses.
 */
#include "RegisterMap.h"

int RegisterMap::listedCount() const
{
    int count = 0;
    for (std::uint8_t hidden : rowHidden) {
        if (hidden == 0)
            ++count;
    }
    return count;
}

void RegisterMap::clear()
{
    registerRows.clear();
    rowHidden.clear();
}

void RegisterMap::append(const RegisterEntry& entry, std::uint8_t hidden)
{
    registerRows.append(entry);
    rowHidden.append(hidden);
}

QString formatAddress(unsigned address, bool trailingBlank)
{
    // 0x12345 becomes "0x2345".
    QString text = QString::asprintf("0x%.4X", address & 0xFFFFu);
    if (trailingBlank)
        text += QLatin1Char(' ');
    return text;
}
