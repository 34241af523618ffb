#pragma once

#include "transfer/CsvByteSource.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;

namespace kenby {

// Reads the records of a delimited file as the programs that write one mean them (the common
// quoting of comma-separated files, with comma, semicolon or tab between the cells):
//
//   - a cell that starts with a quote runs to the next quote not doubled, line breaks included,
//     so a note of several lines stays one cell; doubled quotes inside give one;
//   - a record ends at a line break outside quotes (CR LF or a bare LF);
//   - a UTF-8 byte-order mark at the start is skipped; a record is decoded as UTF-8, or as
//     Windows-1252 when it is not valid UTF-8; tabs are kept as they stand;
//   - a record holding a NUL byte, or longer than CsvLineReader::kMaxLineBytes, is not text.
class CsvRecordReader {
public:
    enum class Status { Record, End, ReadError, NotText, TooLong };

    explicit CsvRecordReader(QIODevice* device = nullptr, char delimiter = ',');
    void setDevice(QIODevice* device);
    void setDelimiter(char delimiter) { m_delimiter = delimiter; }
    char delimiter() const { return m_delimiter; }

    // The next record's cells; quoted, when given, says which of them were quoted.
    Status read(QStringList& cells, QList<bool>* quoted = nullptr, qint64* bytes = nullptr);
    bool rewind();
    QString errorString() const;
    qint64 recordNumber() const { return m_records; }

    // The delimiter a header line uses: the one of comma, semicolon and tab found most often
    // outside quotes; a comma when none is.
    static char detectDelimiter(const QByteArray& line);

private:
    CsvByteSource m_in;
    char m_delimiter = ',';
    qint64 m_records = 0;
};

} // namespace kenby
