#pragma once

#include "Prompter.h"

#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

// A Prompter for tests: records every box and dialog, answers from queues. A box with no queued
// answer gets Ok (Yes for a Yes/No box); a file dialog with none queued is cancelled.
class ScriptedPrompter : public Prompter {
public:
    struct Box {
        QString text;
        QString caption;
        PromptButtons buttons;
        PromptIcon icon;
    };

    PromptAnswer message(QWidget* parent, const QString& text, const QString& caption,
                         PromptButtons buttons, PromptIcon icon) override;
    std::optional<ChosenFile> chooseFile(QWidget* parent, const FileDialogRequest& request) override;

    void answer(PromptAnswer a) { answers.push_back(a); }
    // Queues a chosen file by full path (the name is its last component), or a cancel.
    void choose(const QString& path);
    void cancelNextFileDialog() { files.push_back(ChosenFile{}); }

    // Runs while a box or dialog is "shown", as a modal loop would let timers run.
    std::function<void()> whileShown;

    std::vector<Box> boxes;
    std::vector<FileDialogRequest> fileRequests;
    std::deque<PromptAnswer> answers;
    std::deque<ChosenFile> files;  // an empty path stands for a cancelled dialog
};
