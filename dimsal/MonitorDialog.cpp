#include "MonitorDialog.h"

#include "AboutBox.h"
#include "Accessibility.h"
#include "CachedFrameStyle.h"
#include "ControlIds.h"
#include "DataExchange.h"
#include "LineWindow.h"
#include "OpaqueBoxes.h"
#include "Prompter.h"
#include "SettingsPanels.h"
#include "Translations.h"
#include "ValueBoxes.h"
#include "WindowIcon.h"

#include "ui_MonitorDialog.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>

static void initDimsalResources()
{
    Q_INIT_RESOURCE(dimsal);
    Q_INIT_RESOURCE(dimsal_icons);
}

namespace {

const QString kCaption = QStringLiteral("Mervola");

}  // namespace

MonitorDialog::MonitorDialog(Prompter& prompter, Clock& clock, PollEngine::Placement placement, QWidget* parent)
    : QDialog(parent)
    , prompter_(prompter)
    , engine_(clock, placement)
    , ui_(std::make_unique<Ui::MonitorDialog>())
    , mirror_(engine_.session(), this, &MonitorDialog::formOf, [this](Form form) { showPicture(std::move(form)); })
{
    // On a thread of its own, the session finds its port while the window builds its form.
    if (engine_.onOwnThread())
        engine_.post([](PollSession& s) { s.begin(); });
    initDimsalResources();
    WindowIconReader iconReader(QStringLiteral("dimsal"));  // beside the form's construction
    ui_->setupUi(this);
    setControlId(this, 102);
    controls_ = ControlIndex(this);
    // The never-shown controls (the default button that Enter stands for, the spare boxes): screen
    // readers do not list them either.
    hideFromAccessibility(ui_->hiddenControls);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    dx_ = std::make_unique<DataExchange>(prompter_, this, kCaption);
    bindControls();
    // The boxes are repainted on every poll: each paints alone, its styled frame drawn once. The
    // style is a child created after the boxes, so it goes after them. The boxes that only show
    // values, counters and times draw their own text; the two a person types in are QLineEdit's.
    auto* frameStyle = new CachedFrameStyle;
    frameStyle->setParent(this);
    auto* opaqueBoxes = new OpaqueBoxes(this);
    for (QLineEdit* box : findChildren<QLineEdit*>()) {
        box->setStyle(frameStyle);
        if (box == ui_->editPeriod || box == ui_->editRecordTime)
            opaqueBoxes->watch(box);
        else
            opaqueBoxes->watchValueBox(box);
    }
    systemMenu_ = std::make_unique<SystemMenu>(this, QStringLiteral("&About Tuvrane..."),
                                               [this](int id) { onSystemCommand(id); });

    for (QLabel* label : {ui_->labelFile, ui_->labelPort, ui_->labelModbus, ui_->labelNominal})
        label->installEventFilter(this);

    connect(ui_->buttonStart, &QPushButton::clicked, this, [this] { startPolling(); });
    connect(ui_->buttonStop, &QPushButton::clicked, this, [this] { stopPolling(); });
    connect(ui_->toggleUnits, &QPushButton::clicked, this, [this] { toggleUnits(); });
    connect(ui_->checkRecordTime, &QCheckBox::clicked, this, [this] { onRecordTimedClicked(); });
    connect(ui_->buttonDefault, &QPushButton::clicked, this, [this] { onDefaultButton(); });
    connectSession();
    addViewActions();

    icon_ = iconReader.icon();
    initialise();
}

MonitorDialog::~MonitorDialog()
{
    // The panels are top-level windows of their own; they go with the window they edit.
    for (const QPointer<SettingsPanel>& panel : panels_)
        delete panel.data();
    // The session's signals must not reach a window that is half gone.
    session().disconnect(this);
}

