/*
 * Lets the user view and change the session's settings through small frameless panels; the session
 * is reached through engine_.call, and FilePanel leaves opening a file to whoever receives
 * openRequested. SettingsPanel holds the shared life cycle: a watched control's FocusOut goes from
 * eventFilter to onFocusLost, then to applyClosingRule, which may end in closePanel. FilePanel
 * replaces the filter and the rule, while ModbusPanel saves its address before the rule runs.
 * Panels with selection handlers fill their controls from the session before connecting them, so
 * that filling is not taken for a user's choice.
 */
#include "SettingsPanels.h"

#include "ControlIds.h"
#include "DataExchange.h"
#include "PollEngine.h"
#include "RegisterMap.h"
#include "TextRules.h"
#include "Translations.h"

#include "ui_FilePanel.h"
#include "ui_ModbusPanel.h"
#include "ui_NominalPanel.h"
#include "ui_PortPanel.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>

// Steps k from 1 to count, so the item at startAfter is tried last: with four items, startAfter 0
// gives the order 1, 2, 3, 0 and startAfter 1 gives 2, 3, 0, 1. When several items share the
// prefix, this order decides which one wins. An empty list skips the loop, so the remainder is
// never taken by zero.
void selectStartingWith(QComboBox* combo, const QString& text, int startAfter)
{
    const int count = combo->count();
    if (!text.isEmpty()) {
        for (int k = 1; k <= count; ++k) {
            const int i = (startAfter + k) % count;
            if (combo->itemText(i).startsWith(text)) {
                combo->setCurrentIndex(i);
                return;
            }
        }
    }
    // Dropping an existing selection emits currentIndexChanged with -1, so handlers must cope with
    // a negative index unless signals are blocked.
    combo->setCurrentIndex(-1);
}

// ---------------------------------------------------------------- SettingsPanel

SettingsPanel::SettingsPanel(PollEngine& engine, int resourceId)
    : QFrame(nullptr, Qt::Dialog | Qt::FramelessWindowHint), engine_(engine), resourceId_(resourceId)
{
    // Deletion belongs to closePanel, which emits closed first; deleting on QWidget::close would
    // bypass that signal.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setControlId(this, resourceId);
}

SettingsPanel::~SettingsPanel() = default;

// Only the controls listed here can trigger the closing rule. The filter is virtual, so a derived
// panel's override sees their events first.
void SettingsPanel::watchFocus(std::initializer_list<QWidget*> controls)
{
    for (QWidget* c : controls)
        c->installEventFilter(this);
}

bool SettingsPanel::ownsId(int id) const
{
    return std::find(ownIds_.begin(), ownIds_.end(), id) != ownIds_.end();
}

