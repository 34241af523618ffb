#include "platform/ProfileFile.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>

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

// Lines that are not valid UTF-8 were most likely written in a single-byte code page by an
// older program: reading them as Latin-1 keeps every byte as a character instead of losing it.
QString decodeLine(const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() == bytes)
        return text;
    return QString::fromLatin1(bytes);
}

} // namespace

ProfileFile::ProfileFile(const QString& path)
    : m_path(path)
{
}

bool ProfileFile::load()
{
    m_lines.clear();
    m_lastError.clear();
    m_unreadable = false;
    m_crlf = false;
    m_bom = false;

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
        m_unreadable = true;
        return false;
    }

    if (bytes.startsWith("\xEF\xBB\xBF")) {
        m_bom = true;
        bytes.remove(0, 3);
    }
    const qsizetype firstBreak = bytes.indexOf('\n');
    m_crlf = firstBreak > 0 && bytes.at(firstBreak - 1) == '\r';

    const QList<QByteArray> raw = bytes.split('\n');
    for (qsizetype i = 0; i < raw.size(); ++i) {
        QByteArray line = raw.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        // The text after the last line break is a line only when it holds something.
        if (i == raw.size() - 1 && line.isEmpty())
            break;
        m_lines.append(decodeLine(line));
    }
    return true;
}

int ProfileFile::findSection(const QString& section) const
{
    const QString wanted = section.trimmed();
    QString name;
    for (int i = 0; i < m_lines.size(); ++i) {
        if (sectionName(m_lines.at(i), &name) && sameName(name, wanted))
            return i;
    }
    return -1;
}

int ProfileFile::sectionEnd(int sectionLine) const
{
    QString name;
    int i = sectionLine + 1;
    while (i < m_lines.size() && !sectionName(m_lines.at(i), &name))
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
        if (keyName(m_lines.at(i), &name) && sameName(name, wanted))
            return i;
    }
    return -1;
}

QString ProfileFile::read(const QString& section, const QString& key, const QString& def) const
{
    const int line = findKey(findSection(section), key);
    if (line < 0)
        return def;
    const QString& text = m_lines.at(line);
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

    const int secLine = findSection(sec);
    if (secLine < 0) {
        if (!m_lines.isEmpty() && !isBlank(m_lines.last()))
            m_lines.append(QString());
        m_lines.append(u'[' + sec + u']');
        m_lines.append(k + u'=' + value);
    } else if (const int keyLine = findKey(secLine, k); keyLine >= 0) {
        const QString& old = m_lines.at(keyLine);
        const qsizetype eq = old.indexOf(u'=');
        qsizetype start = eq + 1;
        while (start < old.size() && old.at(start).isSpace())
            ++start;
        const QString updated = old.left(start) + value;
        if (updated == old && !m_dirty)
            return true;
        m_lines[keyLine] = updated;
    } else {
        int at = sectionEnd(secLine);
        while (at > secLine + 1 && isBlank(m_lines.at(at - 1)))
            --at;
        m_lines.insert(at, k + u'=' + value);
    }
    return save();
}

bool ProfileFile::save()
{
    if (m_unreadable) {
        m_lastError =
            QStringLiteral("The settings file \"%1\" was not saved: it could not be read, "
                           "and saving it would replace what it holds")
                .arg(m_path);
        m_writeFailed = true;
        m_dirty = true;
        return false;
    }

    const QByteArray eol = m_crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    QByteArray bytes;
    if (m_bom)
        bytes += "\xEF\xBB\xBF";
    for (const QString& line : std::as_const(m_lines)) {
        bytes += line.toUtf8();
        bytes += eol;
    }

    QSaveFile file(m_path);
    bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    QString reason = file.errorString();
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
        m_dirty = true;
        return false;
    }
    m_dirty = false;
    return true;
}

} // namespace kenby
