/*
 * Turns a delimited text file into people and stores them in batches. Opening picks one of two
 * readers, a plain line reader or a record reader for recognised or otherwise delimited files, and
 * describes the columns; m_recordMode then steers each later read. Assignments link targets to
 * columns by source name. A run starts with begin(), which rewinds and reads one person ahead, and
 * goes on with step() for as long as it answers More. That pending person tells a step whether its
 * batch is the last. Browsing with next() moves the same reader, so it belongs before a run, not
 * inside one.
 */
#include "transfer/ImportRun.h"

#include "data/Derived.h"
#include "data/PeopleBatch.h"
#include "platform/Clock.h"
#include "platform/Picture.h"
#include "transfer/CsvFieldReader.h"
#include "transfer/TransferError.h"
#include "transfer/TransferFields.h"

#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace kenby {

namespace {

// Compared with a text's length in characters: a note of 5000 passes as whole, one of 5001 counts
// as cut.
constexpr int kMemoSize = 5000;

// The character after the first decides, in either case: "@s20" gives "Alpha-num", "@n5" gives
// "Numeric". Other pictures are shown as they are.
QString pictureText(const QString& picture)
{
    if (picture.size() >= 2) {
        const QChar type = picture.at(1).toUpper();
        if (type == QLatin1Char('S'))
            return QStringLiteral("Alpha-num");
        if (type == QLatin1Char('N'))
            return QStringLiteral("Numeric");
    }
    return picture;
}

// False for the S and N pictures, whose text goes to the field as it stands. Others, including one
// too short to have a type, are sent through Picture::parse() in buildWith().
bool converts(const QString& picture)
{
    if (picture.size() < 2)
        return true;
    const QChar type = picture.at(1).toUpper();
    return type != QLatin1Char('S') && type != QLatin1Char('N');
}

} // namespace

void ImportSourceEntry::setPicture(const QString& picture)
{
    SourcePicture = picture;
    PictureText = pictureText(picture);
}

ImportRun::ImportRun(Database& db, const Clock& clock)
    : m_db(db)
    , m_clock(clock)
    , m_categories(db)
{
    // The targets stand in the order of TransferFields::all(), and buildWith() uses a target's
    // index to find its field there. Reordering or removing entries of m_targets would store
    // values in the wrong fields.
    for (const auto& f : TransferFields::all())
        m_targets.append({f.target, QString(), QString()});
}

ImportRun::~ImportRun() = default;

