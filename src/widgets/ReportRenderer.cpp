/*
 * Draws report pages, laid out in thousandths of an inch, on any paint device. paintPage() draws
 * one page at a given scale and serves the screen as well as paper. PageWriter puts pages on a
 * paged device and needs begin(), then add() for each page, then end(). print() drives it over a
 * range of pages read one by one, and writePdf() runs print() on a PDF writer over a file that
 * replaces the target only on success.
 */
#include "widgets/ReportRenderer.h"

#include "platform/ReportPages.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <vector>

namespace kenby::ReportRenderer {

namespace {

// Fonts sized so that, with one unit a thousandth of an inch, their points come out right on a
// device of any resolution.
class FontCache {
public:
    // Qt turns points into pixels by dpi / 72, and this factor cancels the dpi. At 96 dpi, 12
    // points become 125, which Qt makes 166.7 units: a sixth of an inch, as 12 points should be.
    explicit FontCache(double logicalDpi)
        : m_scale(1000.0 / logicalDpi)
    {
    }
    // The reference holds only until the next call that adds a font, since the vector may move its
    // elements.
    const QFont& font(const ReportFont& f)
    {
        for (const auto& e : m_fonts)
            if (e.first == f)
                return e.second;
        QFont q = f.toQFont();
        q.setPointSizeF(f.points * m_scale);
        m_fonts.emplace_back(f, q);
        return m_fonts.back().second;
    }

private:
    double m_scale;
    std::vector<std::pair<ReportFont, QFont>> m_fonts;
};

Qt::Alignment alignment(ReportAlign a)
{
    switch (a) {
    case ReportAlign::Right:
        return Qt::AlignRight;
    case ReportAlign::Center:
        return Qt::AlignHCenter;
    case ReportAlign::Left:
        break;
    }
    return Qt::AlignLeft;
}

} // namespace

void paintPage(QPainter& painter, const ReportPage& page, double pixelsPerInch)
{
    painter.save();
    // From here on, one unit is a thousandth of an inch: at 96 pixels per inch, x = 1000 lands on
    // pixel 96. The caller's transform stays in effect beneath and comes back with restore().
    painter.scale(pixelsPerInch / 1000.0, pixelsPerInch / 1000.0);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Takes the device's own dpi, not pixelsPerInch: Qt sizes fonts by the former, and the zoom is
    // already in the painter's scale.
    FontCache fonts(painter.device()->logicalDpiY());
    const QPen line(Qt::black, 10);
    const ReportFont* current = nullptr;
    painter.setPen(line);
    for (const PlacedItem& item : page.items) {
        switch (item.kind) {
        case ReportItemKind::Text:
            // Items in a row with the same font skip the lookup and setFont. The pointer leads
            // into page.items, which does not change during the loop.
            if (!current || !(*current == item.font)) {
                painter.setFont(fonts.font(item.font));
                current = &item.font;
            }
            painter.drawText(QRectF(item.rect),
                             alignment(item.align) | Qt::AlignTop | Qt::TextSingleLine |
                                 Qt::TextDontClip,
                             item.text);
            break;
        case ReportItemKind::Line:
            // QRect::bottomRight() lies one unit short, so the end is built from the size: a width
            // of 1000 from x = 0 ends at 1000, not 999.
            painter.drawLine(item.rect.topLeft(),
                             item.rect.topLeft() + QPoint(item.rect.width(), item.rect.height()));
            break;
        case ReportItemKind::Box:
            painter.setPen(item.outline ? line : QPen(Qt::NoPen));
            painter.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
            painter.drawRect(item.rect);
            // Later lines and texts count on the black pen, which a box without an outline has
            // taken away.
            painter.setPen(line);
            painter.setBrush(Qt::NoBrush);
            break;
        }
    }
    painter.restore();
}

// The device is not owned and must live until end(). A non-null m_device marks the writer as
// begun.
bool PageWriter::begin(QPagedPaintDevice& device, QString* error)
{
    m_device = &device;
    m_pages = 0;
    if (!m_painter.begin(&device)) {
        if (error)
            *error = QStringLiteral("The printer could not be started.");
        m_device = nullptr;
        return false;
    }
    // The page's corner, not the printable area's, is where the layout's positions count from.
    const QRectF paper = device.pageLayout().fullRectPixels(device.logicalDpiX());
    const QRectF paint = device.pageLayout().paintRectPixels(device.logicalDpiX());
    // With printable margins of 300 pixels this is (-300, -300), which moves the origin back to
    // the paper's corner; without margins it is zero.
    m_shift = paper.topLeft() - paint.topLeft();
    return true;
}

void PageWriter::add(const ReportPage& page)
{
    if (!m_device)
        return;
    // Beginning the painter has already opened the first page, so a new one is started only from
    // the second on.
    if (m_pages > 0)
        m_device->newPage();
    m_painter.save();
    m_painter.translate(m_shift);
    paintPage(m_painter, page, m_device->logicalDpiX());
    m_painter.restore();
    ++m_pages;
}

// False when begin() did not succeed or the writer has already ended.
bool PageWriter::end()
{
    if (!m_device)
        return false;
    m_device = nullptr;
    return m_painter.end();
}

bool print(QPagedPaintDevice& device, const ReportPages& pages, int from, int to, QString* error)
{
    // Zero or less leaves that end open, and the last page is capped: on 7 pages, 0 to 0 prints 1
    // to 7, and 5 to 99 prints 5 to 7.
    if (from <= 0)
        from = 1;
    if (to <= 0 || to > pages.count())
        to = pages.count();
    PageWriter writer;
    if (!writer.begin(device, error))
        return false;
    for (int n = from; n <= to; ++n) {
        const std::optional<ReportPage> page = pages.page(n);
        if (!page) {
            // The painter is ended before leaving, with the pages added so far on the device.
            writer.end();
            if (error)
                *error = pages.error();
            return false;
        }
        writer.add(*page);
    }
    return writer.end();
}

void setUpPdf(QPdfWriter& writer, const ReportDefinition& definition)
{
    writer.setTitle(definition.title);
    writer.setCreator(QStringLiteral("Kenby"));
    writer.setResolution(1200);
    // Page sizes turn from thousandths into inches, 8500 into 8.5. With no margins the printable
    // area is the whole page, so PageWriter shifts nothing.
    writer.setPageLayout(
        QPageLayout(QPageSize(QSizeF(definition.pageWidth / 1000.0, definition.pageHeight / 1000.0),
                              QPageSize::Inch),
                    QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

bool writePdf(const QString& path, const ReportDefinition& definition, const ReportPages& pages,
              QString* error)
{
    // Written beside the target and renamed over it when whole: a failure leaves a file that was
    // there as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QString why;
    bool ok = false;
    {
        // The inner block destroys the writer before the file under it is committed.
        QPdfWriter writer(&file);
        setUpPdf(writer, definition);
        ok = print(writer, pages, 0, 0, &why);
    }
    // commit() runs only after a clean print, because it is the step that replaces the target.
    if (ok && file.error() == QFileDevice::NoError && file.commit())
        return true;
    // A reason given by print() comes first, then the file's own, then a general one.
    if (why.isEmpty())
        why = file.errorString().isEmpty() ? QStringLiteral("The file could not be written.")
                                           : file.errorString();
    file.cancelWriting();
    if (error)
        *error = why;
    return false;
}

} // namespace kenby::ReportRenderer
