#include "SimEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

Bytes b(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

sim::SimOptions withModel(int id)
{
    sim::SimOptions o;
    o.setup.modelId = id;
    return o;
}

} // namespace

TEST(SimEngine, ReportsEveryFrameAndAnswersTheOnesForIt)
{
    sim::SimEngine engine(withModel(100));
    const auto out = engine.receive(b(":006400009C\r\n:0204000000000FA\r\n:02040000000AF0\r\n"), 0);
    ASSERT_EQ(out.received.size(), 2u);  // the middle frame has an odd digit count
    ASSERT_EQ(out.replies.size(), 1u);
    const sim::Transmission& t = out.replies[0];
    EXPECT_EQ(t.frame, b(":01E40064B7\r\n"));
    ASSERT_EQ(t.pieces.size(), 1u);
    EXPECT_EQ(t.pieces[0].afterMs, 0);
    EXPECT_EQ(t.pieces[0].bytes, t.frame);
    EXPECT_EQ(t.characterMicros, 0);
    EXPECT_FALSE(t.newSettings);
}

TEST(SimEngine, SilentStillListens)
{
    sim::SimOptions o = withModel(100);
    o.silent = true;
    sim::SimEngine engine(o);
    const auto out = engine.receive(b(":006400009C\r\n"), 0);
    EXPECT_EQ(out.received.size(), 1u);
    EXPECT_TRUE(out.replies.empty());
}

TEST(SimEngine, DelayAndSplitSchedulePieces)
{
    sim::SimOptions o = withModel(300);
    o.split = true;
    o.delayMs = 40;
    sim::SimEngine engine(o);
    const auto out = engine.receive(b(":01040000001AE1\r\n"), 1.0);
    ASSERT_EQ(out.replies.size(), 1u);
    const sim::Transmission& t = out.replies[0];
    ASSERT_EQ(t.pieces.size(), 2u);
    EXPECT_EQ(t.pieces[0].afterMs, 40);
    EXPECT_EQ(t.pieces[1].afterMs, 40 + sim::SimEngine::kSplitPauseMs);
    EXPECT_EQ(t.pieces[0].bytes.size(), t.frame.size() / 2);
    Bytes joined = t.pieces[0].bytes;
    joined.insert(joined.end(), t.pieces[1].bytes.begin(), t.pieces[1].bytes.end());
    EXPECT_EQ(joined, t.frame);
}

TEST(SimEngine, PacesAtTheLineOfEachExchange)
{
    sim::SimOptions o = withModel(100);
    o.pace = true;
    o.setup.settings.linkSettings = 0xD7;  // RTU 19200, even parity, 2 stop bits
    sim::SimEngine engine(o);
    const Bytes rtuRead = {0x01, 0x04, 0x00, 0x00, 0x00, 0x0B, 0xB1, 0xCD};
    const auto polled = engine.receive(rtuRead, 0);
    ASSERT_EQ(polled.replies.size(), 1u);
    EXPECT_EQ(polled.replies[0].framing, sim::Framing::Rtu);
    EXPECT_EQ(polled.replies[0].characterMicros, 625);  // 12 bits at 19200
    const auto config = engine.receive(b(":006400009C\r\n"), 0);
    ASSERT_EQ(config.replies.size(), 1u);
    EXPECT_EQ(config.replies[0].characterMicros, 1042);  // the tool's 9600 7N2
    // A pseudo-terminal delivers a request at once; paced, the reply waits for its wire time.
    EXPECT_EQ(polled.replies[0].requestWireMicros, 8 * 625);
    EXPECT_EQ(config.replies[0].requestWireMicros, 13 * 1042);
}

