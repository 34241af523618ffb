/*
 * Takes a report from its procedure name to a preview window, which is returned without being
 * shown. The job reads records in batches, its page sink spools each laid-out page, and the
 * preview then takes over the spool. Every earlier way out returns null. During static
 * initialization each name from ReportLayouts is registered to this same run.
 */
#include "reports/ReportRun.h"

#include "context/AppContext.h"
#include "context/ProcedureRegistry.h"
#include "platform/ProfileFile.h"
#include "platform/ReportPages.h"
#include "platform/StandardMessages.h"
#include "reports/ReportJob.h"
#include "reports/ReportLayouts.h"
#include "widgets/ProgressWindow.h"
#include "widgets/ReportPreview.h"

#include <QApplication>

namespace kenby {

QWidget* ReportRun::run(AppContext& ctx, const QString& procedure, QWidget* parent)
{
    std::unique_ptr<ReportJob> job = ReportJob::create(procedure, ctx);
    if (!job)
        return nullptr;
    if (!job->start()) {
        ctx.prompter.inform(procedure,
                            QStringLiteral("The data file could not be read.|") + job->error());
        return nullptr;
    }

    // The finished pages go to a spool as they are laid out, so that a report of every person
    // holds one page in memory, not all of them.
    ReportPages pages = ReportPages::spooled();
    bool kept = true;
    // After one failed append, kept stays false and later pages are skipped. The sink refers to
    // locals, so the job must not produce pages once this function has returned.
    job->setPageSink([&](ReportPage&& page) { kept = kept && pages.append(page); });

    ProgressWindow progress(parent ? parent : QApplication::activeWindow());
    progress.setPlacement(&ctx.ini, procedure);
    const qint64 total = job->total();
    const ProgressWindow::Result result = progress.run([&] {
        job->step(kBatch);
        // An empty total would divide by zero. The product is 64-bit, so large counts do not
        // overflow: 250 of 1000 records gives 25.
        if (total > 0)
            progress.setPercent(int(qint64(job->records()) * 100 / total));
        // A spool failure ends the loop as Done too, so Completed alone does not mean success.
        return job->done() || !kept ? ProgressWindow::Step::Done : ProgressWindow::Step::More;
    });
    if (result != ProgressWindow::Result::Completed)
        return nullptr;
    if (!kept) {
        ctx.prompter.inform(procedure,
                            QStringLiteral("The report could not be prepared.|") + pages.error());
        return nullptr;
    }
    if (job->failed()) {
        ctx.prompter.inform(procedure,
                            QStringLiteral("The data file could not be read.|") + job->error());
        return nullptr;
    }
    if (job->records() == 0) {
        ctx.prompter.ask(StandardMessages::noRecords());
        return nullptr;
    }
    auto* preview =
        new ReportPreview(job->definition(), std::move(pages), ctx.prompter, ctx.files, parent);
    preview->setObjectName(procedure);
    // The preview deletes itself when closed, so a caller must not keep the pointer beyond that.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    // The progress window keeps its place under the procedure's name; the preview keeps none.
    preview->setProperty("kenbyNoPlacement", true);
    return preview;
}

namespace {

struct Registrations {
    Registrations()
    {
        for (const QString& name : ReportLayouts::procedures())
            ProcedureRegistry::add(
                {name, [name](AppContext& ctx) { return ReportRun::run(ctx, name); }, true});
    }
};
const Registrations registrations;

} // namespace

} // namespace kenby
