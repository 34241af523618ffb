#pragma once

#include "context/AppContext.h"
#include "shell/StoreSettings.h"

#include <QDir>
#include <QString>

#include <memory>

namespace kenby {

class Database;
class ProfileFile;

// One run of the program: the start sequence, the context every window receives, and the exit
// sequence with the automatic backup.
class Session {
public:
    struct Paths {
        QString data;
        QString settings;
        QString backup;
        static Paths in(const QDir& dir);
    };

    Session(const Paths& paths, Prompter& prompter, FileChooser& files, Clock& clock);
    ~Session();

    // Attaches the settings file, reads the label nudges and opens the data file. False (after the
    // fatal "File Access Error" message) when the data file cannot be opened.
    bool start();
    AppContext& context() { return *m_context; }
    // The store chosen by the [Database] section of the settings file.
    const StoreSettings& store() const { return m_store; }

    // What the frame does as it opens, before its first child window: loads the settings into
    // the globals and resets the reminder state.
    static void frameOpening(AppContext& context);

    // After the frame has closed: writes the label nudges back, closes the data file, runs the
    // backup check and reports settings that could not be saved.
    void finish();

private:
    Paths m_paths;
    Prompter& m_prompter;
    FileChooser& m_files;
    Clock& m_clock;
    std::unique_ptr<ProfileFile> m_ini;
    StoreSettings m_store;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<AppContext> m_context;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // while the session lasts
    bool m_dragWasOn = false;
};

} // namespace kenby
