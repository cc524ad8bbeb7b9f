#pragma once

#include "LogReader.h"
#include "TrendSeries.h"
#include "TrendView.h"
#include "Values.h"

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

class Prompter;
class QChart;
class QChartView;
class QComboBox;
class QDateTimeAxis;
class QLineSeries;
class QListWidget;
class QPushButton;
class QTimer;
class QValueAxis;

// "График": the chosen parameters over time, live from the monitor's good replies or from a saved
// measurement log. Each checked parameter keeps a bounded series (TrendSeries); the curves are
// redrawn from them a few times a second, over the last 1, 5, 15 or 60 minutes (a log: the whole
// of it), each reduced to what the plot's pixel columns can show (trendPointsToDraw). Paused, the
// picture stands still while the points are still kept.
class TrendWindow : public QDialog, public TrendView {
    Q_OBJECT

public:
    // The module's TrendMaker.
    static TrendView* make(Prompter& prompter, QWidget* parent);

    static constexpr std::array<int, 4> kWindowMinutes{1, 5, 15, 60};

    explicit TrendWindow(Prompter& prompter, QWidget* parent = nullptr, std::size_t capacity = TrendSeries::kCapacity);
    ~TrendWindow() override;

    // ---- live
    // The parameters the check list offers (those shown, j 0..26); Ua, Ub, Uc start checked.
    void setParameters(const ParamPresent& present) override;
    // A good reply's value texts as the boxes show them: one point per checked parameter. A change
    // of units starts the curves afresh (codes and physical values do not share an axis).
    void addValues(std::int64_t timeMs, const std::array<QString, kValueBoxCount>& texts, bool physical) override;
    // The points held are of one transducer: another one's start the curves afresh, as a change
    // of units does. Named, the legend reads "Ua @3".
    void setSource(int address, bool named) override;
    QDialog* dialog() override { return this; }

    // ---- a saved log: its columns become the list (Ua, Ub, Uc checked), its rows the points.
    // `timeBaseMs` is the local time its first day starts at.
    void showLog(const LogContents& log, const QString& name, std::int64_t timeBaseMs = 0);
    // "Открыть журнал…": a log chosen through the prompter, shown in a window of its own (returned;
    // nullptr when cancelled or unreadable, said in a box).
    TrendWindow* openLog();

    // ---- controls
    void setChecked(int parameter, bool checked);
    bool isChecked(int parameter) const;
    QStringList listedNames() const;
    void setWindowMinutes(int minutes);
    int windowMinutes() const;
    void setPaused(bool paused);
    bool isPaused() const;
    // Asks for a file through the prompter and saves the chart as PNG; false when cancelled or
    // not written (said in a box).
    bool savePng();

    // ---- what is held
    // Live, nullptr for a parameter that is not checked; a log, for one it has no column of.
    const TrendSeries* series(int parameter) const;
    // Every point held, all series together (the soak reports it).
    std::size_t pointCount() const override;
    bool physicalUnits() const { return physical_; }
    bool isLog() const { return isLog_; }
    // The curve of a parameter as drawn now; nullptr when not drawn.
    QLineSeries* curve(int parameter) const;
    QChartView* chartView() const { return chartView_; }
    // Redraws the curves from the series now (the timer does it a few times a second, and only it
    // while polling: a new point just marks the picture out of date).
    void redraw();
    // Whether the timer redraws at its next turn: a change of what is shown, or new points once
    // the newest has moved a pixel column on from the last drawn; never while paused.
    bool redrawDue() const;
    // The pixel columns across the plot: the most points a curve is drawn with, two per column.
    int plotColumns() const;

private:
    void rebuildList(const std::array<bool, kValueBoxCount>& offered);
    void onItemChanged(int parameter, bool checked);
    void showCurve(int parameter, bool shown);
    // The parameter's name, and on a line of several transducers the address of the one drawn.
    QString curveName(int parameter) const;
    void clearSeries();
    void updateAxisTitle();
    std::pair<double, double> drawCurves(std::int64_t axisFrom, std::int64_t axisTo, bool quietly);
    void drawCurvesOverTheTimeAxis();

    Prompter& prompter_;
    std::size_t capacity_;
    std::array<bool, kValueBoxCount> offered_{};
    std::array<bool, kValueBoxCount> checked_{};
    bool listBuilt_ = false;
    // Live: a series for each checked parameter only. A log: one for each of its columns.
    std::array<std::unique_ptr<TrendSeries>, kValueBoxCount> series_;
    std::array<QLineSeries*, kValueBoxCount> curves_{};
    bool physical_ = false;
    bool unitsKnown_ = false;
    std::optional<int> source_;  // the address the live values come from, once told
    bool sourceNamed_ = false;
    bool isLog_ = false;
    // Something other than new points changed what the curves show: drawn at the next chance.
    bool dirty_ = false;
    bool pointsPending_ = false;
    std::int64_t newestMs_ = 0;
    // The span the curves were last taken from ([from, newest]); a zoom or a resize draws it again
    // at the plot's new resolution (`refine_`), paused or not, without taking newer points.
    bool spanTaken_ = false;
    std::int64_t spanFromMs_ = 0;
    std::int64_t spanToMs_ = 0;
    int drawnColumns_ = 0;
    bool refine_ = false;
    // The time axis is being set to the span just drawn: its change asks for no refining.
    bool drawingSpan_ = false;

    QListWidget* list_ = nullptr;
    QComboBox* windowCombo_ = nullptr;
    QPushButton* pause_ = nullptr;
    QChart* chart_ = nullptr;
    QChartView* chartView_ = nullptr;
    QDateTimeAxis* timeAxis_ = nullptr;
    QValueAxis* valueAxis_ = nullptr;
    QTimer* redrawTimer_ = nullptr;
};