// Adds to m_sources without clearing it, so one ImportRun serves one file. On success the first
// line is in the samples and the reader stands behind it.
ImportRun::OpenResult ImportRun::open(const QString& path)
{
    m_path = path;
    m_file.setFileName(path);
    // Cleared first, so that a failure which sets no errno is not reported with a stale one.
    errno = 0;
    if (!m_file.open(QIODevice::ReadOnly)) {
        m_error = TransferError::text(errno, m_file.errorString());
        return OpenResult::CannotOpen;
    }
    m_size = m_file.size();
    if (m_size == 0)
        return OpenResult::Empty;
    m_device = &m_file;
    // Peeking leaves the position at the start, so a file without this mark loses no bytes.
    const QByteArray bom = m_file.peek(2);
    if (bom == "\xFF\xFE" || bom == "\xFE\xFF") {
        // UTF-16 is read as the UTF-8 it says, so both readers see bytes they know.
        const bool little = bom == "\xFF\xFE";
        m_encoding = little ? QStringLiteral("UTF-16LE") : QStringLiteral("UTF-16BE");
        const QByteArray raw = m_file.readAll().mid(2);
        QStringDecoder decode(little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        QString text = decode(raw);
        if (decode.hasError() || text.contains(QChar(0))) {
            m_error = QStringLiteral("The file begins as UTF-16 but is not: this is not a "
                                     "transfer file.");
            return OpenResult::NotText;
        }
        m_decoded = std::make_unique<QBuffer>();
        m_decoded->setData(text.toUtf8());
        m_decoded->open(QIODevice::ReadOnly);
        m_device = m_decoded.get();
        // The progress sum counts bytes taken from the decoded buffer, so the total must be its
        // size. A UTF-16 file of 2002 bytes holding plain ASCII becomes 1000 bytes; against the
        // old size the percentage would stop near 50.
        m_size = m_decoded->size();
    }
    {
        QByteArray first = m_device->peek(CsvLineReader::kMaxLineBytes);
        if (first.startsWith("\xEF\xBB\xBF"))
            first.remove(0, 3);
        // The delimiter is judged on the first line alone, without the byte order mark. If no line
        // end is in reach, all that was peeked is used.
        const qsizetype end = first.indexOf('\n');
        m_records.setDevice(m_device);
        m_records.setDelimiter(CsvRecordReader::detectDelimiter(end < 0 ? first : first.left(end)));
        QStringList header;
        // If this read fails, m_recordMode stays false and the line reader below meets the trouble
        // and reports it.
        if (m_records.read(header) == CsvRecordReader::Status::Record) {
            m_layout = CsvLayout::recognise(header);
            m_recordMode = m_layout.recognised() || m_records.delimiter() != ',';
        }
        // The header was consumed to recognise the layout, and whichever reader goes on must start
        // from the beginning.
        m_records.rewind();
        if (m_recordMode)
            return openRecords(header);
    }
    m_reader.setDevice(m_device);

    QString line;
    // An empty m_error means the file simply ended; a text there means the line could not be read.
    if (!readLine(line))
        return m_error.isEmpty() ? OpenResult::NoField : OpenResult::NotText;
    CsvFieldReader fields(line);
    QString value;
    for (int n = 1; fields.next(value) != CsvFieldReader::NoField; ++n) {
        ImportSourceEntry e;
        // Sources are named by position, counting from 1. Assignments and saved maps refer to
        // columns by this name.
        e.SourceName = QStringLiteral("Field_") + QString::number(n);
        e.SampleValue = value.left(100);
        e.setPicture(QStringLiteral("@S1000"));
        m_sources.append(e);
        m_firstLine.append(value);
    }
    if (m_sources.isEmpty())
        return OpenResult::NoField;
    // The second line shows which columns are written without quotes: after "Ann",42 the first
    // stays "@S1000" and the second becomes "@N30.9". Neither picture converts, so this changes
    // what is displayed and not how a value is stored.
    if (readLine(line)) {
        fields.reset(line);
        for (auto& source : m_sources) {
            const auto kind = fields.next(value);
            if (kind == CsvFieldReader::NoField)
                break;
            if (kind == CsvFieldReader::Unquoted)
                source.setPicture(QStringLiteral("@N30.9"));
        }
    }
    // A bad second line shows when the run reaches it; the window opens on the first.
    m_error.clear();
    // Back to the first line, which the samples show, so that next() continues with the second.
    m_reader.rewind();
    readLine(line);
    m_record = 1;
    m_atEnd = false;
    return OpenResult::Opened;
}

ImportRun::OpenResult ImportRun::openRecords(QStringList header)
{
    m_firstLine = header;
    const int columns = int(header.size());
    for (int n = 1; n <= columns; ++n) {
        ImportSourceEntry e;
        e.SourceName = QStringLiteral("Field_") + QString::number(n);
        e.SampleValue = header[n - 1].left(100);
        e.setPicture(m_layout.picture(n - 1));
        m_sources.append(e);
    }
    // The added columns show their values from the first person on.
    for (int i = 0; i < m_layout.addedColumns().size(); ++i) {
        ImportSourceEntry e;
        e.SourceName = m_layout.addedColumns()[i];
        e.setPicture(m_layout.picture(columns + i));
        m_sources.append(e);
    }
    if (m_sources.isEmpty())
        return OpenResult::NoField;
    // A recognised layout brings its own pictures. Otherwise the second record is examined, and
    // here an empty cell says nothing: "Ann";;42 makes just the third column "@N30.9".
    if (!m_layout.recognised()) {
        QStringList cells;
        QList<bool> quoted;
        m_records.rewind();
        m_records.read(cells);
        if (m_records.read(cells, &quoted) == CsvRecordReader::Status::Record) {
            for (int i = 0; i < quoted.size() && i < m_sources.size(); ++i) {
                if (!quoted[i] && !cells[i].isEmpty())
                    m_sources[i].setPicture(QStringLiteral("@N30.9"));
            }
        }
    }
    for (const auto& p : m_layout.proposals()) {
        // The index may also point at an added column, since those follow the header's in
        // m_sources. A proposal outside the list is passed over.
        if (p.column >= 0 && p.column < m_sources.size())
            assign(p.target, m_sources[p.column].SourceName);
    }
    m_error.clear();
    // Leaves the same state as the line reader's path in open(): first record shown, the reader
    // behind it.
    m_records.rewind();
    QStringList cells;
    m_records.read(cells);
    m_record = 1;
    m_atEnd = false;
    return OpenResult::Opened;
}

// Must run before readRow(), which hands m_assigned to the layout when it prepares a record's
// cells. Both next() and begin() see to that.
void ImportRun::noteAssigned()
{
    m_assigned = QList<bool>(m_sources.size(), false);
    for (int i = 0; i < m_sources.size(); ++i) {
        for (const auto& t : m_targets) {
            if (t.AssignedSource == m_sources[i].SourceName)
                m_assigned[i] = true;
        }
    }
}

void ImportRun::unassignAll()
{
    for (auto& t : m_targets) {
        t.AssignMark.clear();
        t.AssignedSource.clear();
    }
}

// Fills line or cells, depending on the mode, and leaves the other alone. False means the end or a
// failure; callers tell them apart by whether m_error is empty.
bool ImportRun::readRow(QString& line, QStringList& cells)
{
    if (!m_recordMode)
        return readLine(line);
    qint64 bytes = 0;
    auto status = m_records.read(cells, nullptr, &bytes);
    m_bytes += bytes;
    // A blank line between the records of a delimited file is nobody.
    while (status == CsvRecordReader::Status::Record && cells.size() == 1 && cells[0].isEmpty()) {
        status = m_records.read(cells, nullptr, &bytes);
        // Skipped blank lines count as well, so the percentage keeps up with the file.
        m_bytes += bytes;
    }
    // The record reader's failures are translated to the line reader's, so that failRead() words
    // them for both.
    switch (status) {
    case CsvRecordReader::Status::Record:
        if (m_layout.recognised())
            m_layout.prepare(cells, m_assigned);
        return true;
    case CsvRecordReader::Status::End:
        return false;
    case CsvRecordReader::Status::ReadError:
        failRead(CsvLineReader::Status::ReadError);
        return false;
    case CsvRecordReader::Status::NotText:
        failRead(CsvLineReader::Status::NotText);
        return false;
    case CsvRecordReader::Status::TooLong:
        failRead(CsvLineReader::Status::TooLong);
        return false;
    }
    return false;
}

bool ImportRun::readLine(QString& line)
{
    qint64 bytes = 0;
    const auto status = m_reader.readLine(line, &bytes);
    m_bytes += bytes;
    if (status == CsvLineReader::Status::Line)
        return true;
    if (status != CsvLineReader::Status::End)
        failRead(status);
    return false;
}

void ImportRun::failRead(CsvLineReader::Status status)
{
    // The count covers what was read so far, so the line that failed is named as the one after it.
    const QString line = QString::number(linesRead() + 1);
    switch (status) {
    case CsvLineReader::Status::ReadError:
        m_error = TransferError::text(errno ? errno : 5, m_recordMode ? m_records.errorString()
                                                                      : m_reader.errorString());
        break;
    case CsvLineReader::Status::NotText:
        m_error =
            QStringLiteral("Line %1 holds a NUL character: this is not a text file.").arg(line);
        break;
    case CsvLineReader::Status::TooLong:
        m_error = QStringLiteral("Line %1 is longer than %2 bytes: this is not a transfer file.")
                      .arg(line)
                      .arg(CsvLineReader::kMaxLineBytes);
        break;
    default:
        break;
    }
}

bool ImportRun::next()
{
    if (m_atEnd)
        return false;
    QString line;
    QStringList cells;
    noteAssigned();
    // The end is remembered, so later calls return false without reading. The samples and the
    // record number stay at the last line shown.
    if (!readRow(line, cells)) {
        m_atEnd = true;
        return false;
    }
    ++m_record;
    if (m_recordMode) {
        for (int i = 0; i < m_sources.size() && i < cells.size(); ++i)
            m_sources[i].SampleValue = cells[i].left(100);
        return true;
    }
    CsvFieldReader fields(line);
    QString value;
    for (auto& source : m_sources) {
        if (fields.next(value) == CsvFieldReader::NoField)
            break;
        source.SampleValue = value.left(100);
    }
    return true;
}

// The source must match exactly, while the target may differ in case and have blanks around it: "
// peo:lastname " finds "PEO:LastName". A target holds one source and a new one replaces it, but
// one source may serve several targets. When either is unknown nothing changes.
bool ImportRun::assign(const QString& target, const QString& source)
{
    bool known = false;
    for (const auto& s : m_sources)
        known = known || s.SourceName == source;
    if (!known)
        return false;
    for (auto& t : m_targets) {
        if (t.TargetName.compare(target.trimmed(), Qt::CaseInsensitive) == 0) {
            t.AssignMark = QStringLiteral("=");
            t.AssignedSource = source;
            return true;
        }
    }
    return false;
}

bool ImportRun::anyAssigned() const
{
    for (const auto& t : m_targets) {
        if (!t.AssignedSource.isEmpty())
            return true;
    }
    return false;
}

// For a person outside a run: the targets are worked out and the clock read on each call, and
// derived fields are filled in because no batch insert follows.
People ImportRun::build(const QString& line) const
{
    CsvFieldReader fields(line);
    QString scratch;
    return buildWith(
        [&](QStringView& text) { return fields.next(text, scratch) != CsvFieldReader::NoField; },
        targetsBySource(), nullptr, m_clock.today(), m_clock.now(), true);
}

People ImportRun::build(const QStringList& cells) const
{
    qsizetype i = 0;
    return buildWith(
        [&](QStringView& text) {
            if (i >= cells.size())
                return false;
            text = cells[i++];
            return true;
        },
        targetsBySource(), nullptr, m_clock.today(), m_clock.now(), true);
}

// Gives target indexes by source index: if Field_2 feeds targets 0 and 4, entry 1 holds 0 and 4.
// This saves buildWith() comparing names for each line.
QList<QList<int>> ImportRun::targetsBySource() const
{
    QList<QList<int>> out(m_sources.size());
    for (int s = 0; s < m_sources.size(); ++s)
        for (int t = 0; t < m_targets.size(); ++t)
            if (m_targets[t].AssignedSource == m_sources[s].SourceName)
                out[s] << t;
    return out;
}

// Calls next for one column after another, in file order, and stores each value before asking for
// the following one. A line with too few fields ends the loop early and the remaining fields keep
// the values of a new People.
template <class Next>
People ImportRun::buildWith(Next next, const QList<QList<int>>& targetsOf, bool* cut, Date today,
                            Time now, bool derive) const
{
    People p;
    QStringView text;
    const auto& all = TransferFields::all();
    // In a run the target lists date from begin(), so the shorter length keeps both indexes in
    // range.
    const qsizetype sources = std::min(m_sources.size(), targetsOf.size());
    // Past the last column assigned nothing more is stored: the rest of the line is not read.
    qsizetype last = sources;
    // With 40 columns of which the second and fifth are assigned, last becomes 5 and 35 values are
    // never split off.
    while (last > 0 && targetsOf[last - 1].isEmpty())
        --last;
    for (qsizetype s = 0; s < last; ++s) {
        if (!next(text))
            break;
        const QList<int>& targets = targetsOf[s];
        // The value has already been taken from the line: an unassigned column must still be
        // consumed, or the next ones would shift.
        if (targets.isEmpty())
            continue;
        const ImportSourceEntry& source = m_sources[s];
        // A converting picture's value, worked out once for all the column's targets.
        std::optional<QVariant> parsed;
        if (converts(source.SourcePicture)) {
            bool ok = false;
            const QVariant value = Picture::parse(text.toString(), source.SourcePicture, &ok);
            // Text the picture cannot parse is stored as zero in each of the column's targets, and
            // the person is kept.
            parsed = ok ? value : QVariant(qint64(0));
        }
        for (int t : targets) {
            const TransferField& field = all[t];
            // A converted value goes in as it is. A text field takes the view directly, without an
            // extra string, and other types receive the text to convert themselves.
            if (parsed)
                field.store(p, *parsed);
            else if (field.info().isText())
                field.storeText(p, text);
            else
                field.store(p, text.toString());
            if (cut && field.info().type == FieldType::Memo && text.size() > kMemoSize)
                *cut = true;
        }
    }
    // The caller passes date and time, so a run can use one clock reading for many people.
    Derived::stamp(p, today, now);
    // A run passes false, since PeopleBatch::send() is given the same first of January and does
    // this work.
    if (derive) {
        Derived::daysOfYear(p, Dates::fromMdy(1, 1, Dates::year(today)));
        Derived::names(p);
    }
    return p;
}

// Reads one row ahead into m_pending. While m_hasPending is true, that person is in no batch yet
// and step() has to take it.
bool ImportRun::readPending()
{
    m_hasPending = readRow(m_line, m_cells);
    if (m_hasPending) {
        bool cut = false;
        if (m_recordMode) {
            qsizetype i = 0;
            m_pending = buildWith(
                [&](QStringView& text) {
                    if (i >= m_cells.size())
                        return false;
                    text = m_cells[i++];
                    return true;
                },
                m_targetsOf, &cut, m_today, m_now, false);
        } else {
            m_fields.reset(m_line);
            m_pending = buildWith(
                [&](QStringView& text) {
                    return m_fields.next(text, m_scratch) != CsvFieldReader::NoField;
                },
                m_targetsOf, &cut, m_today, m_now, false);
            // The line's buffer is the next line's: nothing else may hold it.
            m_fields.reset(QString());
        }
        // Counts people, not notes: someone with two overlong notes adds one.
        m_notesCut += cut ? 1 : 0;
    }
    // 5000 of 20000 bytes give 25. The value is capped at 100 and no longer recomputed once it
    // gets there.
    if (m_bytes > 0 && m_size > 0 && m_percent < 100)
        m_percent = int(qMin<qint64>(100, m_bytes * 100 / m_size));
    return m_hasPending;
}

ImportRun::Step ImportRun::begin(bool stripHeader)
{
    if (m_recordMode)
        m_records.rewind();
    else
        m_reader.rewind();
    // Fixes the assignments for the whole run: changes made to the targets after this take effect
    // at the next begin(). Both lists must be ready before the first row is read below.
    noteAssigned();
    m_targetsOf = targetsBySource();
    readClock();
    // Opening and browsing have counted bytes too, so the sum restarts before the header line is
    // read and includes it.
    m_bytes = 0;
    m_percent = 0;
    m_notesCut = 0;
    m_error.clear();
    if (stripHeader) {
        QString line;
        QStringList cells;
        // An empty file ends here, and one with nothing but a header ends at the read below.
        // Either gives Done, without any step().
        if (!readRow(line, cells))
            return m_error.isEmpty() ? Step::Done : Step::Failed;
    }
    if (!readPending())
        return m_error.isEmpty() ? Step::Done : Step::Failed;
    return Step::More;
}

// Sends up to maxPeople and is called again while it answers More. After a read error the people
// read before it are still sent, and then the answer is Failed.
ImportRun::Step ImportRun::step(int maxPeople)
{
    // The tick's people go in through the batch insert of every other bulk write (numbering,
    // derived fields, keys), in one transaction of their own.
    readClock();
    // The batch's list is the last tick's, its people gone and its room kept.
    QList<People>& batch = m_batch;
    batch.clear();
    batch.reserve(maxPeople);
    bool more = true;
    // The next person is read as soon as one is taken, so the end is noticed in the same step: 50
    // lines at 25 a step take two steps, not a third empty one.
    while (m_hasPending && batch.size() < maxPeople) {
        batch.append(std::move(m_pending));
        more = readPending();
    }
    // A recognised program's categories (Outlook's "Categories", Google's groups) join the
    // Category file, as a card's do.
    if (m_layout.recognised())
        for (People& p : batch)
            m_categories.keep(p);
    // The second test covers a call with nothing pending, where the loop did not run and more is
    // still true.
    const bool last = !more || !m_hasPending;
    if (!batch.isEmpty() || last) {
        // The batch is stored while the next one is read; the last one is waited for.
        BatchOutcome outcome;
        if (!batch.isEmpty())
            outcome = PeopleBatch::send(m_db, batch, Dates::fromMdy(1, 1, Dates::year(m_today)));
        // After a failure the batches still under way are waited for too, so that their people and
        // errors enter the totals before the run stops.
        if (last || !outcome.ok()) {
            const BatchOutcome rest = PeopleBatch::settle(m_db);
            outcome.stored += rest.stored;
            outcome.failed << rest.failed;
            outcome.errors << rest.errors;
            if (outcome.fatal.isEmpty())
                outcome.fatal = rest.fatal;
        }
        // Added before the failure is examined, so inserted() is right for a run that stopped
        // halfway.
        m_inserted += outcome.stored;
        if (!outcome.ok()) {
            m_failedOnInsert = true;
            // The first error stands for all. A fatal text replaces its wording but keeps its
            // table, and an error without a table is put down to People.
            m_insertError = outcome.errors.isEmpty() ? DbError{} : outcome.errors.first();
            if (!outcome.fatal.isEmpty())
                m_insertError.text = outcome.fatal;
            if (m_insertError.table.isEmpty())
                m_insertError.table = People::table().label();
            m_error = m_insertError.text;
            return Step::Failed;
        }
    }
    // Insert failures have returned above, so a text in m_error here comes from reading the file.
    if (last)
        return m_error.isEmpty() ? Step::Done : Step::Failed;
    return Step::More;
}

// The people of a tick are stamped with the time the tick began, read once: each reading of the
// local clock looks at the time zone file again.
void ImportRun::readClock()
{
    m_today = m_clock.today();
    m_now = m_clock.now();
}

qint64 ImportRun::inserted() const
{
    // With those a commit had answered before they were told of.
    return m_inserted + PeopleBatch::untoldStored(m_db);
}

// Set as lines are read, not as people are stored, so it can reach 100 before the last batch is
// in.
int ImportRun::percent() const
{
    return m_percent;
}

} // namespace kenby
