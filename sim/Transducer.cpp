#include "Transducer.h"

#include "ConfigBlock.h"
#include "ConfigFile.h"
#include "DeviceModel.h"

#include <QByteArray>

#include <algorithm>
#include <span>

namespace sim {

namespace {

constexpr std::uint8_t kIllegalFunction = 1;
constexpr std::uint8_t kIllegalDataAddress = 2;
constexpr std::uint8_t kIllegalDataValue = 3;

// A register's code in `size` bytes at `at`, high byte first; sizes beyond eight bytes carry the
// sign in their leading bytes.
void putCode(std::uint8_t* at, std::int64_t value, unsigned size)
{
    for (unsigned b = size; b-- > 0;) {
        const unsigned shift = std::min(b, 7u) * 8;
        std::uint8_t byte = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> shift);
        if (b >= 8)
            byte = value < 0 ? 0xFF : 0x00;
        *at++ = byte;
    }
}

}  // namespace

Transducer::Transducer(const TransducerSetup& setup)
    : deviceId_(static_cast<std::uint16_t>(setup.modelId)), values_(setup.seed), forcedException_(setup.forcedException)
{
    // An identifier that names no model is a transducer with an empty map.
    if (const DeviceModel* model = findDeviceModel(setup.modelId))
        map_ = defaultRegisterMap(*model);
    ConfigImage image;
    image.deviceId = deviceId_;
    image.settings = setup.settings;
    image_ = buildDeviceBlock(image, map_);
    // Whatever the block builder gives, the image must hold its six fixed bytes and whole rows.
    if (image_.size() < 6)
        image_.resize(6);
    image_.resize(6 + (image_.size() - 6) / 6 * 6);
    refreshMapTexts();
    refreshListedRows();
}

std::uint16_t Transducer::rowAddress(int row) const
{
    const std::size_t at = 6 + 2 * static_cast<std::size_t>(row);
    return static_cast<std::uint16_t>(image_[at] << 8 | image_[at + 1]);
}

std::uint32_t Transducer::rowCoefficientRaw(int row) const
{
    const std::size_t at = 6 + 2 * static_cast<std::size_t>(rowCount()) + 4 * static_cast<std::size_t>(row);
    return static_cast<std::uint32_t>(image_[at] << 16 | image_[at + 1] << 8 | image_[at + 2]);
}

std::uint8_t Transducer::rowSize(int row) const
{
    return image_[6 + 2 * static_cast<std::size_t>(rowCount()) + 4 * static_cast<std::size_t>(row) + 3];
}

bool Transducer::rowListed(int row) const
{
    return row >= map_.rowHidden.size() || map_.rowHidden[row] == 0;
}

void Transducer::refreshMapTexts()
{
    // Names and hidden flags stay with their row numbers; rows a write added have no name.
    RegisterMap fresh;
    for (int row = 0; row < rowCount(); ++row) {
        RegisterEntry entry;
        if (row < map_.registerRows.size())
            entry.name = map_.registerRows[row].name;
        entry.address = formatAddress(rowAddress(row));
        entry.size = QString::number(rowSize(row));
        entry.coefficient = coefficientText(rowCoefficientRaw(row), entry.name);
        fresh.append(entry, row < map_.rowHidden.size() ? map_.rowHidden[row] : 0);
    }
    map_ = fresh;
}

void Transducer::refreshListedRows()
{
    listedRows_.clear();
    for (int row = 0; row < rowCount(); ++row) {
        if (rowListed(row))
            listedRows_.push_back(
                {rowAddress(row), rowSize(row), quantityOf(parameterSymbol(map_.registerRows[row].name))});
    }
}

Reply Transducer::exception(Framing framing, std::uint8_t function, std::uint8_t code) const
{
    Reply r;
    r.framing = framing;
    r.pdu = {address(), static_cast<std::uint8_t>(function | 0x80), code};
    return r;
}

