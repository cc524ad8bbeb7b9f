#include "ConfigDialog.h"

#include "AboutBox.h"
#include "ComPorts.h"
#include "ConfigExchange.h"
#include "ConfigFile.h"
#include "ControlIds.h"
#include "DeviceModel.h"
#include "Prompter.h"
#include "RegisterDialog.h"
#include "TextRules.h"
#include "ui_ConfigDialog.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QSaveFile>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>
#include <span>

// The icon lives in this static library's resources, which are not registered on their own.
static void initVelkorResources()
{
    Q_INIT_RESOURCE(velkor);
}

namespace {

const QString kCaption = QStringLiteral("Ошибка");
const QString kAboutItem = QStringLiteral("&About Velkor...");

// The list box's prefix search: the first item, after `startAfter` and wrapping around, whose
// text begins with `text` (ignoring case) is selected; when none does the selection stays.
// Selecting this way is not a user's choice, so no handler hears of it.
bool selectByPrefix(QComboBox* combo, const QString& text, int startAfter)
{
    const int count = combo->count();
    if (text.isEmpty() || count == 0)
        return false;
    for (int k = 1; k <= count; ++k) {
        const int i = (startAfter + k) % count;
        if (combo->itemText(i).startsWith(text, Qt::CaseInsensitive)) {
            const QSignalBlocker quiet(combo);
            combo->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

// A number typed into an edit: leading blanks, an optional sign, decimal digits up to the first
// other character; 0 when there are none.
long typedNumber(const QString& text)
{
    return parseDecimalText(text.trimmed());
}

} // namespace

ConfigDialog::ConfigDialog(Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::ConfigDialog>()),
      prompter_(prompter),
      exchange_(prompter, this, QStringLiteral("Velkor"))
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    ui->baudCombo->addItems({"1200", "2400", "4800", "9600", "14400", "19200"});
    ui->parityCombo->addItems({"НЕТ", "ЧЕТ", "НЕЧЕТ"});
    ui->stopBitsCombo->addItems({"1", "2"});
    QStringList ports;
    for (int n = 1; n <= 8; ++n)
        ports << QStringLiteral("COM%1").arg(n);
    ports << kNoPort;
    ui->portCombo->addItems(ports);
    // The transducer's line settings are unknown until a read or an opened file tells them.
    for (QComboBox* combo : {ui->baudCombo, ui->parityCombo, ui->stopBitsCombo})
        combo->setCurrentIndex(-1);

    ReplyTimer.setObjectName(QStringLiteral("ReplyTimer"));
    ProgressTimer.setObjectName(QStringLiteral("ProgressTimer"));
    connect(&ReplyTimer, &QTimer::timeout, this, &ConfigDialog::onReplyDeadline);
    connect(&ProgressTimer, &QTimer::timeout, this, &ConfigDialog::onProgressTick);

    bindFields();
    connectControls();
    initialise();
}

ConfigDialog::~ConfigDialog()
{
    ReplyTimer.stop();
    ProgressTimer.stop();
    port_.close();
}

QTreeWidget* ConfigDialog::registerList() const
{
    return ui->registerList;
}

void ConfigDialog::bindFields()
{
    exchange_.bindRadioGroup({ui->asciiRadio, ui->rtuRadio}, &transferMode_);
    exchange_.bindText(ui->fileNameEdit, &configFileName_);
    exchange_.bindByte(ui->cellSizeEdit, &cellSize_);
    exchange_.bindRadioGroup({ui->threeWireRadio, ui->fourWireRadio}, &networkChoice_);
    exchange_.bindByte(ui->addressEdit, &deviceAddress_);
}

void ConfigDialog::connectControls()
{
    connect(ui->readButton, &QPushButton::clicked, this, &ConfigDialog::startRead);
    connect(ui->writeButton, &QPushButton::clicked, this, &ConfigDialog::startWrite);
    connect(ui->openButton, &QPushButton::clicked, this, &ConfigDialog::openConfigFile);
    connect(ui->saveButton, &QPushButton::clicked, this, &ConfigDialog::saveConfigFile);
    connect(ui->exitButton, &QPushButton::clicked, this, &ConfigDialog::reject);
    // "OK" only takes the Enter key so that Enter cannot close the window.
    connect(ui->registerList, &QTreeWidget::itemDoubleClicked, this, [this] { openRegisterDialog(); });
    connect(ui->cellSizeEdit, &QLineEdit::textChanged, this, [this] {
        if (!exchange_.inExchange())
            onCellSizeChanged();
    });
    connect(ui->addressEdit, &QLineEdit::textChanged, this, [this] {
        if (!exchange_.inExchange())
            onAddressChanged();
    });
    connect(ui->threeWireRadio, &QRadioButton::clicked, this, [this] { onNetworkRadio(NetworkMode::ThreeWire); });
    connect(ui->fourWireRadio, &QRadioButton::clicked, this, [this] { onNetworkRadio(NetworkMode::FourWire); });
    connect(ui->portCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (!exchange_.inExchange())
            onPortChanged();
    });
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [this] { onSystemCommand(kAboutCommand); });
}

