#pragma once

#include "platform/ReportDefinition.h"

#include <QList>
#include <QString>

class QPagedPaintDevice;
class QPainter;
class QPrinter;

namespace kenby {

// Paints finished report pages on any device: the preview, a printer, a PDF file.
namespace ReportRenderer {

// Paints one page with its top-left corner at the painter's origin, scaled so that the page's
// width in thousandths of an inch takes `pixelsPerInch` device pixels per inch.
void paintPage(QPainter& painter, const ReportPage& page, double pixelsPerInch);

// Prints pages from..to (1-based, inclusive; 0 for all) on a printer or PDF writer whose page is
// already set up. False with a reason when the device cannot be painted on.
bool print(QPagedPaintDevice& device, const QList<ReportPage>& pages, int from = 0, int to = 0,
           QString* error = nullptr);

// Writes the pages to a PDF file of US-letter pages titled as the report.
bool writePdf(const QString& path, const ReportDefinition& definition,
              const QList<ReportPage>& pages, QString* error = nullptr);

} // namespace ReportRenderer

} // namespace kenby
