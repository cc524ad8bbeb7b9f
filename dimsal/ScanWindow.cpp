/*
 * Searches the line for transducers and puts a chosen finding on it. The window turns its choices
 * into a scan plan, and the engine's session builds and runs the scan; probes, findings and the
 * end come back as signals that drive the progress bar, the table and the buttons. scanning_ spans
 * the time from the start to the finished signal and keeps a second search from starting. The
 * findings and the table rows are cleared and grown together, so a row number is also the index of
 * its finding. Everything asked of the session goes through engine_.call, because the session may
 * live on another thread.
 */
#include "ScanWindow.h"

#include "ConfigFile.h"
#include "DeviceModel.h"
#include "DeviceSettings.h"
#include "LineWindow.h"
#include "PollEngine.h"
#include "Prompter.h"
#include "SideWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The settings byte of the line as the monitor's panels have it set.
std::uint8_t lineSettingsByte(const PollSession& session)
{
    // Reads the session directly, so it has to run on the session's thread; startScan calls it
    // inside engine_.call.
    const PollLine::LinkTexts& texts = session.line().linkTexts();
    return LinkSettings::encode(session.line().rtuMode() ? 1 : 0, texts.parity, texts.stopBits, texts.baud);
}

}  // namespace

// The models offered for a new file under each finding. A number listed here also has to be known
// to findDeviceModel, otherwise choosing it ends in the message that the file cannot be created.
const std::vector<int>& ScanWindow::knownModels()
{
    static const std::vector<int> models{100, 200, 300, 400, 401};
    return models;
}

