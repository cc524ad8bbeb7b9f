#include "MonitorDialog.h"

#include "AboutBox.h"
#include "Clock.h"
#include "ComPorts.h"
#include "ConfigBlock.h"
#include "ConfigFile.h"
#include "ControlIds.h"
#include "LogFormat.h"
#include "ModbusMaster.h"
#include "PollTiming.h"
#include "Prompter.h"
#include "SettingsPanels.h"
#include "TextCodec.h"
#include "TextRules.h"

#include "ui_MonitorDialog.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>

static void initDimsalResources()
{
    Q_INIT_RESOURCE(dimsal);
}

namespace {

const QString kNoPort = QStringLiteral("НЕТ");
const QString kCaption = QStringLiteral("Mervola");

// Whole seconds of the local clock: timed recordings count in the clock's seconds.
QDateTime wholeSeconds(const QDateTime& t)
{
    return t.addMSecs(-t.time().msec());
}

} // namespace

MonitorDialog::MonitorDialog(Prompter& prompter, Clock& clock, QWidget* parent)
    : QDialog(parent), prompter_(prompter), clock_(clock), ui_(std::make_unique<Ui::MonitorDialog>())
{
    initDimsalResources();
    ui_->setupUi(this);
    setControlId(this, 102);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    icon_ = QIcon(QStringLiteral(":/dimsal/dimsal.svg"));
    dx_ = std::make_unique<DataExchange>(prompter_, this, kCaption);
    bindControls();

    for (QLabel* label : {ui_->labelFile, ui_->labelPort, ui_->labelModbus, ui_->labelNominal})
        label->installEventFilter(this);

    connect(ui_->buttonStart, &QPushButton::clicked, this, [this] { startPolling(); });
    connect(ui_->buttonStop, &QPushButton::clicked, this, [this] { stopPolling(); });
    connect(ui_->toggleUnits, &QPushButton::clicked, this, [this] { toggleUnits(); });
    connect(ui_->checkRecordTime, &QCheckBox::clicked, this, [this] { onRecordTimedClicked(); });
    connect(ui_->buttonDefault, &QPushButton::clicked, this, [this] { onDefaultButton(); });
    // Each reply is judged at the next tick, so a tick must never come early.
    PollTimer.setTimerType(Qt::PreciseTimer);
    connect(&PollTimer, &QTimer::timeout, this, [this] { onPollTick(); });
    connect(&DurationTimer, &QTimer::timeout, this, [this] { onDurationTick(); });

    OnInitDialog();
}

MonitorDialog::~MonitorDialog()
{
    PollTimer.stop();
    DurationTimer.stop();
    // The panels are top-level windows of their own; they go with the window they edit.
    delete filePanel.data();
    delete portPanel.data();
    delete modbusPanel.data();
    delete nominalPanel.data();
    closeLog();
}

void MonitorDialog::bindControls()
{
    auto box = [this](int id) { return findControlAs<QLineEdit>(this, id); };
    auto value = [&](int j) { dx_->bindText(box(kParameterControls[j].valueBox), &values.valueTexts[j]); };
    // The exchange order of the window's template.
    for (int j : {4, 5, 6, 11, 12, 13, 15, 16, 17, 19, 20, 21, 7, 3, 22, 0, 1, 2, 18, 8, 9, 10, 14})
        value(j);
    dx_->bindUnsigned(box(1052), &replyCount);
    dx_->bindUnsigned(box(1051), &requestCount);
    value(kFrequencyIndex);
    for (int j : {23, 24, 25})
        value(j);
    dx_->bindText(box(1080), &values.spareTexts[1]);
    dx_->bindText(box(1082), &values.spareTexts[2]);
    dx_->bindText(box(1084), &values.spareTexts[3]);
    dx_->bindText(box(1077), &values.spareTexts[0]);
    dx_->bindText(box(1086), &values.spareTexts[4]);
    dx_->bindCheck(ui_->checkSave, &saveLog);
    dx_->bindText(box(1102), &values.powerFactorTexts[0]);
    dx_->bindText(box(1104), &values.powerFactorTexts[1]);
    dx_->bindText(box(1106), &values.powerFactorTexts[2]);
    dx_->bindText(box(1087), &values.positiveSequenceText);
    dx_->bindText(box(1089), &values.negativeSequenceText);
    dx_->bindCheck(ui_->toggleUnits, &physicalUnits);
    dx_->bindUnsigned(ui_->editPeriod, &pollPeriod);
    dx_->bindUnsigned(ui_->editMinPeriod, &minPollPeriod);
    dx_->bindText(ui_->editRecordTime, &recordTime);
    dx_->bindCheck(ui_->checkRecordTime, &recordTimed);
    dx_->bindText(ui_->editRemaining, &remainingTime);
}