bool SettingsPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Handling a focus loss can itself move the focus, by a message box or by hiding the panel.
    // The two flags keep such a nested FocusOut from running the rule again.
    if (event->type() == QEvent::FocusOut && !closed_ && !inFocusLoss_) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // A list's drop-down takes the focus only for a moment; a modal box or dialog of the
        // program (a validation message, the file dialog) hands it back when it closes.
        if (reason != Qt::PopupFocusReason && !QApplication::activeModalWidget()) {
            inFocusLoss_ = true;
            // Qt has already recorded the new focus owner when FocusOut arrives, so focusWidget()
            // gives the destination, or null when it lies outside the program.
            onFocusLost(static_cast<QWidget*>(watched), QApplication::focusWidget());
            inFocusLoss_ = false;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void SettingsPanel::onFocusLost(QWidget*, QWidget* newFocus)
{
    applyClosingRule(newFocus);
}

// In the port panel, moving from 1023 to 1087 keeps it open, as both are in ownIds_; moving to
// 1094 closes it.
void SettingsPanel::applyClosingRule(QWidget* newFocus)
{
    if (!newFocus)
        return;  // another program has the focus
    if (ownsId(controlId(newFocus)))
        return;
    closePanel();
}

void SettingsPanel::closePanel()
{
    if (closed_)
        return;
    // Set before hide(), because hiding takes the focus from a watched control and the filters
    // ignore a closed panel. A typed address not yet taken over is therefore not applied by this
    // path.
    closed_ = true;
    hide();
    emit closed(this);
    // Deferred because this can run inside the panel's own event filter or slots, which still use
    // the object after returning; receivers of closed also get a live panel.
    deleteLater();
}

// ---------------------------------------------------------------- FilePanel

FilePanel::FilePanel(PollEngine& engine) : SettingsPanel(engine, 131), ui_(std::make_unique<Ui::FilePanel>())
{
    ui_->setupUi(this);
    ownIds_ = {1109};
    // The label has no click signal of its own, so its mouse releases are caught in eventFilter.
    ui_->labelOpen->installEventFilter(this);
    watchFocus({ui_->editFileName});
    setFileName(configName());
    ui_->editFileName->setFocus();
}

FilePanel::~FilePanel() = default;

QString FilePanel::configName()
{
    return engine_.call([](PollSession& s) { return s.readings().configName(); });
}

void FilePanel::setFileName(const QString& name)
{
    ui_->editFileName->setText(name);
}

QString FilePanel::fileName() const
{
    return ui_->editFileName->text();
}

void FilePanel::onOpenClicked()
{
    emit openRequested();
    // A receiver may have closed the panel during the signal. Otherwise the name is read again
    // from the session, which also restores it when nothing was opened.
    if (!isClosed())
        setFileName(configName());
}

void FilePanel::applyClosingRule(QWidget*)
{
    if (!heldOpen_)
        closePanel();
}

bool FilePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->labelOpen && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        onOpenClicked();
        return true;
    }
    // The file dialog is modal: while it is shown holdOpen keeps the panel open; its
    // loss of focus is judged by that alone, not by the generic modal guard.
    if (watched == ui_->editFileName && event->type() == QEvent::FocusOut && !isClosed()
        && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        // Returning false afterwards lets the edit process its own focus loss; the label's release
        // above is consumed instead.
        applyClosingRule(QApplication::focusWidget());
        return false;
    }
    return QFrame::eventFilter(watched, event);
}

// ---------------------------------------------------------------- PortPanel

PortPanel::PortPanel(PollEngine& engine) : SettingsPanel(engine, 132), ui_(std::make_unique<Ui::PortPanel>())
{
    ui_->setupUi(this);
    ownIds_ = {1023, 1087, 1088, 1089};
    showStoredSelections();
    watchFocus({ui_->comboPort, ui_->comboParity, ui_->comboStopBits, ui_->comboBaud});
    connect(ui_->comboPort, &QComboBox::currentIndexChanged, this, [this] { onPortSelected(); });
    connect(ui_->comboParity, &QComboBox::currentIndexChanged, this,
            [this] { onLineSettingSelected(ui_->comboParity); });
    connect(ui_->comboStopBits, &QComboBox::currentIndexChanged, this,
            [this] { onLineSettingSelected(ui_->comboStopBits); });
    connect(ui_->comboBaud, &QComboBox::currentIndexChanged, this, [this] { onLineSettingSelected(ui_->comboBaud); });
    ui_->comboPort->setFocus();
}

PortPanel::~PortPanel() = default;

void PortPanel::showStoredSelections()
{
    // Without the blockers, showing the stored values would apply them to the line again once the
    // handlers are connected.
    const QSignalBlocker b1(ui_->comboPort), b2(ui_->comboStopBits), b3(ui_->comboParity), b4(ui_->comboBaud);
    const auto [chosenPort, texts] =
        engine_.call([](PollSession& s) { return std::pair(s.line().chosenPort(), s.line().linkTexts()); });
    selectStartingWith(ui_->comboPort, chosenPort, 0);
    selectStartingWith(ui_->comboStopBits, texts.stopBits, 0);
    selectStartingWith(ui_->comboParity, texts.parity, 0);
    selectStartingWith(ui_->comboBaud, texts.baud, 0);
    showPortToolTips();
}

