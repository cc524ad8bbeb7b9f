/*
 * Drives the prompter's message boxes and file dialogs, and the about box, from inside their own
 * modal event loops, and checks both what they showed and what the call returned. Each showing
 * call blocks until its window closes, so a test first arms whenModal() and only then makes the
 * call. The armed handler inspects the window, copies findings into the test's locals and closes
 * it. Those locals are captured by reference, which holds because the blocked call keeps the
 * test's frame alive.
 */
#include "Prompter.h"

#include "AboutBox.h"
#include "ControlIds.h"
#include "TestApp.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs `act` on the modal window once it is up (each nested dialog gets its own call), from
// inside the modal loop, as a user would.
void whenModal(std::function<void(QWidget*)> act, QWidget* notThis = nullptr)
{
    // On the heap because this function returns before any window is up; the handler below
    // disposes of the timer once it has served one window.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act, notThis] {
        QWidget* modal = QApplication::activeModalWidget();
        // While a nested dialog is awaited, the outer one is still the active modal widget, so
        // `notThis` keeps the poll going until a different window takes its place.
        if (!modal || modal == notThis)
            return;
        // Stopped before `act`, which may itself open a nested loop: a running timer would fire
        // there and call `act` a second time. The deferred deletion waits for control to return to
        // the present loop, so the captured `act` outlives the call.
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}

// Values copied out while the box is up, so the checks can run after message() returns without
// touching the box.
struct BoxSeen {
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QMessageBox::StandardButton> buttons;
};

// Types a name into the dialog's name field and presses Save/Open, as a user does. The dialog's
// own selectFile() leaves the field alone once it has the focus, which the offscreen platform
// gives it at a moment of its own, so a test using it would race the window's activation.
void typeNameAndAccept(QFileDialog* dialog, const QString& directory, const QString& name)
{
    // Lets a bare name such as "old" resolve inside `directory`; an absolute path in `name` stands
    // on its own.
    dialog->setDirectory(directory);
    // The object name Qt gives the field in its own widget-based dialog; a native platform dialog
    // has no such child.
    auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(nameField, nullptr);
    nameField->setText(name);
    // QFileDialog::accept() is protected while QDialog's is public. The call is virtual, so the
    // cast only gets past the access check and the file dialog's own handling of suffix and
    // overwriting still runs.
    static_cast<QDialog*>(dialog)->accept();
}

void writeFile(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

} // namespace

TEST(QtPrompter, MessageBoxShowsTextCaptionIconButtonsAndReportsThePress)
{
    // Widgets need a QApplication, so this precedes any window or pixmap.
    testApp();
    // `press` has to be among `expectedButtons`, since the handler looks that button up in the box
    // and clicks it.
    struct Case {
        const char* shows;
        PromptButtons buttons;
        PromptIcon icon;
        QMessageBox::StandardButton press;
        QMessageBox::Icon expectedIcon;
        QList<QMessageBox::StandardButton> expectedButtons;
        PromptAnswer expectedAnswer;
    };
    const Case cases[] = {
        {"Ok with exclamation", PromptButtons::Ok, PromptIcon::Exclamation, QMessageBox::Ok, QMessageBox::Warning,
         {QMessageBox::Ok}, PromptAnswer::Ok},
        {"Ok/Cancel answered Cancel", PromptButtons::OkCancel, PromptIcon::Question, QMessageBox::Cancel,
         QMessageBox::Question, {QMessageBox::Ok, QMessageBox::Cancel}, PromptAnswer::Cancel},
        {"Yes/No answered No", PromptButtons::YesNo, PromptIcon::Stop, QMessageBox::No, QMessageBox::Critical,
         {QMessageBox::Yes, QMessageBox::No}, PromptAnswer::No},
        {"Yes/No answered Yes", PromptButtons::YesNo, PromptIcon::Information, QMessageBox::Yes,
         QMessageBox::Information, {QMessageBox::Yes, QMessageBox::No}, PromptAnswer::Yes},
        {"no icon", PromptButtons::Ok, PromptIcon::None, QMessageBox::Ok, QMessageBox::NoIcon, {QMessageBox::Ok},
         PromptAnswer::Ok},
    };
    for (const auto& c : cases) {
        BoxSeen seen;
        whenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box)
                return;
            seen.text = box->text();
            seen.title = box->windowTitle();
            seen.icon = box->icon();
            for (QAbstractButton* b : box->buttons())
                seen.buttons.push_back(box->standardButton(b));
            box->button(c.press)->click();
        });
        QtPrompter prompter;
        const PromptAnswer answer =
            prompter.message(nullptr, QStringLiteral("Нет связи с прибором"), QStringLiteral("Ошибка"), c.buttons, c.icon);
        EXPECT_EQ(answer, c.expectedAnswer) << c.shows;
        EXPECT_EQ(seen.text, QStringLiteral("Нет связи с прибором")) << c.shows;
        EXPECT_EQ(seen.title, QStringLiteral("Ошибка")) << c.shows;
        EXPECT_EQ(seen.icon, c.expectedIcon) << c.shows;
        // Sorted by enum value, so the result does not depend on the order in which the box lists
        // its buttons. The expected lists are written in that order: Ok (0x400) before Cancel
        // (0x400000), Yes (0x4000) before No (0x10000).
        std::sort(seen.buttons.begin(), seen.buttons.end());
        EXPECT_EQ(seen.buttons, c.expectedButtons) << c.shows;
    }
}

