#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QWidget;
class QLineEdit;
class QComboBox;
class QAbstractButton;
class Prompter;

// Copies between a window's controls and its fields, in the order the fields were bound.
//
// save(): controls -> fields. A one-byte field whose text is not an integer 0..255 shows
// "Please enter an integer between 0 and 255."; an unsigned field whose text is not an unsigned
// decimal number shows "Please enter a positive integer.". Either stops the exchange at that
// field: the fields before it are taken, it and the ones after it keep their values, the focus
// goes to it, and save() returns false (callers carry on regardless).
//
// load(): fields -> controls, writing a control only when its text differs from what it shows.
//
// During either direction the bound controls' signals are blocked and inExchange() is true, so no
// handler of the window runs because of an exchange.
class DataExchange {
public:
    // `caption` is the validation message box's caption (the program's name).
    DataExchange(Prompter& prompter, QWidget* window, QString caption);

    void bindByte(QLineEdit* edit, std::uint8_t* field);
    void bindUnsigned(QLineEdit* edit, unsigned* field);
    void bindText(QLineEdit* edit, QString* field);
    // Radio group: index of the checked button, -1 when none is checked.
    void bindRadioGroup(std::vector<QAbstractButton*> buttons, int* field);
    // Check box (or checkable button): checked or not.
    void bindCheck(QAbstractButton* box, bool* field);
    // Combo box: the text of the selected item ("" when none); load selects the item with that text.
    void bindComboText(QComboBox* combo, QString* field);
    // Anything else: a save and a load function of the caller's.
    void bindCustom(QWidget* control, std::function<bool()> save, std::function<void()> load);

    bool save();
    void load();
    bool inExchange() const { return depth_ > 0; }

private:
    struct Binding {
        std::vector<QWidget*> controls;
        std::function<bool()> save;  // false: stop the exchange here
        std::function<void()> load;
    };
    void run(bool saving, bool& ok);
    bool reject(QWidget* control, const QString& message);

    Prompter& prompter_;
    QWidget* window_;
    QString caption_;
    std::vector<Binding> bindings_;
    int depth_ = 0;
};
