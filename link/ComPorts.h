#pragma once

#include <functional>
#include <string>
#include <vector>

// Maps the programs' port names "COM1".."COM8" to device files or network lines. QZV_COMn, when
// set, names the device of COMn (or its network line, "tcp://HOST:PORT" or
// "modbus-tcp://HOST:PORT"); otherwise COMn is the n-th serial device of the machine in the order
// /dev/ttyUSB*, /dev/ttyACM*, /dev/ttyS* (a ttyS without a UART behind it is skipped),
// enumerated once per process.
namespace ComPorts {

// The device file for "COMn"; a name that is not COM1..COM8 comes back unchanged; empty when
// COMn has no device.
std::string devicePath(const std::string& portName);

// The serial devices of the machine in COM order (the enumeration above, cached).
const std::vector<std::string>& machineDevices();

// A stable /dev/serial/by-id name that links to `devicePath`, empty when none.
// (The full path of the link, e.g. /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0.)
std::string stableName(const std::string& devicePath);

// The Russian reason an open failed with `errorNumber` (an errno, or a negative getaddrinfo code
// for a host name that did not resolve), for the port list's tooltip. Empty for 0.
std::string openFailureReason(int errorNumber);
// The same reason in English, for the command line's messages.
std::string openErrorText(int errorNumber);

// The port list's tooltip for "COM1".."COM8" or "НЕТ": the device behind the name, its stable
// /dev/serial/by-id name where it has one, and why its last open failed (`lastOpenErrno`, 0 when
// it did not fail), one per line. Both programs show the same text.
std::string portToolTip(const std::string& portName, int lastOpenErrno);

// The enumeration's order, on names without folder (as in a /dev listing): ttyUSB*, then
// ttyACM*, then the ttyS* for which `hasUart` holds, each group by its number; other names are
// left out.
std::vector<std::string> comOrder(const std::vector<std::string>& names,
                                  const std::function<bool(const std::string&)>& hasUart);

// stableName over another folder of links (tests use a temporary one).
std::string stableNameIn(const std::string& linkFolder, const std::string& devicePath);

}  // namespace ComPorts
