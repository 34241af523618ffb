#pragma once

#include "transfer/CsvByteSource.h"

#include <QByteArray>
#include <QString>

class QIODevice;

namespace kenby {

// Reads a transfer file line by line:
//
//   - a line ends at CR LF (a bare LF, as other programs write, ends it too);
//   - a Ctrl-Z (0x1A) ends the file; a UTF-8 byte-order mark at the start is skipped;
//   - a tab is expanded to spaces up to the next multiple of 8 columns;
//   - a line is decoded as UTF-8, or as Windows-1252 when it is not valid UTF-8;
//   - a line holding a NUL byte, or longer than maxLineBytes, is not text: readLine() says so
//     and the reading stops there.
//
// Each line read reports the bytes it took from the file, its end included, for progress.
class CsvLineReader {
public:
    enum class Status { Line, End, ReadError, NotText, TooLong };
    static constexpr qsizetype kMaxLineBytes = 1024 * 1024;

    explicit CsvLineReader(QIODevice* device = nullptr);
    void setDevice(QIODevice* device);

    // The line into line, whose buffer is used again when it is not shared.
    Status readLine(QString& line, qint64* bytes = nullptr);
    // Back to the first line.
    bool rewind();
    // The device's error text after a ReadError.
    QString errorString() const;
    // Lines read since the start or the last rewind.
    qint64 lineNumber() const { return m_lines; }

    // The decoding and tab expansion of one line's bytes (no line end).
    static QString decode(const char* data, qsizetype size);
    static bool isValidUtf8(const char* data, qsizetype size);
    // Bytes as Windows-1252, for text that is not UTF-8; tabs kept.
    static QString decodeLatin(const QByteArray& bytes);

private:
    static void decodeInto(QString& line, const char* data, qsizetype size);

    CsvByteSource m_in;
    qint64 m_lines = 0;
};

} // namespace kenby
