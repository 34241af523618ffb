/*
 * Keeps an import's column assignments in the settings file and puts them back on a later run. A
 * list section holds the names, and each name has a section of its own with its columns, headers,
 * pictures and targets. Saving writes the map's section first and the list after it, so a new name
 * appears once its contents are written. Loading looks the name up in that list, works out where
 * each saved column sits in the open file, then clears the run's assignments and assigns anew. The
 * list is read through one filter, so saving, loading and removing see the same names.
 */
#include "transfer/ImportMaps.h"

#include "platform/ProfileFile.h"
#include "transfer/ImportRun.h"

namespace kenby::ImportMaps {

namespace {

const QString kList = QStringLiteral("ImportMaps");

QString section(const QString& name)
{
    return QStringLiteral("ImportMap ") + name.trimmed();
}

// A header cell as a value can hold it: one line, no surrounding blanks.
QString oneLine(QString text)
{
    // A quoted header cell may hold a line break, which would split the entry in the file.
    // "First\nName" becomes "First Name", and load() passes the file's own headers through here
    // too, so both sides still match.
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return text.trimmed();
}

// Tests the shape alone: "@N30.9" passes, "N30.9" and a lone "@" do not. save() writes pictures
// unchecked, so this is where a hand-edited one is stopped.
bool validPicture(const QString& p)
{
    return p.size() >= 2 && p.size() <= 30 && p.startsWith(QLatin1Char('@'));
}

} // namespace

QString checkName(const QString& name)
{
    // The length is measured after trimming, so 40 characters with blanks around them still pass.
    const QString n = name.trimmed();
    if (n.isEmpty())
        return QStringLiteral("A map needs a name.");
    if (n.size() > 40)
        return QStringLiteral("A map's name holds at most 40 characters.");
    for (const QChar c : n) {
        if (c == QLatin1Char(']') || c == QLatin1Char('|') || c == QLatin1Char('=') ||
            c.category() == QChar::Other_Control)
            return QStringLiteral("A map's name cannot hold \"]\", \"|\", \"=\" or control "
                                  "characters.");
    }
    return {};
}

QStringList names(const ProfileFile& ini)
{
    QStringList out;
    // The count may be edited by hand, so at most 1000 entries are read. A blank or unfit entry is
    // skipped without ending the list, and of two names differing in case the first stays.
    const int count = ini.readInt(kList, QStringLiteral("Count"));
    for (int i = 1; i <= count && i <= 1000; ++i) {
        const QString n = ini.read(kList, QStringLiteral("Map%1").arg(i)).trimmed();
        if (checkName(n).isEmpty() && !out.contains(n, Qt::CaseInsensitive))
            out.append(n);
    }
    return out;
}

namespace {

bool writeList(ProfileFile& ini, const QStringList& list, QString* error)
{
    // The old count is needed before it is overwritten: going from three maps to two, Map3 is then
    // blanked.
    const int old = ini.readInt(kList, QStringLiteral("Count"));
    bool ok = true;
    // The write stands left of "&&" so that it runs even after an earlier one failed.
    for (int i = 0; i < list.size(); ++i)
        ok = ini.write(kList, QStringLiteral("Map%1").arg(i + 1), list[i]) && ok;
    for (int i = int(list.size()) + 1; i <= old && i <= 1000; ++i)
        ok = ini.write(kList, QStringLiteral("Map%1").arg(i), QString()) && ok;
    ok = ini.write(kList, QStringLiteral("Count"), QString::number(list.size())) && ok;
    if (!ok && error)
        *error = ini.lastError();
    return ok;
}

} // namespace

bool save(ProfileFile& ini, const QString& name, const ImportRun& run, bool stripHeader,
          QString* error)
{
    if (const QString why = checkName(name); !why.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    const QString n = name.trimmed();
    QStringList list = names(ini);
    // After a removal the next name slides into this place, so the index steps back. A replaced
    // map moves to the end of the list and takes the new spelling.
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].compare(n, Qt::CaseInsensitive) == 0)
            list.removeAt(i--);
    }
    list.append(n);
    const QString s = section(n);
    const auto& sources = run.sources();
    const QStringList& header = run.firstLine();
    bool ok = ini.write(s, QStringLiteral("StripHeader"),
                        stripHeader ? QStringLiteral("1") : QStringLiteral("0"));
    // Bounds what load() reads back: when a map of five columns is replaced by one of three, the
    // entries of columns 4 and 5 may remain but are not looked at.
    ok = ini.write(s, QStringLiteral("Columns"), QString::number(sources.size())) && ok;
    for (int i = 0; i < sources.size(); ++i) {
        const QString k = QString::number(i + 1);
        ok = ini.write(s, QStringLiteral("Column") + k, sources[i].SourceName) && ok;
        // Only a header names its columns: a first line of values would not find them again.
        ok = ini.write(s, QStringLiteral("Header") + k,
                       stripHeader && i < header.size() ? oneLine(header[i]) : QString()) &&
             ok;
        ok = ini.write(s, QStringLiteral("Picture") + k, sources[i].SourcePicture) && ok;
    }
    // Unassigned targets are written as well, empty, to clear what an earlier map of this name had
    // there.
    for (const auto& t : run.targets())
        ok = ini.write(s, t.TargetName, t.AssignedSource) && ok;
    if (!ok) {
        if (error)
            *error = ini.lastError();
        return false;
    }
    return writeList(ini, list, error);
}

