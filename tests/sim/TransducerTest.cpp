/*
 * Checks a simulated transducer by handing it built requests and comparing the reply bytes, or the
 * absence of a reply, with literal expectations. The helpers build a raw message body, `request`
 * wraps it in a framing, and `answer` takes it together with a time that the live values depend
 * on. Configuration reads and writes go to address 0 in Ascii framing and are matched by device
 * identifier, while register reads go to the transducer's own address in either framing. An
 * accepted write changes the transducer, so tests build a fresh one per scenario and look at its
 * state after the answer. The last test skips requests and sends the configuration through the
 * file encoder and decoder instead.
 */
#include "ConfigBlock.h"
#include "ConfigFile.h"
#include "DeviceModel.h"
#include "Transducer.h"

#include <gtest/gtest.h>

#include <optional>

using sim::Framing;
using sim::Transducer;
using sim::TransducerSetup;

namespace {

// `wire` is encoded from the same body whatever `checksumOk` says, so a bad checksum is expressed
// by the flag alone and the encoded bytes stay well formed.
sim::Request request(Framing framing, const Bytes& pdu, bool checksumOk = true)
{
    sim::Request r;
    r.framing = framing;
    r.pdu = pdu;
    r.checksumOk = checksumOk;
    r.wire = sim::encodeFrame(framing, pdu);
    return r;
}

// Everything but the identifier keeps its default. The tests lean on that: expected replies start
// with address 1, and the file test expects cell size 2.
TransducerSetup model(int id)
{
    TransducerSetup s;
    s.modelId = id;
    return s;
}

// Address 0, function 0x64, then the identifier high byte first: 300 becomes 00 64 01 2C.
Bytes readConfig(std::uint16_t id)
{
    return {0x00, 0x64, static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)};
}

// Start and quantity go high byte first, so a quantity of 0x0101 ends the body with 01 01.
Bytes readInput(std::uint8_t address, unsigned start, unsigned quantity)
{
    return {address, 0x04, static_cast<std::uint8_t>(start >> 8), static_cast<std::uint8_t>(start),
            static_cast<std::uint8_t>(quantity >> 8), static_cast<std::uint8_t>(quantity)};
}

// The write image the tool would send for this transducer, with its own values changed.
Bytes writeImage(const Transducer& t, std::uint8_t newAddress, std::uint8_t settings)
{
    // The device layout starts with address, identifier (two bytes), link settings; the written
    // one starts with identifier, address, link settings. Bytes 0 and 3 are therefore replaced by
    // the arguments, and from byte 4 on both layouts agree.
    const Bytes& device = t.image();
    Bytes w = {device[1], device[2], newAddress, settings};
    w.insert(w.end(), device.begin() + 4, device.end());
    return w;
}

} // namespace

TEST(TransducerConfigExchange, ReadWithAnotherIdentifierDrawsExceptionWithItsOwn)
{
    struct Case {
        int modelId;
        std::uint16_t asked;
    };
    const Case cases[] = {{100, 0}, {401, 100}, {1234, 0}, {300, 301}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modelId);
        Transducer t(model(c.modelId));
        const auto reply = t.answer(request(Framing::Ascii, readConfig(c.asked)), 0);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->framing, Framing::Ascii);
        // An exception carries the function with its high bit set, 0x64 | 0x80 = 0xE4. The
        // identifier is the transducer's own, not the one asked for: model 1234 answers 01 E4 04
        // D2.
        const Bytes expected = {0x01, 0xE4, static_cast<std::uint8_t>(c.modelId >> 8), static_cast<std::uint8_t>(c.modelId)};
        EXPECT_EQ(reply->pdu, expected);
    }
}

