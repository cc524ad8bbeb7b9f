/*
 * Turns a port name into an open transport and passes each line operation on to it. open()
 * resolves the name, has it parsed and lets openTransport pick the transport by address kind; from
 * then on transport_ alone decides whether the port is open. With no transport the operations do
 * nothing or return an empty value, so callers may use them on a closed port.
 */
#include "LinePort.h"

#include "ComPorts.h"
#include "ModbusTcpLine.h"
#include "SerialDevice.h"
#include "TcpLine.h"

#include <cerrno>

LinePort::LinePort(Use use) : use_(use)
{ }

LinePort::~LinePort() = default;

std::unique_ptr<LineTransport> LinePort::openTransport(const LineAddress& address, int& error) const
{
    switch (address.kind) {
    case LineAddress::Kind::Device:
        return SerialDevice::open(address.device, use_ == Use::Configuration, error);
    case LineAddress::Kind::RawTcp:
        return TcpLine::connect(address.endpoint, connectTimeout_, error);
    case LineAddress::Kind::ModbusTcp:
        if (use_ == Use::Configuration) {
            error = EPROTONOSUPPORT;
            return nullptr;
        }
        return ModbusTcpLine::connect(address.endpoint, connectTimeout_, error);
    }
    // Reached only with a kind outside the enumerators; `error` then keeps the caller's value.
    return nullptr;
}

bool LinePort::open(const std::string& portName)
{
    // A transport still open here would keep its device locked or its connection busy for the
    // rest of the program; the callers close first, this only guards against a slip.
    close();

    const std::string name = portName.rfind('/', 0) == 0 ? portName : ComPorts::devicePath(portName);
    const auto address = parseLineAddress(name);
    int error = EINVAL;  // a network name that is malformed: nothing to connect to
    if (address)
        transport_ = openTransport(*address, error);
    // close() has already cleared openedName_, so a failed open leaves no stale name behind.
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
    // The settings are not kept here: after another open() they have to be given again, as the
    // transport is a new one.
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
    // Destroying the transport is what ends the connection. lastOpenError_ stays, so the reason
    // for a failed open can still be read after a close.
    transport_.reset();
    openedName_.clear();
}
