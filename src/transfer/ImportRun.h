#pragma once

#include "data/Database.h"
#include "data/Records.h"
#include "transfer/CsvLineReader.h"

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
    qint64 inserted() const { return m_inserted; }
    qint64 linesRead() const { return m_reader.lineNumber(); }

    // Why the file could not be opened or read, or an insert failed ("Error #..." or the
    // engine's text); insertError() carries the engine's error of a failed insert.
    const QString& error() const { return m_error; }
    const DbError& insertError() const { return m_insertError; }
    bool failedOnInsert() const { return m_failedOnInsert; }

    // A person from one line under the current assignments and pictures.
    People build(const QString& line) const;

private:
    QList<QList<int>> targetsBySource() const;
    People build(const QString& line, const QList<QList<int>>& targetsOf) const;
    bool readPending();
    bool readLine(QString& line);
    void failRead(CsvLineReader::Status status);

    Database& m_db;
    const Clock& m_clock;
    QString m_path;
    QFile m_file;
    CsvLineReader m_reader;
    qint64 m_size = 0;
    qint64 m_bytes = 0;
    int m_percent = 0;
    int m_record = 0;
    bool m_atEnd = false;
    QList<ImportSourceEntry> m_sources;
    QList<ImportTargetEntry> m_targets;
    QList<QList<int>> m_targetsOf; // the run's targetsBySource()
    People m_pending;
    bool m_hasPending = false;
    qint64 m_inserted = 0;
    QString m_error;
    DbError m_insertError;
    bool m_failedOnInsert = false;
};

} // namespace kenby
