#include "ComPorts.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/serial.h>
#include <netdb.h>
#include <sys/ioctl.h>
#include <system_error>
#include <tuple>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ComPorts {

namespace {

// 1..8 for "COM1".."COM8", 0 for any other name.
int comNumber(const std::string& portName)
{
    if (portName.size() != 4 || portName.compare(0, 3, "COM") != 0)
        return 0;
    const char d = portName[3];
    return (d >= '1' && d <= '8') ? d - '0' : 0;
}

// A ttyS node exists for every UART slot the driver reserved, wired or not; the port type tells
// them apart. sysfs gives it without opening the device (an open raises DTR on a real line);
// the ioctl is the fallback on systems without it.
bool ttySHasUart(const std::string& name)
{
    std::ifstream typeFile("/sys/class/tty/" + name + "/type");
    int type = -1;
    if (typeFile >> type)
        return type != PORT_UNKNOWN;

    const int fd = ::open(("/dev/" + name).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    serial_struct info{};
    const bool uart = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    ::close(fd);
    return uart;
}

std::vector<std::string> enumerate()
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it("/dev", ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::vector<std::string> paths;
    for (const std::string& name : comOrder(names, ttySHasUart))
        paths.push_back("/dev/" + name);
    return paths;
}

}  // namespace

std::vector<std::string> comOrder(const std::vector<std::string>& names,
                                  const std::function<bool(const std::string&)>& hasUart)
{
    static const char* const kGroups[] = {"ttyUSB", "ttyACM", "ttyS"};
    std::vector<std::tuple<int, unsigned long, std::string>> found;
    for (const std::string& name : names) {
        for (int group = 0; group < 3; ++group) {
            const std::size_t prefix = std::strlen(kGroups[group]);
            if (name.size() <= prefix || name.compare(0, prefix, kGroups[group]) != 0)
                continue;
            const std::string number = name.substr(prefix);
            if (number.size() > 9
                || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            if (group == 2 && !hasUart(name))
                continue;
            found.emplace_back(group, std::stoul(number), name);
        }
    }
    // ttyS2 before ttyS10: by number, not by text.
    std::sort(found.begin(), found.end());
    std::vector<std::string> ordered;
    for (const auto& entry : found)
        ordered.push_back(std::get<2>(entry));
    return ordered;
}

const std::vector<std::string>& machineDevices()
{
    // Once per process: plugging an adapter in later does not renumber the ports under the user.
    static const std::vector<std::string> devices = enumerate();
    return devices;
}

std::string devicePath(const std::string& portName)
{
    const int n = comNumber(portName);
    if (n == 0)
        return portName;
    // Read at every call, so a test (or a user's wrapper) can point COMn elsewhere at any time.
    // Set but empty means COMn deliberately has no device.
    const std::string variable = "QZV_COM" + std::to_string(n);
    if (const char* mapped = std::getenv(variable.c_str()))
        return mapped;
    const auto& devices = machineDevices();
    return static_cast<std::size_t>(n) <= devices.size() ? devices[static_cast<std::size_t>(n - 1)] : std::string();
}

std::string stableNameIn(const std::string& linkFolder, const std::string& devicePath)
{
    if (devicePath.empty())
        return {};
    std::error_code ec;
    const fs::path target = fs::canonical(devicePath, ec);
    if (ec)
        return {};
    std::vector<std::string> matches;
    for (fs::directory_iterator it(linkFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code linkError;
        if (!it->is_symlink(linkError))
            continue;
        if (fs::canonical(it->path(), linkError) == target && !linkError)
            matches.push_back(it->path().string());
    }
    // Directory order is arbitrary; the first by name keeps the answer the same every time.
    if (matches.empty())
        return {};
    return *std::min_element(matches.begin(), matches.end());
}

std::string stableName(const std::string& devicePath)
{
    return stableNameIn("/dev/serial/by-id", devicePath);
}

std::string openFailureReason(int errorNumber)
{
    if (errorNumber < 0)
        return "имя узла не найдено";
    switch (errorNumber) {
    case 0:
        return {};
    case ECONNREFUSED:
        return "соединение отвергнуто: на этом порту узла никто не слушает";
    case ETIMEDOUT:
        return "узел не ответил за отведённое время";
    case EHOSTUNREACH:
    case ENETUNREACH:
        return "узел недоступен";
    case EPROTONOSUPPORT:
        return "Modbus TCP не передаёт обмен конфигурацией: укажите tcp://";
    case EINVAL:
        return "неверное имя линии: нужно tcp://УЗЕЛ:ПОРТ или modbus-tcp://УЗЕЛ:ПОРТ";
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return "нет такого устройства";
    case EBUSY:
        return "занят другой программой";
    case EACCES:
    case EPERM:
        return "нет прав доступа: добавьте пользователя в группу dialout";
    default:
        return std::strerror(errorNumber);
    }
}

std::string openErrorText(int errorNumber)
{
    if (errorNumber < 0)
        return ::gai_strerror(errorNumber);
    if (errorNumber == EPROTONOSUPPORT)
        return "the configuration exchange cannot go through a Modbus TCP gateway; use tcp://";
    if (errorNumber == EINVAL)
        return "not a network line; use tcp://HOST:PORT or modbus-tcp://HOST:PORT";
    return std::strerror(errorNumber);
}

std::string portToolTip(const std::string& portName, int lastOpenErrno)
{
    if (portName == "НЕТ")
        return "порт не используется";
    const std::string device = devicePath(portName);
    if (device.empty())
        return portName + ": " + openFailureReason(ENOENT);
    std::string tip = portName + ": " + device;
    const std::string stable = stableName(device);
    if (!stable.empty())
        tip += "\n" + stable;
    const std::string reason = openFailureReason(lastOpenErrno);
    if (!reason.empty())
        tip += "\n" + reason;
    return tip;
}

}  // namespace ComPorts