void MonitorDialog::bindControls()
{
    auto box = [this](int id) { return controls_.findAs<QLineEdit>(id); };
    auto value = [&](int j) { dx_->bindText(box(kParameterControls[j].valueBox), &form_.valueTexts[j]); };
    // The exchange order of the window's template.
    for (int j : {4, 5, 6, 11, 12, 13, 15, 16, 17, 19, 20, 21, 7, 3, 22, 0, 1, 2, 18, 8, 9, 10, 14})
        value(j);
    dx_->bindUnsigned(box(kRepliesBox), &form_.replyCount);
    dx_->bindUnsigned(box(kRequestsBox), &form_.requestCount);
    value(kFrequencyIndex);
    for (int j : {23, 24, 25})
        value(j);
    for (int k : {1, 2, 3, 0, 4})
        dx_->bindText(box(kSpareBoxes[k]), &form_.spareTexts[k]);
    dx_->bindCheck(ui_->checkSave, &form_.saveLog);
    for (int k : {0, 1, 2})
        dx_->bindText(box(kPowerFactorBoxes[k]), &form_.powerFactorTexts[k]);
    dx_->bindText(box(kPositiveSequenceBox), &form_.positiveSequenceText);
    dx_->bindText(box(kNegativeSequenceBox), &form_.negativeSequenceText);
    dx_->bindCheck(ui_->toggleUnits, &form_.physicalUnits);
    dx_->bindUnsigned(ui_->editPeriod, &form_.pollPeriod);
    dx_->bindUnsigned(ui_->editMinPeriod, &form_.minPollPeriod);
    dx_->bindText(ui_->editRecordTime, &form_.recordTime);
    dx_->bindCheck(ui_->checkRecordTime, &form_.recordTimed);
    dx_->bindText(ui_->editRemaining, &form_.remainingTime);
}

void MonitorDialog::connectSession()
{
    PollSession* s = &session();
    // A tick on the engine's own thread does not wait for the window, and has no need to: while
    // polling, the fields a tick would take are read-only and the units toggle hands them over
    // itself. Taking the form after each tick would only cost two waits for the engine's thread.
    if (!engine_.onOwnThread())
        connect(s, &PollSession::tickStarting, this, [this] { saveForm(); });
    if (engine_.onOwnThread()) {
        mirror_.follow(&PollSession::valuesUpdated);
        mirror_.follow(&PollSession::countersChanged);
    } else {
        connect(s, &PollSession::valuesUpdated, this, [this] { showSession(); });
        connect(s, &PollSession::countersChanged, this, [this] { showSession(); });
    }
    connect(s, &PollSession::recordingEnded, this, [this] { loadForm(); });
    connect(s, &PollSession::stateChanged, this, [this](PollSession::State state) {
        if (state == PollSession::State::Stopped)
            setIdleControls();
        else
            setPollingControls();
    });
    connect(s, &PollSession::startRefused, this, [this](PollSession::StartRefusal why) { onStartRefused(why); });
    connect(s, &PollSession::replyFailed, this, [this](const ReplyJudgement& j) { onReplyFailed(j); });
    connect(s, &PollSession::logFailed, this, [this](const QString& path) { onLogFailed(path); });
    connect(&s->recording(), &TimedRecording::remainingTimeChanged, this,
            [this](const QString& remaining) { ui_->editRemaining->setText(remaining); });
    connect(s, &PollSession::minPollPeriodChanged, this, [this] { showMinPollPeriod(); });
    connect(s, &PollSession::transducersChanged, this, [this] { followLine(); });
}

bool MonitorDialog::saveForm()
{
    // The boxes are taken back as they stand: they must show the session first.
    if (loadPending_ || mirror_.showPending())
        loadForm();
    // Fields after one the exchange refuses keep the session's values. Only what a person can
    // type goes to the session: the counters and texts are the session's own.
    form_ = formOfSession();
    const bool ok = dx_->save();
    const PollSession::Typed typed{form_.saveLog, form_.physicalUnits, form_.pollPeriod, form_.recordTime,
                                   form_.recordTimed};
    engine_.call([&](PollSession& s) { s.takeTyped(typed); });
    return ok;
}

