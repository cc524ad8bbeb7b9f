#include "SettingsPanels.h"

#include "ControlIds.h"
#include "DataExchange.h"
#include "PollSession.h"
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
    combo->setCurrentIndex(-1);
}

// ---------------------------------------------------------------- SettingsPanel

SettingsPanel::SettingsPanel(PollSession& session, int resourceId)
    : QFrame(nullptr, Qt::Dialog | Qt::FramelessWindowHint), session_(session), resourceId_(resourceId)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setControlId(this, resourceId);
}

SettingsPanel::~SettingsPanel() = default;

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
    if (event->type() == QEvent::FocusOut && !closed_ && !inFocusLoss_) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // A list's drop-down takes the focus only for a moment; a modal box or dialog of the
        // program (a validation message, the file dialog) hands it back when it closes.
        if (reason != Qt::PopupFocusReason && !QApplication::activeModalWidget()) {
            inFocusLoss_ = true;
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
    closed_ = true;
    hide();
    emit closed(this);
    deleteLater();
}

// ---------------------------------------------------------------- FilePanel

FilePanel::FilePanel(PollSession& session) : SettingsPanel(session, 131), ui_(std::make_unique<Ui::FilePanel>())
{
    ui_->setupUi(this);
    ownIds_ = {1109};
    ui_->labelOpen->installEventFilter(this);
    watchFocus({ui_->editFileName});
    setFileName(session_.readings().configName());
    ui_->editFileName->setFocus();
}

FilePanel::~FilePanel() = default;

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
    if (!isClosed())
        setFileName(session_.readings().configName());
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
        applyClosingRule(QApplication::focusWidget());
        return false;
    }
    return QFrame::eventFilter(watched, event);
}

// ---------------------------------------------------------------- PortPanel

PortPanel::PortPanel(PollSession& session) : SettingsPanel(session, 132), ui_(std::make_unique<Ui::PortPanel>())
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
    const QSignalBlocker b1(ui_->comboPort), b2(ui_->comboStopBits), b3(ui_->comboParity), b4(ui_->comboBaud);
    const PollLine& line = session_.line();
    selectStartingWith(ui_->comboPort, line.chosenPort(), 0);
    selectStartingWith(ui_->comboStopBits, line.linkTexts().stopBits, 0);
    selectStartingWith(ui_->comboParity, line.linkTexts().parity, 0);
    selectStartingWith(ui_->comboBaud, line.linkTexts().baud, 0);
    showPortToolTips();
}

void PortPanel::showPortToolTips()
{
    const PollLine& line = session_.line();
    for (int i = 0; i < ui_->comboPort->count(); ++i)
        ui_->comboPort->setItemData(i, translatedPortToolTip(line.portToolTip(ui_->comboPort->itemText(i))),
                                    Qt::ToolTipRole);
    ui_->comboPort->setToolTip(translatedPortToolTip(line.portToolTip(line.openPort())));
}

void PortPanel::onPortSelected()
{
    session_.line().switchPort(ui_->comboPort->currentText());
    emit portSwitched();
    // The list shows the port in effect (a port that would not open falls back silently).
    const QSignalBlocker block(ui_->comboPort);
    selectStartingWith(ui_->comboPort, session_.line().chosenPort(), 1);
    showPortToolTips();
}

void PortPanel::onLineSettingSelected(QComboBox* list)
{
    if (list->currentIndex() < 0)
        return;
    const QString text = list->currentText();
    PollLine& line = session_.line();
    if (list == ui_->comboParity)
        line.changeLineSetting(PollLine::LineSetting::Parity, text);
    else if (list == ui_->comboStopBits)
        line.changeLineSetting(PollLine::LineSetting::StopBits, text);
    else
        line.changeLineSetting(PollLine::LineSetting::Baud, text);
}

// ---------------------------------------------------------------- ModbusPanel

