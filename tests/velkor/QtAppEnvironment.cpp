// The window tests need one QApplication for the whole program; gtest's main does not make one.
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class QtAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Windows are never shown on a screen here, and the simulator is the one built with us.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
#ifdef QZV_SIM_PATH
        setenv("QZV_SIM", QZV_SIM_PATH, 0);
#endif
        // Every write after a read leaves a backup in the data folder: never the tester's own.
        dataHome_ = new QTemporaryDir;
        setenv("XDG_DATA_HOME", dataHome_->path().toLocal8Bit().constData(), 1);
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "velkor_window_test";
            static char* argv[] = {name, nullptr};
            app_ = new QApplication(argc, argv);
        }
    }
    void TearDown() override
    {
        delete app_;
        app_ = nullptr;
        delete dataHome_;
        dataHome_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
    QTemporaryDir* dataHome_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

} // namespace
