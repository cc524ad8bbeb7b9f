// dimsal-screenshot CONFIG.dat OUT.png
//
// Takes a picture of the monitor at work, without anyone at the keyboard: builds the real window,
// loads CONFIG.dat through its file panel, switches to physical units, presses "Старт", lets a
// few good replies arrive from the transducer on COM1 (the caller maps COM1, e.g. to qzv-sim)
// and saves the window as a PNG. Exits 0 when the picture shows polled values.

#include "Clock.h"
#include "ControlIds.h"
#include "MonitorDialog.h"
#include "Prompter.h"
#include "SettingsPanels.h"
#include "Translations.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QThread>

#include <cstdio>

namespace {

// Answers the file dialog with the given configuration and reports every message box on stderr
// (a box during the run means the picture would not show what it should).
class ScreenshotPrompter : public Prompter {
public:
    explicit ScreenshotPrompter(QString configPath) : configPath_(std::move(configPath)) { }

    PromptAnswer message(QWidget*, const QString& text, const QString& caption, PromptButtons, PromptIcon) override
    {
        std::fprintf(stderr, "dimsal-screenshot: %s: %s\n", qPrintable(caption), qPrintable(text));
        ++messages;
        return PromptAnswer::Ok;
    }

    std::optional<ChosenFile> chooseFile(QWidget*, const FileDialogRequest&) override
    {
        const QFileInfo info(configPath_);
        return ChosenFile{info.fileName(), info.absoluteFilePath()};
    }

    int messages = 0;

private:
    QString configPath_;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The picture shows the windows in the language the programs would show them in.
    installTranslations(app, QLocale::system(), QStringLiteral("dimsal"));
    if (argc != 3) {
        std::fprintf(stderr, "usage: dimsal-screenshot CONFIG.dat OUT.png\n");
        return 2;
    }
    const QString configPath = QString::fromLocal8Bit(argv[1]);
    const QString outPath = QString::fromLocal8Bit(argv[2]);
    if (!QFileInfo::exists(configPath)) {
        std::fprintf(stderr, "dimsal-screenshot: %s does not exist\n", argv[1]);
        return 1;
    }

    ScreenshotPrompter prompter(configPath);
    SystemClock clock;
    MonitorDialog dialog(prompter, clock);
    dialog.show();
    QApplication::processEvents();
    if (dialog.session().line().chosenPort() == PollLine::kNoPort) {
        std::fprintf(stderr, "dimsal-screenshot: no port opened (map COM1 with QZV_COM1)\n");
        return 1;
    }

    dialog.openPanel(MonitorDialog::PanelKind::File);
    dialog.panel<FilePanel>()->onOpenClicked();
    if (dialog.panel<FilePanel>())
        dialog.panel<FilePanel>()->closePanel();
    if (dialog.session().readings().plan().pollList.isEmpty() || prompter.messages) {
        std::fprintf(stderr, "dimsal-screenshot: the configuration did not load\n");
        return 1;
    }

    findControlAs<QPushButton>(&dialog, 1114)->click();  // physical units
    findControlAs<QPushButton>(&dialog, 1094)->click();  // "Старт"

    QElapsedTimer waited;
    waited.start();
    const PollSession& session = dialog.session();
    while (session.isRunning() && session.replyCount() < 3 && waited.elapsed() < 20000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    const bool polled = session.isRunning() && session.replyCount() >= 3 && prompter.messages == 0;
    QApplication::processEvents();
    const bool saved = dialog.grab().save(outPath, "PNG");
    dialog.stopPolling();
    if (!polled) {
        std::fprintf(stderr, "dimsal-screenshot: fewer than three good replies arrived\n");
        return 1;
    }
    if (!saved) {
        std::fprintf(stderr, "dimsal-screenshot: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
