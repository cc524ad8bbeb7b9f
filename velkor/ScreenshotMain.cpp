// velkor-screenshot OUT.png: the real main window, a read from the transducer on COM1 (the
// caller maps it, e.g. QZV_COM1 to a running qzv-sim), and a picture of the window once the read
// has completed. For demonstrations on machines without anyone to click.
#include "ConfigDialog.h"
#include "Prompter.h"
#include "Translations.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "ControlIds.h"

#include <cstdio>

namespace {

// Boxes are recorded instead of shown: nobody is there to close them, and the picture should
// show the window as the read left it.
class RecordingPrompter : public Prompter {
public:
    PromptAnswer message(QWidget*, const QString& text, const QString&, PromptButtons buttons, PromptIcon) override
    {
        messages << text;
        return buttons == PromptButtons::YesNo ? PromptAnswer::No : PromptAnswer::Ok;
    }
    std::optional<ChosenFile> chooseFile(QWidget*, const FileDialogRequest&) override { return std::nullopt; }
    QStringList messages;
};

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The picture shows the windows in the language the programs would show them in.
    installTranslations(app, QLocale::system(), QStringLiteral("velkor"));
    if (argc != 2) {
        std::fprintf(stderr, "usage: velkor-screenshot OUT.png\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);

    RecordingPrompter prompter;
    ConfigDialog dialog(prompter);
    dialog.show();
    auto* readButton = findControlAs<QPushButton>(&dialog, 1009);
    auto* bar = findControlAs<QProgressBar>(&dialog, 1024);
    if (!readButton || !bar)
        return 1;

    int status = 1;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const bool failed = !prompter.messages.isEmpty();
        const bool done = !dialog.session().replyTimer().isActive() && !dialog.session().progressTimer().isActive()
            && bar->value() == bar->maximum() && dialog.registerList()->topLevelItemCount() > 0;
        const bool timedOut = elapsed.elapsed() > 20000;
        if (!failed && !done && !timedOut)
            return;
        poll.stop();
        app.processEvents();
        const QPixmap picture = dialog.grab();
        if (!picture.save(out, "PNG")) {
            std::fprintf(stderr, "velkor-screenshot: cannot write %s\n", qPrintable(out));
            status = 1;
        } else if (failed) {
            std::fprintf(stderr, "velkor-screenshot: the read failed: %s\n", qPrintable(prompter.messages.join("; ")));
            status = 1;
        } else if (timedOut) {
            std::fprintf(stderr, "velkor-screenshot: the read did not complete in time\n");
            status = 1;
        } else {
            status = 0;
        }
        app.exit(status);
    });
    QTimer::singleShot(300, readButton, &QPushButton::click);
    poll.start(100);
    app.exec();
    return status;
}
