/*
 * Keeps one process-wide list of procedures, appended to by registrars and searched by exact name.
 */
#include "context/ProcedureRegistry.h"

namespace kenby {

namespace {

QList<ProcedureInfo>& registry()
{
    // Built on first use, so registrars in other source files can add during static
    // initialisation.
    static QList<ProcedureInfo> all;
    return all;
}

} // namespace

void ProcedureRegistry::add(ProcedureInfo info)
{
    registry().append(std::move(info));
}

// The first match wins; a later add may invalidate the returned pointer.
const ProcedureInfo* ProcedureRegistry::find(const QString& name)
{
    for (const ProcedureInfo& p : registry())
        if (p.name == name)
            return &p;
    return nullptr;
}

QStringList ProcedureRegistry::names()
{
    QStringList out;
    for (const ProcedureInfo& p : registry())
        out << p.name;
    return out;
}

} // namespace kenby
