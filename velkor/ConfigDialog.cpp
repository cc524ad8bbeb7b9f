#include "ConfigDialog.h"

#include "Accessibility.h"
#include "Clock.h"
#include "CompareDialog.h"
#include "ConfigBackup.h"
#include "ConfigBlock.h"
#include "ConfigFile.h"
#include "ControlIds.h"
#include "DeviceModel.h"
#include "Prompter.h"
#include "RegisterDialog.h"
#include "RegisterMap.h"
#include "TextRules.h"
#include "Translations.h"
#include "WindowIcon.h"
#include "ui_ConfigDialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>
#include <cerrno>
#include <future>

// The icons live in this static library's resources, which are not registered on their own.
static void initVelkorResources()
{
    Q_INIT_RESOURCE(velkor);
    Q_INIT_RESOURCE(velkor_icons);
}

namespace {

const char* const kCaption = QT_TRANSLATE_NOOP("ConfigDialog", "Ошибка");
const QString kAboutItem = QStringLiteral("&About Velkor...");
const char* const kNoLineSettings =
    QT_TRANSLATE_NOOP("ConfigDialog", "Не выбраны скорость, четность или стоповые биты");
const char* const kCannotCreate = QT_TRANSLATE_NOOP("ConfigDialog", "Не могу создать файл ");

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

Clock& systemClock()
{
    static SystemClock clock;
    return clock;
}

// A configuration file as "Открыть" reads it: the contents, or the message it shows instead.
struct FileReading {
    enum class Status { Read, CannotOpen, Incomplete };
    Status status = Status::CannotOpen;
    ConfigFileContents contents;
    QString message;
};

FileReading readConfigFile(const QString& path)
{
    FileReading reading;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Deliberate: the open failure is told with the words of the save failure (two blanks
        // before the path, as there).
        reading.message = QStringLiteral("%1 %2").arg(QCoreApplication::translate("ConfigDialog", kCannotCreate), path);
        return reading;
    }
    // A configuration file is a few kilobytes; anything past this cannot be one.
    constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;
    const QByteArray bytes = file.read(kMaxFileBytes);
    file.close();
    ConfigFileReadResult read = decodeConfigFile(bytes);
    if (!read.complete) {
        reading.status = FileReading::Status::Incomplete;
        reading.message =
            QCoreApplication::translate("ConfigDialog", "Файл конфигурации неполон или поврежден:\n%1\n%2")
                .arg(path, read.incompleteField);
        return reading;
    }
    reading.status = FileReading::Status::Read;
    reading.contents = std::move(read.contents);
    return reading;
}

}  // namespace

ConfigDialog::ConfigDialog(Prompter& prompter, Clock& clock, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::ConfigDialog>())
    , prompter_(prompter)
    , clock_(clock)
    , exchange_(prompter, this, QStringLiteral("Velkor"))
    , systemMenu_(this, kAboutItem, [this](int id) { onSystemCommand(id); })
{
    initVelkorResources();
    WindowIconReader iconReader(QStringLiteral("velkor"));  // beside the form's construction
    // The search for a port (the machine's serial devices, each COMn tried in turn) goes on beside
    // it too: nothing before initialise() touches the line.
    auto portSearch = std::async(std::launch::async, [this] { session_.openFirstPort(); });
    ui_->setupUi(this);
    // "OK" and "Выход" are never shown, so screen readers do not list them either.
    hideFromAccessibility(ui_->okButton);
    hideFromAccessibility(ui_->exitButton);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);

    ui_->baudCombo->addItems({"1200", "2400", "4800", "9600", "14400", "19200"});
    ui_->parityCombo->addItems({"НЕТ", "ЧЕТ", "НЕЧЕТ"});
    ui_->stopBitsCombo->addItems({"1", "2"});
    for (const std::string& name : PortSelector::portChoices())
        ui_->portCombo->addItem(QString::fromStdString(name));
    // The transducer's line settings are unknown until a read or an opened file tells them.
    for (QComboBox* combo : {ui_->baudCombo, ui_->parityCombo, ui_->stopBitsCombo})
        combo->setCurrentIndex(-1);

    connectSession();
    bindFields();
    connectControls();
    icon_ = iconReader.icon();
    portSearch.get();
    initialise();
}

ConfigDialog::ConfigDialog(Prompter& prompter, QWidget* parent) : ConfigDialog(prompter, systemClock(), parent)
{ }

ConfigDialog::~ConfigDialog() = default;

QTreeWidget* ConfigDialog::registerList() const
{
    return ui_->registerList;
}

