#pragma once

#include "Bytes.h"
#include "DeviceSettings.h"
#include "FunctionCodes.h"
#include "LiveValues.h"
#include "RegisterMap.h"
#include "SimFrames.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

struct TransducerSetup {
    int modelId = 401;
    DeviceSettings settings{1, 0x15, 2, NetworkMode::FourWire};
    std::uint64_t seed = 0;
    // Set: every request it answers draws this exception code instead.
    std::optional<std::uint8_t> forcedException;
};

struct Reply {
    Framing framing = Framing::Ascii;
    Bytes pdu;                  // address, function, data
    bool imageWritten = false;  // a write took a new image (line settings may have changed)
};

// One transducer of the family: its identifier, its configuration image and its measured values.
// The image is kept as the bytes of its device layout (address, identifier, link settings, cell
// size, network mode, row addresses, coefficients and sizes), which is what it reports and what a
// write replaces, so that an echo gives back exactly the bytes that were written.
class Transducer {
public:
    explicit Transducer(const TransducerSetup& setup);

    // The answer to one request, or nothing: requests with a bad checksum, for another address
    // or broadcast to address 0 (other than the configuration exchange) get no reply.
    // `faultsApply` false: a forced exception is left out of this answer (--fault-every).
    std::optional<Reply> answer(const Request& request, double seconds, bool faultsApply = true);

    std::uint16_t deviceId() const { return deviceId_; }
    std::uint8_t address() const { return image_[0]; }
    std::uint8_t linkSettings() const { return image_[3]; }
    std::uint8_t cellSize() const { return image_[4]; }
    NetworkMode networkMode() const { return static_cast<NetworkMode>(image_[5]); }
    int rowCount() const { return static_cast<int>((image_.size() - 6) / 6); }
    std::uint16_t rowAddress(int row) const;
    std::uint8_t rowSize(int row) const;
    std::uint32_t rowCoefficientRaw(int row) const;
    bool rowListed(int row) const;
    // The register map as texts: names of the model's map, the other texts from the image.
    const RegisterMap& registerMap() const { return map_; }
    // The device-layout image.
    const Bytes& image() const { return image_; }

private:
    Reply exception(Framing framing, std::uint8_t function, std::uint8_t code) const;
    std::optional<Reply> configExchange(const Request& request, bool faultsApply);
    Reply readInputRegisters(const Request& request, double seconds) const;
    void refreshMapTexts();
    void refreshListedRows();  // after the map's texts

    std::uint16_t deviceId_;
    Bytes image_;
    RegisterMap map_;
    // The rows a read of input registers reaches, in list order, as a read needs them: taken
    // from the image and the names once, whenever they change, instead of at every read.
    struct ListedRow {
        std::uint16_t address;
        std::uint8_t size;
        Quantity quantity;
    };
    std::vector<ListedRow> listedRows_;
    LiveValues values_;
    std::optional<std::uint8_t> forcedException_;
};

// The configuration file (.dat) of the transducer as it stands, as the configuration tool would
// save it after a read: lets the monitor be tried without going through the tool first.
QByteArray configurationFile(const Transducer& transducer);

}  // namespace sim
