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
    sim::SimEngine engine(withModel(100));
    const Bytes noisy = {0x55, 0x13, 0x01, 0x04, 0x00, 0x00, 0x00, 0x0B, 0xB1, 0xCD};
    const auto first = engine.receive(noisy, 0);
    const auto idle = engine.lineIdle(0.1);
    ASSERT_EQ(first.replies.size() + idle.replies.size(), 1u);
    EXPECT_EQ(engine.pendingBytes(), 0u);
}
