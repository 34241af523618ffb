/*
 * Handles the report subcommand, which lays out one named report and writes it as a PDF file. The
 * handler checks the arguments first, then builds a ReportJob::Selection from the options and the
 * stored preferences, and passes it with the session's database and today's date to
 * ReportPdf::write. The outcome of that call picks both the message and the exit code.
 */
#include "cli/Cli.h"

#include "platform/StandardMessages.h"
#include "reports/ReportLayouts.h"
#include "reports/ReportPdf.h"
#include "shell/Settings.h"

namespace kenby::cli {

namespace {

int run(Session& session, const Arguments& args)
{
    // An empty --pdf value counts as a usage error, so nothing is loaded or laid out for it.
    if (args.positional.size() != 1 || args.value(QStringLiteral("--pdf")).isEmpty()) {
        error(QStringLiteral("Usage"), QStringLiteral("report needs one NAME and --pdf FILE (see "
                                                      "kenby-cli report --help)."));
        return kUsage;
    }
    const QString name = args.positional.first();
    // The match is exact and minds upper and lower case: phonelistall is refused, PhoneListAll
    // accepted.
    if (!ReportLayouts::procedures().contains(name)) {
        error(QStringLiteral("Unknown report"),
              name + QStringLiteral(" is not a report. The reports are:|") +
                  ReportLayouts::procedures().join(QStringLiteral(", ")));
        return kUsage;
    }
    ReportJob::Selection selection;
    selection.listName = args.value(QStringLiteral("--list"));
    selection.category = args.value(QStringLiteral("--category"));
    if (args.has(QStringLiteral("--person"))) {
        // toInt clears ok for text such as 12a, for an empty value and for a number too large for
        // int; 0 and negative numbers convert but fail the second test.
        bool ok = false;
        selection.person = args.value(QStringLiteral("--person")).toInt(&ok);
        if (!ok || selection.person <= 0) {
            error(QStringLiteral("Invalid Entry"),
                  QStringLiteral("--person needs a customer number, not \"%1\".")
                      .arg(args.value(QStringLiteral("--person"))));
            return kUsage;
        }
    }
    // Labels move by the nudges the preferences keep, as they do when printed from the program.
    AppContext& ctx = session.context();
    // Must come before the two nudges are read, since it fills ctx.globals from ctx.ini.
    Settings::loadPreserved(ctx.ini, ctx.globals);
    selection.nudgeRight = ctx.globals.VarHorizRpt1;
    selection.nudgeDown = ctx.globals.VarVertRpt1;

    const QString path = args.value(QStringLiteral("--pdf"));
    const ReportPdf::Result r =
        ReportPdf::write(name, session.db(), selection, ctx.clock.today(), path);
    switch (r.outcome) {
    case ReportPdf::Outcome::Written:
        // The path goes in last, so a %1 inside a file name is not taken for a placeholder by a
        // later arg.
        print(QStringLiteral("%1: %2 records on %3 pages written to %4")
                  .arg(name)
                  .arg(r.records)
                  .arg(r.pages)
                  .arg(path));
        return kOk;
    case ReportPdf::Outcome::NoRecords:
        error(StandardMessages::noRecords());
        return kFailed;
    case ReportPdf::Outcome::UnknownReport:
        // Leaves the switch for the kUsage return at the end, the same code the name check above
        // gives.
        break;
    case ReportPdf::Outcome::Failed:
        error(name, QStringLiteral("The report could not be written to %1.|%2").arg(path, r.error));
        return kFailed;
    }
    return kUsage;
}

// The names and the word "fourteen" are typed by hand here, while run checks against
// ReportLayouts::procedures(); a report added there needs this text changed too.
const Command command(
    QStringLiteral("report"),
    QStringLiteral("report NAME [--list NAME] [--category NAME] [--person NUMBER] --pdf FILE"),
    QStringLiteral("print one of the fourteen reports to a PDF file"),
    QStringLiteral(
        "Lays out the report as the program prints it and writes its pages to FILE.\n"
        "NAME is the report's procedure: Print5160CoLabels, Print5160HmLabels,\n"
        "Print5160DefLabels, Print5163CoLabels, Print5163HmLabels, Print5163DefLabels,\n"
        "PrintInfoByLName, PrintByCategoryNm, PrintByCompany, PhoneListAll,\n"
        "PrintCustomPhoneList1, PrintDetailedInfoByCat, PrintDetailedInfoByMailList, OneNameRept.\n"
        "  --list NAME        the mailing list of the labels, PrintCustomPhoneList1 and\n"
        "                     PrintDetailedInfoByMailList\n"
        "  --category NAME    the category of PrintDetailedInfoByCat\n"
        "  --person NUMBER    the customer number of OneNameRept\n"
        "  --pdf FILE         the PDF file to write\n"
        "A selection without records says \"No Records\" and exits with 1.\n"),
    {{QStringLiteral("--list")},
     {QStringLiteral("--category")},
     {QStringLiteral("--person")},
     {QStringLiteral("--pdf")}},
    &run);

} // namespace

} // namespace kenby::cli
