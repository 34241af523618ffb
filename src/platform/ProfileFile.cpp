#include "platform/ProfileFile.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace kenby {

namespace {

bool isBlank(const QString& line)
{
    return line.trimmed().isEmpty();
}

// "[Name]" with blanks allowed around; the name is what stands before the first "]".
bool sectionName(const QString& line, QString* name)
{
    const QString t = line.trimmed();
    if (!t.startsWith(u'['))
        return false;
    const qsizetype close = t.indexOf(u']');
    if (close < 0)
        return false;
    *name = t.mid(1, close - 1).trimmed();
    return true;
}

// "Key=Value"; comments, section headers and lines without "=" are not keys.
bool keyName(const QString& line, QString* key)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#') || t.startsWith(u'['))
        return false;
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    *key = line.left(eq).trimmed();
    return !key->isEmpty();
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool hasLineBreak(const QString& s)
{
    return s.contains(u'\n') || s.contains(u'\r');
}

const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

// Lines that are not valid UTF-8 were most likely written in a single-byte code page by an
// older program: reading them as Latin-1 keeps every byte as a character instead of losing it.
QString decode(const QByteArray& bytes, bool* utf8)
{
    const QString text = QString::fromUtf8(bytes);
    *utf8 = text.toUtf8() == bytes;
    return *utf8 ? text : QString::fromLatin1(bytes);
}

// Bytes of text written into a line that already holds prefix: a line read as Latin-1 turns
// UTF-8 as a whole once Kenby writes into it, so it reads back as what was written.
QByteArray encodePrefix(const QByteArray& prefix, bool utf8)
{
    if (utf8)
        return prefix;
    if (prefix.startsWith(kBom))
        return kBom + QString::fromLatin1(prefix.mid(kBom.size())).toUtf8();
    return QString::fromLatin1(prefix).toUtf8();
}

} // namespace

ProfileFile::ProfileFile(const QString& path)
    : m_path(path)
{
}

bool ProfileFile::readLines(QList<Line>* lines, QByteArray* eol)
{
    lines->clear();
    *eol = QByteArrayLiteral("\n");
    QFile file(m_path);
    if (!file.exists())
        return true;
    QByteArray bytes;
    bool readOk = file.open(QIODevice::ReadOnly);
    if (readOk) {
        bytes = file.readAll();
        readOk = file.error() == QFileDevice::NoError;
    }
    if (!readOk) {
        m_lastError = QStringLiteral("Could not read the settings file \"%1\": %2")
                          .arg(m_path, file.errorString());
        return false;
    }

    bool eolSeen = false;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype next = bytes.indexOf('\n', pos);
        Line line;
        if (next < 0) {
            line.bytes = bytes.mid(pos);
            next = bytes.size();
        } else {
            line.bytes = bytes.mid(pos, next - pos);
            line.eol = QByteArrayLiteral("\n");
            if (line.bytes.endsWith('\r')) {
                line.bytes.chop(1);
                line.eol = QByteArrayLiteral("\r\n");
            }
            ++next;
        }
        if (!eolSeen && !line.eol.isEmpty()) {
            *eol = line.eol;
            eolSeen = true;
        }
        // A byte-order mark starts a file, or a line where files were joined: it is no part of
        // the name that follows it.
        const bool bom = line.bytes.startsWith(kBom);
        line.text = decode(bom ? line.bytes.mid(kBom.size()) : line.bytes, &line.utf8);
        lines->append(line);
        pos = next;
    }
    return true;
}

bool ProfileFile::load()
{
    m_lastError.clear();
    return readLines(&m_lines, &m_eol);
}

int ProfileFile::findSection(const QString& section) const
{
    const QString wanted = section.trimmed();
    QString name;
    for (int i = 0; i < m_lines.size(); ++i) {
        if (sectionName(m_lines.at(i).text, &name) && sameName(name, wanted))
            return i;
    }
    return -1;
}

int ProfileFile::sectionEnd(int sectionLine) const
{
    QString name;
    int i = sectionLine + 1;
    while (i < m_lines.size() && !sectionName(m_lines.at(i).text, &name))
        ++i;
    return i;
}

int ProfileFile::findKey(int sectionLine, const QString& key) const
{
    if (sectionLine < 0)
        return -1;
    const QString wanted = key.trimmed();
    const int end = sectionEnd(sectionLine);
    QString name;
    for (int i = sectionLine + 1; i < end; ++i) {
        if (keyName(m_lines.at(i).text, &name) && sameName(name, wanted))
            return i;
    }
    return -1;
}

QString ProfileFile::read(const QString& section, const QString& key, const QString& def) const
{
    const int line = findKey(findSection(section), key);
    if (line < 0)
        return def;
    const QString& text = m_lines.at(line).text;
    return text.mid(text.indexOf(u'=') + 1).trimmed();
}

int ProfileFile::readInt(const QString& section, const QString& key, int def) const
{
    if (!contains(section, key))
        return def;
    const QString text = read(section, key);
    // Only a whole number counts: "12abc" is not 12 but text, and text reads as 0.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!(c >= u'0' && c <= u'9') && !(i == 0 && (c == u'-' || c == u'+') && text.size() > 1))
            return 0;
    }
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