void ConfigDialog::initialise()
{
    initVelkorResources();
    icon_ = QIcon(QStringLiteral(":/velkor/velkor.svg"));
    setWindowIcon(icon_);

    ui->cellSizeSpin->setBuddy(ui->cellSizeEdit);
    ui->cellSizeSpin->setRange(0, 255);
    deviceId_ = 0;

    // Column widths from the headings' lengths, as the list has always had them.
    ui->registerList->setColumnWidth(0, 420);
    ui->registerList->setColumnWidth(1, 53);
    ui->registerList->setColumnWidth(2, 40);
    ui->registerList->setColumnWidth(3, 48);

    configFileName_.clear();
    ui->progressBar->setRange(0, kProgressMax);
    setProgress(0);
    progressPos_ = 0;
    writePending_ = 0;
    networkMode_ = NetworkMode::FourWire;

    ui->addressSpin->setBuddy(ui->addressEdit);
    ui->addressSpin->setRange(0, 247);

    portName_ = kNoPort;
    for (int n = 1; n <= 8; ++n) {
        const QString name = QStringLiteral("COM%1").arg(n);
        if (openPort(name)) {
            portName_ = name;
            break;
        }
    }
    selectPortInCombo(0);
    openPortName_ = portName_;
    port_.configure(kHostLineSettings);
    updatePortToolTips();

    exchange_.load();
    initialised_ = 1;
}

// ---------------------------------------------------------------- port

bool ConfigDialog::openPort(const QString& name)
{
    if (port_.open(name.toStdString())) {
        openFailures_.remove(name);
        return true;
    }
    openFailures_[name] = port_.lastOpenError();
    return false;
}

void ConfigDialog::configureAndDrain()
{
    port_.configure(kHostLineSettings);
    // Whatever waited on the line belongs to nobody's request.
    (void)port_.readAvailable(kReceiveBufferSize);
}

void ConfigDialog::selectPortInCombo(int startAfter)
{
    selectByPrefix(ui->portCombo, portName_, startAfter);
    ui->portCombo->setToolTip(ui->portCombo->itemData(ui->portCombo->currentIndex(), Qt::ToolTipRole).toString());
}

void ConfigDialog::updatePortToolTips()
{
    for (int i = 0; i < ui->portCombo->count(); ++i) {
        const QString name = ui->portCombo->itemText(i);
        const std::string tip = ComPorts::portToolTip(name.toStdString(), openFailures_.value(name, 0));
        ui->portCombo->setItemData(i, QString::fromStdString(tip), Qt::ToolTipRole);
    }
    ui->portCombo->setToolTip(ui->portCombo->itemData(ui->portCombo->currentIndex(), Qt::ToolTipRole).toString());
}

void ConfigDialog::onPortChanged()
{
    const QString newName = ui->portCombo->currentText();
    portName_ = newName;
    const QString old = openPortName_;

    if (newName != old && newName != kNoPort) {
        if (old != kNoPort)
            port_.close();
        if (openPort(newName)) {
            openPortName_ = newName;
            configureAndDrain();
        } else {
            // Silently back to the port that was in use.
            portName_ = old;
            if (old != kNoPort && openPort(old))
                configureAndDrain();
        }
    } else if (newName == kNoPort) {
        if (old != kNoPort)
            port_.close();
        openPortName_ = kNoPort;
    }
    updatePortToolTips();
    selectPortInCombo(1);
}

// ---------------------------------------------------------------- window

void ConfigDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter must not close the window (nor press any button): the default action is empty.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ConfigDialog::contextMenuEvent(QContextMenuEvent* event)
{
    // Window managers keep the system menu to themselves; the About item lives here instead.
    QMenu menu(this);
    QAction* about = menu.addAction(kAboutItem);
    if (menu.exec(event->globalPos()) == about)
        onSystemCommand(kAboutCommand);
}

void ConfigDialog::onSystemCommand(int id)
{
    if (id >= 16 && id <= 31)
        showAboutBox(this, QStringLiteral("About Velkor"), {QStringLiteral("Velkor Version 1.0")}, icon_);
}

