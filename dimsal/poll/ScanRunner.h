#pragma once

#include "LinePort.h"
#include "LineScan.h"
#include "PollOptions.h"

#include <QObject>
#include <QString>

#include <cstdio>
#include <memory>

class Clock;

// qzv-poll --scan: finds the transducers on the port's line and prints one line per transducer
// found (TSV when not on a terminal), a progress line on a terminal, and at the end the time the
// scan took beside the least it could have.
class ScanRunner : public QObject {
    Q_OBJECT
public:
    ScanRunner(const PollOptions& options, Clock& clock, std::FILE* out, std::FILE* err, bool liveTerminal);
    ~ScanRunner() override;

    // Opens the port; false (with the message on `err`) when it cannot be.
    bool prepare();
    void start();
    void interrupt();
    // 0 when a transducer was found, 1 when none.
    int exitStatus() const;

signals:
    void finished();

private:
    void onFound(const ScanFinding& finding);
    void onProbing(const ScanProbe& probe);
    void onFinished();
    void print(std::FILE* stream, const QString& text);
    void clearProgress();

    PollOptions options_;
    Clock& clock_;
    std::FILE* out_;
    std::FILE* err_;
    bool liveTerminal_;
    LinePort port_;
    std::unique_ptr<LineScan> scan_;
    bool progressShown_ = false;
    qint64 lastProgressMs_ = -1;
};

// One found transducer as a line: address, settings byte, its parts, response time, the answer.
QString scanFindingLine(const ScanFinding& finding, bool tsv);
QString scanHeaderLine();
