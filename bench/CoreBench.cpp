// Micro-benchmarks of the work a poll tick and the configuration tool do without a window.
#include "BenchData.h"

#include "ConfigBlock.h"
#include "ConfigFile.h"
#include "FrameCodec.h"
#include "LineStatistics.h"
#include "LogFormat.h"
#include "ModbusMaster.h"
#include "TextCodec.h"
#include "Values.h"

#include <benchmark/benchmark.h>

#include <QDateTime>

namespace {

// The bytes start 7, 38, 69 and repeat after 256 entries, since the cast keeps the low eight bits
// and 31 is odd. The same n gives the same input in each run.
Bytes patternBytes(std::size_t n)
{
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return bytes;
}

// The buffer is filled before the loop, so only the checksum is timed. DoNotOptimize keeps the
// otherwise unused result, and with it the work, from being dropped.
void BM_Lrc(benchmark::State& state)
{
    const Bytes bytes = patternBytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(FrameCodec::lrc(bytes));
    // Set after the loop, because iterations() gives the full count only once the loop has ended.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Lrc)->Arg(6)->Arg(94)->Arg(4096);

// Uses the same byte pattern as BM_Lrc, so the two checksums compare directly at the shared
// lengths 6 and 4096.
void BM_Crc16(benchmark::State& state)
{
    const Bytes bytes = patternBytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(FrameCodec::crc16(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc16)->Arg(6)->Arg(92)->Arg(4096);

// Argument: the model (300 lists 26 rows, 401 lists 37).
void BM_ParseAsciiReply(benchmark::State& state)
{
    const RegisterMap map = bench::modelMap(static_cast<int>(state.range(0)));
    const Bytes frame = bench::asciiReply(bench::replyDataBytes(map));
    for (auto _ : state) {
        // Declared inside the loop so that the parser gets an empty buffer each time; any
        // allocation for it falls within the measured time.
        Bytes replyData;
        const ReplyJudgement judgement = parseAsciiReply(frame, replyData);
        benchmark::DoNotOptimize(judgement);
        benchmark::DoNotOptimize(replyData.data());
    }
    // Counts the characters of the frame, not its data bytes. ASCII spends two digits on each
    // byte, so this rate does not compare directly with the RTU one.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}

void BM_ParseRtuReply(benchmark::State& state)
{
    const RegisterMap map = bench::modelMap(static_cast<int>(state.range(0)));
    const Bytes frame = bench::rtuReply(bench::replyDataBytes(map));
    for (auto _ : state) {
        Bytes replyData;
        const ReplyJudgement judgement = parseRtuReply(frame, replyData);
        benchmark::DoNotOptimize(judgement);
        benchmark::DoNotOptimize(replyData.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}

// decodeValues + computeDerived + the formatting refreshDisplay does, for the 37-row poll list.
// Argument: 0 code display, 1 physical display.
void BM_DecodeDeriveFormat(benchmark::State& state)
{
    const RegisterMap map = bench::modelMap(401);
    const QStringList pollList = bench::pollListOf(map);
    Bytes replyData = bench::replyPdu(bench::replyDataBytes(map));
    replyData.erase(replyData.begin() + 2);  // replyData holds no byte count
    const bool physical = state.range(0) != 0;
    // One object serves all iterations, so the loop measures repeated refreshes of standing values
    // and not their construction.
    MonitorValues values;
    const ConversionFactors factors;
    for (auto _ : state) {
        values.decodeValues(pollList, replyData);
        values.computeDerived(factors.kCurrent);
        values.formatTexts(physical, factors);
        benchmark::DoNotOptimize(values.valueTexts.data());
    }
    state.SetLabel(physical ? "physical" : "code");
}
BENCHMARK(BM_DecodeDeriveFormat)->Arg(0)->Arg(1);

// Times decoding alone on the same input as BM_DecodeDeriveFormat; the gap between the two is
// roughly the cost of the derived values and the texts.
void BM_DecodeValues37(benchmark::State& state)
{
    const RegisterMap map = bench::modelMap(401);
    const QStringList pollList = bench::pollListOf(map);
    Bytes replyData = bench::replyPdu(bench::replyDataBytes(map));
    // Removes the count at index 2 and leaves address and function in front of the data: 01 04
    // count 13 8F becomes 01 04 13 8F.
    replyData.erase(replyData.begin() + 2);
    MonitorValues values;
    for (auto _ : state) {
        values.decodeValues(pollList, replyData);
        benchmark::DoNotOptimize(values.rawCodes.data());
    }
}
BENCHMARK(BM_DecodeValues37);

// One log row in Windows-1251, as a recording tick writes it. Argument: display kind.
void BM_LogRow(benchmark::State& state)
{
    const RegisterMap map = bench::modelMap(401);
    const QStringList pollList = bench::pollListOf(map);
    Bytes replyData = bench::replyPdu(bench::replyDataBytes(map));
    replyData.erase(replyData.begin() + 2);
    const bool physical = state.range(0) != 0;
    MonitorValues values;
    const ConversionFactors factors;
    // The row is made from finished texts, so decoding, deriving and formatting run once ahead of
    // the loop. Only logRow and the conversion to Windows-1251 are timed.
    values.decodeValues(pollList, replyData);
    values.computeDerived(factors.kCurrent);
    values.formatTexts(physical, factors);
    const ParamPresent present = computeParamPresent(pollList, NetworkMode::FourWire);
    // Both stamps come from one reading of the clock, so they name the same moment, and the
    // reading itself stays out of the measured time.
    const QDateTime local = QDateTime::currentDateTime();
    const QDateTime utc = local.toUTC();
    for (auto _ : state) {
        const QByteArray row = toCp1251(logRow(local, utc, present, values.valueTexts, physical));
        benchmark::DoNotOptimize(row.constData());
    }
    state.SetLabel(physical ? "physical" : "code");
}
BENCHMARK(BM_LogRow)->Arg(0)->Arg(1);

// The configuration image of the 46-row map (model 401): the write layout the tool sends, and
// the decoding of a device-layout block as the tool shows a read reply.
void BM_BuildConfigBlock46(benchmark::State& state)
{
    const RegisterMap map = bench::modelMap(401);
    ConfigImage image;
    image.deviceId = 401;
    image.settings.address = 1;
    image.settings.linkSettings = 0x15;
    image.settings.cellSize = 2;
    for (auto _ : state) {
        const Bytes block = buildConfigBlock(image, map);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetLabel(std::to_string(map.registerRows.size()) + " rows");
}
BENCHMARK(BM_BuildConfigBlock46);

void BM_DecodeDeviceBlock46(benchmark::State& state)
{
    const RegisterMap map = bench::modelMap(401);
    ConfigImage image;
    image.deviceId = 401;
    image.settings.address = 1;
    image.settings.linkSettings = 0x15;
    image.settings.cellSize = 2;
    // The loop decodes the device layout, so the input comes from buildDeviceBlock;
    // buildConfigBlock, timed above, makes the write layout instead.
    const Bytes block = buildDeviceBlock(image, map);
    const int rows = static_cast<int>(map.registerRows.size());
    for (auto _ : state) {
        auto decoded = decodeDeviceBlock(block, rows, map.listedCount());
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * block.size()));
}
BENCHMARK(BM_DecodeDeviceBlock46);

void BM_EncodeConfigFile46(benchmark::State& state)
{
    const RegisterMap map = bench::modelMap(401);
    // The contents are assembled once, so the loop covers the encoding without the making of the
    // map or of the contents.
    const ConfigFileContents contents = makeConfigFileContents(401, map, {1, 0x15, 2, NetworkMode::FourWire});
    for (auto _ : state) {
        const QByteArray bytes = encodeConfigFile(contents);
        benchmark::DoNotOptimize(bytes.constData());
    }
}
BENCHMARK(BM_EncodeConfigFile46);

void BM_DecodeConfigFile46(benchmark::State& state)
{
    const QByteArray bytes = bench::configFileBytes(401, 0x15);
    for (auto _ : state) {
        const ConfigFileReadResult read = decodeConfigFile(bytes);
        benchmark::DoNotOptimize(read.complete);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes.size());
}
BENCHMARK(BM_DecodeConfigFile46);

}  // namespace

BENCHMARK(BM_ParseAsciiReply)->Arg(300)->Arg(401)->ArgName("model");
BENCHMARK(BM_ParseRtuReply)->Arg(300)->Arg(401)->ArgName("model");

// What the traffic view's header costs at each reply after a long run: one response time more,
// then the percentiles. Argument: the times already held (an hour and a day at 100 ms).
void BM_ResponseTimesAfterARun(benchmark::State& state)
{
    LineStatistics statistics;
    std::uint32_t x = 12345;
    const auto next = [&x] {
        // Unsigned arithmetic wraps modulo 2^32, and the fixed seed repeats the same sequence in
        // each run. The first x is 3554416254, whose remainder by 40000 is 16254, so the first
        // time is 36254 microseconds; all times lie from 20000 to 59999.
        x = x * 1103515245u + 12345u;  // a spread of times, not a sorted run
        return LineStatistics::Micros(20000 + x % 40000);
    };
    for (std::int64_t i = 0; i < state.range(0); ++i)
        statistics.addResponseTime(next());
    // Each pass adds a time before asking for the figures, so the history grows past the argument:
    // with 36000 to start, the k-th pass asks after 36000 + k additions.
    for (auto _ : state) {
        statistics.addResponseTime(next());
        benchmark::DoNotOptimize(statistics.responseTimes());
    }
}
BENCHMARK(BM_ResponseTimesAfterARun)->Arg(36000)->Arg(864000);

// This macro defines main, so it has to stand outside the namespaces and appear once in the
// program.
BENCHMARK_MAIN();
