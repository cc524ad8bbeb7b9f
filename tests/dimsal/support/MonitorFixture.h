#pragma once

// What every test of the monitor's window starts from: HOME in a temporary folder, no COM port
// mapped, a fixed clock, the scripted prompter, configuration files written as velkor saves
// them, and ticks fired once the transducer has answered.

#include "Clock.h"
#include "ComPorts.h"
#include "ConfigFile.h"
#include "ControlIds.h"
#include "DeviceModel.h"
#include "FixedClock.h"
#include "MonitorDialog.h"
#include "PollSessionSeam.h"
#include "PtyPeer.h"
#include "RegisterMap.h"
#include "ReplyWait.h"
#include "ScriptedPrompter.h"
#include "TestApp.h"
#include "TrendWindow.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdlib>
#include <functional>
#include <memory>

class MonitorFixture : public ::testing::Test {
protected:
    static inline const QDateTime kStart{QDate(2026, 3, 14), QTime(10, 20, 30, 456)};

    void SetUp() override
    {
        testApp();
        ASSERT_TRUE(home.isValid());
        setenv("HOME", home.path().toLocal8Bit().constData(), 1);
        clearComPorts();
        clock.set(kStart);
    }
    void TearDown() override
    {
        dialog.reset();
        clearComPorts();
    }

    void open()
    {
        dialog = std::make_unique<MonitorDialog>(prompter, clock);
        useLinkedTrend();
        dialog->show();
    }
    // As the program runs it: the engine on a thread of its own, real time.
    void openOnOwnThread()
    {
        dialog = std::make_unique<MonitorDialog>(prompter, systemClock, PollEngine::Placement::OwnThread);
        useLinkedTrend();
        dialog->show();
    }
    // Runs the window's events until `done` or a generous limit (a wait, not a timing claim).
    static bool runWindowUntil(const std::function<bool()>& done)
    {
        QElapsedTimer since;
        since.start();
        while (!done() && since.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        return done();
    }
    PollSession& session() { return dialog->session(); }
    // The trend this test program links, instead of the module beside the real program.
    void useLinkedTrend() { dialog->setTrendMaker(&TrendWindow::make); }

    template <typename T> T* control(int id) { return findControlAs<T>(dialog.get(), id); }

    // A configuration file of `model`'s default map at address 1, as velkor saves it.
    QString writeConfig(int model, std::uint8_t link, NetworkMode network = NetworkMode::FourWire,
                        QString fileName = QString())
    {
        if (fileName.isEmpty())
            fileName = QStringLiteral("QZV_%1.dat").arg(model);
        const QString path = home.path() + QLatin1Char('/') + fileName;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encodeConfigFile(makeConfigFileContents(
            static_cast<std::uint32_t>(model), defaultRegisterMap(*findDeviceModel(model)), {1, link, 2, network})));
        return path;
    }
    // The file dialog picks it.
    void loadConfig(int model, std::uint8_t link, NetworkMode network = NetworkMode::FourWire,
                    const QString& fileName = QString())
    {
        prompter.choose(writeConfig(model, link, network, fileName));
        dialog->loadConfigFile();
    }

    // Once the transducer has answered the request in flight, the poll timer fires `clockStepMs`
    // after the last; the window shows the tick once it is over.
    void tick(qint64 clockStepMs = 500)
    {
        waitForReply(session());
        tickNow(clockStepMs);
    }
    // The same without waiting: for a line that stays silent.
    void tickNow(qint64 clockStepMs = 500)
    {
        clock.advanceMs(clockStepMs);
        PollSessionSeam(session()).fireTick();
        QCoreApplication::processEvents();
    }

    QStringList logFiles() const
    {
        return QDir(home.path() + "/PlorinTXT").entryList({"*.txt"}, QDir::Files, QDir::Name);
    }

    QTemporaryDir home;
    ScriptedPrompter prompter;
    FixedClock clock;
    SystemClock systemClock;  // openOnOwnThread's
    std::unique_ptr<MonitorDialog> dialog;
};