bool MonitorDialog::tryOpen(const QString& name)
{
    const bool ok = port.open(name.toStdString());
    lastOpenError[name] = ok ? 0 : port.lastOpenError();
    return ok;
}

void MonitorDialog::OnInitDialog()
{
    setWindowIcon(icon_);
    fileDialogOpen = 0;
    QDir().mkpath(logFolder());  // a failure shows up when a log is due
    closeLog();
    running = 0;
    pollPeriod = 500;
    physicalUnits = false;
    recordTime = QStringLiteral("00 : 00 : 15");
    remainingTime = QStringLiteral("00 : 00 : 00");
    factors = ConversionFactors{};
    saveLog = false;
    resetValues();
    refreshDisplay();
    firstReplyPending = 1;
    paramPresent = allParamsPresent();

    portName = openPortName = kNoPort;
    for (int n = 1; n <= 8; ++n) {
        const QString name = QStringLiteral("COM%1").arg(n);
        if (tryOpen(name)) {
            portName = openPortName = name;
            break;
        }
    }
    port.configure(LineSettings{9600, Parity::None, 7, StopBits::Two});
    rtuMode = 0;
    applyLinkSettings(0x15);
    slaveAddress = 1;

    dx_->load();
    setIdleControls();
    valueBoxColour();
    updatePortToolTips();
}

void MonitorDialog::applyLinkSettings(std::uint8_t settings)
{
    linkTexts.baud = LinkSettings::baudText(settings & 0x0F);
    linkTexts.stopBits = LinkSettings::stopBitsText(settings);
    linkTexts.parity = LinkSettings::parityText(settings);
    rtuMode = LinkSettings::isRtu(settings) ? 1 : 0;
    linkTexts.dataBits = rtuMode ? QStringLiteral("8") : QStringLiteral("7");
    configurePort();
}

void MonitorDialog::showPanel(SettingsPanel* panel, int resourceId, int x, int y)
{
    setControlId(panel, resourceId);
    panel->adjustSize();
    panel->move(frameGeometry().topLeft() + QPoint(x, y));
    panel->winId();
    if (panel->windowHandle() && windowHandle())
        panel->windowHandle()->setTransientParent(windowHandle());
    panel->show();
    panel->activateWindow();
}

void MonitorDialog::openFilePanel()
{
    if (filePanel)
        filePanel->closePanel();
    filePanel = new FilePanel(*this);
    showPanel(filePanel, 131, 10, 60);
}

void MonitorDialog::openPortPanel()
{
    if (portPanel)
        portPanel->closePanel();
    portPanel = new PortPanel(*this);
    showPanel(portPanel, 132, 55, 60);
}

void MonitorDialog::openModbusPanel()
{
    if (modbusPanel)
        modbusPanel->closePanel();
    modbusPanel = new ModbusPanel(*this);
    showPanel(modbusPanel, 134, 115, 60);
}

void MonitorDialog::openNominalPanel()
{
    if (nominalPanel)
        nominalPanel->closePanel();
    nominalPanel = new NominalPanel(*this);
    showPanel(nominalPanel, 135, 180, 60);
}

void MonitorDialog::forgetPanel(SettingsPanel* panel)
{
    if (filePanel == panel)
        filePanel = nullptr;
    if (portPanel == panel)
        portPanel = nullptr;
    if (modbusPanel == panel)
        modbusPanel = nullptr;
    if (nominalPanel == panel)
        nominalPanel = nullptr;
}

void MonitorDialog::onSystemCommand(int id)
{
    if (id < 16 || id > 31)
        return;
    showAboutBox(this, QStringLiteral("About Tuvrane"),
                 {QStringLiteral("Tuvrane Version 1.0"),
                  QStringLiteral("Проверка работоспособности преобразователей QZV")},
                 icon_);
}

void MonitorDialog::onDefaultButton()
{
    dx_->save();
    dx_->load();
}

void MonitorDialog::onRecordTimedClicked()
{
    dx_->save();
    ui_->editRecordTime->setReadOnly(!recordTimed);
    dx_->load();
}

void MonitorDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter presses the hidden default button: the typed fields are taken, the window stays.
        onDefaultButton();
        event->accept();
        return;
    case Qt::Key_F1:
        onSystemCommand(16);
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);  // Esc closes the window
    }
}

