#pragma once

#include "ControlIds.h"
#include "LineWindow.h"
#include "PollEngine.h"
#include "PollSession.h"
#include "SessionMirror.h"
#include "TrafficWindow.h"
#include "TrendView.h"

#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

class Clock;
class DataExchange;
class Prompter;
class SettingsPanel;
class SystemMenu;
class QAction;

namespace Ui {
class MonitorDialog;
}

// The monitor's one window: the form, its settings panels and their wiring. What the monitor
// does (port, poll cycle, values, log) is the PollSession of the engine it owns; the window shows
// the session's state, hands it what a person types and answers its signals with message boxes.
// The program runs the engine on a thread of its own; tests keep it on theirs.
class MonitorDialog : public QDialog {
    Q_OBJECT

public:
    MonitorDialog(Prompter& prompter, Clock& clock,
                  PollEngine::Placement placement = PollEngine::Placement::CallerThread, QWidget* parent = nullptr);
    ~MonitorDialog() override;

    PollEngine& engine() { return engine_; }
    // Directly only from the session's thread: on the caller's thread, a test's own.
    PollSession& session() { return engine_.session(); }
    Prompter& prompter() { return prompter_; }

    // The settings panels the header labels open, one of each kind: asked again, the open one
    // closes first.
    enum class PanelKind { File, Port, Modbus, Nominal };
    void openPanel(PanelKind kind);
    // The panel of that type shown now, nullptr when none.
    template <typename Panel> Panel* panel() const
    {
        for (const QPointer<SettingsPanel>& shown : panels_) {
            if (auto* found = qobject_cast<Panel*>(shown.data()))
                return found;
        }
        return nullptr;
    }
    // Ids 16..31 open the About box (the "About" item of the context menu and F1 send 16).
    void onSystemCommand(int id);
    void startPolling();
    void stopPolling();

    // ---- configuration: the open dialog, the file read by the session, the boxes
    void loadConfigFile();

    // ---- the views beside the window: "Обмен по линии" (Ctrl+T), "График" (Ctrl+G) and "Линия"
    // (Ctrl+L); each opens once and is brought forward when asked again.
    // The trend comes from its module, loaded the first time (nullptr, said in a box, when it
    // cannot be); a test hands the maker it links instead.
    TrafficWindow* openTrafficWindow();
    TrendView* openTrendWindow();
    void setTrendMaker(TrendMaker maker) { trendMaker_ = maker; }
    TrafficWindow* trafficWindow() const { return trafficWindow_; }
    TrendView* trendWindow() const { return trendWindow_ ? trendView_ : nullptr; }
    QAction* trafficAction() const { return trafficAction_; }
    QAction* trendAction() const { return trendAction_; }
    LineWindow* openLineWindow();
    LineWindow* lineWindow() const { return lineWindow_; }
    QAction* lineAction() const { return lineAction_; }

    // The window's data exchange with the session: save hands what a person typed to the session
    // (false when a typed field was refused with a message), load shows the session's state.
    bool saveForm();
    void loadForm();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The file dialog is shown (true) or gone again: the file panel stays open meanwhile.
    void fileDialogShown(bool shown);

private:
    // What the form's boxes show and what a person types into them, as the data exchange sees it.
    struct Form {
        std::array<QString, kValueBoxCount> valueTexts;
        std::array<QString, 5> spareTexts;
        std::array<QString, 3> powerFactorTexts;
        QString positiveSequenceText;
        QString negativeSequenceText;
        unsigned replyCount = 0;
        unsigned requestCount = 0;
        bool saveLog = false;
        bool physicalUnits = false;
        unsigned pollPeriod = PollSession::kOpeningPollPeriod;
        unsigned minPollPeriod = 0;
        QString recordTime;
        bool recordTimed = false;
        QString remainingTime;
    };
    Form formOfSession();
    // On the session's thread.
    static Form formOf(PollSession& session);

    // The state the window opens with.
    void initialise();
    // The hidden default button: Enter takes the typed fields and shows them again.
    void onDefaultButton();
    void onRecordTimedClicked();
    void toggleUnits();
    // Shows what the session changed: at once, or during a poll tick once the tick is over (one
    // load for all its signals). The engine on its own thread hands its pictures over through
    // mirror_ instead.
    void showSession();
    void showPicture(Form form);

    void bindControls();
    void connectSession();
    SettingsPanel* makePanel(PanelKind kind);
    void setIdleControls();
    void setPollingControls();
    void showMinPollPeriod();
    // Paints the value boxes of parameters the configuration does not show black.
    void valueBoxColour();
    void updatePortToolTips();
    void onStartRefused(PollSession::StartRefusal why);
    void onReplyFailed(const ReplyJudgement& judgement);
    void onLogFailed(const QString& path);

    // ---- several transducers on the line
    // The transducer the window shows, and whether the line has others: what the trend and the
    // traffic view follow.
    struct ShownTransducer {
        std::size_t lineCount = 1;
        std::size_t index = 0;
        std::uint8_t address = 1;
    };
    void readShownTransducer();
    // A file loaded or an address typed for the transducer shown.
    void followShownAddress();
    // Transducers joined or left the line, or another one is shown: the boxes, the panels and the
    // views show the one shown now, as after a file is loaded.
    void followLine();
    void showLineInViews();
    // A reading of the transducer the trend draws (every reading while the line has one).
    bool drawnInTrend(const PollSession::Reading& reading) const;
    ShownTransducer shown_;

    Prompter& prompter_;
    PollEngine engine_;
    std::unique_ptr<Ui::MonitorDialog> ui_;
    std::unique_ptr<DataExchange> dx_;
    // The form's controls by number, for the many look-ups of bindings and colours.
    ControlIndex controls_;
    std::unique_ptr<SystemMenu> systemMenu_;
    // What the controls are exchanged with.
    Form form_;
    QIcon icon_;
    bool loadPending_ = false;
    SessionMirror<Form> mirror_;

    std::array<QPointer<SettingsPanel>, 4> panels_;  // by PanelKind

    void addViewActions();
    QAction* trafficAction_ = nullptr;
    QAction* trendAction_ = nullptr;
    QAction* lineAction_ = nullptr;
    QPointer<TrafficWindow> trafficWindow_;
    QPointer<LineWindow> lineWindow_;
    QPointer<QDialog> trendWindow_;
    TrendView* trendView_ = nullptr;  // valid while trendWindow_ is
    TrendMaker trendMaker_ = nullptr;
};