ScanWindow::ScanWindow(PollEngine& engine, Prompter& prompter, QWidget* parent)
    : QDialog(parent), engine_(engine), prompter_(prompter)
{
    setUpSideWindow(*this, QStringLiteral("ScanWindow"), tr("Найти преобразователи"));
    auto* layout = new QVBoxLayout(this);

    auto* choices = new QHBoxLayout;
    auto* settingsLabel = new QLabel(tr("Настройки:"), this);
    settingsChoice_ = new QComboBox(this);
    // The order matters: plan() takes index 1 as all settings and anything else as the line's own.
    settingsChoice_->addItems({tr("как у линии"), tr("все")});
    settingsChoice_->setAccessibleName(settingsLabel->text());
    settingsLabel->setBuddy(settingsChoice_);
    auto* addressesLabel = new QLabel(tr("Адреса:"), this);
    addresses_ = new QLineEdit(QStringLiteral("1-247"), this);
    addresses_->setAccessibleName(addressesLabel->text());
    addressesLabel->setBuddy(addresses_);
    first_ = new QCheckBox(tr("До первого найденного"), this);
    first_->setAccessibleName(first_->text());
    choices->addWidget(settingsLabel);
    choices->addWidget(settingsChoice_);
    choices->addWidget(addressesLabel);
    choices->addWidget(addresses_);
    choices->addWidget(first_);
    layout->addLayout(choices);

    auto* buttons = new QHBoxLayout;
    startButton_ = new QPushButton(tr("Искать"), this);
    startButton_->setAccessibleName(startButton_->text());
    cancelButton_ = new QPushButton(tr("Прервать"), this);
    cancelButton_->setAccessibleName(cancelButton_->text());
    // The two buttons mirror scanning_: only one of them is enabled at a time, starting with the
    // search button.
    cancelButton_->setEnabled(false);
    buttons->addWidget(startButton_);
    buttons->addWidget(cancelButton_);
    buttons->addStretch();
    layout->addLayout(buttons);

    progress_ = new QProgressBar(this);
    progress_->setAccessibleName(tr("Ход поиска"));
    progress_->setValue(0);
    layout->addWidget(progress_);
    status_ = new QLabel(this);
    layout->addWidget(status_);

    table_ = new QTableWidget(0, ColumnCount, this);
    // The headings follow the order of the Column values onFound fills in; the last, empty one
    // stands over the add buttons.
    table_->setHorizontalHeaderLabels(
        {tr("Адрес"), tr("Байт настроек"), tr("Линия"), tr("Ответ, мс"), tr("Ответил"), QString()});
    table_->setAccessibleName(tr("Найденные преобразователи"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table_);

    connect(startButton_, &QPushButton::clicked, this, [this] { startScan(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancelScan(); });
    resize(640, 360);
}

// The scan runs in the session, not in this window, so it is cancelled here too, for a window
// destroyed without a close event.
ScanWindow::~ScanWindow()
{
    cancelScan();
}

// Reads the widgets, so it belongs on the window's thread. Text that does not parse gives an empty
// address list; startScan refuses such text before it gets here.
LineScan::Plan ScanWindow::plan(std::uint8_t lineSettings) const
{
    LineScan::Plan plan;
    plan.settings = settingsChoice_->currentIndex() == 1 ? allScanSettings() : std::vector<std::uint8_t>{lineSettings};
    plan.addresses = parseScanAddresses(addresses_->text()).value_or(std::vector<std::uint8_t>{});
    plan.likelyAddresses = {1};
    plan.stopAtFirst = first_->isChecked();
    return plan;
}

// All refusals that need no scan come first, so a refused start leaves the previous findings on
// show.
void ScanWindow::startScan()
{
    if (scanning_)
        return;
    if (!parseScanAddresses(addresses_->text())) {
        prompter_.message(this, tr("Адреса задаются числами от 1 до 247: 1-247, 1,3,17."), windowTitle(),
                          PromptButtons::Ok, PromptIcon::Exclamation);
        return;
    }
    // Both answers are taken in one call, so they describe the same moment, and come back as plain
    // values.
    const auto [polling, lineSettings] =
        engine_.call([](PollSession& s) { return std::pair(s.isRunning(), lineSettingsByte(s)); });
    if (polling) {
        prompter_.message(this, tr("Остановите опрос: поиск занимает линию."), windowTitle(), PromptButtons::Ok,
                          PromptIcon::Exclamation);
        return;
    }
    const LineScan::Plan wanted = plan(lineSettings);
    findings_.clear();
    table_->setRowCount(0);
    asked_ = 0;
    // Each address is asked under each settings byte: 247 addresses with one byte make 247 probes,
    // with three bytes 741.
    total_ = wanted.settings.size() * wanted.addresses.size();
    progress_->setRange(0, static_cast<int>(total_));
    progress_->setValue(0);
    // Set before the call: with the engine on this thread the signals arrive directly, and a
    // finished that came before the call returned would otherwise be overwritten.
    scanning_ = true;
    startButton_->setEnabled(false);
    cancelButton_->setEnabled(true);
    // Connected on the engine's thread before the scan starts, so that no probe goes unseen; the
    // signals reach this window queued when the engine has a thread of its own.
    const bool started = engine_.call([this, wanted](PollSession& s) {
        LineScan* scan = s.prepareScan(wanted);
        if (!scan)
            return false;
        connect(scan, &LineScan::probing, this, [this](const ScanProbe& p) { onProbing(p); });
        connect(scan, &LineScan::found, this, [this](const ScanFinding& f) { onFound(f); });
        connect(scan, &LineScan::finished, this, [this] { onFinished(); });
        scan->start();
        return true;
    });
    // Without a scan nothing was connected and no finished signal will come, so the buttons are
    // put back here, before the message is shown.
    if (!started && scanning_) {
        onFinished();
        prompter_.message(this, tr("Порт не открыт: искать негде."), windowTitle(), PromptButtons::Ok,
                          PromptIcon::Exclamation);
    }
}

// Only asks the session to stop; scanning_ and the buttons stay as they are until onFinished
// resets them.
void ScanWindow::cancelScan()
{
    if (scanning_)
        engine_.call([](PollSession& s) { s.cancelScan(); });
}

void ScanWindow::closeEvent(QCloseEvent* event)
{
    cancelScan();
    QDialog::closeEvent(event);
}

// The current probe is already counted as asked, so the time left covers only those after it, all
// priced at the current settings; it can therefore jump when the settings change. At 60 ms a
// probe, 200 remaining show as 12 s, with fractions of a second dropped.
void ScanWindow::onProbing(const ScanProbe& probe)
{
    ++asked_;
    progress_->setValue(static_cast<int>(std::min(asked_, total_)));
    const auto perProbe = LineScan::probeFloor(probe.settings, std::chrono::milliseconds(50));
    // The counts are unsigned, so the comparison keeps the difference from wrapping round to a
    // huge number.
    const auto left = perProbe * static_cast<long>(total_ > asked_ ? total_ - asked_ : 0);
    status_->setText(tr("%1, адрес %2: найдено %3, осталось не больше %4 с")
                         .arg(scanSettingsText(probe.settings))
                         .arg(probe.address)
                         .arg(findings_.size())
                         .arg(std::chrono::duration_cast<std::chrono::seconds>(left).count()));
}

// Every finding gets a row, but one with a garbled answer returns early and has no add button.
void ScanWindow::onFound(const ScanFinding& finding)
{
    findings_.push_back(finding);
    const int row = table_->rowCount();
    table_->insertRow(row);
    const auto cell = [&](Column column, const QString& text) { table_->setItem(row, column, new QTableWidgetItem(text)); };
    cell(AddressColumn, QString::number(finding.probe.address));
    cell(SettingsColumn, settingsByteText(finding.probe.settings));
    cell(LineColumn, scanSettingsText(finding.probe.settings));
    // Thousandths of a millisecond become milliseconds with one decimal and a decimal comma: 12345
    // shows as 12,3.
    cell(ResponseColumn, QString::number(static_cast<double>(finding.responseTime.count()) / 1000.0, 'f', 1)
                             .replace(QLatin1Char('.'), QLatin1Char(',')));
    switch (finding.answer) {
    case ScanFinding::Answer::Data:
        cell(AnswerColumn, tr("данными"));
        break;
    case ScanFinding::Answer::Exception:
        cell(AnswerColumn, tr("исключением %1").arg(finding.exceptionCode));
        break;
    case ScanFinding::Answer::Garbled:
        cell(AnswerColumn, tr("искажённо"));
        return;  // nothing to put on the line
    }
    auto* add = new QToolButton(table_);
    add->setText(tr("Добавить"));
    add->setAccessibleName(add->text());
    add->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(add);
    const auto index = findings_.size() - 1;
    // Without a model number addFound takes an existing configuration file; with one it writes a
    // new file first.
    menu->addAction(tr("Из файла конфигурации…"), this, [this, index] { addFound(index); });
    for (const int model : knownModels())
        menu->addAction(tr("Новый файл, модель %1…").arg(model), this, [this, index, model] { addFound(index, model); });
    add->setMenu(menu);
    table_->setCellWidget(row, AddColumn, add);
}

// Also ends a start that was refused. The bar is filled even when the scan stopped before its last
// probe.
void ScanWindow::onFinished()
{
    scanning_ = false;
    startButton_->setEnabled(true);
    cancelButton_->setEnabled(false);
    progress_->setValue(progress_->maximum());
    status_->setText(findings_.empty() ? tr("Преобразователей не найдено") : tr("Найдено: %1").arg(findings_.size()));
}

void ScanWindow::addFound(std::size_t row, int model)
{
    if (row >= findings_.size())
        return;
    const ScanFinding& finding = findings_[row];
    const std::optional<ChosenFile> chosen = prompter_.chooseFile(this, configFileRequest(model != 0));
    if (!chosen || chosen->path.isEmpty())
        return;
    // The new file carries the address and settings byte the transducer answered at. The model is
    // looked up before the file is opened, so an unknown model leaves an existing file untouched.
    // Leaving this block closes the file, so its contents are written out before the session gets
    // the path.
    if (model != 0) {
        const DeviceModel* known = findDeviceModel(model);
        QFile file(chosen->path);
        if (!known || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(encodeConfigFile(makeConfigFileContents(
                   static_cast<std::uint32_t>(model), defaultRegisterMap(*known),
                   {finding.probe.address, finding.probe.settings, 2, NetworkMode::FourWire})))
                   < 0) {
            prompter_.message(this, tr("Не могу создать файл ") + chosen->path, tr("Ой"), PromptButtons::Ok,
                              PromptIcon::Exclamation);
            return;
        }
    }
    const PollSession::AddResult result =
        engine_.call([&](PollSession& s) { return s.addTransducer(chosen->fileName, chosen->path); });
    // Success needs no message here; a refusal is worded by LineWindow.
    if (result.outcome != PollSession::AddOutcome::Added)
        LineWindow::tellRefusal(prompter_, this, chosen->fileName, result);
}
