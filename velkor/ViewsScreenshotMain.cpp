// velkor-views-screenshot TRAFFIC.png
//
// A picture of "Обмен по линии" after a read: builds the real window, opens the view, presses
// "Чтение" against the transducer on COM1 (the caller maps COM1, e.g. to qzv-sim) and saves the
// view once the read is done. Exits 0 when the read succeeded and the picture was written.

#include "Clock.h"
#include "ConfigDialog.h"
#include "Prompter.h"
#include "TrafficWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QThread>

#include <cstdio>

namespace {

class ReportingPrompter : public Prompter {
public:
    PromptAnswer message(QWidget*, const QString& text, const QString& caption, PromptButtons, PromptIcon) override
    {
        std::fprintf(stderr, "velkor-views-screenshot: %s: %s\n", qPrintable(caption), qPrintable(text));
        ++messages;
        return PromptAnswer::Ok;
    }
    std::optional<ChosenFile> chooseFile(QWidget*, const FileDialogRequest&) override { return std::nullopt; }
    int messages = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: velkor-views-screenshot TRAFFIC.png\n");
        return 2;
    }
    ReportingPrompter prompter;
    SystemClock clock;
    ConfigDialog dialog(prompter, clock);
    dialog.show();
    TrafficWindow* traffic = dialog.openTrafficWindow();
    bool read = false;
    QObject::connect(&dialog.session(), &ConfigSession::readDataReceived, [&] { read = true; });
    dialog.startRead();
    QElapsedTimer waited;
    waited.start();
    while (!read && prompter.messages == 0 && waited.elapsed() < 10000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    traffic->flush();
    QApplication::processEvents();
    const bool saved = traffic->grab().save(QString::fromLocal8Bit(argv[1]), "PNG");
    if (!read) {
        std::fprintf(stderr, "velkor-views-screenshot: the read did not succeed\n");
        return 1;
    }
    return saved ? 0 : 1;
}