ModbusPanel::ModbusPanel(PollSession& session, Prompter& prompter)
    : SettingsPanel(session, 134), ui_(std::make_unique<Ui::ModbusPanel>())
{
    ui_->setupUi(this);
    ownIds_ = {1090, 1091, 1092};
    dx_ = std::make_unique<DataExchange>(prompter, this, QStringLiteral("Mervola"));
    dx_->bindRadioGroup({ui_->radioAscii, ui_->radioRtu}, &mode_);
    dx_->bindByte(ui_->editAddress, &address_);

    // Only the spin button's arrows show: the number lives in the edit beside it.
    if (auto* spinText = ui_->spinAddress->findChild<QLineEdit*>())
        spinText->hide();
    ui_->spinAddress->setRange(0, 255);
    ui_->spinAddress->setWrapping(true);
    address_ = session_.line().slaveAddress();
    mode_ = session_.line().rtuMode() ? 1 : 0;
    dx_->load();
    {
        const QSignalBlocker block(ui_->spinAddress);
        ui_->spinAddress->setValue(address_);
    }
    // The arrows step the number in the edit beside them, starting from what the edit shows.
    connect(ui_->spinAddress, &QSpinBox::valueChanged, this,
            [this](int v) { ui_->editAddress->setText(QString::number(v)); });
    connect(ui_->editAddress, &QLineEdit::textChanged, this, [this](const QString& t) {
        bool ok = false;
        const int v = t.trimmed().toInt(&ok);
        if (ok && v >= 0 && v <= 255) {
            const QSignalBlocker block(ui_->spinAddress);
            ui_->spinAddress->setValue(v);
        }
    });
    connect(ui_->radioAscii, &QRadioButton::clicked, this, [this] { onModeClicked(0); });
    connect(ui_->radioRtu, &QRadioButton::clicked, this, [this] { onModeClicked(1); });
    watchFocus({ui_->editAddress});
    ui_->editAddress->setFocus();
}

ModbusPanel::~ModbusPanel() = default;

void ModbusPanel::showEvent(QShowEvent* event)
{
    SettingsPanel::showEvent(event);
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
    session_.line().setSlaveAddress(address_);
    applyClosingRule(newFocus);
}

void ModbusPanel::onModeClicked(int mode)
{
    dx_->save();  // a refused address does not stop the mode change
    mode_ = mode;
    ui_->editAddress->setFocus();
    session_.line().setRtuMode(mode_ == 1);
}

// ---------------------------------------------------------------- NominalPanel

NominalPanel::NominalPanel(PollSession& session)
    : SettingsPanel(session, 135), ui_(std::make_unique<Ui::NominalPanel>())
{
    ui_->setupUi(this);
    ownIds_ = {1098, 1099};
    {
        const QSignalBlocker b1(ui_->comboNominalVoltage), b2(ui_->comboNominalCurrent);
        selectStartingWith(ui_->comboNominalVoltage,
                           QString::asprintf("%.0f", session_.readings().factors().nominalVoltage), 0);
        selectStartingWith(ui_->comboNominalCurrent,
                           QString::asprintf("%.1f", session_.readings().factors().nominalCurrent), 0);
    }
    watchFocus({ui_->comboNominalVoltage, ui_->comboNominalCurrent});
    connect(ui_->comboNominalVoltage, &QComboBox::currentIndexChanged, this, [this] { onVoltageSelected(); });
    connect(ui_->comboNominalCurrent, &QComboBox::currentIndexChanged, this, [this] { onCurrentSelected(); });
    ui_->comboNominalVoltage->setFocus();
}

NominalPanel::~NominalPanel() = default;

void NominalPanel::onVoltageSelected()
{
    if (ui_->comboNominalVoltage->currentIndex() >= 0)
        session_.readings().setNominalVoltage(parseRealText(ui_->comboNominalVoltage->currentText()));
}

void NominalPanel::onCurrentSelected()
{
    if (ui_->comboNominalCurrent->currentIndex() >= 0)
        session_.readings().setNominalCurrent(parseRealText(ui_->comboNominalCurrent->currentText()));
}