void ConfigDialog::done(int result)
{
    // Closing ends any exchange in progress and lets the port go.
    ReplyTimer.stop();
    ProgressTimer.stop();
    port_.close();
    QDialog::done(result);
}

void ConfigDialog::showError(const QString& text)
{
    prompter_.message(this, text, kCaption, PromptButtons::Ok, PromptIcon::Exclamation);
}

void ConfigDialog::setProgress(int position)
{
    // The bar clamps what lies beyond its range (QProgressBar would ignore it).
    ui->progressBar->setValue(std::clamp(position, 0, kProgressMax));
}

// ---------------------------------------------------------------- exchange

void ConfigDialog::sendReadRequest()
{
    const Bytes frame = readRequestFrame(static_cast<std::uint16_t>(deviceId_ & 0xFFFF));
    port_.write(frame);
    ReplyTimer.start(kReadDeadlineMs);
}

void ConfigDialog::startRead()
{
    exchange_.save();
    if (writePending_ != 0)
        return;
    sendReadRequest();
    ProgressTimer.start(kProgressTickMs);
    setProgress(0);
    progressPos_ = 0;
    progressStep_ = 20;
    exchange_.load();
}

bool ConfigDialog::lineSettingsChosen() const
{
    return ui->baudCombo->currentIndex() >= 0 && ui->parityCombo->currentIndex() >= 0 &&
           ui->stopBitsCombo->currentIndex() >= 0;
}

void ConfigDialog::startWrite()
{
    // Sending a line-settings byte nobody chose could leave the transducer unreachable.
    if (!lineSettingsChosen()) {
        showError(QStringLiteral("Не выбраны скорость, четность или стоповые биты"));
        return;
    }
    writePending_ = 1;
    configBlock_.clear();
    exchange_.save();
    buildConfigBlock();
    const Bytes frame = writeRequestFrame(configBlock_);
    frameText_ = QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size()));
    port_.write(frame);
    ReplyTimer.start(kWriteDeadlineMs);
    ProgressTimer.start(kProgressTickMs);
    setProgress(0);
    progressPos_ = 0;
    progressStep_ = 5;
    exchange_.load();
}

void ConfigDialog::onProgressTick()
{
    const int old = progressPos_;
    progressPos_ = old + progressStep_;
    if (old >= ui->progressBar->maximum())
        ProgressTimer.stop();
    setProgress(progressPos_);
    exchange_.load();
}

void ConfigDialog::onReplyDeadline()
{
    ReplyTimer.stop();
    writePending_ = 0;
    const Bytes received = port_.readAvailable(kReceiveBufferSize);
    if (!received.empty() && received[0] == ':')
        frameText_ = QByteArray(reinterpret_cast<const char*>(received.data()), static_cast<qsizetype>(received.size()));

    const ConfigReply reply = decodeConfigReply(received, static_cast<int>(map_.registerRows.size()), configBlock_);
    switch (reply.kind) {
    case ReplyKind::NoReply:
        ProgressTimer.stop();
        showError(QStringLiteral("Преобразователь не отвечает"));
        break;
    case ReplyKind::ReceptionError:
        ProgressTimer.stop();
        showError(QStringLiteral("Ошибка при приеме данных"));
        break;
    case ReplyKind::ReadData:
        configBlock_ = reply.block;
        applyConfigBlock();
        copyListIntoRows();
        break;
    case ReplyKind::WriteEchoMatch:
        configBlock_[0] = static_cast<char>(reply.address);
        // The map can have changed under a pending write (a file opened meanwhile).
        if (!applyConfigBlock()) {
            ProgressTimer.stop();
            showError(QStringLiteral("Ошибка при приеме данных"));
        }
        break;
    case ReplyKind::WriteEchoDiffers:
        ProgressTimer.stop();
        showError(QStringLiteral("Ошибка при передаче данных"));
        break;
    case ReplyKind::WriteEchoNoBlock:
    case ReplyKind::Ignored:
        break;
    case ReplyKind::Exception: {
        const int reported = reply.reportedId;
        if (reported == deviceId_)
            break;
        if ((reply.function & 0x7F) != kWriteConfig && selectModel(reported) == 1) {
            deviceId_ = reported;
            sendReadRequest();
            break;
        }
        ProgressTimer.stop();
        showError(QStringLiteral("%1 %2 %3 %4")
                      .arg(QStringLiteral("Ошибка ID устройства"))
                      .arg(reported)
                      .arg(QStringLiteral("вместо"))
                      .arg(deviceId_));
        break;
    }
    }
}

