/*
 * Keeps one transducer's reply counts and its run of failures, and tests whether a file's link
 * settings and address fit a line already in use.
 */
#include "LineTransducer.h"

#include "DeviceSettings.h"

#include <algorithm>

// Everything is cleared together, so the counts, the failures and the log cover the same run.
void LineTransducer::startRun()
{
    statistics_.reset();
    failuresInRow_ = 0;
    lastFailure_.reset();
    log_.startRun();
}

void LineTransducer::countReply(const ReplyVerdict& verdict, const ReplyJudgement& judgement,
                                std::optional<LineStatistics::Micros> responseTime)
{
    statistics_.countReply(verdict);
    // Two separate tests apply: the verdict decides whether a response time enters the statistics,
    // while the judgement alone decides whether the run of failures grows or ends.
    if (countedAs(verdict.kind) == ReplyCount::Good && responseTime)
        statistics_.addResponseTime(*responseTime);
    if (judgement.ok()) {
        failuresInRow_ = 0;
        lastFailure_.reset();
    } else {
        ++failuresInRow_;
        lastFailure_ = judgement;
    }
}

LineConflict lineConflict(const QString& lineBaud, const QString& lineParity, const QString& lineStopBits,
                          bool lineRtu, std::uint8_t fileLinkSettings, std::uint8_t fileAddress,
                          const std::vector<std::uint8_t>& takenAddresses)
{
    using Setting = LineConflict::Setting;
    // Settings are compared as texts, so the line's texts must be spelled as LinkSettings spells
    // them.
    const QString fileBaud = LinkSettings::baudText(fileLinkSettings & 0x0F);
    if (fileBaud != lineBaud)
        return {Setting::Baud, lineBaud, fileBaud};
    const QString fileParity = LinkSettings::parityText(fileLinkSettings);
    if (fileParity != lineParity)
        return {Setting::Parity, lineParity, fileParity};
    const QString fileStopBits = LinkSettings::stopBitsText(fileLinkSettings);
    if (fileStopBits != lineStopBits)
        return {Setting::StopBits, lineStopBits, fileStopBits};
    const bool fileRtu = LinkSettings::isRtu(fileLinkSettings);
    if (fileRtu != lineRtu) {
        const auto framing = [](bool rtu) { return rtu ? QStringLiteral("RTU") : QStringLiteral("ASCII"); };
        return {Setting::Framing, framing(lineRtu), framing(fileRtu)};
    }
    // Tested last: a shared address matters only once the file fits the line in every other way.
    if (std::ranges::find(takenAddresses, fileAddress) != takenAddresses.end()) {
        const QString address = QString::number(fileAddress);
        return {Setting::Address, address, address};
    }
    return {};
}