void ConfigDialog::connectSession()
{
    connect(&session_, &ConfigSession::progressChanged, this, &ConfigDialog::setProgress);
    connect(&session_, &ConfigSession::progressTicked, this, [this](int position) {
        setProgress(position);
        exchange_.load();
    });
    connect(&session_, &ConfigSession::readDataReceived, this, [this] { applyConfigBlock(); });
    connect(&session_, &ConfigSession::writeEchoMatched, this, [this] { applyConfigBlock(); });
    connect(&session_, &ConfigSession::registerMapReplaced, this, &ConfigDialog::onRegisterMapReplaced);
    connect(&session_, &ConfigSession::errorOccurred, this, &ConfigDialog::showError);
}

void ConfigDialog::bindFields()
{
    exchange_.bindRadioGroup({ui_->asciiRadio, ui_->rtuRadio}, &transferMode_);
    exchange_.bindText(ui_->fileNameEdit, &configFileName_);
    exchange_.bindByte(ui_->cellSizeEdit, &cellSize_);
    exchange_.bindRadioGroup({ui_->threeWireRadio, ui_->fourWireRadio}, &networkChoice_);
    exchange_.bindByte(ui_->addressEdit, &deviceAddress_);
}

void ConfigDialog::connectControls()
{
    connect(ui_->readButton, &QPushButton::clicked, this, &ConfigDialog::startRead);
    connect(ui_->writeButton, &QPushButton::clicked, this, &ConfigDialog::startWrite);
    connect(ui_->openButton, &QPushButton::clicked, this, &ConfigDialog::openConfigFile);
    connect(ui_->saveButton, &QPushButton::clicked, this, &ConfigDialog::saveConfigFile);
    connect(ui_->exitButton, &QPushButton::clicked, this, &ConfigDialog::reject);
    // "OK" only takes the Enter key so that Enter cannot close the window.
    connect(ui_->registerList, &QTreeWidget::itemDoubleClicked, this, [this] { openRegisterDialog(); });
    connect(ui_->cellSizeEdit, &QLineEdit::textChanged, this, [this] {
        if (!exchange_.inExchange())
            onCellSizeChanged();
    });
    connect(ui_->addressEdit, &QLineEdit::textChanged, this, [this] {
        if (!exchange_.inExchange())
            onAddressChanged();
    });
    connect(ui_->threeWireRadio, &QRadioButton::clicked, this, [this] { onNetworkRadio(NetworkMode::ThreeWire); });
    connect(ui_->fourWireRadio, &QRadioButton::clicked, this, [this] { onNetworkRadio(NetworkMode::FourWire); });
    connect(ui_->portCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (!exchange_.inExchange())
            onPortChanged();
    });

    // The file commands of the context menu; the window holds them so that Ctrl+D works anywhere
    // in it.
    openBackupAction_ = new QAction(tr("Открыть резервную копию…"), this);
    connect(openBackupAction_, &QAction::triggered, this, &ConfigDialog::openBackupFile);
    compareAction_ = new QAction(tr("Сравнить с файлом…"), this);
    compareAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    connect(compareAction_, &QAction::triggered, this, &ConfigDialog::compareWithFile);
    addActions({openBackupAction_, compareAction_});
    addViewActions();
}

void ConfigDialog::initialise()
{
    setWindowIcon(icon_);

    ui_->cellSizeSpin->setBuddy(ui_->cellSizeEdit);
    ui_->cellSizeSpin->setRange(0, 255);

    // Column widths from the headings' lengths, as the list has always had them.
    ui_->registerList->setColumnWidth(0, 420);
    ui_->registerList->setColumnWidth(1, 53);
    ui_->registerList->setColumnWidth(2, 40);
    ui_->registerList->setColumnWidth(3, 48);

    configFileName_.clear();
    ui_->progressBar->setRange(0, ConfigSession::kProgressMax);
    setProgress(0);
    networkMode_ = NetworkMode::FourWire;

    ui_->addressSpin->setBuddy(ui_->addressEdit);
    ui_->addressSpin->setRange(0, 247);

    selectPortInCombo(0);
    updatePortToolTips();

    exchange_.load();
    initialised_ = true;
}

// ---------------------------------------------------------------- port

void ConfigDialog::selectPortInCombo(int startAfter)
{
    selectByPrefix(ui_->portCombo, QString::fromStdString(session_.ports().chosenName()), startAfter);
    ui_->portCombo->setToolTip(ui_->portCombo->itemData(ui_->portCombo->currentIndex(), Qt::ToolTipRole).toString());
}

