#pragma once

#include "RegisterMap.h"

#include <QString>

#include <optional>

// What the register editor works on: the rows the configuration tool lists, as the session's map
// holds them, and where an edit goes. The main window provides it; the editor knows nothing else
// of the window.
class RegisterRows {
public:
    virtual ~RegisterRows() = default;

    virtual int listedCount() const = 0;
    // A row by its place in the list, as the map holds it now; nullopt past the end. A copy: a
    // box's message loop can replace the map under the editor.
    virtual std::optional<RegisterEntry> listedRow(int row) const = 0;
    // The row the editor opens on, -1 when none is selected.
    virtual int selectedRow() const = 0;
    // The transducer's memory cell size as the fields say it (0 before anything was read).
    virtual int cellSize() const = 0;
    virtual void setListedRow(int row, const QString& address, const QString& size, const QString& coefficient) = 0;
    virtual void setListedAddress(int row, const QString& address) = 0;
};