TEST(TransducerConfigExchange, ReadWithOwnIdentifierSendsTheDeviceLayout)
{
    struct Case {
        int modelId;
        int rows;
    };
    const Case cases[] = {{100, 20}, {200, 24}, {300, 35}, {400, 36}, {401, 46}, {555, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modelId);
        TransducerSetup s = model(c.modelId);
        s.settings.address = 9;
        s.settings.linkSettings = 0xD5;
        s.settings.cellSize = 4;
        s.settings.networkMode = NetworkMode::ThreeWire;
        Transducer t(s);
        const auto reply = t.answer(request(Framing::Ascii, readConfig(static_cast<std::uint16_t>(c.modelId))), 0);
        ASSERT_TRUE(reply);
        // One function byte, six header bytes and six bytes per row: model 100 with 20 rows gives
        // 1 + 6 + 120 = 127. Identifier 555 has no rows and sends just the 7 bytes.
        ASSERT_EQ(reply->pdu.size(), 1u + 6u + 6u * c.rows);
        // Taking the function byte out leaves the device layout the tool's block builder makes.
        Bytes block = reply->pdu;
        EXPECT_EQ(block[1], 0x64);
        block.erase(block.begin() + 1);
        RegisterMap map;
        // An identifier without a known model leaves the map empty, which matches a block that is
        // header only.
        if (const DeviceModel* m = findDeviceModel(c.modelId))
            map = defaultRegisterMap(*m);
        ConfigImage image;
        image.deviceId = static_cast<std::uint16_t>(c.modelId);
        image.settings.address = 9;
        image.settings.linkSettings = 0xD5;
        image.settings.cellSize = 4;
        image.settings.networkMode = NetworkMode::ThreeWire;
        EXPECT_EQ(block, buildDeviceBlock(image, map));
        EXPECT_EQ(t.registerMap(), map);
    }
}

TEST(TransducerConfigExchange, WriteWithOwnIdentifierTakesImageAndEchoesIt)
{
    Transducer t(model(100));
    Bytes image = writeImage(t, 7, 0x85);
    // In the written layout byte 4 is the cell size, byte 5 the network mode, and the two-byte row
    // addresses start at byte 6.
    image[5] = 0x20;                        // three-wire
    image[6] = 0x00, image[7] = 0x10;       // row 0 now at 0x0010
    // Coefficients follow the addresses of all 20 rows, so the first one starts at 6 + 40 = 46.
    // With another row count this offset moves.
    const std::size_t coefficients = 6 + 2 * 20;
    image[coefficients] = 0x00, image[coefficients + 1] = 0x80, image[coefficients + 2] = 0x01;  // no whole text
    Bytes pdu = {0x00, 0x65};
    pdu.insert(pdu.end(), image.begin(), image.end());

    const auto reply = t.answer(request(Framing::Ascii, pdu), 0);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->imageWritten);
    // Echo: the new address, the function, then the identifier and the rest as written.
    Bytes expected = {7, 0x65, image[0], image[1]};
    // Starts at byte 3 because the address, byte 2 of the image, already leads the echo.
    expected.insert(expected.end(), image.begin() + 3, image.end());
    EXPECT_EQ(reply->pdu, expected);
    // What the tool does with an echo gives back exactly the block it sent.
    Bytes echoBody = reply->pdu;
    echoBody.erase(echoBody.begin() + 1);
    const std::uint8_t address = echoBody[0];
    echoBody.erase(echoBody.begin());
    // The address goes back behind the two identifier bytes, its place in the written layout.
    echoBody.insert(echoBody.begin() + 2, address);
    EXPECT_EQ(echoBody, image);

    EXPECT_EQ(t.address(), 7);
    EXPECT_EQ(t.linkSettings(), 0x85);
    EXPECT_EQ(t.networkMode(), NetworkMode::ThreeWire);
    EXPECT_EQ(t.rowAddress(0), 0x0010);
    EXPECT_EQ(t.rowCoefficientRaw(0), 0x008001u);
    EXPECT_EQ(t.registerMap().registerRows[0].address, "0x0010");
    // The row keeps its name although its address moved.
    EXPECT_EQ(t.registerMap().registerRows[0].name, "Действующее значение напряжения фазы A (Ua)");
    // It now answers at its new address only, and its new first row.
    EXPECT_FALSE(t.answer(request(Framing::Ascii, readInput(1, 0x0000, 1)), 0));
    const auto moved = t.answer(request(Framing::Ascii, readInput(7, 0x0010, 1)), 0);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->pdu[1], 0x04);
}

