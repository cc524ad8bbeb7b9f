/*
 * Edits one listed register on copies of its texts, checking them against the other rows before
 * anything is written back. The constructor fills the members from the selected row, and exchange_
 * then carries values between members and fields: load shows the members, save collects what was
 * typed. Spin steps and the enter button bring the fields into a standard form by saving,
 * rewriting the members and loading again. OK runs through save, overlap check, address range,
 * coefficient range and finally the write to the row. Message boxes can let the list change
 * meanwhile, so rows are fetched again by index instead of being held.
 */
#include "RegisterDialog.h"

#include "DeviceModel.h"
#include "Prompter.h"
#include "RegisterMap.h"
#include "TextRules.h"
#include "ui_RegisterDialog.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>

#include <algorithm>
#include <climits>

namespace {

const char* const kError = QT_TRANSLATE_NOOP("RegisterDialog", "Ошибка");

// "0x%.4X " of the value as a 32-bit number: at least four upper-case digits and the blank that
// marks an edited address.
QString editedAddress(long long value)
{
    // The cast to 32 bits gives negative values their two's complement form: 0x1F becomes "0x001F
    // ", while -1 becomes "0xFFFFFFFF ".
    return QString::asprintf("0x%.4X ", static_cast<unsigned>(static_cast<std::uint32_t>(value)));
}

}  // namespace

long long RegisterDialog::hexValue(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // The prefix is skipped only when both characters are present, so a lone "0" is still read as
    // a digit.
    if (i + 1 < n && text[i] == QLatin1Char('0')
        && (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X')))
        i += 2;
    // Digits accumulate from the left until the first character that is not hexadecimal: "12G4"
    // stops at G and gives 0x12, which is 18.
    long long value = 0;
    for (; i < n; ++i) {
        const char16_t ch = text[i].unicode();
        int digit = -1;
        if (ch >= u'0' && ch <= u'9')
            digit = ch - u'0';
        else if (ch >= u'a' && ch <= u'f')
            digit = ch - u'a' + 10;
        else if (ch >= u'A' && ch <= u'F')
            digit = ch - u'A' + 10;
        if (digit < 0)
            break;
        // Saturate like a 32-bit conversion instead of overflowing.
        value = std::min<long long>(value * 16 + digit, static_cast<long long>(UINT_MAX) + 1);
    }
    if (negative)
        value = -value;
    // The cap in the loop sits above INT_MAX so that either sign still ends at its limit here:
    // "FFFFFFFF" yields 2147483647, and "-FFFFFFFF" yields -2147483648.
    return std::clamp<long long>(value, INT_MIN, INT_MAX);
}

RegisterDialog::RegisterDialog(RegisterRows& rows, Prompter& prompter, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::RegisterDialog>())
    , rows_(rows)
    , prompter_(prompter)
    , exchange_(prompter, this, QStringLiteral("Velkor"))
{
    // The widgets exist only after setupUi, so binding and connecting must follow it.
    ui_->setupUi(this);
    exchange_.bindText(ui_->addressEdit, &addressText_);
    exchange_.bindByte(ui_->sizeEdit, &sizeBytes_);
    exchange_.bindText(ui_->nameEdit, &nameText_);
    exchange_.bindText(ui_->coefficientEdit, &coefficientText_);

    connect(ui_->okButton, &QPushButton::clicked, this, &RegisterDialog::acceptEdit);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &RegisterDialog::reject);
    connect(ui_->enterButton, &QPushButton::clicked, this, &RegisterDialog::normaliseFields);
    connect(ui_->addressSpin, &SpinButton::aboutToStep, this, [this] { onAddressSpin(); });
    // A step that writes the text the field already shows changes nothing, so the edit stays
    // silent; the step still has to end in the hexadecimal form.
    connect(ui_->addressSpin, &SpinButton::stepped, this, [this] {
        if (spinMoved_)
            onAddressUpdate();
    });
    // Loading the fields also changes the edit's text; the inExchange test keeps such changes from
    // starting another update.
    connect(ui_->addressEdit, &QLineEdit::textChanged, this, [this] {
        if (!exchange_.inExchange())
            onAddressUpdate();
    });

    ui_->addressSpin->setRange(0, 0xFFFF);
    ui_->addressSpin->setBuddy(ui_->addressEdit);
    ui_->sizeSpin->setBuddy(ui_->sizeEdit);
    ui_->sizeSpin->setRange(0, 255);

    if (const std::optional<RegisterEntry> row = rows_.listedRow(rows_.selectedRow())) {
        nameText_ = row->name;
        addressText_ = row->address;
        // Only the low byte is kept, to fit the bound field: a listed size of 260 would show as 4.
        sizeBytes_ = static_cast<std::uint8_t>(parseDecimalText(row->size) & 0xFF);
        coefficientText_ = row->coefficient;
    }
    exchange_.load();
}

RegisterDialog::~RegisterDialog() = default;

// The size is cut to one byte, as in the constructor, so the edited row and the listed ones are
// measured alike.
int RegisterDialog::cellsOf(long size) const
{
    // A cell size of 0 (nothing read yet) counts as 1; cellCount never divides by it.
    return cellCount(static_cast<int>(size & 0xFF), rows_.cellSize());
}

void RegisterDialog::onAddressSpin()
{
    ui_->addressSpin->setPosition(static_cast<int>(hexValue(addressText_) & 0xFFFF));
    // Set before the step changes the text, so onAddressUpdate can tell a step from typing, which
    // must not be reformatted under the cursor.
    spinMoved_ = true;
}

void RegisterDialog::onAddressUpdate()
{
    if (spinMoved_) {
        // Load rewrites all bound fields, so save first collects any size or coefficient typed but
        // not yet stored. The address is then replaced by the spin position.
        exchange_.save();
        addressText_ = editedAddress(ui_->addressSpin->position());
        exchange_.load();
    }
    spinMoved_ = false;
}

void RegisterDialog::refreshCaption()
{
    setWindowTitle(QStringLiteral("%1 %2").arg(tr("Свойства:"), nameText_));
}

// Refreshing on show and on each paint keeps the caption in line with nameText_ without a separate
// notification.
void RegisterDialog::paintEvent(QPaintEvent* event)
{
    refreshCaption();
    QDialog::paintEvent(event);
}

void RegisterDialog::showEvent(QShowEvent* event)
{
    refreshCaption();
    QDialog::showEvent(event);
}

void RegisterDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A focused button takes Enter itself; in the fields Enter tidies them up.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->isVisible())
            button->click();
        else
            normaliseFields();
        // Enter stops here; passed on to QDialog, it could press the default button and close the
        // dialog.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void RegisterDialog::normaliseFields()
{
    if (!exchange_.save())
        return;
    // Typed "1f" becomes "0x001F " and a coefficient of 3000 becomes "3000.000".
    addressText_ = editedAddress(hexValue(addressText_));
    coefficientText_ = QString::asprintf("%.3f", parseRealText(coefficientText_));
    exchange_.load();
}