bool ProfileFile::contains(const QString& section, const QString& key) const
{
    return findKey(findSection(section), key) >= 0;
}

bool ProfileFile::write(const QString& section, const QString& key, const QString& value)
{
    m_lastError.clear();
    const QString sec = section.trimmed();
    const QString k = key.trimmed();
    QString refusal;
    if (sec.isEmpty() || hasLineBreak(sec) || sec.contains(u']'))
        refusal = QStringLiteral("the section name \"%1\" cannot be stored").arg(section);
    else if (k.isEmpty() || hasLineBreak(k) || k.contains(u'=') || k.startsWith(u'[') ||
             k.startsWith(u';') || k.startsWith(u'#'))
        refusal = QStringLiteral("the key name \"%1\" cannot be stored").arg(key);
    else if (hasLineBreak(value))
        refusal = QStringLiteral("the value of \"%1\" holds a line break").arg(k);
    if (!refusal.isEmpty()) {
        m_lastError =
            QStringLiteral("Could not write to the settings file \"%1\": %2").arg(m_path, refusal);
        return false;
    }

    const Change change{sec, k, value};
    auto same = [&](const Change& c) { return sameName(c.section, sec) && sameName(c.key, k); };
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(), same), m_pending.end());
    m_pending.append(change);
    return flush();
}

bool ProfileFile::flush()
{
    if (m_pending.isEmpty())
        return true;
    // What is on the disk now is the base: the keys written are all this run changes in it.
    QList<Line> fresh;
    QByteArray eol;
    if (!readLines(&fresh, &eol)) {
        // Saving now would replace what the file holds: the run goes on with the values in
        // memory, and a later write tries again.
        for (const Change& c : std::as_const(m_pending))
            apply(c);
        m_lastError = QStringLiteral("The settings file \"%1\" was not saved: it could not be "
                                     "read, and saving it would replace what it holds")
                          .arg(m_path);
        m_writeFailed = true;
        return false;
    }
    m_lines = fresh;
    m_eol = eol;
    bool changed = false;
    for (const Change& c : std::as_const(m_pending))
        changed = apply(c) || changed;
    if (changed && !save())
        return false;
    m_pending.clear();
    return true;
}

bool ProfileFile::apply(const Change& change)
{
    auto newLine = [&](const QString& text) {
        Line line;
        line.text = text;
        line.bytes = text.toUtf8();
        line.eol = m_eol;
        return line;
    };
    // A line added after the last one gives that line the end it lacked.
    auto insertAt = [&](int at, const Line& line) {
        if (at > 0 && m_lines.at(at - 1).eol.isEmpty())
            m_lines[at - 1].eol = m_eol;
        m_lines.insert(at, line);
    };

    const int secLine = findSection(change.section);
    if (secLine < 0) {
        if (!m_lines.isEmpty() && !isBlank(m_lines.last().text))
            insertAt(int(m_lines.size()), newLine(QString()));
        insertAt(int(m_lines.size()), newLine(u'[' + change.section + u']'));
        insertAt(int(m_lines.size()), newLine(change.key + u'=' + change.value));
        return true;
    }
    if (const int keyLine = findKey(secLine, change.key); keyLine >= 0) {
        Line& line = m_lines[keyLine];
        // The key's spelling and the blanks after "=" stay as they are.
        qsizetype start = line.bytes.indexOf('=') + 1;
        while (start < line.bytes.size() &&
               (line.bytes.at(start) == ' ' || line.bytes.at(start) == '\t'))
            ++start;
        const QByteArray bytes =
            encodePrefix(line.bytes.left(start), line.utf8) + change.value.toUtf8();
        if (bytes == line.bytes)
            return false;
        const bool bom = bytes.startsWith(kBom);
        line.bytes = bytes;
        line.text = decode(bom ? bytes.mid(kBom.size()) : bytes, &line.utf8);
        return true;
    }
    int at = sectionEnd(secLine);
    while (at > secLine + 1 && isBlank(m_lines.at(at - 1).text))
        --at;
    insertAt(at, newLine(change.key + u'=' + change.value));
    return true;
}

bool ProfileFile::save()
{
    QByteArray bytes;
    for (const Line& line : std::as_const(m_lines)) {
        bytes += line.bytes;
        bytes += line.eol;
    }

    // QSaveFile buffers small writes and its commit() does not check the flush of that buffer:
    // on a full disk it would put an empty file in place of the settings. Flush and sync first,
    // and keep the old file unless both succeed.
    QSaveFile file(m_path);
    bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
    QString reason = file.errorString();
    if (ok && ::fsync(file.handle()) != 0) {
        ok = false;
        reason = QString::fromLocal8Bit(std::strerror(errno));
    }
    if (ok) {
        ok = file.commit();
        reason = file.errorString();
    } else {
        file.cancelWriting();
    }
    if (!ok) {
        m_lastError =
            QStringLiteral("Could not save the settings file \"%1\": %2").arg(m_path, reason);
        m_writeFailed = true;
        return false;
    }
    return true;
}

} // namespace kenby
