#pragma once

#include "context/Globals.h"

#include <QString>

namespace kenby {

class Clock;
class Database;
class FileChooser;
class ProfileFile;
class Prompter;

// Starts a procedure as its own window (the frame does it; tests record the names).
class ProcedureStarter {
public:
    virtual ~ProcedureStarter() = default;
    // False when no such procedure exists in this build.
    virtual bool start(const QString& procedure) = 0;
};

// What every procedure receives.
struct AppContext {
    Database& db;
    ProfileFile& ini;
    Prompter& prompter;
    FileChooser& files;
    Clock& clock;
    Globals globals;
    ProcedureStarter* starter = nullptr;
    // The frame is closing: the windows that would stay (the reminders) close without a word.
    bool frameClosing = false;

    bool start(const QString& procedure) { return starter && starter->start(procedure); }
};

} // namespace kenby
