#include "reports/ReportPdf.h"

#include "widgets/ReportRenderer.h"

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
    if (!job->runToEnd()) {
        r.error = job->error();
        return r;
    }
    r.records = job->records();
    if (r.records == 0) {
        r.outcome = Outcome::NoRecords;
        return r;
    }
    const QList<ReportPage> pages = job->takePages();
    r.pages = int(pages.size());
    if (!ReportRenderer::writePdf(path, job->definition(), pages, &r.error))
        return r;
    r.outcome = Outcome::Written;
    return r;
}

} // namespace kenby::ReportPdf
