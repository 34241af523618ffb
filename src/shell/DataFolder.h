#pragma once

#include <QString>

class QCommandLineParser;

namespace kenby::DataFolder {

// The folder a run keeps Kenby.tps, Kenby.INI and the backup in: the one named by "--dir DIR",
// the user's data folder for "--user-data" (what the desktop entry starts), and otherwise the
// working directory, as when Kenby is started from a terminal.
struct Choice {
    bool ok = false;
    QString path;  // absolute; the working directory once ok
    QString error; // a sentence for the user when not ok
};

// $XDG_DATA_HOME/kenby, or ~/.local/share/kenby when XDG_DATA_HOME is unset or not absolute.
QString userDataPath();

// Adds "--dir DIR" and "--user-data" to a program's options.
void addOptions(QCommandLineParser& parser);

// Settles the folder chosen by the options: creates it when missing (private to the user),
// proves that files can be created in it, and makes it the working directory. On failure
// nothing is written anywhere and error says which folder and why.
Choice use(const QCommandLineParser& parser);
// The same, for the folder given ("" for the working directory).
Choice use(const QString& dir);

} // namespace kenby::DataFolder
