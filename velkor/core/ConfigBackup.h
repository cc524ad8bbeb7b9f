#pragma once

#include "ConfigFile.h"
#include "RegisterMap.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

// Copies of a transducer's configuration, taken before each write so that a wrong write can be
// undone: they open like any saved file, and "Запись" then restores the transducer. The program
// never deletes or replaces one.

// The image a transducer reported, as a saved file holds it: the names and hidden flags of `map`,
// and from the device-layout `block` the identifier, the settings and every row's address, size
// and coefficient, hidden rows included. nullopt when the block is too short for the map.
std::optional<ConfigFileContents> transducerImageContents(std::span<const std::uint8_t> block, const RegisterMap& map);

// $XDG_DATA_HOME/qzv/backups, or ~/.local/share/qzv/backups when that variable is unset or not an
// absolute path.
QString backupFolder();

// "QZV401-addr017-20260314-102030.dat": the identifier, the device address and the time. Made of
// digits and fixed letters only, so nothing a transducer reports can reach outside the folder.
QString backupFileName(const ConfigFileContents& image, const QDateTime& time);

struct BackupResult {
    bool written = false;
    QString path;    // the file written, or the file (or folder) that could not be
    QString reason;  // why not, in words for the person
};

// Writes `image` as a saved file into `folder` (made when missing), whole or not at all. A name
// already taken gets "-2", "-3", ... before ".dat".
BackupResult writeBackup(const ConfigFileContents& image, const QString& folder, const QDateTime& time);