void ConfigDialog::updatePortToolTips()
{
    for (int i = 0; i < ui_->portCombo->count(); ++i) {
        const std::string tip = session_.ports().toolTip(ui_->portCombo->itemText(i).toStdString());
        ui_->portCombo->setItemData(i, translatedPortToolTip(QString::fromStdString(tip)), Qt::ToolTipRole);
    }
    ui_->portCombo->setToolTip(ui_->portCombo->itemData(ui_->portCombo->currentIndex(), Qt::ToolTipRole).toString());
}

void ConfigDialog::onPortChanged()
{
    const std::string picked = ui_->portCombo->currentText().toStdString();
    session_.switchPort(picked);
    updatePortToolTips();
    selectPortInCombo(1);
    // Any other failed open falls back quietly (its tooltip says why); this one is a line that
    // works for the monitor, so the person is told why it cannot serve here.
    if (session_.ports().lastOpenError(picked) == EPROTONOSUPPORT)
        showError(tr("%1 ведёт к шлюзу Modbus TCP: обмен конфигурацией идёт только по линии tcp:// "
                     "(сервер последовательного порта)")
                      .arg(QString::fromStdString(picked)));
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
    // The About item as SystemMenu offers it, then the window's own file commands.
    QMenu menu(this);
    QAction* about = menu.addAction(kAboutItem);
    menu.addAction(trafficAction_);
    menu.addSeparator();
    menu.addAction(openBackupAction_);
    menu.addAction(compareAction_);
    if (menu.exec(event->globalPos()) == about)
        onSystemCommand(kAboutCommand);
}

void ConfigDialog::onSystemCommand(int id)
{
    if (isAboutCommand(id))
        showAboutBox(this, QStringLiteral("About Velkor"), {QStringLiteral("Velkor Version 1.0")}, icon_);
}

void ConfigDialog::done(int result)
{
    // Closing ends any exchange in progress and lets the port go.
    session_.close();
    QDialog::done(result);
}

void ConfigDialog::showError(const QString& text)
{
    prompter_.message(this, text, tr(kCaption), PromptButtons::Ok, PromptIcon::Exclamation);
}

void ConfigDialog::setProgress(int position)
{
    // The bar clamps what lies beyond its range (QProgressBar would ignore it).
    ui_->progressBar->setValue(std::clamp(position, 0, ConfigSession::kProgressMax));
}

// ---------------------------------------------------------------- exchange

void ConfigDialog::startRead()
{
    exchange_.save();
    if (!session_.startRead())
        return;
    exchange_.load();
}

bool ConfigDialog::lineSettingsChosen() const
{
    return ui_->baudCombo->currentIndex() >= 0 && ui_->parityCombo->currentIndex() >= 0
        && ui_->stopBitsCombo->currentIndex() >= 0;
}

void ConfigDialog::startWrite()
{
    // Sending a line-settings byte nobody chose could leave the transducer unreachable.
    if (!lineSettingsChosen()) {
        showError(tr(kNoLineSettings));
        return;
    }
    if (!backUpTransducerImage())
        return;
    session_.startWrite([this] {
        exchange_.save();
        return deviceSettings();
    });
    exchange_.load();
}

bool ConfigDialog::backUpTransducerImage()
{
    const std::optional<ConfigFileContents>& image = session_.transducerImage();
    if (!image)
        return true;  // nothing read in this window: nothing to keep
    const BackupResult backup = writeBackup(*image, backupFolder(), clock_.localNow());
    if (backup.written)
        return true;
    const QString text = tr("Не удалось сохранить резервную копию конфигурации в %1: %2.\n"
                            "Записать конфигурацию без резервной копии?")
                             .arg(QDir::toNativeSeparators(backup.path), backup.reason);
    return prompter_.message(this, text, tr(kCaption), PromptButtons::YesNo, PromptIcon::Exclamation)
        == PromptAnswer::Yes;
}

bool ConfigDialog::applyConfigBlock()
{
    const int rowCount = static_cast<int>(session_.registerMap().registerRows.size());
    // Every row's texts: each listed row takes its own, whichever rows the list leaves out.
    const auto decoded = decodeDeviceBlock(session_.configBlock(), rowCount, rowCount);
    if (!decoded)
        return false;
    deviceAddress_ = decoded->settings.address;
    decodeLinkSettings(decoded->settings.linkSettings);
    cellSize_ = decoded->settings.cellSize;
    networkMode_ = decoded->settings.networkMode;
    networkChoice_ = networkMode_ == NetworkMode::ThreeWire ? 0 : 1;
    // What the transducer reported (or took) goes into the map, read and echo alike, and the list
    // shows it from there; the hidden rows keep what the map holds for them.
    for (int k = 0; k < listedRows_.size(); ++k) {
        const int m = listedRows_[k];
        if (m >= rowCount)
            continue;
        const BlockRowTexts& texts = decoded->listedRows[m];
        RegisterEntry entry = session_.registerMap().registerRows[m];
        entry.address = texts.address;
        entry.size = texts.size;
        entry.coefficient = coefficientText(texts.coefficientRaw, entry.name);
        session_.setRow(m, entry);
        showListedRow(k);
    }
    exchange_.load();
    return true;
}