// The lambda works on the session alone: item names are collected before the call and tooltips set
// after it. The list's own tooltip describes the open port, which need not be the item shown.
void PortPanel::showPortToolTips()
{
    QStringList names;
    for (int i = 0; i < ui_->comboPort->count(); ++i)
        names.append(ui_->comboPort->itemText(i));
    const auto [tips, openTip] = engine_.call([&names](PollSession& s) {
        QStringList tips;
        for (const QString& name : names)
            tips.append(s.line().portToolTip(name));
        return std::pair(tips, s.line().portToolTip(s.line().openPort()));
    });
    for (int i = 0; i < tips.size(); ++i)
        ui_->comboPort->setItemData(i, translatedPortToolTip(tips[i]), Qt::ToolTipRole);
    ui_->comboPort->setToolTip(translatedPortToolTip(openTip));
}

void PortPanel::onPortSelected()
{
    const QString wanted = ui_->comboPort->currentText();
    // The switch and the read-back share one call, so the result is the port in effect after the
    // attempt, not the one asked for.
    const QString chosen = engine_.call([&wanted](PollSession& s) {
        s.line().switchPort(wanted);
        return s.line().chosenPort();
    });
    emit portSwitched();
    // The list shows the port in effect (a port that would not open falls back silently).
    const QSignalBlocker block(ui_->comboPort);
    selectStartingWith(ui_->comboPort, chosen, 1);
    showPortToolTips();
}

void PortPanel::onLineSettingSelected(QComboBox* list)
{
    // With no selection the text is empty and must not reach the line as a setting.
    if (list->currentIndex() < 0)
        return;
    const QString text = list->currentText();
    const PollLine::LineSetting setting = list == ui_->comboParity ? PollLine::LineSetting::Parity
                                          : list == ui_->comboStopBits ? PollLine::LineSetting::StopBits
                                                                       : PollLine::LineSetting::Baud;
    engine_.call([&](PollSession& s) { s.line().changeLineSetting(setting, text); });
}

// ---------------------------------------------------------------- ModbusPanel

ModbusPanel::ModbusPanel(PollEngine& engine, Prompter& prompter)
    : SettingsPanel(engine, 134), ui_(std::make_unique<Ui::ModbusPanel>())
{
    ui_->setupUi(this);
    ownIds_ = {1090, 1091, 1092};
    dx_ = std::make_unique<DataExchange>(prompter, this, QStringLiteral("Mervola"));
    // The order of the buttons gives the values of mode_: ASCII is 0 and RTU is 1.
    dx_->bindRadioGroup({ui_->radioAscii, ui_->radioRtu}, &mode_);
    dx_->bindByte(ui_->editAddress, &address_);

    // Only the spin button's arrows show: the number lives in the edit beside it.
    if (auto* spinText = ui_->spinAddress->findChild<QLineEdit*>())
        spinText->hide();
    ui_->spinAddress->setRange(0, 255);
    // Stepping up from 255 gives 0, and stepping down from 0 gives 255.
    ui_->spinAddress->setWrapping(true);
    const auto [address, rtu] =
        engine_.call([](PollSession& s) { return std::pair(s.slaveAddress(), s.line().rtuMode()); });
    address_ = address;
    mode_ = rtu ? 1 : 0;
    dx_->load();
    {
        const QSignalBlocker block(ui_->spinAddress);
        ui_->spinAddress->setValue(address_);
    }
    // The arrows step the number in the edit beside them, starting from what the edit shows.
    connect(ui_->spinAddress, &QSpinBox::valueChanged, this,
            [this](int v) { ui_->editAddress->setText(QString::number(v)); });
    // The blocker keeps typed text as typed: "007" sets the spin to 7 without being rewritten.
    // Empty or out-of-range text leaves the spin alone, so typing 300 leaves it at 30, from the
    // second digit, and the up arrow then writes 31.
    connect(ui_->editAddress, &QLineEdit::textChanged, this, [this](const QString& t) {
        bool ok = false;
        const int v = t.trimmed().toInt(&ok);
        if (ok && v >= 0 && v <= 255) {
            const QSignalBlocker block(ui_->spinAddress);
            ui_->spinAddress->setValue(v);
        }
    });
    // clicked comes from the user only, so load() can check a radio button without changing the
    // line's mode.
    connect(ui_->radioAscii, &QRadioButton::clicked, this, [this] { onModeClicked(0); });
    connect(ui_->radioRtu, &QRadioButton::clicked, this, [this] { onModeClicked(1); });
    watchFocus({ui_->editAddress});
    ui_->editAddress->setFocus();
}

