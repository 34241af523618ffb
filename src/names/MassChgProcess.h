#pragma once

#include "data/Records.h"

#include <QList>
#include <QString>

#include <memory>

class QWidget;

namespace kenby {

struct AppContext;
class Database;
class Query;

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
    ~MassChgProcess();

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

    // The writes are grouped in transactions (a bulk run's groups). A chunk's statements keep no
    // journal to undo themselves alone, so a chunk that fails leaves its group in a state nobody
    // knows: then the group is undone and done again from its start, each chunk undoable on its
    // own as far as the failed one. startGroup() marks where a group begins; after a failure
    // groupToRedo() is true until rewindGroup(), called once the group is rolled back.
    void startGroup();
    bool groupToRedo() const { return m_redo; }
    void rewindGroup();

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
    // Writes the n people from position from with their search rows: the number changed, or -1
    // with the engine's error. Undoable, the chunk is written all or none; otherwise a failure
    // leaves the transaction it was written in to be undone as a whole.
    qint64 writeChunk(qint64 from, int n, bool undoable, QString* error);
    void reportStop();

    AppContext& m_ctx;
    QString m_old;
    QString m_new;
    QByteArray m_newKey; // its sort key, once known
    QList<qint64> m_ids;
    qint64 m_next = 0;
    qint64 m_changed = 0;
    bool m_direct = false;   // the batches may write their people without the relation layer
    qint64 m_groupStart = 0; // position and count changed when the open group began
    qint64 m_groupChanged = 0;
    qint64 m_undoableUntil = 0; // chunks before this position are written undoable
    bool m_redo = false;
    // The full chunk's statements, prepared once (a shorter chunk fills the rest with an id no
    // row has).
    std::unique_ptr<Query> m_change;
    std::unique_ptr<Query> m_search;
};

} // namespace kenby
