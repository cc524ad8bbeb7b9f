/*
 * Answers message boxes and file dialogs from queues in place of a user. A call is recorded first,
 * then whileShown runs, and the queue is read last, so the callback can inspect the recorded box
 * and still queue its answer.
 */
#include "ScriptedPrompter.h"

#include <QFileInfo>

PromptAnswer ScriptedPrompter::message(QWidget*, const QString& text, const QString& caption,
                                       PromptButtons buttons, PromptIcon icon)
{
    boxes.push_back({text, caption, buttons, icon});
    if (whileShown)
        whileShown();
    if (!answers.empty()) {
        const PromptAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    return buttons == PromptButtons::YesNo ? PromptAnswer::Yes : PromptAnswer::Ok;
}

std::optional<ChosenFile> ScriptedPrompter::chooseFile(QWidget*, const FileDialogRequest& request)
{
    fileRequests.push_back(request);
    if (whileShown)
        whileShown();
    if (files.empty())
        return std::nullopt;
    const ChosenFile chosen = files.front();
    files.pop_front();
    // An empty path is a queued cancel, used up like a choice.
    if (chosen.path.isEmpty())
        return std::nullopt;
    return chosen;
}

void ScriptedPrompter::choose(const QString& path)
{
    files.push_back(ChosenFile{QFileInfo(path).fileName(), path});
}
