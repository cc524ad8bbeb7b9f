/*
 * Turns the toolkit-neutral prompt requests into modal Qt dialogs and their results back into
 * plain answers. Both dialogs live on the stack and block the caller until they are closed, so the
 * answer is ready on return. A message box answers with one of the buttons it offered, while a
 * file dialog gives either a chosen path or no value.
 */
#include "Prompter.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

namespace {

QMessageBox::Icon boxIcon(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::Exclamation:
        return QMessageBox::Warning;
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::Stop:
        return QMessageBox::Critical;
    case PromptIcon::None:
        // Leaves the switch for the NoIcon below, with no default label, so a compiler can warn
        // when a new icon is not handled.
        break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

PromptAnswer QtPrompter::message(QWidget* parent, const QString& text, const QString& caption, PromptButtons buttons,
                                 PromptIcon icon)
{
    QMessageBox box(boxIcon(icon), caption, text, QMessageBox::NoButton, parent);
    box.setWindowModality(Qt::ApplicationModal);
    switch (buttons) {
    case PromptButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        // Escape and the window's close button count as Ok here, the one answer this box has.
        box.setEscapeButton(QMessageBox::Ok);
        break;
    case PromptButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case PromptButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        // A Yes/No box has no cancel: closing it answers No.
        box.setEscapeButton(QMessageBox::No);
        break;
    }
    // exec() runs a nested event loop: the window's timers keep firing while the box is up.
    const int pressed = box.exec();
    switch (pressed) {
    case QMessageBox::Ok:
        return PromptAnswer::Ok;
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    default:
        break;
    }
    // Cancel and any result without a case above are settled by the kind of box: No for YesNo, Ok
    // for Ok, Cancel for OkCancel. The caller thus never gets an answer that its box did not
    // offer.
    if (buttons == PromptButtons::YesNo)
        return PromptAnswer::No;
    return buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Cancel;
}

std::optional<ChosenFile> QtPrompter::chooseFile(QWidget* parent, const FileDialogRequest& request)
{
    QFileDialog dialog(parent);
    dialog.setWindowModality(Qt::ApplicationModal);
    // Qt's own dialog everywhere: the default suffix is added before the overwrite question, so
    // "cfg" typed over an existing "cfg.dat" is asked about; portal dialogs would skip that.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // AnyFile accepts a name that does not exist yet, which saving needs; ExistingFile keeps an
    // open dialog to one file that is there.
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.filter.isEmpty())
        dialog.setNameFilter(request.filter);
    dialog.setDefaultSuffix(request.defaultSuffix);
    // The Qt option is the negative of the request's field, hence the inversion.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    if (!request.directory.isEmpty())
        dialog.setDirectory(request.directory);

    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    // An accepted dialog without a usable path is treated as a cancel, so a ChosenFile always has
    // a path.
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return std::nullopt;
    const QString path = chosen.front();
    return ChosenFile{QFileInfo(path).fileName(), path};
}

FileDialogRequest configFileRequest(bool save, const QString& defaultSuffix)
{
    FileDialogRequest request;
    request.save = save;
    request.filter = QStringLiteral("*.dat");
    request.defaultSuffix = defaultSuffix;
    request.confirmOverwrite = true;
    return request;
}