// ---------------------------------------------------------------- fields

std::uint8_t ConfigDialog::encodeLinkSettings() const
{
    return LinkSettings::encode(transferMode_, ui_->parityCombo->currentText(), ui_->stopBitsCombo->currentText(),
                                ui_->baudCombo->currentText());
}

void ConfigDialog::decodeLinkSettings(std::uint8_t settings)
{
    // A code with no rate text (0, 1, 11..15), like the rates the list does not offer, leaves
    // the rate shown as it was.
    selectByPrefix(ui_->baudCombo, LinkSettings::baudText(settings & 0x0F), 0);
    selectByPrefix(ui_->stopBitsCombo, LinkSettings::stopBitsText(settings), 0);
    selectByPrefix(ui_->parityCombo, LinkSettings::parityText(settings), 0);
    transferMode_ = LinkSettings::isRtu(settings) ? 1 : 0;
}

DeviceSettings ConfigDialog::deviceSettings() const
{
    return DeviceSettings{deviceAddress_, encodeLinkSettings(), cellSize_, networkMode_};
}

void ConfigDialog::onCellSizeChanged()
{
    cellSize_ = static_cast<std::uint8_t>(typedNumber(ui_->cellSizeEdit->text()) & 0xFF);
    if (cellSize_ == 0)
        cellSize_ = 1;
    else if (cellSize_ > 4)
        cellSize_ = 4;
    if (initialised_)
        exchange_.load();
    if (session_.registerMap().registerRows.isEmpty())
        return;
    exchange_.save();
    relayoutAddresses();
    exchange_.load();
}

void ConfigDialog::relayoutAddresses()
{
    if (listedRows_.isEmpty())
        return;
    const RegisterMap& map = session_.registerMap();
    unsigned a = parseHexText(map.registerRows[listedRows_[0]].address);
    for (int k = 0; k + 1 < listedRows_.size(); ++k) {
        const int size = static_cast<int>(parseDecimalText(map.registerRows[listedRows_[k]].size) & 0xFF);
        a += static_cast<unsigned>(cellCount(size, cellSize_));
        setListedAddress(k + 1, formatAddress(a & 0xFFFF, true));
    }
}

void ConfigDialog::onAddressChanged()
{
    if (typedNumber(ui_->addressEdit->text()) > 247) {
        prompter_.message(this, tr("Адрес устройства не должен превышать 247"), tr(kCaption), PromptButtons::Ok,
                          PromptIcon::None);
        deviceAddress_ = 247;
        exchange_.load();
    }
}

void ConfigDialog::onNetworkRadio(NetworkMode mode)
{
    exchange_.save();
    networkMode_ = mode;
}

// ---------------------------------------------------------------- the list

void ConfigDialog::onRegisterMapReplaced(const QString& defaultFileName)
{
    if (!defaultFileName.isEmpty())
        configFileName_ = defaultFileName;
    // Shown at the next load exchange, like every field.
    showRegisterMap();
}

void ConfigDialog::showRegisterMap()
{
    const RegisterMap& map = session_.registerMap();
    QList<int> listed;
    for (int i = 0; i < map.registerRows.size(); ++i) {
        if (i < map.rowHidden.size() && map.rowHidden[i] != 0)
            continue;
        listed.append(i);
    }
    listRows(listed);
}

void ConfigDialog::listRows(const QList<int>& mapRows)
{
    ui_->registerList->clear();
    listedRows_ = mapRows;
    for (int k = 0; k < listedRows_.size(); ++k) {
        auto* item = new QTreeWidgetItem;
        ui_->registerList->addTopLevelItem(item);
        showListedRow(k);
        item->setSelected(true);
    }
}

void ConfigDialog::showListedRow(int row)
{
    QTreeWidgetItem* item = ui_->registerList->topLevelItem(row);
    const RegisterMap& map = session_.registerMap();
    if (!item || row >= listedRows_.size() || listedRows_[row] >= map.registerRows.size())
        return;
    const RegisterEntry& entry = map.registerRows[listedRows_[row]];
    item->setText(0, entry.name);
    item->setText(1, entry.address);
    item->setText(2, entry.size);
    item->setText(3, entry.coefficient);
}