TEST(TransducerConfigExchange, RefusedAndBrokenWrites)
{
    struct Case {
        const char* name;
        Bytes pdu;
        std::optional<Bytes> reply;
    };
    // Only supplies a valid image to damage; each case below runs against its own transducer.
    Transducer probe(model(100));
    Bytes good = writeImage(probe, 5, 0x15);
    Bytes otherId = good;
    // Changes the low identifier byte, 100 to 200, while the length stays valid, so the mismatch
    // alone causes the refusal.
    otherId[1] = 200;
    Bytes withPrefix = {0x00, 0x65};
    auto withFunction = [&](const Bytes& image) {
        Bytes p = withPrefix;
        p.insert(p.end(), image.begin(), image.end());
        return p;
    };
    Bytes ragged = good;
    // Leaves 119 bytes after the header, which is no multiple of six.
    ragged.pop_back();
    // A wrong or absent identifier draws exception 0xE5 with the transducer's own identifier. A
    // matching identifier with a malformed length gets silence.
    const Case cases[] = {
        {"AnotherIdentifier", withFunction(otherId), Bytes{0x01, 0xE5, 0x00, 100}},
        {"NoIdentifier", Bytes{0x00, 0x65}, Bytes{0x01, 0xE5, 0x00, 100}},
        {"RaggedRowsTakeNothing", withFunction(ragged), std::nullopt},
        {"HeaderOnlyTooShort", withFunction(Bytes{0x00, 100, 5}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transducer t(model(100));
        const Bytes before = t.image();
        const auto reply = t.answer(request(Framing::Ascii, c.pdu), 0);
        ASSERT_EQ(reply.has_value(), c.reply.has_value());
        if (reply) {
            EXPECT_EQ(reply->pdu, *c.reply);
        }
        // Checked for silent cases too: a write that is not accepted must leave no partial change.
        EXPECT_EQ(t.image(), before);
    }
}

TEST(TransducerConfigExchange, WriteMayChangeTheRowCount)
{
    // A file of another map written to a transducer of no known model: it keeps the rows.
    Transducer t(model(777));
    // Identifier 0x0309 is 777, the new address is 2, and the header ends at byte 6. The remaining
    // 12 bytes make two rows: addresses 0x0000 and 0x0001, then two groups of four bytes.
    Bytes image = {0x03, 0x09, 2, 0x15, 2, 0x10, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 2, 0x01, 0x00, 0x00, 2};
    Bytes pdu = {0x00, 0x65};
    pdu.insert(pdu.end(), image.begin(), image.end());
    const auto reply = t.answer(request(Framing::Ascii, pdu), 0);
    ASSERT_TRUE(reply);
    EXPECT_EQ(t.rowCount(), 2);
    const auto values = t.answer(request(Framing::Ascii, readInput(2, 0, 2)), 0);
    ASSERT_TRUE(values);
    // Rows without a name measure nothing.
    EXPECT_EQ(values->pdu, (Bytes{2, 0x04, 4, 0, 0, 0, 0}));
}

// One register request and its outcome. The reply address is not part of the case, since the loop
// expects 1 throughout.
struct ReadCase {
    const char* name;
    int modelId;
    Framing framing;
    Bytes pdu;
    bool checksumOk;
    // nullopt: no answer; otherwise the expected function byte and, for data, the byte count,
    // for exceptions the code.
    std::optional<std::pair<std::uint8_t, std::uint8_t>> reply;
};

TEST(TransducerReadInputRegisters, AnswersByRowsAndExceptions)
{
    // Quantity counts rows, not addresses or words: model 400 reads two rows from 0x0019 although
    // 0x001A is no row address. Row widths differ, so all 37 rows of model 401 take 31 * 2 + 1 + 4
    // + 20 = 87 bytes. Quantity 0x0101 would pass as 1 if its high byte were dropped.
    const ReadCase cases[] = {
        {"Model300AllRows", 300, Framing::Ascii, readInput(1, 0, 26), true, {{0x04, 52}}},
        {"Model100AllRowsRtu", 100, Framing::Rtu, readInput(1, 0, 11), true, {{0x04, 22}}},
        {"Model401AllRowsWithEnergy", 401, Framing::Ascii, readInput(1, 0, 37), true, {{0x04, 87}}},
        {"Model401EnergyRowsOnly", 401, Framing::Rtu, readInput(1, 0x001F, 6), true, {{0x04, 1 + 4 + 20}}},
        {"StartInTheMiddle", 300, Framing::Ascii, readInput(1, 0x0005, 3), true, {{0x04, 6}}},
        {"Model400SkipsTheGap", 400, Framing::Ascii, readInput(1, 0x0019, 2), true, {{0x04, 4}}},
        {"StartNotARowAddress", 400, Framing::Ascii, readInput(1, 0x001A, 1), true, {{0x84, 2}}},
        {"HiddenRowIsNoListedRow", 401, Framing::Ascii, readInput(1, 0xFF00, 1), true, {{0x84, 2}}},
        {"QuantityPastTheEnd", 300, Framing::Ascii, readInput(1, 0, 27), true, {{0x84, 2}}},
        {"QuantityHighBytePastTheEnd", 300, Framing::Rtu, readInput(1, 0, 0x0101), true, {{0x84, 2}}},
        {"QuantityZero", 300, Framing::Ascii, readInput(1, 0, 0), true, {{0x84, 3}}},
        {"RequestTooShort", 300, Framing::Ascii, Bytes{1, 0x04, 0, 0}, true, {{0x84, 3}}},
        {"UnknownModelHasNoRows", 999, Framing::Ascii, readInput(1, 0, 1), true, {{0x84, 2}}},
        {"OtherFunction", 300, Framing::Ascii, Bytes{1, 0x03, 0, 0, 0, 1}, true, {{0x83, 1}}},
        {"OtherFunctionRtu", 300, Framing::Rtu, Bytes{1, 0x10, 0, 0, 0, 1, 2, 0, 0}, true, {{0x90, 1}}},
        {"VendorReadAtOwnAddress", 300, Framing::Ascii, Bytes{1, 0x64, 0x01, 0x2C}, true, {{0xE4, 1}}},
        {"OtherAddressIsSilent", 300, Framing::Ascii, readInput(2, 0, 1), true, std::nullopt},
        {"BroadcastIsSilent", 300, Framing::Rtu, readInput(0, 0, 1), true, std::nullopt},
        {"BadChecksumIsSilent", 300, Framing::Ascii, readInput(1, 0, 1), false, std::nullopt},
        {"VendorInRtuIsNoConfigExchange", 300, Framing::Rtu, Bytes{0, 0x64, 0x01, 0x2C}, true, std::nullopt},
        {"BadChecksumVendorIsSilent", 300, Framing::Ascii, readConfig(0), false, std::nullopt},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Transducer t(model(c.modelId));
        const auto reply = t.answer(request(c.framing, c.pdu, c.checksumOk), 12.5);
        ASSERT_EQ(reply.has_value(), c.reply.has_value());
        if (!reply)
            continue;
        EXPECT_EQ(reply->framing, c.framing);
        // Address, function and one more byte is the shortest reply, and the indexing below needs
        // all three.
        ASSERT_GE(reply->pdu.size(), 3u);
        EXPECT_EQ(reply->pdu[0], 1);
        EXPECT_EQ(reply->pdu[1], c.reply->first);
        EXPECT_EQ(reply->pdu[2], c.reply->second);
        // A data reply has its byte count after the three leading bytes, 52 giving 55 in total; an
        // exception ends at its code.
        const std::size_t expectedSize = c.reply->first == 0x04 ? 3u + c.reply->second : 3u;
        EXPECT_EQ(reply->pdu.size(), expectedSize);
    }
}

TEST(TransducerReadInputRegisters, ValuesAreLiveAndInRowOrder)
{
    TransducerSetup s = model(401);
    s.seed = 42;
    Transducer t(s);
    // Built with the transducer's seed and asked for the same time, 3.25, so it yields the values
    // the reply should hold.
    const sim::LiveValues values(42);
    const auto reply = t.answer(request(Framing::Ascii, readInput(1, 0, 37)), 3.25);
    ASSERT_TRUE(reply);
    const Bytes& d = reply->pdu;
    // Valid for rows 0 to 30 only, where every earlier row is two bytes wide: row 4 sits at bytes
    // 11 and 12. The cast restores the sign of negative values.
    auto word = [&](int row) { return static_cast<std::int16_t>(d[3 + 2 * row] << 8 | d[4 + 2 * row]); };
    EXPECT_EQ(word(0), values.value("Ua", 3.25));
    EXPECT_EQ(word(4), values.value("Ia", 3.25));
    EXPECT_EQ(word(14), values.value("P", 3.25));
    EXPECT_EQ(word(30), values.value("f", 3.25));
    // Past the three leading bytes and 31 two-byte rows, at byte 65. From here each row has its
    // own width, so the position is advanced by hand.
    std::size_t at = 3 + 31 * 2;
    EXPECT_EQ(d[at], 0);  // Wrst, one byte
    at += 1;
    EXPECT_EQ(d[at] << 24 | d[at + 1] << 16 | d[at + 2] << 8 | d[at + 3], 1800);  // te, four bytes
    at += 4;
    // Five bytes make 40 bits, more than a 32-bit int holds, hence the wider type for the
    // accumulation.
    std::int64_t wpPlus = 0;
    for (int k = 0; k < 5; ++k)
        wpPlus = wpPlus << 8 | d[at + k];
    EXPECT_EQ(wpPlus, values.value("Wp+", 3.25));
}

TEST(TransducerForcedException, EveryAnsweredRequestGetsIt)
{
    TransducerSetup s = model(100);
    s.forcedException = 4;
    Transducer t(s);
    const auto read = t.answer(request(Framing::Rtu, readInput(1, 0, 11)), 0);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pdu, (Bytes{1, 0x84, 4}));
    const auto vendor = t.answer(request(Framing::Ascii, readConfig(100)), 0);
    ASSERT_TRUE(vendor);
    // The forced code replaces even a configuration read with the right identifier, and the reply
    // is the plain three-byte form without an identifier.
    EXPECT_EQ(vendor->pdu, (Bytes{1, 0xE4, 4}));
    // Forcing an exception does not make the transducer answer for another address.
    EXPECT_FALSE(t.answer(request(Framing::Ascii, readInput(3, 0, 1)), 0));
}

TEST(TransducerConfigurationFile, OpensBackAsTheTransducersOwnConfiguration)
{
    TransducerSetup setup = model(300);
    setup.settings.address = 7;
    setup.settings.linkSettings = 0xD5;
    setup.settings.networkMode = NetworkMode::ThreeWire;
    const Transducer t(setup);

    const ConfigFileReadResult read = decodeConfigFile(sim::configurationFile(t));

    // Stops here on an incomplete decode and prints the field concerned, as the contents compared
    // below would mean little.
    ASSERT_TRUE(read.complete) << read.incompleteField.toStdString();
    EXPECT_EQ(read.contents.deviceId, 300u);
    EXPECT_EQ(read.contents.settings.address, 7);
    EXPECT_EQ(read.contents.settings.linkSettings, 0xD5);
    // Not set in the setup above, so this checks that the default cell size survives the round
    // trip.
    EXPECT_EQ(read.contents.settings.cellSize, 2);
    EXPECT_EQ(read.contents.settings.networkMode, NetworkMode::ThreeWire);
    EXPECT_EQ(registerMapFromFile(read.contents), defaultRegisterMap(*findDeviceModel(300)));
}
