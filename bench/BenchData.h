#pragma once

#include "Bytes.h"
#include "RegisterMap.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>

// Inputs the benchmarks and the poll harness share, all made with the project's own code: the
// default map of a device model, the configuration file the configuration tool would save for
// it, and the reply a transducer would send to the monitor's poll of that map.
namespace bench {

// Model 300 lists 26 rows, model 401 lists 37 (46 rows with the nine hidden setup rows).
RegisterMap modelMap(int modelId);

// The monitor's poll list of a map: name, size, name, size, ... of the listed rows.
QStringList pollListOf(const RegisterMap& map);
// Data bytes a transducer returns for that poll list (the sum of the row sizes).
int replyDataBytes(const RegisterMap& map);

// The ".dat" file of the model's default map: address 1, the given link settings byte, cell
// size 2, four-wire network.
QByteArray configFileBytes(int modelId, std::uint8_t linkSettings);

// Address, function 4, byte count, then a deterministic spread of register data.
Bytes replyPdu(int dataBytes);
// The same reply as it arrives in ASCII framing (':' ... LRC CR LF) or RTU framing (... CRC).
Bytes asciiReply(int dataBytes);
Bytes rtuReply(int dataBytes);

// Characters on the wire for one poll: the request (17 ASCII characters or 8 RTU bytes) plus the
// reply of `dataBytes` data bytes.
int requestCharacters(bool rtu);
int replyCharacters(bool rtu, int dataBytes);
// Microseconds of one character on the line a settings byte describes (start bit, 7 data bits
// in ASCII mode or 8 in RTU, parity bit when even or odd, one or two stop bits).
double characterMicros(std::uint8_t linkSettings);

}  // namespace bench
