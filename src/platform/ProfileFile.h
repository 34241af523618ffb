#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace kenby {

// A settings file in the profile format ("[Section]" lines, then "Key=Value" lines).
// Section and key names compare case-insensitively; values are read and written exactly as text
// (surrounding blanks trimmed); other sections, keys, comments and blank lines stay in place.
//
// Each write reads the file again and changes only the key written, so edits made to the file
// by hand or by another program while Kenby runs survive. Lines Kenby does not change keep their
// bytes exactly (line ends, byte-order marks, text in another encoding). The file is replaced
// atomically and only once its new contents are known to be on the disk.
class ProfileFile {
public:
    explicit ProfileFile(const QString& path);

    // Reads the file. A missing file reads as empty. An unreadable or damaged file reads as what
    // could be understood of it (lines that are not sections, keys or comments are kept as they
    // stand but mean nothing); returns false and sets lastError() when the file could not be read.
    // A file that exists but could not be read is never overwritten by a later write.
    bool load();

    QString read(const QString& section, const QString& key, const QString& def = {}) const;
    // Whole number, or 0 for text that is not one (and def when the key is absent).
    int readInt(const QString& section, const QString& key, int def = 0) const;
    bool contains(const QString& section, const QString& key) const;

    // Writes and saves at once. Returns false (and sets lastError()) when the file could not be
    // saved; the value is still kept in memory so the run goes on with it, and the next save
    // tries it again. A name or value that the format cannot hold (a line break anywhere, "=" in
    // a key, "]" in a section, an empty key) is refused: false, lastError() set, nothing changed.
    bool write(const QString& section, const QString& key, const QString& value);

    // Tries once more to save the writes that did not reach the disk; true when none is left.
    bool flush();

    const QString& path() const { return m_path; }
    const QString& lastError() const { return m_lastError; }
    // True once any write of this run failed to reach the disk.
    bool hadWriteFailure() const { return m_writeFailed; }
    // True while some write of this run is only in memory.
    bool hasUnsavedChanges() const { return !m_pending.isEmpty(); }

private:
    struct Line {
        QByteArray bytes; // the line as stored, without its line end
        QByteArray eol;   // "\n", "\r\n", or empty for a last line without one
        QString text;     // decoded, a leading byte-order mark dropped: what names are read from
        bool utf8 = true;
    };
    struct Change {
        QString section;
        QString key;
        QString value;
    };

    // Reads the file's lines into lines; false (with m_lastError) when it exists but is unreadable.
    bool readLines(QList<Line>* lines, QByteArray* eol);
    // Applies one change to m_lines; true when a line changed.
    bool apply(const Change& change);
    bool save();
    int findSection(const QString& section) const;
    int findKey(int sectionLine, const QString& key) const;
    // One past the last line of the section whose header is at sectionLine.
    int sectionEnd(int sectionLine) const;

    QString m_path;
    QList<Line> m_lines;
    QByteArray m_eol = QByteArrayLiteral("\n");
    QList<Change> m_pending;
    QString m_lastError;
    bool m_writeFailed = false;
};

} // namespace kenby