std::optional<Reply> Transducer::answer(const Request& request, double seconds, bool faultsApply)
{
    if (!request.checksumOk || request.pdu.size() < 2)
        return std::nullopt;
    const std::uint8_t to = request.pdu[0];
    const std::uint8_t function = request.pdu[1];
    // The configuration exchange goes to address 0 in ASCII: every transducer on the line listens.
    if (to == 0 && request.framing == Framing::Ascii && (function == kReadConfig || function == kWriteConfig))
        return configExchange(request, faultsApply);
    if (to != address())
        return std::nullopt;
    if (forcedException_ && faultsApply)
        return exception(request.framing, function, *forcedException_);
    if (function == kReadInputRegisters)
        return readInputRegisters(request, seconds);
    return exception(request.framing, function, kIllegalFunction);
}

std::optional<Reply> Transducer::configExchange(const Request& request, bool faultsApply)
{
    const std::uint8_t function = request.pdu[1];
    if (forcedException_ && faultsApply)
        return exception(Framing::Ascii, function, *forcedException_);

    const std::span<const std::uint8_t> payload(request.pdu.data() + 2, request.pdu.size() - 2);
    // Identifier high and low byte lead both the read request and the write image; a request
    // without them carries no identifier and so not this one.
    const bool ownId = payload.size() >= 2 && (payload[0] << 8 | payload[1]) == deviceId_;
    Reply r;
    r.framing = Framing::Ascii;
    if (!ownId) {
        r.pdu = {address(), static_cast<std::uint8_t>(function | 0x80), static_cast<std::uint8_t>(deviceId_ >> 8),
                 static_cast<std::uint8_t>(deviceId_ & 0xFF)};
        return r;
    }
    if (function == kWriteConfig) {
        // An image of broken length is no image: take nothing, say nothing.
        if (payload.size() < 6 || (payload.size() - 6) % 6 != 0)
            return std::nullopt;
        image_ = writeLayoutToDeviceLayout(Bytes(payload.begin(), payload.end()));
        refreshMapTexts();
        refreshListedRows();
        r.imageWritten = true;
    }
    // Data reply and echo alike: the image with the function byte after its address.
    r.pdu.push_back(image_[0]);
    r.pdu.push_back(function);
    r.pdu.insert(r.pdu.end(), image_.begin() + 1, image_.end());
    return r;
}

Reply Transducer::readInputRegisters(const Request& request, double seconds) const
{
    const Bytes& pdu = request.pdu;
    if (pdu.size() != 6)
        return exception(request.framing, kReadInputRegisters, kIllegalDataValue);
    const unsigned start = pdu[2] << 8 | pdu[3];
    const unsigned quantity = pdu[4] << 8 | pdu[5];
    if (quantity == 0)
        return exception(request.framing, kReadInputRegisters, kIllegalDataValue);

    const auto first = std::find_if(listedRows_.begin(), listedRows_.end(),
                                    [start](const ListedRow& row) { return row.address == start; });
    if (first == listedRows_.end() || quantity > static_cast<std::size_t>(listedRows_.end() - first))
        return exception(request.framing, kReadInputRegisters, kIllegalDataAddress);
    const std::span<const ListedRow> rows(first, quantity);

    std::size_t count = 0;
    for (const ListedRow& row : rows)
        count += row.size;
    // The byte count is one byte: a reply that cannot state its length is refused.
    if (count > 255)
        return exception(request.framing, kReadInputRegisters, kIllegalDataValue);

    Reply r;
    r.framing = request.framing;
    r.pdu.resize(3 + count);
    r.pdu[0] = address();
    r.pdu[1] = kReadInputRegisters;
    r.pdu[2] = static_cast<std::uint8_t>(count);
    const LiveValues::Moment now = values_.at(seconds);
    std::uint8_t* at = r.pdu.data() + 3;
    for (const ListedRow& row : rows) {
        putCode(at, now.value(row.quantity), row.size);
        at += row.size;
    }
    return r;
}

QByteArray configurationFile(const Transducer& transducer)
{
    const DeviceSettings settings{transducer.address(), transducer.linkSettings(), transducer.cellSize(),
                                  transducer.networkMode()};
    return encodeConfigFile(makeConfigFileContents(transducer.deviceId(), transducer.registerMap(), settings));
}

}  // namespace sim
