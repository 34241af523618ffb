/*
 * Shows a report one page at a time and lets the user zoom, print or save it. Paging, zooming,
 * fitting and resizing all lead to applyZoom(), which works out the scale, reads the page if its
 * number changed, hands it to the page view and brings the controls up to date. The view holds
 * only a pointer to m_shown, so the page must be replaced there and the view told through
 * setPage(). Printing and saving don't use m_shown: they pass m_pages to ReportRenderer, which
 * reads the pages again.
 */
#include "widgets/ReportPreview.h"

#include "platform/FileChooser.h"
#include "platform/Prompter.h"
#include "widgets/PrinterSetup.h"
#include "widgets/ReportRenderer.h"
#include "widgets/Resources.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kenby {

namespace {

// Must stay in ascending order: zoomIn() and zoomOut() take the first step past the current zoom,
// and setZoom() uses the two ends as its limits.
const double kSteps[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
constexpr int kMargin = 12; // grey around the page

} // namespace

// One page on white paper, at the preview's zoom.
class ReportPageView final : public QWidget {
public:
    explicit ReportPageView(QWidget* parent)
        : QWidget(parent)
    {
        // Qt does not erase the background first, so paintEvent has to cover the whole widget,
        // which its first fill does.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    // Paper sizes are in thousandths of an inch: 8500 x 11000 at 96 pixels per inch gives 816 x
    // 1056 pixels, and 840 x 1080 with the margins. The page is not copied and must stay alive
    // until another is set.
    void setPage(const ReportPage* page, QSize paper, double pixelsPerInch)
    {
        m_page = page;
        m_paper = paper;
        m_ppi = pixelsPerInch;
        const QSize px(int(std::ceil(paper.width() * m_ppi / 1000.0)),
                       int(std::ceil(paper.height() * m_ppi / 1000.0)));
        setFixedSize(px + QSize(2 * kMargin, 2 * kMargin));
        // A new page at the same zoom leaves the size as it was, so the repaint has to be asked
        // for.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Dark));
        const QRect paper(kMargin, kMargin, width() - 2 * kMargin, height() - 2 * kMargin);
        p.fillRect(paper.translated(3, 3), Qt::darkGray);
        p.fillRect(paper, Qt::white);
        // Without a page the sheet stays blank.
        if (!m_page)
            return;
        p.translate(paper.topLeft());
        // Set after the translation, so the clip counts from the paper's corner; items reaching
        // past the page do not paint over the grey border.
        p.setClipRect(QRect(QPoint(0, 0), paper.size()));
        ReportRenderer::paintPage(p, *m_page, m_ppi);
    }

private:
    const ReportPage* m_page = nullptr;
    QSize m_paper;
    double m_ppi = 96;
};

namespace {

// Without an icon the button shows its text. With one, the text is shown only if withText is set.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& text, const QString& tip,
                        const QString& icon = {}, bool withText = false)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(tip);
    if (!icon.isEmpty()) {
        b->setIcon(Resources::icon(icon));
        b->setToolButtonStyle(withText ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    }
    b->setAutoRaise(true);
    return b;
}

} // namespace

// The definition and the pages are moved into the members, so the body must read m_definition and
// not the emptied parameter. The prompter and file chooser are kept as references and must outlive
// the preview.
ReportPreview::ReportPreview(ReportDefinition definition, ReportPages pages, Prompter& prompter,
                             FileChooser& files, QWidget* parent)
    : QWidget(parent)
    , m_definition(std::move(definition))
    , m_pages(std::move(pages))
    , m_prompter(prompter)
    , m_files(files)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(m_definition.title.isEmpty() ? QStringLiteral("Print Preview")
                                                : m_definition.title);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 4, 2);
    m_first = toolButton(this, "PreviewFirst", QStringLiteral("|<"), QStringLiteral("First page"),
                         QStringLiteral("first"));
    m_previous = toolButton(this, "PreviewPrevious", QStringLiteral("<"),
                            QStringLiteral("Previous page"), QStringLiteral("prior-page"));
    m_pageText = new QLabel(this);
    m_pageText->setObjectName(QStringLiteral("PreviewPage"));
    m_next = toolButton(this, "PreviewNext", QStringLiteral(">"), QStringLiteral("Next page"),
                        QStringLiteral("next-page"));
    m_last = toolButton(this, "PreviewLast", QStringLiteral(">|"), QStringLiteral("Last page"),
                        QStringLiteral("last"));
    auto* out = toolButton(this, "PreviewZoomOut", QStringLiteral("-"), QStringLiteral("Zoom out"));
    auto* in = toolButton(this, "PreviewZoomIn", QStringLiteral("+"), QStringLiteral("Zoom in"));
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("PreviewZoom"));
    // The two fits must stay at index 0 and 1: the activated handler and updateControls() count on
    // it.
    m_zoomBox->addItem(QStringLiteral("Fit Width"));
    m_zoomBox->addItem(QStringLiteral("Fit Page"));
    // Each step carries its factor as item data, which the handler passes to setZoom() and
    // updateControls() searches for.
    for (double s : kSteps)
        m_zoomBox->addItem(QStringLiteral("%1%").arg(qRound(s * 100)), s);
    auto* printButton =
        toolButton(this, "PreviewPrint", QStringLiteral("&Print..."),
                   QStringLiteral("Print the report"), QStringLiteral("printer"), true);
    auto* pdfButton = toolButton(this, "PreviewSavePdf", QStringLiteral("Save as P&DF..."),
                                 QStringLiteral("Save the report as a PDF file"));
    auto* closeButton = toolButton(this, "PreviewClose", QStringLiteral("&Close"),
                                   QStringLiteral("Close"), QStringLiteral("exit"), true);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_first, m_previous, m_pageText, m_next, m_last})
        bar->addWidget(w);
    bar->addSpacing(12);
    bar->addWidget(out);
    bar->addWidget(m_zoomBox);
    bar->addWidget(in);
    bar->addSpacing(12);
    bar->addWidget(printButton);
    bar->addWidget(pdfButton);
    bar->addStretch();
    bar->addWidget(closeButton);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("PreviewArea"));
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new ReportPageView(m_scroll);
    m_scroll->setWidget(m_view);
    // A fit follows the room the page has, which the scroll area knows only once laid out.
    m_scroll->viewport()->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);

    connect(m_first, &QToolButton::clicked, this, [this] { showPage(1); });
    connect(m_previous, &QToolButton::clicked, this, [this] { showPage(m_current - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { showPage(m_current + 1); });
    connect(m_last, &QToolButton::clicked, this, [this] { showPage(pageCount()); });
    connect(in, &QToolButton::clicked, this, &ReportPreview::zoomIn);
    connect(out, &QToolButton::clicked, this, &ReportPreview::zoomOut);
    connect(printButton, &QToolButton::clicked, this, &ReportPreview::print);
    connect(pdfButton, &QToolButton::clicked, this, [this] { saveAsPdf(); });
    connect(closeButton, &QToolButton::clicked, this, &QWidget::close);
    // activated comes only from the user's choice, not from setCurrentIndex(), so updateControls()
    // can select an item without starting another zoom.
    connect(m_zoomBox, &QComboBox::activated, this, [this](int index) {
        if (index == 0)
            setFit(Fit::Width);
        else if (index == 1)
            setFit(Fit::Page);
        else
            setZoom(m_zoomBox->itemData(index).toDouble());
    });
    auto key = [this](QKeySequence seq, auto slot) {
        auto* s = new QShortcut(seq, this);
        // The keys work only while the focus is in the preview or one of its children, so they do
        // not act on the rest of a window that holds it.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    key(QKeySequence(Qt::Key_PageDown), [this] { showPage(m_current + 1); });
    key(QKeySequence(Qt::Key_PageUp), [this] { showPage(m_current - 1); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { showPage(1); });
    key(QKeySequence(Qt::CTRL | Qt::Key_End), [this] { showPage(pageCount()); });
    key(QKeySequence::ZoomIn, [this] { zoomIn(); });
    key(QKeySequence::ZoomOut, [this] { zoomOut(); });
    key(QKeySequence::Print, [this] { print(); });

    // Has to come last, since it uses the page view, the scroll area and the controls made above.
    showPage(1);
}

ReportPreview::~ReportPreview() = default;

QSize ReportPreview::sizeHint() const
{
    return {820, 900};
}

void ReportPreview::showPage(int number)
{
    // Callers may pass a number off either end, as the page keys do on the first and last page. An
    // empty report gives page 1, which also keeps the upper bound from falling below the lower.
    m_current = std::clamp(number, 1, std::max(1, pageCount()));
    applyZoom();
    m_scroll->verticalScrollBar()->setValue(0);
}

void ReportPreview::setZoom(double factor)
{
    m_fit = Fit::None;
    // Limits a chosen zoom to 0.25 to 4, so 10 becomes 4. A fit is not held to these limits,
    // because applyZoom() sets m_zoom itself.
    m_zoom = std::clamp(factor, kSteps[0], kSteps[std::size(kSteps) - 1]);
    applyZoom();
}

void ReportPreview::setFit(Fit fit)
{
    m_fit = fit;
    applyZoom();
}

// Goes to the next larger step, also from a fitted zoom in between: 0.87 goes to 1.0, and 1.0 to
// 1.25. The small tolerance keeps a zoom that is a rounding error below a step from stopping at
// that step. At 4.0 or above nothing changes, and a fit stays in force.
void ReportPreview::zoomIn()
{
    for (double s : kSteps)
        if (s > m_zoom + 0.001) {
            setZoom(s);
            return;
        }
}

void ReportPreview::zoomOut()
{
    // Searched from the largest down, so the first match is the nearest smaller step: 0.87 goes to
    // 0.75. At 0.25 or below nothing changes.
    for (auto it = std::rbegin(kSteps); it != std::rend(kSteps); ++it)
        if (*it < m_zoom - 0.001) {
            setZoom(*it);
            return;
        }
}

// Needed after a change of page, zoom, fit or room. With a fit, m_zoom is the result; without one,
// it is the input set by setZoom().
void ReportPreview::applyZoom()
{
    const double dpi = m_view->logicalDpiX();
    const double inchesWide = m_definition.pageWidth / 1000.0;
    const double inchesHigh = m_definition.pageHeight / 1000.0;
    const QSize room = m_scroll->viewport()->size() - QSize(2 * kMargin, 2 * kMargin);
    // Room for the vertical scroll bar is taken off whether or not it shows, so its coming and
    // going does not change the fit. With 816 pixels of room, a 16-pixel bar and an 8.5-inch page
    // at 96 dpi, the zoom is 800 / 816, about 0.98.
    if (m_fit == Fit::Width)
        m_zoom = std::max(0.1, (room.width() - m_scroll->verticalScrollBar()->sizeHint().width()) /
                                   (inchesWide * dpi));
    else if (m_fit == Fit::Page)
        m_zoom = std::max(
            0.1, std::min(room.width() / (inchesWide * dpi), room.height() / (inchesHigh * dpi)));
    // m_shownNumber starts at 0, which no page has, so the first call always reads. It is set
    // before the read, so a page that fails is reported once and not again at each zoom or resize;
    // an empty page stands in for it.
    if (m_shownNumber != m_current) {
        m_shownNumber = m_current;
        std::optional<ReportPage> read = m_pages.page(m_current);
        if (!read && pageCount() > 0)
            m_prompter.inform(QStringLiteral("Print Preview"), m_pages.error());
        m_shown = read.value_or(ReportPage{});
    }
    const ReportPage* page = pageCount() > 0 ? &m_shown : nullptr;
    m_view->setPage(page, QSize(m_definition.pageWidth, m_definition.pageHeight), m_zoom * dpi);
    updateControls();
}

void ReportPreview::updateControls()
{
    // An empty report reads "Page 1 of 0" and has all four page buttons disabled.
    m_pageText->setText(QStringLiteral("Page %1 of %2").arg(m_current).arg(pageCount()));
    m_first->setEnabled(m_current > 1);
    m_previous->setEnabled(m_current > 1);
    m_next->setEnabled(m_current < pageCount());
    m_last->setEnabled(m_current < pageCount());
    if (m_fit == Fit::Width)
        m_zoomBox->setCurrentIndex(0);
    else if (m_fit == Fit::Page)
        m_zoomBox->setCurrentIndex(1);
    else {
        // The factor is found by its item data: 1.0 is at index 5, after the two fits and three
        // smaller steps.
        const int i = m_zoomBox->findData(m_zoom);
        if (i >= 0)
            m_zoomBox->setCurrentIndex(i);
        else
            m_zoomBox->setEditText(QStringLiteral("%1%").arg(qRound(m_zoom * 100)));
    }
}

bool ReportPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && m_fit != Fit::None &&
        !m_fitting) {
        // Fitting can add or remove a scroll bar, which resizes the viewport once more.
        m_fitting = true;
        // The viewport already has its new size when the event arrives, so the fit is worked out
        // from the current room. The event is still passed on below.
        applyZoom();
        m_fitting = false;
    }
    return QWidget::eventFilter(watched, event);
}

void ReportPreview::print()
{
    // This is the shared printer, so what the user picks in this dialog also holds for later
    // reports.
    QPrinter& printer = PrinterSetup::printer();
    printer.setDocName(m_definition.title);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Print"));
    dialog.setMinMax(1, std::max(1, pageCount()));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Zero for both means the whole report to ReportRenderer::print; only a page range or the
    // current page replaces them.
    int from = 0, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        from = to = m_current;
    }
    QString error;
    if (!ReportRenderer::print(printer, m_pages, from, to, &error))
        m_prompter.inform(QStringLiteral("Print"), error);
}

// The result is also empty when writing fails, after the user has been told why. The PDF holds the
// whole report, whatever page is shown.
QString ReportPreview::saveAsPdf()
{
    FileRequest request;
    request.title = QStringLiteral("Save Report as PDF");
    request.filters = {QStringLiteral("PDF files (*.pdf)"), QStringLiteral("All files (*)")};
    request.defaultSuffix = QStringLiteral("pdf");
    request.save = true;
    // The user may name a file that does not exist yet.
    request.mustExist = false;
    const QString path = m_files.choose(request);
    if (path.isEmpty())
        return {};
    QString error;
    if (!ReportRenderer::writePdf(path, m_definition, m_pages, &error)) {
        m_prompter.inform(
            QStringLiteral("Save Report as PDF"),
            QStringLiteral("The report could not be written to %1.|%2").arg(path, error));
        return {};
    }
    return path;
}

} // namespace kenby
