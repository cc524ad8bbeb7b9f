#pragma once

#include "Bytes.h"
#include "DeadlineTimer.h"

#include <QObject>
#include <QString>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class Clock;
class QSocketNotifier;
class LinePort;

// One question of a scan: the transducer at `address`, asked on a line set as `settings` (a link
// settings byte: speed, parity, stop bits, framing).
struct ScanProbe {
    std::uint8_t settings = 0;
    std::uint8_t address = 0;

    bool operator==(const ScanProbe&) const = default;
};

// In which order a scan asks. A transducer at a wrong setting stays silent, so one is found only
// by a probe at its own address and its own setting. With one setting, every address at it. With
// several: first the likely addresses (1, which transducers leave the factory with, and those
// given) at every setting, common settings first; then every address at the settings where
// something answered; then every address everywhere. An address where a transducer was found is
// not asked again at other settings.
class ScanOrder {
public:
    ScanOrder(std::vector<std::uint8_t> settings, std::vector<std::uint8_t> addresses,
              std::vector<std::uint8_t> likelyAddresses);

    std::optional<ScanProbe> next();
    // Something answered this probe (a transducer, or something garbled).
    void answered(const ScanProbe& probe, bool found);
    // Probes still to come at most (fewer when transducers are found).
    std::size_t remaining() const;
    std::size_t total() const { return settings_.size() * addresses_.size(); }

private:
    bool alreadyAsked(const ScanProbe& probe) const;

    std::vector<std::uint8_t> settings_;
    std::vector<std::uint8_t> addresses_;
    std::vector<std::uint8_t> likely_;
    int phase_ = 0;
    std::size_t settingIndex_ = 0;
    std::size_t addressIndex_ = 0;
    std::vector<std::uint8_t> answeringSettings_;
    std::set<std::uint8_t> found_;
    std::set<std::pair<std::uint8_t, std::uint8_t>> asked_;
    std::array<std::size_t, 256> askedOf_{};  // probes asked of each address
    std::size_t askedOfUnfound_ = 0;          // of them, at addresses not found
};

// Every setting the transducers support (the nine speeds × no, even, odd parity × one or two stop
// bits × ASCII or RTU), the common ones first: 9600, then 19200, then the others from the fast
// end; within a speed the factory's ASCII, no parity, two stop bits first.
std::vector<std::uint8_t> allScanSettings();
// "1-247", "1,3,17", "1-10,17": addresses 1..247 in the order given, each once; none for a text
// that is not such a list.
std::optional<std::vector<std::uint8_t>> parseScanAddresses(const QString& text);
// "0x97": the settings byte as the configuration file and the scan's list show it.
QString settingsByteText(std::uint8_t settings);
// "9600 НЕТ 2 ASCII": the settings byte as the configuration tool names its parts.
QString scanSettingsText(std::uint8_t settings);

// What answered a probe.
struct ScanFinding {
    enum class Answer { Data, Exception, Garbled };
    ScanProbe probe;
    Answer answer = Answer::Data;
    std::uint8_t exceptionCode = 0;
    std::chrono::microseconds responseTime{0};  // from the end of the request to the last byte
};

// Finds the transducers on a line as fast as the wire allows: at each probe's setting, asks the
// address for one input register (the first measurement register); a reply with a good checksum
// from that address, data or an exception, is a transducer; anything else that came is reported
// garbled (two transducers at one address, or noise), never dropped. Each probe waits the wire
// time of the request and of the shortest reply plus a turnaround allowance, longer only while a
// reply is still coming. The port is the caller's, open; the scan sets its line as it goes.
class LineScan : public QObject {
    Q_OBJECT

public:
    struct Plan {
        std::vector<std::uint8_t> settings;
        std::vector<std::uint8_t> addresses;
        std::vector<std::uint8_t> likelyAddresses;
        bool stopAtFirst = false;
        std::chrono::milliseconds allowance{50};
    };

    LineScan(LinePort& port, Clock& clock, const Plan& plan, QObject* parent = nullptr);
    ~LineScan() override;

    void start();
    // Stops at once; the probe in flight is dropped.
    void cancel();
    bool isRunning() const { return running_; }

    const std::vector<ScanFinding>& findings() const { return findings_; }
    std::size_t probesDone() const { return probesDone_; }
    std::size_t probesLeft() const { return order_.remaining(); }
    // Settings the port would not take (a pseudo-terminal refuses the rates without a code).
    std::size_t settingsRefused() const { return refused_.size(); }
    // The least the scan so far could have taken: every probe's wire time plus the allowance.
    std::chrono::microseconds floor() const { return floor_; }
    // The wait one probe at `settings` costs at least.
    std::chrono::microseconds probeFloor(std::uint8_t settings) const { return probeFloor(settings, plan_.allowance); }
    static std::chrono::microseconds probeFloor(std::uint8_t settings, std::chrono::milliseconds allowance);
    std::chrono::steady_clock::duration elapsed() const;

    // The probe frame, and the judgement of what came back for it.
    static Bytes probeRequest(const ScanProbe& probe);
    static std::optional<ScanFinding> judge(const ScanProbe& probe, const Bytes& received);

signals:
    // A probe is about to go out.
    void probing(const ScanProbe& probe);
    void found(const ScanFinding& finding);
    void finished();

private:
    void nextProbe();
    void onArrived();
    void onDeadline();
    bool setLine(std::uint8_t settings);
    void finish();

    LinePort& port_;
    Clock& clock_;
    Plan plan_;
    ScanOrder order_;
    bool running_ = false;
    std::optional<ScanProbe> current_;
    std::optional<std::uint8_t> lineSettings_;
    std::chrono::steady_clock::time_point started_{};
    std::optional<std::chrono::steady_clock::time_point> finishedAt_;
    std::chrono::steady_clock::time_point requestEnd_{};
    std::optional<std::chrono::steady_clock::time_point> lastArrival_;
    bool extended_ = false;
    Bytes received_;
    std::vector<ScanFinding> findings_;
    std::set<std::uint8_t> refused_;
    std::size_t probesDone_ = 0;
    std::chrono::microseconds floor_{0};
    std::unique_ptr<QSocketNotifier> notifier_;
    DeadlineTimer deadline_;
};