void ConfigDialog::copyListIntoRows()
{
    const int count = std::min<int>(ui->registerList->topLevelItemCount(), static_cast<int>(map_.registerRows.size()));
    for (int k = 0; k < count; ++k) {
        const QTreeWidgetItem* item = ui->registerList->topLevelItem(k);
        RegisterEntry& row = map_.registerRows[k];
        row.name = item->text(0);
        row.address = item->text(1);
        row.size = item->text(2);
        row.coefficient = item->text(3);
    }
}

// ---------------------------------------------------------------- image and fields

std::uint8_t ConfigDialog::encodeLinkSettings() const
{
    return LinkSettings::encode(transferMode_, ui->parityCombo->currentText(), ui->stopBitsCombo->currentText(),
                                ui->baudCombo->currentText());
}

void ConfigDialog::decodeLinkSettings(std::uint8_t settings)
{
    // A code with no rate text (0, 1, 11..15), like the rates the list does not offer, leaves
    // the rate shown as it was.
    selectByPrefix(ui->baudCombo, LinkSettings::baudText(settings & 0x0F), 0);
    selectByPrefix(ui->stopBitsCombo, LinkSettings::stopBitsText(settings), 0);
    selectByPrefix(ui->parityCombo, LinkSettings::parityText(settings), 0);
    transferMode_ = LinkSettings::isRtu(settings) ? 1 : 0;
}

void ConfigDialog::buildConfigBlock()
{
    ConfigImage image;
    image.deviceId = static_cast<std::uint16_t>(deviceId_ & 0xFFFF);
    image.settings.address = deviceAddress_;
    image.settings.linkSettings = encodeLinkSettings();
    image.settings.cellSize = cellSize_;
    image.settings.networkMode = networkMode_;
    configBlock_ = ::buildConfigBlock(image, map_);
}

bool ConfigDialog::applyConfigBlock()
{
    QTreeWidget* list = ui->registerList;
    const int listed = list->topLevelItemCount();
    const auto decoded = decodeDeviceBlock(configBlock_, static_cast<int>(map_.registerRows.size()), listed);
    if (!decoded)
        return false;
    deviceAddress_ = decoded->settings.address;
    decodeLinkSettings(decoded->settings.linkSettings);
    cellSize_ = decoded->settings.cellSize;
    networkMode_ = decoded->settings.networkMode;
    networkChoice_ = networkMode_ == NetworkMode::ThreeWire ? 0 : 1;
    const int rows = std::min<int>(listed, static_cast<int>(decoded->listedRows.size()));
    for (int i = 0; i < rows; ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        const BlockRowTexts& row = decoded->listedRows[i];
        item->setText(1, row.address);
        item->setText(3, coefficientText(row.coefficientRaw, item->text(0)));
        item->setText(2, row.size);
    }
    exchange_.load();
    return true;
}

void ConfigDialog::onCellSizeChanged()
{
    cellSize_ = static_cast<std::uint8_t>(typedNumber(ui->cellSizeEdit->text()) & 0xFF);
    if (cellSize_ == 0)
        cellSize_ = 1;
    else if (cellSize_ > 4)
        cellSize_ = 4;
    if (initialised_)
        exchange_.load();
    if (map_.registerRows.isEmpty())
        return;
    exchange_.save();
    relayoutAddresses();
    exchange_.load();
}

void ConfigDialog::relayoutAddresses()
{
    QTreeWidget* list = ui->registerList;
    const int listed = std::min<int>(list->topLevelItemCount(), static_cast<int>(map_.registerRows.size()));
    if (listed == 0)
        return;
    unsigned a = parseHexText(map_.registerRows[0].address);
    for (int k = 0; k + 1 < listed; ++k) {
        const int size = static_cast<int>(parseDecimalText(list->topLevelItem(k)->text(2)) & 0xFF);
        a += static_cast<unsigned>(cellCount(size, cellSize_));
        const QString text = formatAddress(a & 0xFFFF, true);
        map_.registerRows[k + 1].address = text;
        list->topLevelItem(k + 1)->setText(1, text);
    }
}

void ConfigDialog::onAddressChanged()
{
    if (typedNumber(ui->addressEdit->text()) > 247) {
        prompter_.message(this, QStringLiteral("Адрес устройства не должен превышать 247"), kCaption,
                          PromptButtons::Ok, PromptIcon::None);
        deviceAddress_ = 247;
        exchange_.load();
    }
}

void ConfigDialog::onNetworkRadio(NetworkMode mode)
{
    exchange_.save();
    networkMode_ = mode;
}

// ---------------------------------------------------------------- models and the list

