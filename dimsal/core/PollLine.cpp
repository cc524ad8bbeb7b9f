/*
 * Keeps one serial line open and set up as its texts describe. A change of baud, parity, stop bits
 * or data bits goes through setLinkTexts, which stores the texts together with their parsed form,
 * and then configurePort, which hands the parsed form to the port. Steps that may close the
 * descriptor emit portClosing first. After a loss a timer retries the open until it succeeds, and
 * portRestored then lets polling resume.
 */
#include "PollLine.h"

#include "DeviceSettings.h"
#include "ModbusMaster.h"

namespace {

// A device that went away is looked for again this often.
constexpr int kReopenIntervalMs = 1000;

}  // namespace

PollLine::PollLine(QObject* parent) : QObject(parent), ports_(port_, [this] { configurePort(); })
{
    reopenTimer_.setInterval(kReopenIntervalMs);
    connect(&reopenTimer_, &QTimer::timeout, this, [this] { onReopenTick(); });
}

PollLine::~PollLine()
{
    reopenTimer_.stop();
}

void PollLine::begin(const QString& portName)
{
    emit portClosing();
    if (portName.isEmpty())
        ports_.openFirstWorking();
    else
        ports_.switchTo(portName.toStdString());
    // The monitor opens with the factory's line.
    applyLinkSettings(LinkSettings::kFactory);
}

QString PollLine::chosenPort() const
{
    return QString::fromStdString(ports_.chosenName());
}

QString PollLine::openPort() const
{
    return QString::fromStdString(ports_.openName());
}

int PollLine::portOpenError(const QString& portName) const
{
    return ports_.lastOpenError(portName.toStdString());
}

QString PollLine::portToolTip(const QString& portName) const
{
    return QString::fromStdString(ports_.toolTip(portName.toStdString()));
}

void PollLine::switchPort(const QString& portName)
{
    emit portClosing();
    ports_.switchTo(portName.toStdString());
}

void PollLine::setLinkTexts(const LinkTexts& texts)
{
    linkTexts_ = texts;
    lineSettings_ = parseSettingsText(linkTexts_.settingsText().toStdString());
}

// Texts that did not parse leave lineSettings_ empty, and the port then keeps the configuration it
// had.
void PollLine::configurePort()
{
    if (lineSettings_)
        port_.configure(*lineSettings_);
}

void PollLine::changeLineSetting(LineSetting which, const QString& text)
{
    if (chosenPort() != kNoPort) {
        LinkTexts texts = linkTexts_;
        switch (which) {
        case LineSetting::Parity:
            texts.parity = text;
            break;
        case LineSetting::StopBits:
            texts.stopBits = text;
            break;
        case LineSetting::Baud:
            texts.baud = text;
            break;
        }
        setLinkTexts(texts);
        configurePort();
    }
    // Parity and stop bits raise no signal because the minimum period is computed from the baud
    // text and the framing alone.
    if (which == LineSetting::Baud)
        emit timingChanged();
}

// The low four bits select the baud rate: 0x15 gives 5. No timingChanged goes out, so a caller
// must recompute the minimum period itself, as PollSession::settlePlan does.
void PollLine::applyLinkSettings(std::uint8_t settings)
{
    LinkTexts texts;
    texts.baud = LinkSettings::baudText(settings & 0x0F);
    texts.stopBits = LinkSettings::stopBitsText(settings);
    texts.parity = LinkSettings::parityText(settings);
    rtuMode_ = LinkSettings::isRtu(settings);
    texts.dataBits = rtuMode_ ? QStringLiteral("8") : QStringLiteral("7");
    setLinkTexts(texts);
    configurePort();
}

void PollLine::setRtuMode(bool rtu)
{
    LinkTexts texts = linkTexts_;
    texts.dataBits = rtu ? QStringLiteral("8") : QStringLiteral("7");
    setLinkTexts(texts);
    configurePort();
    // Set before the signal, because the session's slot reads rtuMode() while it recomputes the
    // periods.
    rtuMode_ = rtu;
    emit timingChanged();
}

std::chrono::microseconds PollLine::characterTime() const
{
    return std::chrono::microseconds(lineSettings_ ? characterTimeMicros(*lineSettings_) : 0);
}

void PollLine::send(const Bytes& frame)
{
    writeFrame(port_, frame);
}

void PollLine::startReopening()
{
    emit portClosing();
    emit portLost(chosenPort());
    reopenTimer_.start();
}

void PollLine::onReopenTick()
{
    if (!ports_.reopen())
        return;
    // Stopped before the signal, so a listener that starts reopening again keeps its timer
    // running.
    reopenTimer_.stop();
    emit portRestored();
}
