#pragma once

#include "data/Records.h"

#include <QList>
#include <QString>

class QWidget;

namespace kenby {

struct AppContext;
class Database;

// Rewrites the company name of every person whose company is GloMassChangeComp (exactly, letter
// case included) to GlobalMassChangeValue, in batches under the progress window. The people are
// chosen once, before the first change, so each is changed exactly once whichever way the new
// name sorts.
class MassChgProcess {
public:
    // Each batch under the progress window changes people kChunk at a time for about kSliceMs.
    static constexpr int kChunk = 250;
    static constexpr int kSliceMs = 50;

    explicit MassChgProcess(AppContext& ctx);

    // Whether any person has exactly this company name (letter case included).
    static bool anyWith(Database& db, const QString& company);

    // The people to change, in company-name order; done once before changing.
    void select();
    qint64 total() const { return m_ids.size(); }
    qint64 changed() const { return m_changed; }
    bool atEnd() const { return m_next >= m_ids.size(); }
    // Changes up to count people. False when one could not be saved: the relation layer's message
    // has been shown, and the people before it stay changed.
    bool changeNext(int count);

    // The new company in a person: the name, the first line of the company block, and the first
    // line of the default block whenever that block repeats the company one (any default address
    // but "Home").
    static void apply(People& person, const QString& newName);

    // The whole process under its progress window; answers the number of people changed.
    static qint64 run(AppContext& ctx, QWidget* parent = nullptr);

private:
    bool changeOne(qint64 id);
    // changeNext() by plain writes, for when no relation carries the fields changed.
    bool changeDirectly(int count);
    // Writes the n people from position from with their search rows, all or none: the number
    // changed, or -1 with the engine's error.
    qint64 writeChunk(qint64 from, int n, QString* error);
    void reportStop();

    AppContext& m_ctx;
    QString m_old;
    QString m_new;
    QList<qint64> m_ids;
    qint64 m_next = 0;
    qint64 m_changed = 0;
    bool m_direct = false; // the batches may write their people without the relation layer
};

} // namespace kenby