void MonitorDialog::loadForm()
{
    loadPending_ = false;
    form_ = engine_.call([this](PollSession&) { return mirror_.takeNow(); });
    dx_->load();
}

MonitorDialog::Form MonitorDialog::formOfSession()
{
    // One visit to the session's thread for all of it: values and counters of one moment.
    return engine_.call([](PollSession& s) { return formOf(s); });
}

MonitorDialog::Form MonitorDialog::formOf(PollSession& session)
{
    const MonitorValues& values = session.readings().values();
    const PollSession::Typed typed = session.typed();
    Form f;
    f.valueTexts = values.valueTexts;
    f.spareTexts = values.spareTexts;
    f.powerFactorTexts = values.powerFactorTexts;
    f.positiveSequenceText = values.positiveSequenceText;
    f.negativeSequenceText = values.negativeSequenceText;
    f.replyCount = session.replyCount();
    f.requestCount = session.requestCount();
    f.saveLog = typed.saveLog;
    f.physicalUnits = typed.physicalUnits;
    f.pollPeriod = typed.pollPeriod;
    f.minPollPeriod = session.minPollPeriod();
    f.recordTime = typed.recordTime;
    f.recordTimed = typed.recordTimed;
    f.remainingTime = session.recording().remainingTime();
    return f;
}

void MonitorDialog::showSession()
{
    // A tick's values and counters are shown in one load once the tick is over: the next request
    // has gone out by then, and the boxes are filled and repainted once.
    if (!session().isTicking()) {
        loadForm();
        return;
    }
    if (loadPending_)
        return;
    loadPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (loadPending_)
                loadForm();
        },
        Qt::QueuedConnection);
}

void MonitorDialog::showPicture(Form form)
{
    loadPending_ = false;
    form_ = std::move(form);
    dx_->load();
}

void MonitorDialog::initialise()
{
    setWindowIcon(icon_);
    if (!engine_.onOwnThread())
        engine_.call([](PollSession& s) { s.begin(); });
    readShownTransducer();
    loadForm();
    setIdleControls();
    valueBoxColour();
    updatePortToolTips();
}

SettingsPanel* MonitorDialog::makePanel(PanelKind kind)
{
    switch (kind) {
    case PanelKind::File: {
        auto* panel = new FilePanel(engine_);
        connect(panel, &FilePanel::openRequested, this, [this] { loadConfigFile(); });
        connect(this, &MonitorDialog::fileDialogShown, panel, &FilePanel::holdOpen);
        return panel;
    }
    case PanelKind::Port: {
        auto* panel = new PortPanel(engine_);
        connect(panel, &PortPanel::portSwitched, this, [this] { updatePortToolTips(); });
        return panel;
    }
    case PanelKind::Modbus:
        return new ModbusPanel(engine_, prompter_);
    case PanelKind::Nominal:
        return new NominalPanel(engine_);
    }
    return nullptr;
}

void MonitorDialog::openPanel(PanelKind kind)
{
    // Where each panel shows, below its header label.
    static constexpr std::array<QPoint, 4> kOffsets{QPoint(10, 60), QPoint(55, 60), QPoint(115, 60), QPoint(180, 60)};
    QPointer<SettingsPanel>& slot = panels_[static_cast<std::size_t>(kind)];
    if (slot)
        slot->closePanel();
    SettingsPanel* panel = makePanel(kind);
    connect(panel, &SettingsPanel::closed, this, [this](SettingsPanel* closed) {
        for (QPointer<SettingsPanel>& shown : panels_) {
            if (shown == closed)
                shown = nullptr;
        }
        // The Modbus panel may have given the transducer shown another address.
        if (qobject_cast<ModbusPanel*>(closed))
            followShownAddress();
    });
    slot = panel;
    panel->adjustSize();
    panel->move(frameGeometry().topLeft() + kOffsets[static_cast<std::size_t>(kind)]);
    panel->winId();
    if (panel->windowHandle() && windowHandle())
        panel->windowHandle()->setTransientParent(windowHandle());
    panel->show();
    panel->activateWindow();
}