bool load(const ProfileFile& ini, const QString& name, ImportRun& run, bool* stripHeader,
          int* skipped)
{
    // The listed spelling is used for the section, since that is the one save() wrote it under.
    QString found;
    for (const QString& n : names(ini)) {
        if (n.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            found = n;
    }
    if (found.isEmpty())
        return false;
    const QString s = section(found);
    int missed = 0;
    // Where each saved column is in this file: by its header's name, else by its own name.
    QHash<QString, QString> where; // saved column name to this file's source name
    QHash<QString, QString> pictures;
    QHash<QString, int> byHeader;
    const QStringList& first = run.firstLine();
    for (int i = 0; i < first.size(); ++i) {
        const QString h = oneLine(first[i]).toLower();
        // Of two equal headers the first column counts, and blank headers identify nothing.
        if (!h.isEmpty() && !byHeader.contains(h))
            byHeader.insert(h, i);
    }
    auto exists = [&](const QString& source) {
        for (const auto& e : run.sources()) {
            if (e.SourceName == source)
                return true;
        }
        return false;
    };
    const int columns = qBound(0, ini.readInt(s, QStringLiteral("Columns")), 10000);
    for (int i = 1; i <= columns; ++i) {
        const QString k = QString::number(i);
        const QString column = ini.read(s, QStringLiteral("Column") + k).trimmed();
        const QString header = ini.read(s, QStringLiteral("Header") + k).trimmed().toLower();
        QString here;
        // With Column1=Field_1 and Header1=First Name saved, a file whose third header is "first
        // name" gives Field_3, and targets saved with Field_1 then take Field_3. A header not
        // found here falls back to the saved column name.
        if (!header.isEmpty() && byHeader.contains(header) &&
            byHeader.value(header) < run.sources().size())
            here = run.sources()[byHeader.value(header)].SourceName;
        else if (exists(column))
            here = column;
        // Not counted as missed here: a column matters only if a target asks for it, and the loop
        // over the targets counts that.
        if (here.isEmpty() || column.isEmpty())
            continue;
        where.insert(column, here);
        const QString picture = ini.read(s, QStringLiteral("Picture") + k).trimmed();
        if (validPicture(picture))
            pictures.insert(here, picture);
        else if (!picture.isEmpty())
            ++missed;
    }
    // An unknown map has returned by now with the run untouched. From here the old assignments go,
    // including those open() proposed.
    run.unassignAll();
    // Walks a copy, because assign() changes the run's own list during the loop.
    for (const auto& t : QList<ImportTargetEntry>(run.targets())) {
        const QString column = ini.read(s, t.TargetName).trimmed();
        if (column.isEmpty())
            continue;
        // A target may name a column that has no Column entry; it is accepted if this file has a
        // source of that name.
        const QString here = where.value(column, exists(column) ? column : QString());
        if (here.isEmpty() || !run.assign(t.TargetName, here))
            ++missed;
    }
    // Columns without a valid saved picture keep the one they got when the file was opened.
    for (auto& e : run.sources()) {
        const auto it = pictures.constFind(e.SourceName);
        if (it != pictures.constEnd())
            e.setPicture(*it);
    }
    if (stripHeader)
        *stripHeader = ini.readInt(s, QStringLiteral("StripHeader")) != 0;
    if (skipped)
        *skipped = missed;
    return true;
}

bool remove(ProfileFile& ini, const QString& name)
{
    QStringList list = names(ini);
    const qsizetype before = list.size();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            list.removeAt(i--);
    }
    // The list is written back only if a name was taken off; an unknown name gives false and
    // leaves the file alone.
    return list.size() != before && writeList(ini, list, nullptr);
}

} // namespace kenby::ImportMaps