void RegisterDialog::acceptEdit()
{
    if (!exchange_.save())
        return;
    const long long a = hexValue(addressText_);
    addressText_ = editedAddress(a);
    const int s = rows_.selectedRow();
    const int n = cellsOf(sizeBytes_);
    // A refusal only clears this flag, so the later checks still run and report before the dialog
    // stays open.
    bool accepted = true;

    // Compares every cell of the edited register with every cell of each other row. With two cells
    // each, an edit at 0x10 covers 0x10 and 0x11, a row at 0x11 covers 0x11 and 0x12, and they
    // meet at c = 0x11.
    for (int i = 0; i < rows_.listedCount(); ++i) {
        if (i == s)
            continue;
        const std::optional<RegisterEntry> other = rows_.listedRow(i);
        if (!other)
            continue;
        const long long r = hexValue(other->address);
        const int m = cellsOf(parseDecimalText(other->size));
        for (int cm = 0; cm < m; ++cm) {
            const long long c = r + cm;
            for (int cn = 0; cn < n; ++cn) {
                if (a + cn != c)
                    continue;
                const PromptAnswer answer = prompter_.message(
                    this, tr("Данный адрес используется другим регистром. Сдвинуть регистры?"), tr(kError),
                    PromptButtons::YesNo, PromptIcon::None);
                if (answer == PromptAnswer::Yes) {
                    shiftRegisters(i, c);
                    exchange_.load();
                } else {
                    accepted = false;
                }
            }
        }
    }

    // Negative values get this far because hexValue accepts a minus sign.
    if (a < 0 || a >= 0xFF00) {
        // The setup registers live at 0xFF00..0xFF11.
        prompter_.message(this, tr("Данный адрес не доступен"), tr(kError), PromptButtons::Ok,
                                  PromptIcon::None);
        accepted = false;
    }

    // The edited row can vanish while a box is open (a reply emptied the list): nothing to write.
    const std::optional<RegisterEntry> edited = rows_.listedRow(s);
    if (!edited)
        return;
    const QString name = edited->name;
    const double v = parseRealText(coefficientText_);
    // The row's name picks the lower limit: 2400 passes for a name containing "мощность" but
    // brings up the warning for other names, unless the row is direct scale.
    const bool power = name.contains(QStringLiteral("мощность"));
    const double low = power ? 1000.0 : 2500.0;
    const QString rangeText = power ? tr("1000 < К2 < 5000") : tr("2500 < К1 < 5000");
    const bool direct = isDirectScale(name);
    if ((v < low || v > 5000.0) && !direct) {
        const PromptAnswer answer = prompter_.message(
            this, QStringLiteral("%1\n%2").arg(tr("Вы выходите за разрешенный диапазон"), rangeText),
            tr("Предупреждение"), PromptButtons::OkCancel, PromptIcon::Exclamation);
        // Cancel closes the editor without writing the edited row; OK accepts the unusual
        // coefficient and carries on.
        if (answer == PromptAnswer::Cancel) {
            reject();
            return;
        }
    }
    if (direct)
        coefficientText_ = QString::asprintf("%.3f", v);

    // The warning's message loop lets a reply refill or empty the list: look at the row again.
    if (!accepted || s >= rows_.listedCount())
        return;
    rows_.setListedRow(s, addressText_, QString::number(sizeBytes_), coefficientText_);
    exchange_.save();
    QDialog::accept();
}

void RegisterDialog::shiftRegisters(int fromRow, long long startValue)
{
    // The address runs on from row to row, each row's own cell count being added before its
    // address is set. Starting at 0x11 with two-cell rows, the first gets 0x13 and the next 0x15.
    long long p = startValue;
    const int listed = rows_.listedCount();
    for (int k = fromRow; k < listed; ++k) {
        const std::optional<RegisterEntry> row = rows_.listedRow(k);
        if (!row)
            break;
        p += cellsOf(parseDecimalText(row->size));
        rows_.setListedAddress(k, editedAddress(p & 0xFFFF));
    }
}
