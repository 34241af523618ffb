#pragma once

#include "platform/DateTime.h"
#include "transfer/ExportFieldEntry.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QTemporaryFile;

namespace kenby {

class Database;
class Query;

enum class ExportVariant { All, ByCategory, ByUpdateTime, ByMailingList };

// Which people an export writes.
struct ExportSelection {
    ExportVariant variant = ExportVariant::All;
    QString name;        // the category or the mailing list (blank selects the blank ones)
    Date updateDate = 0; // people changed later than this day; 0: everyone with an update date
};

// One export run, without windows: the window drives it batch by batch under its progress
// window, kenby-cli in a loop. The file is written beside its name and put in place only by
// close(), so a run that fails or is discarded never leaves a half-written file under the name,
// and an existing file stays as it was until then.
class ExportRun {
public:
    enum class Stage { Create, Add, Close };
    struct Failure {
        Stage stage = Stage::Create;
        QString text; // "Error #28 - No space left on device"
    };

    ExportRun(Database& db, ExportSelection selection, ExportFieldList fields, bool header);
    ~ExportRun();
    ExportRun(const ExportRun&) = delete;
    ExportRun& operator=(const ExportRun&) = delete;

    // A write failed: answer true to write again, false to give the lines up. Without a
    // handler the lines are given up.
    std::function<bool(const Failure&)> onWriteFailure;

    // Creates the file; false with failure() set when it cannot be made.
    bool create(const QString& path);
    // The header line when asked for; false when its write was given up (the run ends).
    bool writeHeader();
    // Reads and writes up to maxPeople people; false when the reading is done.
    bool step(int maxPeople);
    // Puts the file in place under its name; false with failure() set ("Cannot CLOSE").
    bool close();
    // Drops the file: nothing appears under the name.
    void discard();

    int percent() const;
    qint64 total() const { return m_total; }
    qint64 peopleRead() const { return m_read; }
    // Lines given up after a failed write.
    qint64 linesLost() const { return m_lost; }
    const Failure& failure() const { return m_failure; }
    const QString& path() const { return m_path; }

    // The SQL that reads the selection's chosen fields in its order, and its bound values.
    static QString selectSql(const ExportSelection& selection, const ExportFieldList& fields,
                             bool countOnly = false);

private:
    bool flush();
    QString fileError();
    bool start();

    Database& m_db;
    ExportSelection m_selection;
    ExportFieldList m_fields;
    bool m_header;
    QString m_path;
    std::unique_ptr<QTemporaryFile> m_file;
    int m_lastErrno = 0;
    std::unique_ptr<Query> m_query;
    QByteArray m_pending;
    qint64 m_pendingLines = 0;
    qint64 m_good = 0; // bytes of the file known to be written whole
    qint64 m_total = 0;
    qint64 m_read = 0;
    qint64 m_lost = 0;
    Failure m_failure;
    bool m_done = false;
};

} // namespace kenby