ModbusPanel::~ModbusPanel() = default;

void ModbusPanel::showEvent(QShowEvent* event)
{
    SettingsPanel::showEvent(event);
    // The address edit is the only watched control here, so it must hold the focus for a later
    // loss to save the address and close the panel.
    ui_->editAddress->setFocus();
}

void ModbusPanel::onFocusLost(QWidget*, QWidget* newFocus)
{
    takeAddress(newFocus);
}

void ModbusPanel::takeAddress(QWidget* newFocus)
{
    if (!dx_->save()) {
        // The exchange has shown its message and put the focus back into the address field, so
        // by the closing rule the panel stays open; the address keeps its value.
        return;
    }
    // Applied before the closing rule, so the session gets the address even when the panel stays
    // open.
    engine_.call([address = address_](PollSession& s) { s.setSlaveAddress(address); });
    applyClosingRule(newFocus);
}

void ModbusPanel::onModeClicked(int mode)
{
    dx_->save();  // a refused address does not stop the mode change
    // Assigned after save(), so the clicked mode wins over whatever the exchange stored. An
    // accepted address reaches only address_ here; takeAddress passes it to the session when the
    // edit loses the focus.
    mode_ = mode;
    ui_->editAddress->setFocus();
    engine_.call([rtu = mode_ == 1](PollSession& s) { s.line().setRtuMode(rtu); });
}

// ---------------------------------------------------------------- NominalPanel

NominalPanel::NominalPanel(PollEngine& engine)
    : SettingsPanel(engine, 135), ui_(std::make_unique<Ui::NominalPanel>())
{
    ui_->setupUi(this);
    ownIds_ = {1098, 1099};
    {
        const QSignalBlocker b1(ui_->comboNominalVoltage), b2(ui_->comboNominalCurrent);
        const auto [voltage, current] = engine_.call([](PollSession& s) {
            return std::pair(s.readings().factors().nominalVoltage, s.readings().factors().nominalCurrent);
        });
        // The formats must match the spelling of the items: a voltage of 100 is sought as "100", a
        // current of 5 as "5.0". A value without a matching item leaves its list unselected.
        selectStartingWith(ui_->comboNominalVoltage, QString::asprintf("%.0f", voltage), 0);
        selectStartingWith(ui_->comboNominalCurrent, QString::asprintf("%.1f", current), 0);
    }
    watchFocus({ui_->comboNominalVoltage, ui_->comboNominalCurrent});
    connect(ui_->comboNominalVoltage, &QComboBox::currentIndexChanged, this, [this] { onVoltageSelected(); });
    connect(ui_->comboNominalCurrent, &QComboBox::currentIndexChanged, this, [this] { onCurrentSelected(); });
    ui_->comboNominalVoltage->setFocus();
}

NominalPanel::~NominalPanel() = default;

void NominalPanel::onVoltageSelected()
{
    // A cleared list has no text to parse, so the stored nominal voltage stays.
    if (ui_->comboNominalVoltage->currentIndex() >= 0)
        engine_.call([v = parseRealText(ui_->comboNominalVoltage->currentText())](PollSession& s) {
            s.readings().setNominalVoltage(v);
        });
}

void NominalPanel::onCurrentSelected()
{
    if (ui_->comboNominalCurrent->currentIndex() >= 0)
        engine_.call([c = parseRealText(ui_->comboNominalCurrent->currentText())](PollSession& s) {
            s.readings().setNominalCurrent(c);
        });
}