int ConfigDialog::selectModel(int identifier)
{
    ui->registerList->clear();
    map_.clear();
    const DeviceModel* model = findDeviceModel(identifier);
    if (!model)
        return 0;
    configFileName_ = QString::fromUtf8(model->defaultFileName);
    map_ = defaultRegisterMap(*model);
    showRegisterMap();
    return 1;
}

void ConfigDialog::showRegisterMap()
{
    ui->registerList->clear();
    for (int i = 0; i < map_.registerRows.size(); ++i) {
        if (i < map_.rowHidden.size() && map_.rowHidden[i] != 0)
            continue;
        appendListRow(map_.registerRows[i]);
    }
}

void ConfigDialog::appendListRow(const RegisterEntry& row)
{
    auto* item = new QTreeWidgetItem(QStringList{row.name, row.address, row.size, row.coefficient});
    ui->registerList->addTopLevelItem(item);
    item->setSelected(true);
}

int ConfigDialog::firstSelectedRow() const
{
    const QTreeWidget* list = ui->registerList;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->isSelected())
            return i;
    }
    return -1;
}

void ConfigDialog::openRegisterDialog()
{
    exchange_.save();
    if (firstSelectedRow() >= 0) {
        RegisterDialog dialog(*this);
        dialog.exec();
    }
}

// ---------------------------------------------------------------- configuration file

void ConfigDialog::saveConfigFile()
{
    exchange_.save();
    if (!lineSettingsChosen()) {
        showError(QStringLiteral("Не выбраны скорость, четность или стоповые биты"));
        exchange_.load();
        return;
    }
    FileDialogRequest request;
    request.save = true;
    request.filter = QStringLiteral("*.dat");
    request.defaultSuffix = QStringLiteral("dat");
    request.confirmOverwrite = true;
    const std::optional<ChosenFile> chosen = prompter_.chooseFile(this, request);
    if (chosen) {
        configFileName_ = chosen->fileName;
        const DeviceSettings settings{deviceAddress_, encodeLinkSettings(), cellSize_, networkMode_};
        const QByteArray bytes =
            encodeConfigFile(makeConfigFileContents(static_cast<std::uint32_t>(deviceId_), map_, settings));
        // Written beside the target and renamed over it only when complete, so a failure half-way
        // (disk full, I/O error) leaves the earlier file as it was.
        QSaveFile file(chosen->path);
        bool ok = file.open(QIODevice::WriteOnly);
        if (ok)
            ok = file.write(bytes) == bytes.size() && file.flush();
        if (ok)
            ok = file.commit();
        else
            file.cancelWriting();
        if (!ok)
            showError(QStringLiteral("%1 %2").arg(QStringLiteral("Не могу создать файл "), chosen->path));
    }
    exchange_.load();
}

void ConfigDialog::openConfigFile()
{
    FileDialogRequest request;
    request.save = false;
    request.filter = QStringLiteral("*.dat");
    request.defaultSuffix = QStringLiteral("dat");
    request.confirmOverwrite = true;
    const std::optional<ChosenFile> chosen = prompter_.chooseFile(this, request);
    if (chosen) {
        const QString previousName = configFileName_;
        configFileName_ = chosen->fileName;
        QFile file(chosen->path);
        if (!file.open(QIODevice::ReadOnly)) {
            showError(QStringLiteral("%1 %2").arg(QStringLiteral("Не могу создать файл "), chosen->path));
        } else {
            // A configuration file is a few kilobytes; anything past this cannot be one.
            constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;
            const QByteArray bytes = file.read(kMaxFileBytes);
            file.close();
            const ConfigFileReadResult read = decodeConfigFile(bytes);
            if (!read.complete) {
                // Whole or nothing: a half-read map must never pass for the configuration.
                configFileName_ = previousName;
                showError(QStringLiteral("Файл конфигурации неполон или поврежден:\n%1\n%2")
                              .arg(chosen->path, read.incompleteField));
            } else {
                const ConfigFileContents& c = read.contents;
                ui->registerList->clear();
                map_ = registerMapFromFile(c);
                // All four bytes of a row's flag decide whether it is listed (the monitor reads
                // them so too), while the map keeps only the low byte.
                for (qsizetype i = 0; i < c.rows.size() && i < map_.registerRows.size(); ++i) {
                    if (c.rows[i].hiddenFlag == 0)
                        appendListRow(map_.registerRows[i]);
                }
                deviceId_ = static_cast<int>(c.deviceId);
                deviceAddress_ = c.settings.address;
                decodeLinkSettings(c.settings.linkSettings);
                cellSize_ = c.settings.cellSize;
                networkMode_ = c.settings.networkMode;
                networkChoice_ = networkMode_ == NetworkMode::ThreeWire ? 0 : 1;
            }
        }
    }
    exchange_.load();
}