// Which of six polls the faults spoil, per fault kind, with --fault-every 3: the third and the
// sixth, each spoiled as the kind says; the others are as a good transducer sends them.
TEST(SimEngine, FaultEverySpoilsOnlyEveryNthReply)
{
    const Bytes request = b(":01040000000BF0\r\n");
    sim::SimEngine good(withModel(100));
    const Bytes goodFrame = good.receive(request, 0).replies.at(0).frame;

    struct Case {
        const char* kind;
        std::function<void(sim::SimOptions&)> set;
        std::function<bool(const std::vector<sim::Transmission>&)> spoiled;  // the replies to one request
    };
    const std::vector<Case> cases = {
        {"silent", [](sim::SimOptions& o) { o.silent = true; },
         [](const auto& replies) { return replies.empty(); }},
        {"bad-checksum", [](sim::SimOptions& o) { o.replyFaults.badChecksum = true; },
         [&](const auto& replies) { return replies.size() == 1 && replies[0].frame.size() == goodFrame.size()
                                           && replies[0].frame != goodFrame; }},
        {"split", [](sim::SimOptions& o) { o.split = true; },
         [](const auto& replies) { return replies.size() == 1 && replies[0].pieces.size() == 2; }},
        {"stray-byte", [](sim::SimOptions& o) { o.replyFaults.strayByte = true; },
         [&](const auto& replies) { return replies.size() == 1 && replies[0].frame.size() == goodFrame.size() + 1; }},
        {"exception=2", [](sim::SimOptions& o) { o.setup.forcedException = 2; },
         [](const auto& replies) { return replies.size() == 1 && replies[0].frame == b(":01840279\r\n"); }},
    };
    for (const Case& c : cases) {
        sim::SimOptions o = withModel(100);
        o.faultEvery = 3;
        c.set(o);
        sim::SimEngine engine(o);
        for (int n = 1; n <= 6; ++n) {
            const auto replies = engine.receive(request, n).replies;
            if (n % 3 == 0) {
                EXPECT_TRUE(c.spoiled(replies)) << c.kind << " reply " << n;
            } else {
                ASSERT_EQ(replies.size(), 1u) << c.kind << " reply " << n;
                EXPECT_EQ(replies[0].pieces.size(), 1u) << c.kind << " reply " << n;
                EXPECT_EQ(replies[0].frame.size(), goodFrame.size()) << c.kind << " reply " << n;
                EXPECT_EQ(replies[0].frame[3], goodFrame[3]) << c.kind << " reply " << n;  // no exception
            }
        }
    }
}

TEST(SimEngine, RequestsForOthersDoNotCountTowardsFaultEvery)
{
    sim::SimOptions o = withModel(100);
    o.faultEvery = 2;
    o.replyFaults.badChecksum = true;
    sim::SimEngine engine(o);
    sim::SimEngine good(withModel(100));
    const Bytes mine = b(":01040000000BF0\r\n");
    const Bytes another = b(":02040000000BEF\r\n");
    const Bytes goodFrame = good.receive(mine, 0).replies.at(0).frame;
    EXPECT_EQ(engine.receive(mine, 0).replies.at(0).frame, goodFrame);
    EXPECT_TRUE(engine.receive(another, 0).replies.empty());
    EXPECT_NE(engine.receive(mine, 0).replies.at(0).frame, goodFrame);
}

TEST(SimEngine, WriteThatChangesTheLineSaysSo)
{
    sim::SimEngine engine(withModel(555));  // no model: the image is six bytes
    // Identifier 555 = 0x022B, address 3, RTU 19200, cell 2, four-wire.
    const Bytes pdu = {0x00, 0x65, 0x02, 0x2B, 0x03, 0x87, 0x02, 0x10};
    const auto out = engine.receive(sim::encodeFrame(sim::Framing::Ascii, pdu), 0);
    ASSERT_EQ(out.replies.size(), 1u);
    EXPECT_EQ(out.replies[0].newSettings, 0x87);
    EXPECT_EQ(engine.transducer().address(), 3);
    const auto again = engine.receive(sim::encodeFrame(sim::Framing::Ascii, pdu), 0);
    ASSERT_EQ(again.replies.size(), 1u);
    EXPECT_FALSE(again.replies[0].newSettings);  // same line as before
}

