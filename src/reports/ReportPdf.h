#pragma once

#include "reports/ReportJob.h"

#include <QString>

namespace kenby {

// A report written straight to a PDF file, without windows (the command-line program).
namespace ReportPdf {

enum class Outcome { Written, NoRecords, UnknownReport, Failed };

struct Result {
    Outcome outcome = Outcome::Failed;
    int records = 0;
    int pages = 0;
    QString error; // for Failed
};

Result write(const QString& procedure, Database& db, const ReportJob::Selection& selection,
             int today, const QString& path);

} // namespace ReportPdf

} // namespace kenby
