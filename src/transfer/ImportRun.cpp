#include "transfer/ImportRun.h"

#include "data/Derived.h"
#include "data/PeopleBatch.h"
#include "platform/Clock.h"
#include "platform/Picture.h"
#include "transfer/CsvFieldReader.h"
#include "transfer/TransferError.h"
#include "transfer/TransferFields.h"

#include <cerrno>

namespace kenby {

namespace {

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

bool converts(const QString& picture)
{
    if (picture.size() < 2)
        return true;
    const QChar type = picture.at(1).toUpper();
    return type != QLatin1Char('S') && type != QLatin1Char('N');
}

} // namespace

BulkWrites::BulkWrites(Database& db)
    : m_db(db)
{
    m_active = db.beginBulk();
}

BulkWrites::~BulkWrites()
{
    if (m_active)
        m_db.endBulk();
}

void ImportSourceEntry::setPicture(const QString& picture)
{
    SourcePicture = picture;
    PictureText = pictureText(picture);
}

ImportRun::ImportRun(Database& db, const Clock& clock)
    : m_db(db)
    , m_clock(clock)
{
    for (const auto& f : TransferFields::all())
        m_targets.append({f.target, QString(), QString()});
}

ImportRun::~ImportRun() = default;

ImportRun::OpenResult ImportRun::open(const QString& path)
{
    m_path = path;
    m_file.setFileName(path);
    errno = 0;
    if (!m_file.open(QIODevice::ReadOnly)) {
        m_error = TransferError::text(errno, m_file.errorString());
        return OpenResult::CannotOpen;
    }
    m_size = m_file.size();
    if (m_size == 0)
        return OpenResult::Empty;
    m_reader.setDevice(&m_file);

    QString line;
    if (!readLine(line))
        return m_error.isEmpty() ? OpenResult::NoField : OpenResult::NotText;
    CsvFieldReader fields(line);
    QString value;
    for (int n = 1; fields.next(value) != CsvFieldReader::NoField; ++n) {
        ImportSourceEntry e;
        e.SourceName = QStringLiteral("Field_") + QString::number(n);
        e.SampleValue = value.left(100);
        e.setPicture(QStringLiteral("@S1000"));
        m_sources.append(e);
    }
    if (m_sources.isEmpty())
        return OpenResult::NoField;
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
    m_reader.rewind();
    readLine(line);
    m_record = 1;
    m_atEnd = false;
    return OpenResult::Opened;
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
    const QString line = QString::number(m_reader.lineNumber() + 1);
    switch (status) {
    case CsvLineReader::Status::ReadError:
        m_error = TransferError::text(errno ? errno : 5, m_reader.errorString());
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
    if (!readLine(line)) {
        m_atEnd = true;
        return false;
    }
    ++m_record;
    CsvFieldReader fields(line);
    QString value;
    for (auto& source : m_sources) {
        if (fields.next(value) == CsvFieldReader::NoField)
            break;
        source.SampleValue = value.left(100);
    }
    return true;
}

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

People ImportRun::build(const QString& line) const
{
    People p;
    CsvFieldReader fields(line);
    QString text;
    const auto& all = TransferFields::all();
    for (const auto& source : m_sources) {
        if (fields.next(text) == CsvFieldReader::NoField)
            break;
        QVariant value = text;
        bool converted = false;
        for (int t = 0; t < m_targets.size(); ++t) {
            if (m_targets[t].AssignedSource != source.SourceName)
                continue;
            if (!converted && converts(source.SourcePicture)) {
                bool ok = false;
                const QVariant parsed = Picture::parse(text, source.SourcePicture, &ok);
                value = ok ? parsed : QVariant(qint64(0));
            }
            converted = true;
            all[t].store(p, value);
        }
    }
    const Date today = m_clock.today();
    Derived::daysOfYear(p, Dates::fromMdy(1, 1, Dates::year(today)));
    Derived::stamp(p, today, m_clock.now());
    Derived::names(p);
    return p;
}

bool ImportRun::readPending()
{
    QString line;
    m_hasPending = readLine(line);
    if (m_hasPending)
        m_pending = build(line);
    if (m_bytes > 0 && m_size > 0 && m_percent < 100)
        m_percent = int(qMin<qint64>(100, m_bytes * 100 / m_size));
    return m_hasPending;
}

ImportRun::Step ImportRun::begin(bool stripHeader)
{
    m_reader.rewind();
    m_bytes = 0;
    m_percent = 0;
    m_error.clear();
    if (stripHeader) {
        QString line;
        if (!readLine(line))
            return m_error.isEmpty() ? Step::Done : Step::Failed;
    }
    if (!readPending())
        return m_error.isEmpty() ? Step::Done : Step::Failed;
    return Step::More;
}

ImportRun::Step ImportRun::step(int maxPeople)
{
    // The tick's people go in through the batch insert of every other bulk write (numbering,
    // derived fields, keys), in one transaction of their own.
    QList<People> batch;
    bool more = true;
    while (m_hasPending && batch.size() < maxPeople) {
        batch.append(m_pending);
        more = readPending();
    }
    if (!batch.isEmpty()) {
        const Date today = m_clock.today();
        const BatchOutcome outcome =
            PeopleBatch::insert(m_db, batch, Dates::fromMdy(1, 1, Dates::year(today)));
        m_inserted += outcome.stored;
        if (!outcome.ok()) {
            m_failedOnInsert = true;
            m_insertError = outcome.errors.isEmpty() ? DbError{} : outcome.errors.first();
            if (!outcome.fatal.isEmpty())
                m_insertError.text = outcome.fatal;
            if (m_insertError.table.isEmpty())
                m_insertError.table = People::table().label();
            m_error = m_insertError.text;
            return Step::Failed;
        }
    }
    if (!more || !m_hasPending)
        return m_error.isEmpty() ? Step::Done : Step::Failed;
    return Step::More;
}

int ImportRun::percent() const
{
    return m_percent;
}

} // namespace kenby
