#pragma once

#include <QString>

#include <optional>

class QWidget;

// Every message box and file dialog of the programs goes through a Prompter, so that tests can
// answer them. QtPrompter shows the real, modal QMessageBox / QFileDialog; while one is shown the
// window's timers keep running (nested event loop).

enum class PromptButtons { Ok, OkCancel, YesNo };
enum class PromptIcon { None, Exclamation, Information, Question, Stop };
enum class PromptAnswer { Ok, Cancel, Yes, No };

struct FileDialogRequest {
    bool save = false;             // save dialog, else open dialog
    QString filter = "*.dat";      // one entry, shown as is and matching as is
    QString defaultSuffix;         // added to a typed name without extension ("dat"), empty for none
    bool confirmOverwrite = true;  // ask before replacing an existing file
    QString directory;             // the folder the dialog starts in; empty: the dialog's own choice
};

// The dialog of a configuration file ("*.dat", asking before replacing a file).
// `defaultSuffix` "dat" adds the extension to a typed name without one; empty adds nothing.
FileDialogRequest configFileRequest(bool save, const QString& defaultSuffix = QStringLiteral("dat"));

struct ChosenFile {
    QString fileName;  // the name with its extension, without its folder
    QString path;      // the full path
};

class Prompter {
public:
    virtual ~Prompter() = default;
    virtual PromptAnswer message(QWidget* parent, const QString& text, const QString& caption, PromptButtons buttons,
                                 PromptIcon icon) = 0;
    // std::nullopt when the user cancels.
    virtual std::optional<ChosenFile> chooseFile(QWidget* parent, const FileDialogRequest& request) = 0;
};

class QtPrompter : public Prompter {
public:
    PromptAnswer message(QWidget* parent, const QString& text, const QString& caption, PromptButtons buttons,
                         PromptIcon icon) override;
    std::optional<ChosenFile> chooseFile(QWidget* parent, const FileDialogRequest& request) override;
};
