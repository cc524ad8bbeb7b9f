#include "ModbusMaster.h"

#include "LinePort.h"

// Kept apart from the frame code so programs that only build and parse frames (the fuzz targets,
// the unit tests) do not pull in the port.

void writeFrame(LinePort& port, const Bytes& frame)
{
    // A failed write is not reported: it shows up at the next tick as an empty buffer.
    port.write(frame);
}

Bytes readReceived(LinePort& port)
{
    return port.readAvailable(kReceiveBufferSize);
}
