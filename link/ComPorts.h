#pragma once

#include <string>
#include <vector>

// Maps the programs' port names "COM1".."COM8" to device files. QZV_COMn, when set, names the
// device of COMn; otherwise COMn is the n-th serial device of the machine in the order
// /dev/ttyUSB*, /dev/ttyACM*, /dev/ttyS* (a ttyS without a UART behind it is skipped),
// enumerated once per process.
namespace ComPorts {

// The device file for "COMn"; a name that is not COM1..COM8 comes back unchanged; empty when
// COMn has no device.
std::string devicePath(const std::string& portName);

// The serial devices of the machine in COM order (the enumeration above, cached).
const std::vector<std::string>& machineDevices();

// A stable /dev/serial/by-id name that links to `devicePath`, empty when none.
std::string stableName(const std::string& devicePath);

// The Russian reason an open failed with `errorNumber`, for the port list's tooltip.
std::string openFailureReason(int errorNumber);

} // namespace ComPorts