TEST(SimEngine, NoiseThenFrameOnIdleLine)
{
    sim::SimOptions rtu = withModel(100);
    rtu.setup.settings.linkSettings = 0x95;
    sim::SimEngine engine(rtu);
    const Bytes noisy = {0x55, 0x13, 0x01, 0x04, 0x00, 0x00, 0x00, 0x0B, 0xB1, 0xCD};
    const auto first = engine.receive(noisy, 0);
    const auto idle = engine.lineIdle(0.1);
    ASSERT_EQ(first.replies.size() + idle.replies.size(), 1u);
    EXPECT_EQ(engine.pendingBytes(), 0u);
}

namespace {

// Transducers at 1 (model 401), 2 (300) and 7 (100) on one line, with the line's other options.
sim::SimOptions threeOnTheLine(const std::function<void(sim::SimOptions&)>& more = {})
{
    sim::SimOptions o;
    o.transducers = {{1, 401}, {2, 300}, {7, 100}};
    if (more)
        more(o);
    return o;
}

Bytes readInputs(std::uint8_t address, std::uint8_t quantity)
{
    return sim::encodeFrame(sim::Framing::Ascii, Bytes{address, 0x04, 0x00, 0x00, 0x00, quantity});
}

// The reply's address, function and byte count (or exception code), from its ASCII frame.
Bytes replyHead(const sim::Transmission& t)
{
    Bytes pdu;
    if (t.frame.size() < 9 || !sim::decodeHexDigits(std::span(t.frame).subspan(1, 6), pdu))
        return {};
    return pdu;
}

} // namespace

// Each transducer answers at its own address from its own model's map: a read of more rows than
// its model has draws exception 2 there, and the rows it has come with their bytes.
TEST(SimEngine, EachTransducerAnswersFromItsOwnMap)
{
    struct Case {
        std::uint8_t address;
        std::uint8_t quantity;
        Bytes head;  // address, function, byte count or exception code
    };
    const Case cases[] = {
        {7, 11, {7, 0x04, 22}},
        {7, 12, {7, 0x84, 0x02}},
        {2, 12, {2, 0x04, 24}},
        {2, 26, {2, 0x04, 52}},
        {2, 27, {2, 0x84, 0x02}},
        {1, 27, {1, 0x04, 54}},
        {1, 37, {1, 0x04, 87}},  // the whole map, energy counters five bytes wide
        {1, 38, {1, 0x84, 0x02}},
    };
    sim::SimEngine engine(threeOnTheLine());
    ASSERT_EQ(engine.transducerCount(), 3u);
    for (const Case& c : cases) {
        const auto out = engine.receive(readInputs(c.address, c.quantity), 1.0);
        ASSERT_EQ(out.replies.size(), 1u) << int(c.address) << " reads " << int(c.quantity);
        EXPECT_EQ(replyHead(out.replies[0]), c.head) << int(c.address) << " reads " << int(c.quantity);
    }
}

// Whatever no transducer on the line is addressed by goes unanswered and changes nothing: another
// address, and with several on the line anything to address 0 (a broadcast read, and the
// configuration exchange, whose answers would collide on a real line). One transducer given with
// --transducer is alone on its line and takes the exchange as the single form does.
TEST(SimEngine, NoAnswerWhereNobodyOnTheLineIsAddressed)
{
    const Bytes writeAsModel100 = sim::encodeFrame(sim::Framing::Ascii, Bytes{0x00, 0x65, 0x00, 0x64, 0x09, 0x15, 0x02, 0x10});
    const std::vector<Bytes> unanswered = {
        readInputs(9, 1),
        readInputs(0, 1),
        b(":006400009C\r\n"),  // configuration read with identifier 0
        b(":0064006438\r\n"),  // with model 100's identifier
        writeAsModel100,
    };
    sim::SimEngine engine(threeOnTheLine());
    for (const Bytes& request : unanswered) {
        const auto out = engine.receive(request, 0);
        EXPECT_EQ(out.received.size(), 1u) << std::string(request.begin(), request.end());
        EXPECT_TRUE(out.replies.empty()) << std::string(request.begin(), request.end());
    }
    EXPECT_EQ(engine.transducer(2).address(), 7);  // the write took nothing
    EXPECT_EQ(engine.receive(readInputs(7, 1), 0).replies.size(), 1u);

    sim::SimOptions alone;
    alone.transducers = {{3, 100}};
    sim::SimEngine one(alone);
    const auto exchange = one.receive(b(":006400009C\r\n"), 0);
    ASSERT_EQ(exchange.replies.size(), 1u);
    EXPECT_EQ(exchange.replies[0].frame, b(":03E40064B5\r\n"));
}

