#pragma once

#include "ConfigCompare.h"
#include "ConfigFile.h"

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QPushButton;
class QTableWidget;

// "Сравнить с файлом…": what differs between the configuration a window holds and a file, one
// line per value, in a small window of its own. It only shows; nothing it does reaches the
// window it came from.
class CompareDialog : public QDialog {
    Q_OBJECT
public:
    // `current` is the window's configuration as a save would write it, `file` the one read from
    // `path`. Without `lineSettingsChosen` the window's line settings byte means nothing: they are
    // listed as not chosen.
    CompareDialog(const ConfigFileContents& current, const ConfigFileContents& file, const QString& path,
                  bool lineSettingsChosen, QWidget* parent = nullptr);

    const QList<ConfigDifference>& differences() const { return differences_; }
    // The list as tab-separated lines, its headings first, as "Копировать" puts it on the clipboard.
    QString text() const;
    void copyToClipboard() const;
    QTableWidget* table() const { return table_; }

private:
    QStringList cells(const ConfigDifference& difference) const;

    ConfigFileContents current_;
    ConfigFileContents file_;
    bool lineSettingsChosen_ = true;
    QList<ConfigDifference> differences_;
    QLabel* summary_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
};