void ConfigDialog::setListedRow(int row, const QString& address, const QString& size, const QString& coefficient)
{
    if (row < 0 || row >= listedRows_.size())
        return;
    const int m = listedRows_[row];
    if (m < session_.registerMap().registerRows.size()) {
        RegisterEntry entry = session_.registerMap().registerRows[m];
        entry.address = address;
        entry.size = size;
        entry.coefficient = coefficient;
        session_.setRow(m, entry);
    }
    showListedRow(row);
}

void ConfigDialog::setListedAddress(int row, const QString& address)
{
    if (row < 0 || row >= listedRows_.size())
        return;
    session_.setRowAddress(listedRows_[row], address);
    showListedRow(row);
}

int ConfigDialog::firstSelectedRow() const
{
    const QTreeWidget* list = ui_->registerList;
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
        RegisterDialog dialog(*this, prompter_, this);
        dialog.exec();
    }
}

std::optional<RegisterEntry> ConfigDialog::listedRow(int row) const
{
    const RegisterMap& map = session_.registerMap();
    if (row < 0 || row >= listedRows_.size() || listedRows_[row] >= map.registerRows.size())
        return std::nullopt;
    return map.registerRows[listedRows_[row]];
}

// ---------------------------------------------------------------- configuration file

void ConfigDialog::saveConfigFile()
{
    exchange_.save();
    if (!lineSettingsChosen()) {
        showError(tr(kNoLineSettings));
        exchange_.load();
        return;
    }
    const std::optional<ChosenFile> chosen = prompter_.chooseFile(this, configFileRequest(true));
    if (chosen) {
        configFileName_ = chosen->fileName;
        const QByteArray bytes = encodeConfigFile(makeConfigFileContents(
            static_cast<std::uint32_t>(session_.deviceId()), session_.registerMap(), deviceSettings()));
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
            showError(QStringLiteral("%1 %2").arg(tr(kCannotCreate), chosen->path));
    }
    exchange_.load();
}

void ConfigDialog::openConfigFile()
{
    openConfigFileWith(configFileRequest(false));
}

void ConfigDialog::openBackupFile()
{
    FileDialogRequest request = configFileRequest(false);
    request.directory = backupFolder();
    // Before the first backup the folder is not there, and a dialog cannot start in it.
    QDir().mkpath(request.directory);
    openConfigFileWith(request);
}

void ConfigDialog::openConfigFileWith(const FileDialogRequest& request)
{
    const std::optional<ChosenFile> chosen = prompter_.chooseFile(this, request);
    if (chosen) {
        const FileReading reading = readConfigFile(chosen->path);
        switch (reading.status) {
        case FileReading::Status::CannotOpen:
            // Deliberate: the name shown becomes the one chosen although nothing was read.
            configFileName_ = chosen->fileName;
            showError(reading.message);
            break;
        case FileReading::Status::Incomplete:
            // Whole or nothing: a half-read map must never pass for the configuration.
            showError(reading.message);
            break;
        case FileReading::Status::Read: {
            configFileName_ = chosen->fileName;
            const ConfigFileContents& c = reading.contents;
            session_.setRegisterMap(registerMapFromFile(c));
            const RegisterMap& map = session_.registerMap();
            // All four bytes of a row's flag decide whether it is listed (the monitor reads
            // them so too), while the map keeps only the low byte.
            QList<int> listed;
            for (int i = 0; i < c.rows.size() && i < map.registerRows.size(); ++i) {
                if (c.rows[i].hiddenFlag == 0)
                    listed.append(i);
            }
            listRows(listed);
            session_.setDeviceId(static_cast<int>(c.deviceId));
            deviceAddress_ = c.settings.address;
            decodeLinkSettings(c.settings.linkSettings);
            cellSize_ = c.settings.cellSize;
            networkMode_ = c.settings.networkMode;
            networkChoice_ = networkMode_ == NetworkMode::ThreeWire ? 0 : 1;
            break;
        }
        }
    }
    exchange_.load();
}

void ConfigDialog::compareWithFile()
{
    exchange_.save();
    const std::optional<ChosenFile> chosen = prompter_.chooseFile(this, configFileRequest(false));
    if (chosen) {
        const FileReading reading = readConfigFile(chosen->path);
        if (reading.status != FileReading::Status::Read) {
            showError(reading.message);
        } else {
            // What the window holds, as "Сохранить" would write it.
            const ConfigFileContents current = makeConfigFileContents(static_cast<std::uint32_t>(session_.deviceId()),
                                                                      session_.registerMap(), deviceSettings());
            auto* window = new CompareDialog(current, reading.contents, chosen->path, lineSettingsChosen(), this);
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->show();
        }
    }
    exchange_.load();
}
