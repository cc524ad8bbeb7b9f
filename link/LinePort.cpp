#include "LinePort.h"

#include "ComPorts.h"
#include "LineAddress.h"
#include "ModbusTcpLine.h"
#include "SerialDevice.h"
#include "TcpLine.h"

#include <cerrno>

LinePort::LinePort(Use use) : use_(use)
{ }

LinePort::~LinePort() = default;

bool LinePort::open(const std::string& portName)
{
    // A transport still open here would keep its device locked or its connection busy for the
    // rest of the program; the callers close first, this only guards against a slip.
    close();

    const std::string name = portName.rfind('/', 0) == 0 ? portName : ComPorts::devicePath(portName);
    const auto address = parseLineAddress(name);
    int error = ENOENT;
    if (!address) {
        // A network name that is malformed: nothing to connect to.
    } else if (address->kind == LineAddress::Kind::Device) {
        transport_ = SerialDevice::open(address->device, use_ == Use::Configuration, error);
    } else if (address->kind == LineAddress::Kind::RawTcp) {
        transport_ = TcpLine::connect(address->endpoint, connectTimeout_, error);
    } else if (use_ == Use::Configuration) {
        error = EPROTONOSUPPORT;
    } else {
        transport_ = ModbusTcpLine::connect(address->endpoint, connectTimeout_, error);
    }
    if (!transport_) {
        lastOpenError_ = error;
        return false;
    }
    lastOpenError_ = 0;
    openedName_ = name;
    return true;
}

bool LinePort::configure(const LineSettings& settings)
{
    return transport_ && transport_->configure(settings);
}

void LinePort::write(std::span<const std::uint8_t> bytes)
{
    if (transport_ && !bytes.empty())
        transport_->write(bytes);
}

Bytes LinePort::readAvailable(std::size_t maxBytes)
{
    if (!transport_ || maxBytes == 0)
        return {};
    return transport_->readAvailable(maxBytes);
}

std::size_t LinePort::queuedBytes() const
{
    return transport_ ? transport_->queuedBytes() : 0;
}

void LinePort::setReadThreshold(std::size_t bytes)
{
    if (transport_)
        transport_->setReadThreshold(bytes);
}

int LinePort::nativeHandle() const
{
    return transport_ ? transport_->nativeHandle() : -1;
}

bool LinePort::hungUp() const
{
    return transport_ && transport_->hungUp();
}

void LinePort::close()
{
    transport_.reset();
    openedName_.clear();
}