// Two transducers of one model measure differently, and the same command line measures the same.
TEST(SimEngine, TransducersMeasureApartAndRepeatWithTheSeed)
{
    auto ua = [](sim::SimEngine& engine, std::uint8_t address, double seconds) {
        const auto out = engine.receive(readInputs(address, 1), seconds);
        return out.replies.empty() ? Bytes{} : out.replies[0].frame;
    };
    sim::SimOptions o;
    o.transducers = {{1, 401}, {2, 401}};
    o.setup.seed = 5;
    sim::SimEngine first(o);
    sim::SimEngine again(o);
    o.setup.seed = 6;
    sim::SimEngine reseeded(o);
    for (double seconds : {0.0, 12.3, 40.0}) {
        const Bytes at1 = ua(first, 1, seconds);
        Bytes at2 = ua(first, 2, seconds);
        ASSERT_FALSE(at1.empty());
        ASSERT_FALSE(at2.empty());
        at2[2] = '1';  // the address digit aside, the frames would be alike if the values were
        EXPECT_NE(at1, at2) << seconds;
        EXPECT_EQ(ua(again, 1, seconds), at1) << seconds;
        EXPECT_NE(ua(reseeded, 1, seconds), at1) << seconds;
    }
}

// Faults aimed at one address spoil only its replies, and --fault-every counts its replies alone;
// the others answer as a clean line would.
TEST(SimEngine, FaultsAimedAtOneAddress)
{
    struct Case {
        const char* kind;
        std::function<void(sim::SimOptions&)> set;
    };
    const std::vector<Case> cases = {
        {"silent", [](sim::SimOptions& o) { o.silent = true; }},
        {"bad-checksum", [](sim::SimOptions& o) { o.replyFaults.badChecksum = true; }},
        {"exception=3", [](sim::SimOptions& o) { o.setup.forcedException = 3; }},
        {"split", [](sim::SimOptions& o) { o.split = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        sim::SimEngine clean(threeOnTheLine());
        sim::SimEngine aimed(threeOnTheLine([&](sim::SimOptions& o) {
            c.set(o);
            o.faultAddress = 2;
            o.faultEvery = 2;
        }));
        // Requests to 1 and 7 between those to 2 leave 2's count alone: its 2nd and 4th are spoilt.
        int toTwo = 0;
        for (std::uint8_t address : {1, 2, 7, 7, 2, 1, 2, 7, 2}) {
            const Bytes request = readInputs(address, 1);
            const auto want = clean.receive(request, 1.0).replies;
            const auto got = aimed.receive(request, 1.0).replies;
            ASSERT_EQ(want.size(), 1u);
            const bool spoilt = address == 2 && ++toTwo % 2 == 0;
            if (spoilt) {
                EXPECT_TRUE(got.empty() || got[0].frame != want[0].frame || got[0].pieces.size() != 1)
                    << "reply " << toTwo << " of 2";
            } else {
                ASSERT_EQ(got.size(), 1u) << int(address);
                EXPECT_EQ(got[0].frame, want[0].frame) << int(address);
                EXPECT_EQ(got[0].pieces.size(), 1u) << int(address);
            }
        }
    }
}
