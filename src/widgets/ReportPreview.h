#pragma once

#include "platform/ReportDefinition.h"
#include "platform/ReportPages.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;

namespace kenby {

class FileChooser;
class Prompter;
class ReportPageView;

// The print preview of a finished report: pages one at a time, zoom to the width, to the whole
// page or in steps, print through the print dialog, save as PDF. Only the page shown is held; the
// others are read from the report's pages when they are shown or printed.
class ReportPreview final : public QWidget {
    Q_OBJECT
public:
    enum class Fit { Width, Page, None };

    ReportPreview(ReportDefinition definition, ReportPages pages, Prompter& prompter,
                  FileChooser& files, QWidget* parent = nullptr);
    ~ReportPreview() override;

    int pageCount() const { return m_pages.count(); }
    int currentPage() const { return m_current; } // from 1
    void showPage(int number);
    // A zoom factor (1 = actual size), or a fit that follows the window's size.
    void setZoom(double factor);
    void setFit(Fit fit);
    Fit fit() const { return m_fit; }
    double zoom() const { return m_zoom; }
    void zoomIn();
    void zoomOut();
    // Through the print dialog, on the printer of the print set-up.
    void print();
    // Asks for a file and writes the pages to it; the file's name, or empty when cancelled.
    QString saveAsPdf();
    const ReportPages& pages() const { return m_pages; }
    const ReportDefinition& definition() const { return m_definition; }

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyZoom();
    void updateControls();

    ReportDefinition m_definition;
    ReportPages m_pages;
    ReportPage m_shown; // the current page, read from m_pages
    int m_shownNumber = 0;
    Prompter& m_prompter;
    FileChooser& m_files;
    int m_current = 1;
    double m_zoom = 1.0;
    Fit m_fit = Fit::Page;
    bool m_fitting = false;
    QScrollArea* m_scroll = nullptr;
    ReportPageView* m_view = nullptr;
    QLabel* m_pageText = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QToolButton* m_first = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_last = nullptr;
};

} // namespace kenby
