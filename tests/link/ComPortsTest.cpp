/*
 * Checks how a port name turns into a device path, how the machine's serial devices are ordered,
 * and how a failed open is worded. The lookup reads process environment variables at each call,
 * and mapComPort, setenv and clearComPorts change them, so they are state shared by the whole test
 * program. Tests that map names therefore end with clearComPorts. After it a name such as COM2
 * leads to a path that does not exist, which keeps the results apart from real adapters.
 */
#include "ComPorts.h"

#include "PtyPeer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(ComPorts, DevicePathFollowsTheEnvironmentAtEachCall)
{
    clearComPorts();
    mapComPort(1, "/dev/ttyUSB0");
    mapComPort(8, "/tmp/qzv-pty-8");
    struct Case { const char* shows; const char* name; const char* path; };
    // Only the exact upper-case names within COM1 to COM8 are looked up. Other text passes through
    // as it came, which is how a plain device path works.
    const Case cases[] = {
        {"COM1 mapped", "COM1", "/dev/ttyUSB0"},
        {"COM8 mapped", "COM8", "/tmp/qzv-pty-8"},
        {"COM2 mapped away", "COM2", "/nonexistent/qzv-test-no-port"},
        {"COM9 is not a port name", "COM9", "COM9"},
        {"COM0 is not a port name", "COM0", "COM0"},
        {"lower case is not a port name", "com1", "com1"},
        {"COM10 is not a port name", "COM10", "COM10"},
        {"НЕТ comes back unchanged", "НЕТ", "НЕТ"},
        {"a device path comes back unchanged", "/dev/ttyS0", "/dev/ttyS0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComPorts::devicePath(c.name), c.path) << c.shows;

    mapComPort(1, "/dev/ttyACM3");
    EXPECT_EQ(ComPorts::devicePath("COM1"), "/dev/ttyACM3") << "read again, not cached";
    // This bypasses mapComPort, because a variable that is set but empty must differ from one that
    // is absent.
    setenv("QZV_COM1", "", 1);
    EXPECT_EQ(ComPorts::devicePath("COM1"), "") << "set but empty: no device";
    clearComPorts();
}

TEST(ComPorts, UnmappedNamesFallBackToTheMachineEnumeration)
{
    // Here the empty path has to leave each name unmapped. If it set an empty variable, every
    // lookup below would return an empty path instead of an enumerated device.
    for (int n = 1; n <= 8; ++n)
        mapComPort(n, "");
    const auto& devices = ComPorts::machineDevices();
    EXPECT_EQ(&devices, &ComPorts::machineDevices()) << "enumerated once";
    for (int n = 1; n <= 8; ++n) {
        // Port numbers start at one and the list at zero. With two devices, COM2 is devices[1] and
        // COM3 gives an empty path, so the test passes on a machine with any number of ports.
        const std::string expected = static_cast<std::size_t>(n) <= devices.size() ? devices[n - 1] : "";
        EXPECT_EQ(ComPorts::devicePath("COM" + std::to_string(n)), expected) << n;
    }
    for (const auto& d : devices)
        EXPECT_EQ(d.rfind("/dev/tty", 0), 0u) << d;
    clearComPorts();
}

TEST(ComPorts, EnumerationOrder)
{
    const auto uartOn = [](const std::string& name) { return name == "ttyS0" || name == "ttyS2" || name == "ttyS10"; };
    // Deliberately shuffled. USB adapters come first, then ACM, then ttyS, each by number and not
    // by text, so ttyUSB2 precedes ttyUSB10. Names without a numeric tail are dropped, and so is
    // ttyS1, for which uartOn answers false.
    const std::vector<std::string> listing = {"ttyS10", "ttyS1", "ttyACM0", "tty0", "ttyS0", "ttyUSB10", "ttyUSB2",
                                              "ttyS2",  "null",  "ttyUSB",  "ttyACMx", "ttyS", "ttyUSB0", "ptmx"};
    const std::vector<std::string> expected = {"ttyUSB0", "ttyUSB2", "ttyUSB10", "ttyACM0", "ttyS0", "ttyS2", "ttyS10"};
    EXPECT_EQ(ComPorts::comOrder(listing, uartOn), expected);
    EXPECT_TRUE(ComPorts::comOrder({}, uartOn).empty());
    EXPECT_TRUE(ComPorts::comOrder({"ttyS0", "ttyS1"}, [](const std::string&) { return false; }).empty())
        << "ttyS without a UART are skipped";
}

TEST(ComPorts, StableNameIsTheLinkToTheDevice)
{
    PtyPeer peer;
    // The process id keeps parallel runs out of each other's folder, and the removal below clears
    // what an aborted run with the same id left.
    const fs::path folder = fs::temp_directory_path() / ("qzv-by-id-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The B link is made before A, so an answer by order of creation would fail the check.
    fs::create_symlink(peer.slavePath(), folder / "usb-FTDI_FT232R_USB_UART_B-if00-port0");
    fs::create_symlink(peer.slavePath(), folder / "usb-FTDI_FT232R_USB_UART_A-if00-port0");
    fs::create_symlink("/dev/null", folder / "usb-Other-if00");
    // A link with no target must be passed over without ending the search.
    fs::create_symlink("/nonexistent/target", folder / "usb-Dangling-if00");

    EXPECT_EQ(ComPorts::stableNameIn(folder.string(), peer.slavePath()),
              (folder / "usb-FTDI_FT232R_USB_UART_A-if00-port0").string())
        << "the first link by name";
    EXPECT_EQ(ComPorts::stableNameIn(folder.string(), "/dev/zero"), "");
    EXPECT_EQ(ComPorts::stableNameIn(folder.string(), "/nonexistent/device"), "");
    EXPECT_EQ(ComPorts::stableNameIn(folder.string(), ""), "");
    EXPECT_EQ(ComPorts::stableNameIn((folder / "missing").string(), peer.slavePath()), "");
    EXPECT_EQ(ComPorts::stableName(peer.slavePath()), "") << "a pty has no by-id link";
    fs::remove_all(folder);
}

TEST(ComPorts, OpenFailureReasons)
{
    // The reason is a std::string because strerror may reuse its buffer on the next call, so each
    // text is copied at once.
    struct Case { const char* shows; int error; std::string reason; };
    const Case cases[] = {
        {"no error", 0, ""},
        {"missing file", ENOENT, "нет такого устройства"},
        {"no device behind the node", ENODEV, "нет такого устройства"},
        {"unplugged adapter", ENXIO, "нет такого устройства"},
        {"held by another program", EBUSY, "занят другой программой"},
        {"permission denied", EACCES, "нет прав доступа: добавьте пользователя в группу dialout"},
        {"operation not permitted", EPERM, "нет прав доступа: добавьте пользователя в группу dialout"},
        {"anything else is the system's text", EIO, std::strerror(EIO)},
        {"not a terminal", ENOTTY, std::strerror(ENOTTY)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComPorts::openFailureReason(c.error), c.reason) << c.shows;
}

TEST(ComPorts, PortToolTipNamesTheDeviceAndWhyItDidNotOpen)
{
    clearComPorts();
    mapComPort(1, "/dev/pts/77");
    setenv("QZV_COM2", "", 1);
    struct Case { const char* shows; const char* name; int error; const char* tip; };
    // A nonzero error adds its reason on a second line. COM2 shows that an empty path is reported
    // as a missing device even with error 0.
    const Case cases[] = {
        {"opened", "COM1", 0, "COM1: /dev/pts/77"},
        {"missing device", "COM3", ENOENT, "COM3: /nonexistent/qzv-test-no-port\nнет такого устройства"},
        {"busy", "COM1", EBUSY, "COM1: /dev/pts/77\nзанят другой программой"},
        {"permission denied", "COM1", EACCES,
         "COM1: /dev/pts/77\nнет прав доступа: добавьте пользователя в группу dialout"},
        {"no device behind the name", "COM2", 0, "COM2: нет такого устройства"},
        {"no port wanted", "НЕТ", 0, "порт не используется"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComPorts::portToolTip(c.name, c.error), c.tip) << c.shows;
    clearComPorts();
}
