#include "reports/ReportPdf.h"

#include "widgets/ReportRenderer.h"

#include <QPdfWriter>
#include <QSaveFile>

namespace kenby::ReportPdf {

Result write(const QString& procedure, Database& db, const ReportJob::Selection& selection,
             int today, const QString& path)
{
    Result r;
    std::unique_ptr<ReportJob> job = ReportJob::create(procedure, db, selection, today);
    if (!job) {
        r.outcome = Outcome::UnknownReport;
        return r;
    }
    // Each page is painted into the file as soon as it is laid out, so that no more than one page
    // is held however many people the report has. The file takes the name only when whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        r.error = file.errorString();
        return r;
    }
    QPdfWriter writer(&file);
    ReportRenderer::setUpPdf(writer, job->definition());
    ReportRenderer::PageWriter pages;
    bool painting = false;
    job->setPageSink([&](ReportPage&& page) {
        if (!painting) {
            painting = pages.begin(writer, &r.error);
            if (!painting)
                return;
        }
        pages.add(page);
    });
    const bool read = job->runToEnd();
    const bool painted = painting && pages.end();
    r.records = job->records();
    r.pages = pages.pages();
    if (!read) {
        r.error = job->error();
        file.cancelWriting();
        return r;
    }
    if (r.records == 0) {
        file.cancelWriting();
        r.outcome = Outcome::NoRecords;
        return r;
    }
    if (!painted || !file.commit()) {
        if (r.error.isEmpty())
            r.error = file.errorString().isEmpty()
                          ? QStringLiteral("The file could not be written.")
                          : file.errorString();
        file.cancelWriting();
        return r;
    }
    r.outcome = Outcome::Written;
    return r;
}

} // namespace kenby::ReportPdf
