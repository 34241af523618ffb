#pragma once

#include "platform/ReportDefinition.h"

#include <QList>
#include <QPainter>
#include <QPointF>
#include <QString>

class QPagedPaintDevice;
class QPdfWriter;

namespace kenby {

class ReportPages;

// Paints finished report pages on any device: the preview, a printer, a PDF file.
namespace ReportRenderer {

// Paints one page with its top-left corner at the painter's origin, scaled so that the page's
// width in thousandths of an inch takes `pixelsPerInch` device pixels per inch.
void paintPage(QPainter& painter, const ReportPage& page, double pixelsPerInch);

// Paints pages one after another on a printer or PDF writer whose page is already set up, each
// as it comes, so that a report is printed while it is laid out and no page is kept.
class PageWriter {
public:
    // False with a reason when the device cannot be painted on.
    bool begin(QPagedPaintDevice& device, QString* error = nullptr);
    void add(const ReportPage& page);
    int pages() const { return m_pages; }
    bool end();

private:
    QPagedPaintDevice* m_device = nullptr;
    QPainter m_painter;
    QPointF m_shift;
    int m_pages = 0;
};

// Prints pages from..to (1-based, inclusive; 0 for all), reading them one at a time. False with a
// reason when the device cannot be painted on or a page cannot be read.
bool print(QPagedPaintDevice& device, const ReportPages& pages, int from = 0, int to = 0,
           QString* error = nullptr);

// Sets a PDF writer up for a report: US-letter pages (or the report's size) titled as the report.
void setUpPdf(QPdfWriter& writer, const ReportDefinition& definition);

// Writes the pages to a PDF file of the report's pages titled as the report.
bool writePdf(const QString& path, const ReportDefinition& definition, const ReportPages& pages,
              QString* error = nullptr);

} // namespace ReportRenderer

} // namespace kenby
