/*
 * Keeps finished report pages either in a list in memory or, when a Spool is present, as
 * compressed records written one after another to a temporary file. append() packs a page and
 * notes the offset where its record starts; page() finds the record by that offset, unpacks it and
 * holds it among the pages last read. Fonts are stored in the records only as indexes into a table
 * in memory, so the file can be read only by the Spool that wrote it.
 */
#include "platform/ReportPages.h"

#include <QDataStream>
#include <QDir>
#include <QTemporaryFile>

#include <algorithm>
#include <vector>

namespace kenby {

namespace {

// Pages kept decoded: the one shown and those either side of it.
constexpr int kDecoded = 4;
// Fast compression: a page of names packs to about a quarter, at little cost beside its layout.
constexpr int kCompression = 1;

} // namespace

// The temporary file is not opened here but by the first append(), so a report without pages
// leaves nothing on the disk.
struct ReportPages::Spool {
    QTemporaryFile file;
    QList<qint64> offsets; // where each page's record starts; the file's end closes the last
    QList<ReportFont> fonts;
    // The pages last read, newest last.
    mutable std::vector<std::pair<int, ReportPage>> decoded;

    Spool()
        : file(QDir::tempPath() + QStringLiteral("/kenby-report-XXXXXX.pages"))
    {
    }

    // Gives the font's place in the table, adding it on first use. Entries are never removed or
    // reordered, because records already written refer to them by index.
    quint16 fontIndex(const ReportFont& font)
    {
        const qsizetype i = fonts.indexOf(font);
        if (i >= 0)
            return quint16(i);
        fonts.append(font);
        return quint16(fonts.size() - 1);
    }

    // The order and the integer widths of the fields must match decode() exactly, since the record
    // carries no field names or types.
    QByteArray encode(const ReportPage& page)
    {
        QByteArray raw;
        QDataStream out(&raw, QIODevice::WriteOnly);
        out << qint32(page.number) << qint32(page.items.size());
        for (const PlacedItem& i : page.items) {
            // An invalid colour means no fill, but rgba() returns a number for it as well, so a
            // separate flag tells the two apart.
            out << quint8(i.kind) << qint32(i.rect.x()) << qint32(i.rect.y())
                << qint32(i.rect.width()) << qint32(i.rect.height()) << i.text << fontIndex(i.font)
                << quint8(i.align) << quint8(i.fill.isValid()) << quint32(i.fill.rgba())
                << quint8(i.outline);
        }
        return qCompress(raw, kCompression);
    }

    // Empty when the record ends too early, has a negative item count or refers to a font that is
    // not in the table.
    std::optional<ReportPage> decode(const QByteArray& packed) const
    {
        const QByteArray raw = qUncompress(packed);
        QDataStream in(raw);
        ReportPage page;
        qint32 number = 0, n = 0;
        in >> number >> n;
        if (in.status() != QDataStream::Ok || n < 0)
            return std::nullopt;
        page.number = number;
        page.items.reserve(n);
        for (qint32 k = 0; k < n; ++k) {
            PlacedItem i;
            quint8 kind = 0, align = 0, filled = 0, outline = 0;
            qint32 x = 0, y = 0, w = 0, h = 0;
            quint16 font = 0;
            quint32 fill = 0;
            in >> kind >> x >> y >> w >> h >> i.text >> font >> align >> filled >> fill >> outline;
            if (in.status() != QDataStream::Ok || font >= fonts.size())
                return std::nullopt;
            i.kind = ReportItemKind(kind);
            i.rect = QRect(x, y, w, h);
            i.font = fonts.at(font);
            i.align = ReportAlign(align);
            if (filled)
                i.fill = QColor::fromRgba(fill);
            i.outline = outline != 0;
            page.items.append(std::move(i));
        }
        return page;
    }
};

ReportPages::ReportPages(QList<ReportPage> pages)
    : m_memory(std::move(pages))
{
}

ReportPages ReportPages::spooled()
{
    ReportPages pages;
    pages.m_spool = std::make_unique<Spool>();
    return pages;
}

// These are defined here because destroying or replacing the unique_ptr needs the complete Spool,
// which the header only declares.
ReportPages::ReportPages(ReportPages&&) noexcept = default;
ReportPages& ReportPages::operator=(ReportPages&&) noexcept = default;
ReportPages::~ReportPages() = default;

bool ReportPages::append(const ReportPage& page)
{
    if (!m_spool) {
        m_memory.append(page);
        return true;
    }
    Spool& s = *m_spool;
    if (!s.file.isOpen() && !s.file.open()) {
        m_error = QStringLiteral("The report's pages could not be kept in %1: %2")
                      .arg(QDir::toNativeSeparators(QDir::tempPath()), s.file.errorString());
        return false;
    }
    const QByteArray packed = s.encode(page);
    // The first record starts at 0 and later ones at the file's end. The offset joins the list
    // only after the write and flush succeed, so count() leaves out a page that failed.
    const qint64 at = s.offsets.isEmpty() ? 0 : s.file.size();
    if (!s.file.seek(at) || s.file.write(packed) != packed.size() || !s.file.flush()) {
        m_error = QStringLiteral("The report's pages could not be kept in %1: %2")
                      .arg(QDir::toNativeSeparators(s.file.fileName()), s.file.errorString());
        // What was half written is cut off, so that the pages before stay whole.
        s.file.resize(at);
        return false;
    }
    s.offsets.append(at);
    return true;
}

int ReportPages::count() const
{
    return int(m_spool ? m_spool->offsets.size() : m_memory.size());
}

std::optional<ReportPage> ReportPages::page(int number) const
{
    if (number < 1 || number > count())
        return std::nullopt;
    if (!m_spool)
        return m_memory.at(number - 1);
    Spool& s = *m_spool;
    // A page found here moves to the back, so the front is the one unused for longest. With 1, 2,
    // 3, 4 held, reading 2 gives 1, 3, 4, 2, and reading 5 then drops 1.
    for (auto it = s.decoded.begin(); it != s.decoded.end(); ++it)
        if (it->first == number) {
            // Most recently used last.
            std::rotate(it, it + 1, s.decoded.end());
            return s.decoded.back().second;
        }
    const qint64 at = s.offsets.at(number - 1);
    // A record runs up to the start of the next. With offsets 0, 900 and 2000 in a file of 2600
    // bytes, page 2 is bytes 900 to 2000 and page 3 is the last 600.
    const qint64 end = number < s.offsets.size() ? s.offsets.at(number) : s.file.size();
    std::optional<ReportPage> page;
    if (s.file.seek(at)) {
        const QByteArray packed = s.file.read(end - at);
        if (packed.size() == end - at)
            page = s.decode(packed);
    }
    // Later writes go to the end again.
    s.file.seek(s.file.size());
    if (!page) {
        m_error = QStringLiteral("Page %1 of the report could not be read back from %2.")
                      .arg(number)
                      .arg(QDir::toNativeSeparators(s.file.fileName()));
        return std::nullopt;
    }
    if (s.decoded.size() >= kDecoded)
        s.decoded.erase(s.decoded.begin());
    s.decoded.emplace_back(number, *page);
    return page;
}

qint64 ReportPages::spooledBytes() const
{
    return m_spool && m_spool->file.isOpen() ? m_spool->file.size() : 0;
}

} // namespace kenby
