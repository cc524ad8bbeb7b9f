/*
 * Builds benchmark inputs in a chain: a model number gives a register map, the map gives a poll
 * list and a data size, and the size gives a framed reply. The list and the size skip the same
 * hidden rows, so a reply of that size fits the list. Wire lengths and character times are plain
 * arithmetic, worked out without building a frame.
 */
#include "BenchData.h"

#include "ConfigBlock.h"
#include "ConfigFile.h"
#include "DeviceModel.h"
#include "FrameCodec.h"
#include "TextRules.h"

#include <stdexcept>

namespace bench {

RegisterMap modelMap(int modelId)
{
    const DeviceModel* model = findDeviceModel(modelId);
    // The next step dereferences the model, so an unknown number has to leave by exception here.
    if (!model)
        throw std::runtime_error("unknown device model");
    return defaultRegisterMap(*model);
}

QStringList pollListOf(const RegisterMap& map)
{
    QStringList list;
    for (qsizetype i = 0; i < map.registerRows.size(); ++i) {
        if (map.rowHidden[i] == 0)
            list << map.registerRows[i].name << map.registerRows[i].size;
    }
    return list;
}

int replyDataBytes(const RegisterMap& map)
{
    int bytes = 0;
    for (qsizetype i = 0; i < map.registerRows.size(); ++i) {
        if (map.rowHidden[i] == 0)
            bytes += static_cast<int>(parseDecimalText(map.registerRows[i].size));
    }
    return bytes;
}

QByteArray configFileBytes(int modelId, std::uint8_t linkSettings)
{
    return encodeConfigFile(makeConfigFileContents(static_cast<std::uint32_t>(modelId), modelMap(modelId),
                                                   {1, linkSettings, 2, NetworkMode::FourWire}));
}

Bytes replyPdu(int dataBytes)
{
    // The count is one byte, so it matches the data only for dataBytes from 0 to 255. With 4 the
    // data is 13 8F 13 9D, the codes 5007 and 5021.
    Bytes pdu{0x01, 0x04, static_cast<std::uint8_t>(dataBytes)};
    // Codes around the nominal 5000 (0x1388), varied so no two registers are alike.
    for (int i = 0; i < dataBytes; ++i)
        pdu.push_back(static_cast<std::uint8_t>(i % 2 == 0 ? 0x13 : (0x88 + 7 * i) & 0xFF));
    return pdu;
}

Bytes asciiReply(int dataBytes)
{
    return FrameCodec::asciiFrame(replyPdu(dataBytes));
}

Bytes rtuReply(int dataBytes)
{
    return FrameCodec::rtuFrame(replyPdu(dataBytes));
}

int requestCharacters(bool rtu)
{
    return rtu ? 8 : 17;
}

int replyCharacters(bool rtu, int dataBytes)
{
    // Address, function, count, data, then CRC (2 bytes) or LRC (as 2 digits) with ':' CR LF.
    const int body = 3 + dataBytes;
    // For 4 data bytes body is 7, which gives 9 in RTU and 1 + 2 * 8 + 2 = 19 in ASCII.
    return rtu ? body + 2 : 1 + 2 * (body + 1) + 2;
}

double characterMicros(std::uint8_t linkSettings)
{
    const double baud = LinkSettings::baudText(linkSettings & 0x0F).toDouble();
    if (baud <= 0)
        return 0.0;
    const int dataBits = LinkSettings::isRtu(linkSettings) ? 8 : 7;
    const int parityBit = ((linkSettings >> 5) & 3) >= 2 ? 1 : 0;
    const int stopBits = (linkSettings & LinkSettings::kTwoStopBits) ? 2 : 1;
    // For 0x15 (9600 baud, ASCII, no parity, two stop bits) the sum is 10 bits, about 1042
    // microseconds.
    return (1 + dataBits + parityBit + stopBits) * 1e6 / baud;
}

}  // namespace bench