void MonitorDialog::contextMenuEvent(QContextMenuEvent* event)
{
    // Window managers keep the title bar's system menu to themselves; the About item lives here.
    QMenu menu(this);
    QAction* about = menu.addAction(QStringLiteral("&About Tuvrane..."));
    if (menu.exec(event->globalPos()) == about)
        onSystemCommand(16);
}

bool MonitorDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == ui_->labelFile) {
            openFilePanel();
            return true;
        }
        if (watched == ui_->labelPort) {
            openPortPanel();
            return true;
        }
        if (watched == ui_->labelModbus) {
            openModbusPanel();
            return true;
        }
        if (watched == ui_->labelNominal) {
            openNominalPanel();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- poll cycle

void MonitorDialog::setIdleControls()
{
    ui_->editPeriod->setReadOnly(false);
    ui_->editRecordTime->setReadOnly(!recordTimed);
    ui_->checkRecordTime->setEnabled(true);
    ui_->checkSave->setEnabled(true);
    update();
}

void MonitorDialog::setPollingControls()
{
    ui_->editPeriod->setReadOnly(true);
    ui_->editRecordTime->setReadOnly(true);
    ui_->checkRecordTime->setEnabled(false);
    ui_->checkSave->setEnabled(false);
    update();
}

void MonitorDialog::startPolling()
{
    dx_->save();
    if (configPath.isEmpty()) {
        prompter_.message(this, QStringLiteral("Для правильной работы программы необходим файл конфигурации"),
                          QStringLiteral("Ой"), PromptButtons::Ok, PromptIcon::None);
        return;
    }
    // A restart begins a new log at its first good reply; the open one is finished first so that
    // none of its rows is lost and the two never interleave.
    closeLog();

    if (portName != kNoPort) {
        if (pollPeriod < minPollPeriod) {
            prompter_.message(this, QStringLiteral("Недопустимый период опроса"), QStringLiteral("Ошибка"),
                              PromptButtons::Ok, PromptIcon::None);
        } else {
            running = 1;
            setPollingControls();
            if (recordTimed) {
                remainingTime = recordTime;
                recordStart = wholeSeconds(clock_.localNow());
                const RecordTime duration = parseRecordTime(recordTime);
                if (!duration.ok) {
                    prompter_.message(this, QStringLiteral("Задан неверный формат времени"),
                                      QStringLiteral("Ошибка"), PromptButtons::Ok, PromptIcon::None);
                    running = 0;
                    setIdleControls();
                } else {
                    // The end is an absolute moment, so a recording may span midnight or a whole
                    // day and still end exactly once.
                    recordEnd = recordStart.addSecs(duration.totalSeconds());
                    DurationTimer.start(500);
                }
            }
        }
    }

    // Whatever an earlier request left on the line is not the answer to the one sent now.
    if (port.isOpen())
        (void)readReceived(port);
    firstReplyPending = 1;
    sendPollRequest();
    if (running)
        armPollTimer();
    replyCount = 0;
    requestCount = 0;
    dx_->load();
}

void MonitorDialog::stopPolling()
{
    PollTimer.stop();
    running = 0;
    setIdleControls();
    DurationTimer.stop();
    closeLog();
}

void MonitorDialog::sendPollRequest()
{
    const std::uint8_t data[2] = {0x00, static_cast<std::uint8_t>((pollList.size() / 2) % 256)};
    const Bytes frame = rtuMode ? buildRtuRequest(slaveAddress, kReadInputRegisters, startRegister, data)
                                : buildAsciiRequest(slaveAddress, kReadInputRegisters, startRegister, data);
    if (port.isOpen())
        writeFrame(port, frame);
}

void MonitorDialog::onPollTick()
{
    // A tick that fires inside the modal loop of this tick's own message box would find no
    // request in flight (the next one goes out after the box) and stop polling as if the
    // transducer were silent; it is skipped.
    if (!running || inPollTick_)
        return;
    Bytes replyData;
    const Bytes received = port.isOpen() ? readReceived(port) : Bytes{};
    ReplyStatus status = rtuMode ? parseRtuReply(received, replyData) : parseAsciiReply(received, replyData);
    dx_->save();
    if (configPath.isEmpty())
        status = replyNoConfig;
    if (status != replyOk) {
        stopPolling();
        PollTimer.stop();
        prompter_.message(this, replyStatusMessage(status), QStringLiteral("Ошибка"), PromptButtons::Ok,
                          PromptIcon::None);
        return;
    }
    if (firstReplyPending && saveLog) {
        // A log that cannot be created is reported here, and polling goes on without it.
        inPollTick_ = true;
        openLog();
        inPollTick_ = false;
    }
    ++replyCount;
    decodeValues(replyData);
    computeDerived();
    refreshDisplay();
    if (logFile)
        writeLogRow();
    dx_->load();
    firstReplyPending = 0;
    sendPollRequest();
    // Counted from this request, not from the schedule: after a late tick the transducer still
    // gets a whole period to answer (a timer that catches up would judge its reply too early).
    armPollTimer();
    ++requestCount;
    dx_->load();
}

void MonitorDialog::armPollTimer()
{
    PollTimer.start(static_cast<int>(std::min<unsigned>(pollPeriod, 0x7FFFFFFF)));
}

void MonitorDialog::onDurationTick()
{
    const QDateTime now = wholeSeconds(clock_.localNow());
    recordStart = now;
    const qint64 left = now.secsTo(recordEnd);
    if (left <= 0) {
        stopPolling();
        remainingTime = QStringLiteral("00 : 00 : 00");
        dx_->load();
        return;
    }
    remainingTime = formatRemainingTime(left);
    ui_->editRemaining->setText(remainingTime);
}

void MonitorDialog::updateMinPollPeriod()
{
    const unsigned n = static_cast<unsigned>(pollList.size() / 2);
    minPollPeriod = computeMinPollPeriod(n, linkTexts.baud, rtuMode != 0);
    if (pollPeriod < minPollPeriod)
        pollPeriod = minPollPeriod;
    ui_->editMinPeriod->setText(QString::number(minPollPeriod));
    ui_->editPeriod->setText(QString::number(pollPeriod));
}

// ---------------------------------------------------------------- values

void MonitorDialog::decodeValues(const Bytes& replyData)
{
    values.decodeValues(pollList, replyData);
}

void MonitorDialog::computeDerived()
{
    values.computeDerived(factors.kCurrent);
}

void MonitorDialog::refreshDisplay()
{
    values.formatTexts(physicalUnits, factors);
}

void MonitorDialog::resetValues()
{
    values.resetValues();
}

void MonitorDialog::toggleUnits()
{
    dx_->save();
    ui_->toggleUnits->setText(unitsToggleCaption(physicalUnits));
    for (const GroupCaption& g : kGroupCaptions) {
        if (auto* group = findControlAs<QGroupBox>(this, g.controlId))
            group->setTitle(QString::fromUtf8(physicalUnits ? g.physicalCaption : g.codeCaption));
    }
    refreshDisplay();
    dx_->load();
}

void MonitorDialog::valueBoxColour()
{
    for (int j = 0; j < kValueBoxCount; ++j) {
        auto* box = findControlAs<QLineEdit>(this, kParameterControls[j].valueBox);
        if (!box)
            continue;
        if (paramPresent[j]) {
            box->setPalette(QPalette());
        } else {
            QPalette black = box->palette();
            for (auto role : {QPalette::Base, QPalette::Text, QPalette::Window})
                black.setColor(role, Qt::black);
            box->setPalette(black);
        }
    }
}

// ---------------------------------------------------------------- configuration

void MonitorDialog::loadConfigFile()
{
    fileDialogOpen = 1;
    FileDialogRequest request;
    request.save = false;
    request.filter = QStringLiteral("*.dat");
    request.defaultSuffix = QString();
    request.confirmOverwrite = true;
    const std::optional<ChosenFile> chosen = prompter_.chooseFile(this, request);
    if (chosen) {
        const QString previousPath = configPath;
        configPath = chosen->fileName;
        if (filePanel)
            filePanel->setFileName(configPath);
        QFile file(chosen->path);
        if (!file.open(QIODevice::ReadOnly)) {
            prompter_.message(this, QStringLiteral("Не могу создать файл "), QStringLiteral("Ой"), PromptButtons::Ok,
                              PromptIcon::Exclamation);
        } else {
            const ConfigFileReadResult read = decodeConfigFile(file.readAll());
            file.close();
            if (!read.complete) {
                // Half a configuration would poll the wrong registers: nothing of it is applied,
                // and the window keeps the configuration it had.
                configPath = previousPath;
                if (filePanel)
                    filePanel->setFileName(configPath);
                prompter_.message(this,
                                  QStringLiteral("Файл конфигурации неполон или поврежден:\n") + chosen->fileName
                                      + QLatin1Char('\n') + read.incompleteField,
                                  QStringLiteral("Ой"), PromptButtons::Ok, PromptIcon::Exclamation);
            } else {
                const ConfigFileContents& c = read.contents;
                startRegister = 0xFFFF;
                pollList.clear();
                for (const ConfigFileRow& row : c.rows) {
                    if (row.hiddenFlag != 0)
                        continue;
                    // 0xFFFF stands for "not yet taken": a listed row whose address reads as
                    // 0xFFFF leaves the start to the next listed row.
                    if (startRegister == 0xFFFF)
                        startRegister = static_cast<std::uint16_t>(parseHexText(row.address) & 0xFFFF);
                    pollList << row.name << row.size;
                }
                slaveAddress = c.settings.address;
                applyLinkSettings(c.settings.linkSettings);
                networkMode = c.settings.networkMode;
            }
        }
    }
    fileDialogOpen = 0;
    paramPresent = computeParamPresent(pollList, networkMode);
    updateMinPollPeriod();
    valueBoxColour();
    update();
    dx_->load();
}

// ---------------------------------------------------------------- measurement log

QString MonitorDialog::logFolder() const
{
    return QDir::homePath() + QStringLiteral("/PlorinTXT");
}

void MonitorDialog::openLog()
{
    const QDateTime now = clock_.localNow();
    // A name already taken (two starts in one second, or the same date and time a year apart)
    // gets a suffix: an older log is never replaced.
    const QString path = uniqueLogName(logFolder() + QLatin1Char('/') + ::logFileName(now),
                                       [](const QString& p) { return QFileInfo::exists(p); });
    logFileName = path;
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        prompter_.message(this, QStringLiteral("Не могу создать файл, ") + path, QStringLiteral("Увы ошибка"),
                          PromptButtons::Ok, PromptIcon::Exclamation);
        return;
    }
    file->write(toCp1251(logTitleLines(logFileTitle(path)) + logHeaderLine(paramPresent)));
    file->flush();
    logFile = std::move(file);
}

