// The scan's order of questions and its judgement of what came back.

#include "DeviceSettings.h"
#include "FrameCodec.h"
#include "LineScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace {

std::vector<ScanProbe> drain(ScanOrder& order, const std::function<void(const ScanProbe&)>& answer = {})
{
    std::vector<ScanProbe> asked;
    while (const auto probe = order.next()) {
        asked.push_back(*probe);
        if (answer)
            answer(*probe);
    }
    return asked;
}

}  // namespace

TEST(ScanOrder, OneSettingAsksEveryAddressInOrder)
{
    ScanOrder order({0x97}, {3, 1, 2}, {1});
    EXPECT_EQ(order.remaining(), 3u);
    EXPECT_EQ(drain(order), (std::vector<ScanProbe>{{0x97, 3}, {0x97, 1}, {0x97, 2}}));
    EXPECT_EQ(order.remaining(), 0u);
}

// Likely addresses at every setting first; then every address where something answered; then the
// rest; an address found is never asked again.
TEST(ScanOrder, LikelyAddressesThenWhereSomethingAnsweredThenTheRest)
{
    ScanOrder order({0x15, 0x97, 0x12}, {1, 2, 3}, {1});
    const std::vector<ScanProbe> asked = drain(order, [&](const ScanProbe& p) {
        if (p.settings == 0x97 && (p.address == 1 || p.address == 3))
            order.answered(p, true);
    });
    const std::vector<ScanProbe> expected = {
        {0x15, 1}, {0x97, 1},             // the likely address everywhere until found (at 0x97)
        {0x97, 2}, {0x97, 3},             // the setting that answered: 3 found there
        {0x15, 2}, {0x12, 2},             // the rest, without the addresses found
    };
    EXPECT_EQ(asked, expected);
}

TEST(ScanOrder, RemainingCountsWhatIsStillToAsk)
{
    ScanOrder order({0x15, 0x97}, {1, 2, 3, 4}, {1});
    EXPECT_EQ(order.remaining(), 8u);
    const ScanProbe first = *order.next();
    EXPECT_EQ(order.remaining(), 7u);
    order.answered(first, true);  // address 1 found: nothing more asked of it
    EXPECT_EQ(order.remaining(), 6u);
    EXPECT_EQ(drain(order).size(), 6u);
}

TEST(ScanSettings, EveryCombinationOnceTheFactorysFirst)
{
    const std::vector<std::uint8_t> all = allScanSettings();
    EXPECT_EQ(all.size(), 108u);
    EXPECT_EQ(std::set<std::uint8_t>(all.begin(), all.end()).size(), 108u);
    EXPECT_EQ(all.front(), LinkSettings::kFactory);
    // 9600 and 19200 before 1200.
    const auto position = [&](int code) {
        return std::find_if(all.begin(), all.end(), [&](std::uint8_t s) { return (s & 0x0F) == code; }) - all.begin();
    };
    EXPECT_LT(position(7), position(2));
    EXPECT_EQ(scanSettingsText(0x97), QStringLiteral("19200 НЕТ 2 RTU"));
}

// Data or an exception from the address asked is a transducer; anything else that came is
// garbled; nothing is nothing.
TEST(ScanJudgement, WhatAnsweredAProbe)
{
    using Answer = ScanFinding::Answer;
    const ScanProbe rtu{0x97, 3};
    const ScanProbe ascii{0x15, 3};
    const Bytes rtuData = FrameCodec::rtuFrame(Bytes{3, 0x04, 2, 0x13, 0x88});
    Bytes rtuBadCrc = rtuData;
    rtuBadCrc.back() ^= 0xFF;
    const Bytes asciiData = FrameCodec::asciiFrame(Bytes{3, 0x04, 2, 0x13, 0x88});
    struct Case {
        const char* what;
        ScanProbe probe;
        Bytes received;
        std::optional<Answer> answer;
    };
    const Case cases[] = {
        {"rtu data", rtu, rtuData, Answer::Data},
        {"rtu exception", rtu, FrameCodec::rtuFrame(Bytes{3, 0x84, 2}), Answer::Exception},
        {"rtu bad checksum", rtu, rtuBadCrc, Answer::Garbled},
        {"rtu other address", rtu, FrameCodec::rtuFrame(Bytes{4, 0x04, 2, 0x13, 0x88}), Answer::Garbled},
        {"ascii data", ascii, asciiData, Answer::Data},
        {"ascii in an rtu scan", rtu, asciiData, Answer::Garbled},
        {"silence", rtu, {}, std::nullopt},
        // A Modbus gateway speaks for a unit behind it that did not answer: silence on its line.
        {"gateway path unavailable", rtu, FrameCodec::rtuFrame(Bytes{3, 0x84, 0x0A}), std::nullopt},
        {"gateway target failed to respond", ascii, FrameCodec::asciiFrame(Bytes{3, 0x84, 0x0B}), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto finding = LineScan::judge(c.probe, c.received);
        ASSERT_EQ(finding.has_value(), c.answer.has_value()) << c.what;
        if (finding) {
            EXPECT_EQ(finding->answer, *c.answer) << c.what;
        }
    }
    EXPECT_EQ(LineScan::judge(rtu, FrameCodec::rtuFrame(Bytes{3, 0x84, 2}))->exceptionCode, 2);
}
