#pragma once

#include "data/Database.h"
#include "data/Records.h"
#include "transfer/CsvFieldReader.h"
#include "transfer/CsvLayout.h"
#include "transfer/CsvLineReader.h"
#include "transfer/CsvRecordReader.h"
#include "transfer/ImportCategories.h"

#include <QBuffer>
#include <QFile>
#include <QList>
#include <QString>

#include <memory>

namespace kenby {

class Clock;

// A column of the file, as the import window's source list shows it.
struct ImportSourceEntry {
    QString SourceName;    // "Field_1"
    QString PictureText;   // "Alpha-num", "Numeric" or the picture itself
    QString SampleValue;   // the column's value in the line shown, cut to 100
    QString SourcePicture; // "@S1000", "@N30.9", or what the user typed

    void setPicture(const QString& picture);
};

// A People field that a column may be assigned to.
struct ImportTargetEntry {
    QString TargetName;     // "PEO:LastName"
    QString AssignMark;     // "=" when assigned
    QString AssignedSource; // the column's SourceName
};

// One import, without windows: the file, its columns, the assignments and the run that adds
// one person per line in batches. The import window and kenby-cli both drive it.
class ImportRun {
public:
    enum class OpenResult { Opened, Cancelled, CannotOpen, Empty, NotText, NoField };
    enum class Step { More, Done, Failed };

    ImportRun(Database& db, const Clock& clock);
    ~ImportRun();
    ImportRun(const ImportRun&) = delete;
    ImportRun& operator=(const ImportRun&) = delete;

    // OpenImportFile and the opening: reads the first two lines for the columns and their
    // pictures, then shows the first line. error() tells why it did not open.
    OpenResult open(const QString& path);
    qint64 fileSize() const { return m_size; }
    const QString& path() const { return m_path; }

    QList<ImportSourceEntry>& sources() { return m_sources; }
    QList<ImportTargetEntry>& targets() { return m_targets; }
    const QList<ImportSourceEntry>& sources() const { return m_sources; }
    const QList<ImportTargetEntry>& targets() const { return m_targets; }
    int recordNumber() const { return m_record; }
    // "&Next": the next line's values into the samples; false at the end of the file.
    bool next();
    // By target name ("PEO:LastName") and source name ("Field_1"); false when either is unknown.
    bool assign(const QString& target, const QString& source);
    bool anyAssigned() const;

    // The run. begin() rewinds and reads the first pending person (after the header line when
    // stripHeader); step() inserts up to maxPeople, each read line building the next.
    Step begin(bool stripHeader);
    Step step(int maxPeople = 25);
    int percent() const;
    // The people stored so far, a batch still on its way to the server not counted.
    qint64 inserted() const;
    qint64 linesRead() const
    {
        return m_recordMode ? m_records.recordNumber() : m_reader.lineNumber();
    }
    // The people of the run whose general or personal notes were longer than a memo keeps
    // (what fits is kept).
    int notesCut() const { return m_notesCut; }

    // A file whose header another program wrote (or Kenby's own export): its layout, whose
    // assignments and pictures open() proposes. Such a file, and one whose cells a semicolon or
    // a tab divides, is read record by record: a quoted cell may hold line breaks.
    const CsvLayout& layout() const { return m_layout; }
    char delimiter() const { return m_records.delimiter(); }
    // "UTF-8", "UTF-16LE" or "UTF-16BE": how the file's bytes were read.
    const QString& encoding() const { return m_encoding; }
    // Clears every assignment.
    void unassignAll();
    // The cells of the file's first line (its header, where it has one).
    const QStringList& firstLine() const { return m_firstLine; }

    // Why the file could not be opened or read, or an insert failed ("Error #..." or the
    // engine's text); insertError() carries the engine's error of a failed insert.
    const QString& error() const { return m_error; }
    const DbError& insertError() const { return m_insertError; }
    bool failedOnInsert() const { return m_failedOnInsert; }

    // A person from one line under the current assignments and pictures.
    People build(const QString& line) const;
    // A person from one record's cells (record-by-record files).
    People build(const QStringList& cells) const;

private:
    // Per source column, the targets assigned to it.
    QList<QList<int>> targetsBySource() const;
    template <class Next>
    // A person of the source's fields, stamped; with derive, its derived fields too (the batch
    // insert of a run works them out itself).
    People buildWith(Next next, const QList<QList<int>>& targetsOf, bool* cut, Date today, Time now,
                     bool derive) const;
    void readClock();
    OpenResult openRecords(QStringList header);
    bool readPending();
    bool readLine(QString& line);
    // The next line (or record, with its cells prepared by the layout).
    bool readRow(QString& line, QStringList& cells);
    void failRead(CsvLineReader::Status status);
    void noteAssigned();

    Database& m_db;
    const Clock& m_clock;
    QString m_path;
    QFile m_file;
    CsvLineReader m_reader;
    std::unique_ptr<QBuffer> m_decoded; // a UTF-16 file, as UTF-8
    QIODevice* m_device = nullptr;
    QString m_encoding = QStringLiteral("UTF-8");
    CsvRecordReader m_records;
    bool m_recordMode = false;
    CsvLayout m_layout;
    ImportCategories m_categories;
    QList<bool> m_assigned; // for each source: some target takes it
    QStringList m_firstLine;
    int m_notesCut = 0;
    qint64 m_size = 0;
    qint64 m_bytes = 0;
    int m_percent = 0;
    int m_record = 0;
    bool m_atEnd = false;
    QList<ImportSourceEntry> m_sources;
    QList<ImportTargetEntry> m_targets;
    QList<QList<int>> m_targetsOf; // the run's targetsBySource(), worked out once per run
    People m_pending;
    // What reading each line uses, kept from line to line.
    QString m_line;
    QStringList m_cells;
    CsvFieldReader m_fields;
    QString m_scratch;
    QList<People> m_batch;
    Date m_today = 0; // the clock when the tick began
    Time m_now = 0;
    bool m_hasPending = false;
    qint64 m_inserted = 0;
    QString m_error;
    DbError m_insertError;
    bool m_failedOnInsert = false;
};

} // namespace kenby