void MonitorDialog::writeLogRow()
{
    if (!logFile)
        return;
    logFile->write(toCp1251(logRow(clock_.localNow(), clock_.utcNow(), paramPresent, values.valueTexts,
                                   physicalUnits)));
    // Each row reaches the disk as it is written: a crash loses at most the row in hand.
    logFile->flush();
}

void MonitorDialog::closeLog()
{
    if (!logFile)
        return;
    logFile->close();
    logFile.reset();
}

// ---------------------------------------------------------------- panels' operations

void MonitorDialog::changePort(const QString& newName)
{
    portName = newName;
    const QString old = openPortName;
    if (newName != old && newName != kNoPort) {
        if (old != kNoPort)
            port.close();
        if (tryOpen(newName)) {
            openPortName = newName;
            configurePort();
        } else {
            // Silent fallback: the port that was in use is taken again.
            portName = old;
            if (old != kNoPort) {
                tryOpen(old);
                configurePort();
            }
        }
    } else if (newName == kNoPort) {
        if (old != kNoPort)
            port.close();
        openPortName = kNoPort;
    }
    updatePortToolTips();
}

void MonitorDialog::changeLineSetting(LineSetting which, const QString& text)
{
    if (portName != kNoPort) {
        switch (which) {
        case LineSetting::Parity: linkTexts.parity = text; break;
        case LineSetting::StopBits: linkTexts.stopBits = text; break;
        case LineSetting::Baud: linkTexts.baud = text; break;
        }
        configurePort();
    }
    if (which == LineSetting::Baud)
        updateMinPollPeriod();
}

void MonitorDialog::setNominalVoltage(double volts)
{
    resetValues();
    factors.setNominalVoltage(volts);
    refreshDisplay();
}

void MonitorDialog::setNominalCurrent(double amperes)
{
    resetValues();
    factors.setNominalCurrent(amperes);
    refreshDisplay();
}

void MonitorDialog::configurePort()
{
    if (const auto settings = parseSettingsText(linkTexts.settingsText().toStdString()))
        port.configure(*settings);
}

QString MonitorDialog::portToolTip(const QString& name) const
{
    const auto it = lastOpenError.find(name);
    const int error = it != lastOpenError.end() ? it->second : 0;
    return QString::fromStdString(ComPorts::portToolTip(name.toStdString(), error));
}

void MonitorDialog::updatePortToolTips()
{
    ui_->labelPort->setToolTip(portToolTip(openPortName));
}