TEST(QtPrompter, TimersKeepRunningWhileABoxIsUp)
{
    testApp();
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(1);
    whenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        // Close only after the window's timer has fired inside the box's loop.
        auto* closer = new QTimer(box);
        // `box` is captured by value because the enclosing handler returns, and its local pointer
        // goes, long before this fires. As a child of the box, the timer dies with it.
        QObject::connect(closer, &QTimer::timeout, [&, box] {
            if (ticks >= 3)
                box->button(QMessageBox::Ok)->click();
        });
        closer->start(2);
    });
    QtPrompter().message(nullptr, QStringLiteral("t"), QStringLiteral("c"), PromptButtons::Ok, PromptIcon::None);
    EXPECT_GE(ticks, 3);
}

TEST(QtPrompter, SaveDialogAddsTheSuffixAndReturnsNameAndPath)
{
    testApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    bool sawRequest = false;
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            return;
        // Recorded in a flag and asserted after the call, which also catches the case where no
        // file dialog came up at all.
        sawRequest = dialog->acceptMode() == QFileDialog::AcceptSave && dialog->defaultSuffix() == "dat" &&
                     dialog->nameFilters() == QStringList{"*.dat"} &&
                     !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        // The typed name has no extension, so "конфиг" must come back as "конфиг.dat".
        typeNameAndAccept(dialog, dir.path(), dir.filePath(QStringLiteral("конфиг")));
    });
    FileDialogRequest request;
    request.save = true;
    request.defaultSuffix = QStringLiteral("dat");
    const auto chosen = QtPrompter().chooseFile(nullptr, request);
    EXPECT_TRUE(sawRequest);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->fileName, QStringLiteral("конфиг.dat"));
    EXPECT_EQ(chosen->path, dir.filePath(QStringLiteral("конфиг.dat")));
}

TEST(QtPrompter, SaveOverAnExistingFileAsksFirst)
{
    testApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath(QStringLiteral("old.dat"));
    // Must exist before the dialog is accepted: "old" plus the suffix "dat" names this very file,
    // and that collision raises the question.
    writeFile(existing);

    struct Run { const char* shows; QMessageBox::StandardButton answer; bool chosen; };
    const Run runs[] = {
        {"confirming overwrites", QMessageBox::Yes, true},
        {"declining leaves the dialog, which is then cancelled", QMessageBox::No, false},
    };
    for (const auto& run : runs) {
        bool asked = false;
        whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog)
                return;
            // Armed before accepting, because accept() blocks in the question's own loop and
            // nothing after it would run in time.
            whenModal(
                [&, dialog](QWidget* question) {
                    auto* box = qobject_cast<QMessageBox*>(question);
                    if (!box)
                        return;
                    asked = true;
                    box->button(run.answer)->click();
                    // After No the file dialog stays open and would keep chooseFile() blocked. The
                    // rejection is queued so that it runs from the event loop once this handler
                    // has returned.
                    if (run.answer == QMessageBox::No)
                        QTimer::singleShot(0, dialog, &QFileDialog::reject);
                },
                dialog);
            typeNameAndAccept(dialog, dir.path(), QStringLiteral("old"));
        });
        FileDialogRequest request;
        request.save = true;
        request.defaultSuffix = QStringLiteral("dat");
        const auto chosen = QtPrompter().chooseFile(nullptr, request);
        EXPECT_TRUE(asked) << run.shows;
        EXPECT_EQ(chosen.has_value(), run.chosen) << run.shows;
        if (chosen) {
            EXPECT_EQ(chosen->path, existing) << run.shows;
        }
    }
}

TEST(QtPrompter, OpenDialogTakesAnExistingFileOrCancels)
{
    testApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("400.dat"));
    writeFile(path);

    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            return;
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        // Passes the full path as the name; in ExistingFile mode the dialog accepts only a file
        // that is there, hence the writeFile() above.
        typeNameAndAccept(dialog, dir.path(), path);
    });
    const auto chosen = QtPrompter().chooseFile(nullptr, FileDialogRequest{});
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->fileName, QStringLiteral("400.dat"));
    EXPECT_EQ(chosen->path, path);

    // Armed anew, since each whenModal() serves a single window.
    whenModal([](QWidget* modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(modal))
            dialog->reject();
    });
    EXPECT_FALSE(QtPrompter().chooseFile(nullptr, FileDialogRequest{}).has_value());
}

TEST(AboutBox, ShowsIconLinesAndClosesOnItsDefaultOkButton)
{
    testApp();
    QString title;
    QStringList texts;
    bool hasPixmap = false;
    bool okIsDefault = false;
    whenModal([&](QWidget* modal) {
        title = modal->windowTitle();
        for (QLabel* label : modal->findChildren<QLabel*>()) {
            // A label with text counts as a line, one without is examined for the icon.
            if (!label->text().isEmpty())
                texts << label->text();
            else if (!label->pixmap().isNull())
                hasPixmap = true;
        }
        auto* ok = findControlAs<QPushButton>(modal, 1);
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->text(), QStringLiteral("OK"));
        // Read before the click, which closes the box.
        okIsDefault = ok->isDefault();
        ok->click();
    });
    QPixmap pixmap(32, 32);
    // A pixmap created by size alone has undefined contents until it is filled.
    pixmap.fill(Qt::blue);
    showAboutBox(nullptr, QStringLiteral("О программе Velkor"),
                 {QStringLiteral("Velkor, версия 1.0"), QStringLiteral("Настройка преобразователя QZV")},
                 QIcon(pixmap));
    EXPECT_EQ(title, QStringLiteral("О программе Velkor"));
    // The list comparison covers order and count, so an extra label with text would fail it too.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Velkor, версия 1.0"), QStringLiteral("Настройка преобразователя QZV")}));
    EXPECT_TRUE(hasPixmap);
    EXPECT_TRUE(okIsDefault);
}