void MonitorDialog::onSystemCommand(int id)
{
    if (!isAboutCommand(id))
        return;
    showAboutBox(this, QStringLiteral("About Tuvrane"),
                 {QStringLiteral("Tuvrane Version 1.0"), tr("Проверка работоспособности преобразователей QZV")}, icon_);
}

void MonitorDialog::onDefaultButton()
{
    saveForm();
    loadForm();
}

void MonitorDialog::onRecordTimedClicked()
{
    saveForm();
    ui_->editRecordTime->setReadOnly(!form_.recordTimed);
    loadForm();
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
        // The system menu's F1 shortcut only fires in the active window; a key that reaches the
        // window all the same opens the About box too.
        onSystemCommand(kAboutCommand);
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);  // Esc closes the window
    }
}

void MonitorDialog::contextMenuEvent(QContextMenuEvent* event)
{
    // The About item as SystemMenu offers it, then the views.
    QMenu menu(this);
    QAction* about = menu.addAction(QStringLiteral("&About Tuvrane..."));
    menu.addAction(trafficAction_);
    menu.addAction(trendAction_);
    menu.addAction(lineAction_);
    if (menu.exec(event->globalPos()) == about)
        onSystemCommand(kAboutCommand);
}

bool MonitorDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const std::array<std::pair<QObject*, PanelKind>, 4> labels{{{ui_->labelFile, PanelKind::File},
                                                                   {ui_->labelPort, PanelKind::Port},
                                                                   {ui_->labelModbus, PanelKind::Modbus},
                                                                   {ui_->labelNominal, PanelKind::Nominal}}};
        for (const auto& [label, kind] : labels) {
            if (watched == label) {
                openPanel(kind);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- poll cycle

void MonitorDialog::setIdleControls()
{
    ui_->editPeriod->setReadOnly(false);
    ui_->editRecordTime->setReadOnly(!form_.recordTimed);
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
    saveForm();
    engine_.call([](PollSession& s) { s.startPolling(); });
}

void MonitorDialog::stopPolling()
{
    engine_.call([](PollSession& s) { s.stopPolling(); });
}

void MonitorDialog::onStartRefused(PollSession::StartRefusal why)
{
    switch (why) {
    case PollSession::StartRefusal::NoConfig:
        prompter_.message(this, tr("Для правильной работы программы необходим файл конфигурации"), tr("Ой"),
                          PromptButtons::Ok, PromptIcon::None);
        return;
    case PollSession::StartRefusal::PeriodTooShort:
        prompter_.message(this, tr("Недопустимый период опроса"), tr("Ошибка"), PromptButtons::Ok, PromptIcon::None);
        return;
    case PollSession::StartRefusal::BadRecordTime:
        prompter_.message(this, tr("Задан неверный формат времени"), tr("Ошибка"), PromptButtons::Ok, PromptIcon::None);
        return;
    }
}

void MonitorDialog::onReplyFailed(const ReplyJudgement& judgement)
{
    // The core gives the message in its source words (qzv-poll prints them so); shown, it is translated.
    prompter_.message(this,
                      QCoreApplication::translate("ModbusMaster", replyStatusMessage(judgement).toUtf8().constData()),
                      tr("Ошибка"), PromptButtons::Ok, PromptIcon::None);
}

void MonitorDialog::onLogFailed(const QString& path)
{
    prompter_.message(this, tr("Не могу создать файл, ") + path, tr("Увы ошибка"), PromptButtons::Ok,
                      PromptIcon::Exclamation);
}

void MonitorDialog::showMinPollPeriod()
{
    const auto [minimum, period] = engine_.call(
        [](PollSession& s) { return std::pair(s.minPollPeriod(), s.pollPeriod()); });
    ui_->editMinPeriod->setText(QString::number(minimum));
    ui_->editPeriod->setText(QString::number(period));
}

// ---------------------------------------------------------------- values

void MonitorDialog::toggleUnits()
{
    saveForm();
    const bool physical = form_.physicalUnits;
    ui_->toggleUnits->setText(unitsToggleCaption(physical));
    for (const GroupCaption& g : kGroupCaptions) {
        if (auto* group = controls_.findAs<QGroupBox>(g.controlId))
            group->setTitle(QCoreApplication::translate("ValueBoxes", physical ? g.physicalCaption : g.codeCaption));
    }
    engine_.call([](PollSession& s) { s.readings().refreshDisplay(); });
    loadForm();
}

void MonitorDialog::valueBoxColour()
{
    const ParamPresent present = engine_.call([](PollSession& s) { return s.readings().paramPresent(); });
    for (int j = 0; j < kValueBoxCount; ++j) {
        auto* box = controls_.findAs<QLineEdit>(kParameterControls[j].valueBox);
        if (!box)
            continue;
        if (present[j]) {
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
    emit fileDialogShown(true);
    const std::optional<ChosenFile> chosen = prompter_.chooseFile(this, configFileRequest(false, QString()));
    const bool several = engine_.call([](PollSession& s) { return s.transducerCount() > 1; });
    if (chosen && several) {
        // On a line of several, the file must keep to the line's rule as one that joins it.
        const PollSession::AddResult result =
            engine_.call([&](PollSession& s) { return s.replaceShownTransducer(chosen->fileName, chosen->path); });
        if (result.outcome != PollSession::AddOutcome::Added)
            LineWindow::tellRefusal(prompter_, this, chosen->fileName, result);
    } else if (chosen) {
        const auto [result, configName] = engine_.call([&](PollSession& s) {
            return std::pair(s.loadConfigFile(chosen->fileName, chosen->path), s.readings().configName());
        });
        if (auto* filePanel = panel<FilePanel>())
            filePanel->setFileName(configName);
        switch (result.outcome) {
        case MonitorReadings::ConfigLoad::Loaded:
            break;
        case MonitorReadings::ConfigLoad::CannotOpen:
            // Deliberate: the box says "create" for a file that could not be opened.
            prompter_.message(this, tr("Не могу создать файл "), tr("Ой"), PromptButtons::Ok, PromptIcon::Exclamation);
            break;
        case MonitorReadings::ConfigLoad::Incomplete:
            prompter_.message(this,
                              tr("Файл конфигурации неполон или поврежден:\n") + chosen->fileName + QLatin1Char('\n')
                                  + result.incompleteField,
                              tr("Ой"), PromptButtons::Ok, PromptIcon::Exclamation);
            break;
        }
    }
    emit fileDialogShown(false);
    engine_.call([](PollSession& s) { s.settlePlan(); });
    followShownAddress();
    valueBoxColour();
    update();
    loadForm();
}

// ---------------------------------------------------------------- several transducers on the line

void MonitorDialog::readShownTransducer()
{
    shown_ = engine_.call([](PollSession& s) {
        return ShownTransducer{s.transducerCount(), s.shownIndex(), s.slaveAddress()};
    });
}

void MonitorDialog::followShownAddress()
{
    readShownTransducer();
    // With others on the line the views tell the transducer shown by its address; a transducer
    // alone on the line keeps them as they always were.
    if (shown_.lineCount > 1)
        showLineInViews();
}

void MonitorDialog::followLine()
{
    const ShownTransducer before = shown_;
    readShownTransducer();
    const QString configName = engine_.call([](PollSession& s) { return s.readings().configName(); });
    if (auto* filePanel = panel<FilePanel>())
        filePanel->setFileName(configName);
    // The address box is filled when its panel opens: a fresh one shows the transducer shown now.
    if ((shown_.index != before.index || shown_.address != before.address) && panel<ModbusPanel>())
        openPanel(PanelKind::Modbus);
    valueBoxColour();
    update();
    loadForm();
    showLineInViews();
}

void MonitorDialog::updatePortToolTips()
{
    const QString tip = engine_.call([](PollSession& s) { return s.line().portToolTip(s.line().openPort()); });
    ui_->labelPort->setToolTip(translatedPortToolTip(tip));
}
