#pragma once

#include "DataExchange.h"
#include "RegisterMap.h"
#include "RegisterRows.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace Ui {
class RegisterDialog;
}
class Prompter;

// The register edit dialog (dialog 129): changes one listed row's address, size and coefficient.
// It reads the rows from the session's map, in the order the main window lists them, and hands
// every change back through RegisterRows; of the rows it keeps nothing but the texts it took when
// it opened.
class RegisterDialog : public QDialog {
    Q_OBJECT
public:
    // On the selected row of `rows`.
    RegisterDialog(RegisterRows& rows, Prompter& prompter, QWidget* parent = nullptr);
    ~RegisterDialog() override;

    void onAddressSpin();
    void onAddressUpdate();
    void refreshCaption();
    void normaliseFields();
    void acceptEdit();
    void shiftRegisters(int fromRow, long long startValue);

    const QString& addressText() const { return addressText_; }
    std::uint8_t sizeBytes() const { return sizeBytes_; }
    const QString& nameText() const { return nameText_; }
    const QString& coefficientText() const { return coefficientText_; }
    bool spinMoved() const { return spinMoved_; }

    // The address as the dialog reads it: leading blanks, an optional sign, an optional "0x",
    // hexadecimal digits up to the first other character (0 when none), within 32 bits.
    static long long hexValue(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int cellsOf(long size) const;

    std::unique_ptr<Ui::RegisterDialog> ui_;
    RegisterRows& rows_;
    Prompter& prompter_;
    DataExchange exchange_;

    QString addressText_;
    std::uint8_t sizeBytes_ = 0;
    QString nameText_;
    QString coefficientText_;
    bool spinMoved_ = false;
};
