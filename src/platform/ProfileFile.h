#pragma once

#include <QString>
#include <QStringList>

namespace kenby {

// A settings file in the profile format ("[Section]" lines, then "Key=Value" lines).
// Section and key names compare case-insensitively; values are read and written exactly as text
// (surrounding blanks trimmed); other sections, keys, comments and blank lines stay in place.
// Every write saves the whole file atomically, so a crash never leaves half a file.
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
    // saved; the value is still kept in memory so the run goes on with it. A name or value that
    // the format cannot hold (a line break anywhere, "=" in a key, "]" in a section, an empty key)
    // is refused: false, lastError() set, nothing changed.
    bool write(const QString& section, const QString& key, const QString& value);

    const QString& path() const { return m_path; }
    const QString& lastError() const { return m_lastError; }
    // True once any write of this run failed to reach the disk.
    bool hadWriteFailure() const { return m_writeFailed; }

private:
    bool save();
    int findSection(const QString& section) const;
    int findKey(int sectionLine, const QString& key) const;
    // One past the last line of the section whose header is at sectionLine.
    int sectionEnd(int sectionLine) const;

    QString m_path;
    QStringList m_lines;
    QString m_lastError;
    bool m_writeFailed = false;
    // Memory holds changes that did not reach the disk.
    bool m_dirty = false;
    // The file exists but could not be read: saving would destroy what is in it.
    bool m_unreadable = false;
    bool m_crlf = false;
    bool m_bom = false;
};

} // namespace kenby
