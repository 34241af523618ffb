#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace kenby {

struct AppContext;

// A procedure the frame can start from its menu or toolbar: it builds its window and the frame
// shows it, as a child window unless it is a free-standing one (splash, About).
struct ProcedureInfo {
    QString name;
    std::function<QWidget*(AppContext&)> create;
    bool mdiChild = true;
};

class ProcedureRegistry {
public:
    static void add(ProcedureInfo info);
    static const ProcedureInfo* find(const QString& name);
    static QStringList names();
};

// Registers a procedure from its own source file: `static const ProcedureRegistrar reg{...};`
struct ProcedureRegistrar {
    ProcedureRegistrar(const char* name, std::function<QWidget*(AppContext&)> create,
                       bool mdiChild = true)
    {
        ProcedureRegistry::add({QString::fromLatin1(name), std::move(create), mdiChild});
    }
};

} // namespace kenby
