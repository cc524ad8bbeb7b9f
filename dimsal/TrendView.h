#pragma once

#include "Values.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

class Prompter;
class QDialog;
class QWidget;

// What the monitor's window knows of "График": the trend lives in a module of its own, loaded when
// it is first opened, so that the charting library costs nothing at start-up and to a user who
// never draws one.
class TrendView {
public:
    virtual ~TrendView() = default;

    // The window itself (it owns this view: closing it deletes both).
    virtual QDialog* dialog() = 0;
    // The parameters the check list offers (those shown, j 0..26).
    virtual void setParameters(const ParamPresent& present) = 0;
    // The transducer whose values come in from now on, and whether the legend names it ("Ua @3",
    // on a line of several). Another transducer's values start the curves afresh.
    virtual void setSource(int address, bool named) = 0;
    // A good reply's value texts as the boxes show them.
    virtual void addValues(std::int64_t timeMs, const std::array<QString, kValueBoxCount>& texts, bool physical) = 0;
    // The points kept, over all curves.
    virtual std::size_t pointCount() const = 0;
};

// Makes the trend window beside `parent`.
using TrendMaker = TrendView* (*)(Prompter& prompter, QWidget* parent);

// The module's one entry point, by this name.
inline constexpr char kTrendMakerSymbol[] = "qzvMakeTrendWindow";
