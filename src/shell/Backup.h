#pragma once

#include <QString>

namespace kenby {

class Clock;
class Database;
class ProfileFile;
class Prompter;
struct Globals;

namespace Backup {

enum class Outcome { Disabled, SwitchedOn, NotDue, Done, Failed };

// The check at exit: when the backup is on and due, copies the data file to the backup file and
// moves the next backup date 30 days on. A failed copy leaves the older backup and the date as
// they were, so the next exit tries again.
// A card file on a server (server, still open) is written into the backup file as a data file.
Outcome check(Globals& globals, ProfileFile& ini, const Clock& clock, const QString& dataPath,
              const QString& backupPath, Prompter& prompter, Database* server = nullptr);

// A consistent copy written beside the target under one temporary name and renamed over it once
// the engine finds it sound: an older copy survives a failed or damaged one. A missing data file
// is a failure, not an empty backup; the data file is only read. The copy takes the data file's
// permission bits (without write bits when the older backup had none).
bool copyDataFile(const QString& dataPath, const QString& backupPath, QString* error);
// Writes the whole card file of from (any store) into a new data file at path, which then opens
// anywhere: built under the temporary name, its counts and soundness checked, and only then
// renamed over an older file at path, which survives any failure. Readable by the user only.
bool writeEmbeddedCopy(Database& from, const QString& path, QString* error);
// The same into a file that does not exist yet: a file found at path, or put there by anyone
// while the copy is written, is left as it is and the copy fails. Built under a name of its own
// beside path, so that no other file is touched either.
bool writeNewEmbeddedCopy(Database& from, const QString& path, QString* error);
// The one name of the copy while it is written.
QString temporaryPath(const QString& backupPath);

} // namespace Backup

} // namespace kenby
