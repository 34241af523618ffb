#include "shell/Session.h"

#include "data/Database.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/ProfileFile.h"
#include "platform/Prompter.h"
#include "platform/StandardMessages.h"
#include "shell/Backup.h"
#include "shell/Settings.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace kenby {

Session::Paths Session::Paths::in(const QDir& dir)
{
    return {dir.filePath(QStringLiteral("Kenby.tps")), dir.filePath(QStringLiteral("Kenby.INI")),
            dir.filePath(QStringLiteral("Kenby_BKUP.tps"))};
}

Session::Session(const Paths& paths, Prompter& prompter, FileChooser& files, Clock& clock)
    : m_paths(paths)
    , m_prompter(prompter)
    , m_files(files)
    , m_clock(clock)
    , m_ini(std::make_unique<ProfileFile>(paths.settings))
{
}

Session::~Session() = default;

bool Session::start()
{
    // An unreadable settings file reads as the defaults: the program still starts, but says so
    // now, as the file may name the team's server and the card file of this folder is used.
    const bool settingsRead = m_ini->load();
    Globals globals;
    Settings::loadPreserved(*m_ini, globals);

    m_dragWasOn = Desktop::dragShowsContents();
    if (m_dragWasOn)
        Desktop::setDragShowsContents(false);

    // The [Database] section chooses the store; a server that cannot be reached or refuses the
    // login ends the start before anything is written.
    m_store = StoreSettings::read(*m_ini);
    if (!settingsRead) {
        Message m;
        m.title = QStringLiteral("Settings Not Read");
        m.text = QStringLiteral("%1.|Kenby starts with its default settings, on the card file %2, "
                                "and leaves the settings file as it is: settings changed now are "
                                "not saved.")
                     .arg(m_ini->lastError(), m_store.label(m_paths.data));
        m.icon = MessageIcon::Exclamation;
        m_prompter.ask(m);
    }
    auto opened = m_store.open(m_paths.data);
    if (!opened.db) {
        m_prompter.ask(
            StandardMessages::fileAccessError(m_store.label(m_paths.data), opened.error));
        return false;
    }
    m_db = std::move(opened.db);
    if (m_store.postgres) {
        // A server lost later and out of reach is said once, as at the start, once the action
        // that found out has ended; what needs no server goes on working.
        std::weak_ptr<bool> alive = m_alive;
        Prompter* prompter = &m_prompter;
        const QString label = m_store.label(m_paths.data);
        m_db->setOnServerUnreachable([alive, prompter, label](const QString& reason) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [alive, prompter, label, reason] {
                    if (!alive.expired())
                        prompter->ask(StandardMessages::fileAccessError(label, reason));
                },
                Qt::QueuedConnection);
        });
        // The window cannot follow the user while the program waits for the server.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            m_db->setOnServerWait([](bool waiting) {
                if (waiting)
                    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
                else
                    QGuiApplication::restoreOverrideCursor();
            });
    }
    if (m_db->readOnly()) {
        // Said now rather than at the first save that fails: reading still works.
        Message m;
        m.title = QStringLiteral("Read-Only Data File");
        m.text = QStringLiteral("%1 cannot be written to.|Kenby opens it for reading only: "
                                "changes cannot be saved.")
                     .arg(QDir::toNativeSeparators(m_paths.data));
        m.icon = MessageIcon::Exclamation;
        m_prompter.ask(m);
    }
    m_context.reset(new AppContext{*m_db, *m_ini, m_prompter, m_files, m_clock, globals});
    return true;
}

void Session::frameOpening(AppContext& context)
{
    Settings::load(context.ini, context.globals);
    context.globals.GloAlarmShowing = QStringLiteral("No");
    context.globals.GloBDaySnooze = 0;
    context.globals.GloAnnivSnooze = 0;
}

void Session::finish()
{
    if (!m_context)
        return;
    Settings::savePreserved(*m_ini, m_context->globals);
    // A data file is copied once closed; a server's card file is read over the open connection.
    if (!m_store.postgres)
        m_db->close();
    Backup::check(m_context->globals, *m_ini, m_clock, m_paths.data, m_paths.backup, m_prompter,
                  m_store.postgres ? m_db.get() : nullptr);
    m_db->close();
    if (m_dragWasOn)
        Desktop::setDragShowsContents(true);
    // A write that failed while the frame ran (a full disk) gets one more try before the report.
    if (!m_ini->flush()) {
        Message m;
        m.title = QStringLiteral("Settings Not Saved");
        m.text = QStringLiteral("Kenby could not save its settings.|%1").arg(m_ini->lastError());
        m.icon = MessageIcon::Exclamation;
        m_prompter.ask(m);
    }
    m_context.reset();
    m_db.reset();
}

} // namespace kenby
