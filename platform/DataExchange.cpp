/*
 * Runs a list of bindings that copy values between controls and fields. Each bind function appends
 * a pair of closures, one reading the control into the field and one writing the field to the
 * control, and run() calls them in order of binding. A save closure that returns false, as those
 * that call reject() do, ends the run with the earlier fields already written. The closures hold
 * raw pointers, some to this object, so controls, fields and the object must stay in place while
 * exchanges can run.
 */
#include "DataExchange.h"

#include "Prompter.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <limits>
#include <utility>
#include <optional>

namespace {

const QString kByteMessage = QStringLiteral("Please enter an integer between 0 and 255.");
const QString kUnsignedMessage = QStringLiteral("Please enter a positive integer.");

// An unsigned decimal number as the dialogs have always taken it: blanks and tabs around it
// allowed, an optional '+', then digits only. No sign, no other text, and (unlike the old
// platform, which wrapped silently) nothing beyond 32 bits.
std::optional<std::uint32_t> parseUnsigned(const QString& text)
{
    qsizetype i = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (i < end && blank(text[i]))
        ++i;
    while (end > i && blank(text[end - 1]))
        --end;
    // Only one plus is skipped, and no blanks after it, so "++5" and "+ 5" both fail at the digit
    // test.
    if (i < end && text[i] == QLatin1Char('+'))
        ++i;
    // Empty text, blanks alone or a lone plus end here; none of them counts as 0.
    if (i >= end)
        return std::nullopt;
    std::uint64_t value = 0;
    for (; i < end; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        // Tested after every digit, so the next multiplication starts from at most 4294967295 and
        // the 64-bit sum cannot wrap. "4294967296" is refused at its last digit, when 429496729 *
        // 10 + 6 passes the limit.
        if (value > std::numeric_limits<std::uint32_t>::max())
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

void setTextIfDifferent(QLineEdit* edit, const QString& text)
{
    // Rewriting an unchanged text would move the caret and drop the undo history.
    if (edit->text() != text)
        edit->setText(text);
}

void setCheckedIfDifferent(QAbstractButton* button, bool checked)
{
    if (button->isChecked() == checked)
        return;
    // An auto-exclusive radio button refuses to be unchecked directly.
    const bool exclusive = button->autoExclusive();
    // Lifted for the one call and put back after it, so the group can be left with no button
    // checked and still be exclusive for later clicks.
    if (!checked && exclusive)
        button->setAutoExclusive(false);
    button->setChecked(checked);
    if (!checked && exclusive)
        button->setAutoExclusive(true);
}

}  // namespace

DataExchange::DataExchange(Prompter& prompter, QWidget* window, QString caption)
    : prompter_(prompter), window_(window), caption_(std::move(caption))
{ }

void DataExchange::bindByte(QLineEdit* edit, std::uint8_t* field)
{
    bindings_.push_back({{edit},
                         [this, edit, field] {
                             const auto value = parseUnsigned(edit->text());
                             // "abc" fails to parse and "256" is out of range; both leave the
                             // field untouched. Without the range test the cast would store 256 as
                             // 0.
                             if (!value || *value > 255)
                                 return reject(edit, kByteMessage);
                             *field = static_cast<std::uint8_t>(*value);
                             return true;
                         },
                         [edit, field] { setTextIfDifferent(edit, QString::number(*field)); }});
}

void DataExchange::bindUnsigned(QLineEdit* edit, unsigned* field)
{
    bindings_.push_back({{edit},
                         [this, edit, field] {
                             const auto value = parseUnsigned(edit->text());
                             if (!value)
                                 return reject(edit, kUnsignedMessage);
                             *field = *value;
                             return true;
                         },
                         [edit, field] { setTextIfDifferent(edit, QString::number(*field)); }});
}

void DataExchange::bindText(QLineEdit* edit, QString* field)
{
    bindings_.push_back({{edit},
                         [edit, field] {
                             *field = edit->text();
                             return true;
                         },
                         [edit, field] { setTextIfDifferent(edit, *field); }});
}

void DataExchange::bindRadioGroup(std::vector<QAbstractButton*> buttons, int* field)
{
    std::vector<QWidget*> controls(buttons.begin(), buttons.end());
    bindings_.push_back({controls,
                         [buttons, field] {
                             *field = -1;
                             for (std::size_t i = 0; i < buttons.size(); ++i) {
                                 if (buttons[i]->isChecked()) {
                                     *field = static_cast<int>(i);
                                     break;
                                 }
                             }
                             return true;
                         },
                         [buttons, field] {
                             // Uncheck first, so an exclusive group never holds two checks.
                             for (std::size_t i = 0; i < buttons.size(); ++i) {
                                 if (static_cast<int>(i) != *field)
                                     setCheckedIfDifferent(buttons[i], false);
                             }
                             // With three buttons and a field of 1, buttons 0 and 2 are unchecked
                             // and then 1 is checked. A field of -1 or 3 names no button, so all
                             // three stay unchecked.
                             if (*field >= 0 && static_cast<std::size_t>(*field) < buttons.size())
                                 setCheckedIfDifferent(buttons[static_cast<std::size_t>(*field)], true);
                         }});
}

void DataExchange::bindCheck(QAbstractButton* box, bool* field)
{
    bindings_.push_back({{box},
                         [box, field] {
                             *field = box->isChecked();
                             return true;
                         },
                         [box, field] { setCheckedIfDifferent(box, *field); }});
}

void DataExchange::bindComboText(QComboBox* combo, QString* field)
{
    bindings_.push_back({{combo},
                         [combo, field] {
                             // An editable box can hold typed text that is no item of its list, so
                             // the shown text is taken, not the selected item's.
                             if (combo->isEditable())
                                 *field = combo->currentText();
                             else
                                 *field =
                                     combo->currentIndex() >= 0 ? combo->itemText(combo->currentIndex()) : QString();
                             return true;
                         },
                         [combo, field] {
                             const int index = combo->findText(*field, Qt::MatchExactly);
                             // A text missing from the list goes into the edit line of an editable
                             // box; any other box loses its selection, so that it does not show an
                             // item that differs from the field.
                             if (index >= 0) {
                                 if (combo->currentIndex() != index)
                                     combo->setCurrentIndex(index);
                             } else if (combo->isEditable()) {
                                 if (combo->currentText() != *field)
                                     combo->setEditText(*field);
                             } else if (combo->currentIndex() != -1) {
                                 combo->setCurrentIndex(-1);
                             }
                         }});
}

// Either function may be empty, and run() then skips it. A save that returns false ends the
// exchange without a message from here; telling the user is up to that function.
void DataExchange::bindCustom(QWidget* control, std::function<bool()> save, std::function<void()> load)
{
    bindings_.push_back({{control}, std::move(save), std::move(load)});
}

bool DataExchange::save()
{
    bool ok = true;
    run(true, ok);
    return ok;
}

void DataExchange::load()
{
    bool ok = true;
    run(false, ok);
}

void DataExchange::run(bool saving, bool& ok)
{
    // Each control once, with the state it had, restored in reverse: a control bound twice or an
    // exchange inside an exchange must not leave a control blocked or unblocked by mistake.
    std::vector<std::pair<QPointer<QWidget>, bool>> blocked;
    for (const Binding& b : bindings_) {
        for (QWidget* control : b.controls) {
            if (!control)
                continue;
            // blockSignals() returns the earlier state, and a second call on the same control
            // would report it as blocked; only the first answer is kept.
            const bool seen = std::any_of(blocked.begin(), blocked.end(),
                                          [control](const auto& entry) { return entry.first == control; });
            if (!seen)
                blocked.emplace_back(control, control->blockSignals(true));
        }
    }
    // The destructor restores on every way out, an exception from a binding included. A control
    // deleted meanwhile has a null QPointer and is passed over. A nested exchange finds the
    // signals blocked and restores them as blocked, so the outer one is undisturbed.
    struct Restore {
        std::vector<std::pair<QPointer<QWidget>, bool>>& blocked;
        int& depth;
        ~Restore()
        {
            --depth;
            for (auto it = blocked.rbegin(); it != blocked.rend(); ++it) {
                if (it->first)
                    it->first->blockSignals(it->second);
            }
        }
    } restore{blocked, depth_};
    // A count, not a flag: a nested exchange goes from 1 to 2 and back, so inExchange() stays true
    // until the outer one ends.
    ++depth_;

    // By index: a handler may bind more controls while an exchange runs.
    for (std::size_t i = 0; i < bindings_.size(); ++i) {
        if (saving) {
            // A copy is called because a binding added during the call can make the vector
            // reallocate, which would destroy the function while it runs.
            const auto save = bindings_[i].save;
            if (save && !save()) {
                ok = false;
                break;
            }
        } else if (const auto load = bindings_[i].load) {
            load();
        }
    }
}

// Returns false every time, so a binding can return this call as its refusal. The box is open
// while run() still blocks the signals, so inExchange() is true for whatever its event loop runs.
bool DataExchange::reject(QWidget* control, const QString& message)
{
    prompter_.message(window_, message, caption_, PromptButtons::Ok, PromptIcon::Exclamation);
    // Back to the field the user has to mend, its text selected for retyping.
    if (control) {
        control->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->selectAll();
    }
    return false;
}
