/*
 * Turns the command line into an export of people to a text file. run() first settles who is
 * exported, which fields go out and with what pictures, and every usage mistake ends the command
 * before an ExportRun exists, so bad arguments never touch the output file. The run is then driven
 * in a fixed order: create, header, steps until nothing is left, close. Write errors come back
 * through a callback that sets a flag, which is checked after the header and after each step. The
 * Command object at the end ties the name, the help and the options to run().
 */
#include "cli/Cli.h"

#include "platform/Picture.h"
#include "transfer/ExportRun.h"
#include "transfer/TransferError.h"
#include "transfer/TransferFields.h"

#include <QDir>

namespace kenby::cli {

namespace {

// Returns kUsage for a mistake in the arguments and kFailed when creating, writing or closing the
// file goes wrong. kOk is reached only after close() has succeeded.
int run(Session& session, const Arguments& args)
{
    if (args.positional.size() != 1) {
        error(QStringLiteral("Usage"), QStringLiteral("export needs one FILE (see kenby-cli "
                                                      "export --help)."));
        return kUsage;
    }
    const QString file = args.positional.first();

    // The filters are counted here and judged together below, since each branch overwrites the
    // variant the one before it set. With none of them given, the selection stays as it is
    // constructed.
    ExportSelection selection;
    int chosen = 0;
    if (args.has(QStringLiteral("--category"))) {
        selection.variant = ExportVariant::ByCategory;
        selection.name = args.value(QStringLiteral("--category"));
        ++chosen;
    }
    if (args.has(QStringLiteral("--list"))) {
        selection.variant = ExportVariant::ByMailingList;
        selection.name = args.value(QStringLiteral("--list"));
        ++chosen;
    }
    if (args.has(QStringLiteral("--updated-after"))) {
        selection.variant = ExportVariant::ByUpdateTime;
        const QString text = args.value(QStringLiteral("--updated-after"));
        bool ok = false;
        const QVariant date = Picture::parse(text, QStringLiteral("@d2"), &ok);
        // A date that cannot be read ends the command at once, so a bad date given together with
        // --list is reported as the bad date and not as a clash of filters.
        if (!ok) {
            error(QStringLiteral("Invalid Date"),
                  QStringLiteral("%1 is not a date of the form MM/DD/YYYY.").arg(text));
            return kUsage;
        }
        selection.updateDate = Date(date.toInt());
        ++chosen;
    }
    // Each filter present adds one: --category with --list gives 2 and is refused, while 0 and 1
    // go on. Without this check the last branch taken would silently win.
    if (chosen > 1) {
        error(QStringLiteral("Usage"),
              QStringLiteral("Choose one of --category, --list and --updated-after."));
        return kUsage;
    }

    // --fields may be repeated. Its values are joined and split again at the commas, so "Last
    // Name,Title" followed by "Country" gives three titles in that order. Empty parts from doubled
    // or trailing commas are skipped, and without the option the loop has nothing to do.
    ExportFieldList fields;
    for (const QString& part : args.values(QStringLiteral("--fields"))
                                   .join(QLatin1Char(','))
                                   .split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString title = part.trimmed();
        const TransferField* f = TransferFields::byTitle(title);
        if (!f) {
            error(
                QStringLiteral("Unknown Field"),
                QStringLiteral("\"%1\" is not one of the fields that can be exported.").arg(title));
            return kUsage;
        }
        // A title that comes again is passed over without an error, so its first mention fixes its
        // place: Title, Country, Title goes out as Title, Country.
        bool present = false;
        for (const auto& e : fields)
            present = present || e.FieldTitle == f->title;
        if (!present) // each field goes out once, as the chooser's export list holds it once
            fields.append({f->title, f->picture, false});
    }
    // Also reached when --fields holds nothing but commas, since all its parts are then skipped.
    if (fields.isEmpty()) {
        error(QStringLiteral("No Fields Selected for Export!"),
              QStringLiteral("You must select one or more fields to export."));
        return kUsage;
    }
    // Pictures are applied once the field list is complete, so the order of --fields and --picture
    // on the command line does not matter. If a title gets several pictures, the last one handled
    // stays.
    for (const QString& spec : args.values(QStringLiteral("--picture"))) {
        // Only the first equals sign divides, so a picture may contain one itself: "Title=@s20"
        // gives eq 5, title "Title" and picture "@s20". Without a sign eq is -1, left() then
        // returns the whole text as the title, and the empty picture fails the "@" check below.
        const qsizetype eq = spec.indexOf(QLatin1Char('='));
        const QString title = spec.left(eq).trimmed();
        const QString picture = eq < 0 ? QString() : spec.mid(eq + 1).trimmed();
        // Points into fields, which must not grow while the pointer is in use; nothing is appended
        // after the loop above.
        ExportFieldEntry* entry = nullptr;
        for (auto& e : fields) {
            if (e.FieldTitle == title)
                entry = &e;
        }
        if (!entry) {
            error(QStringLiteral("Unknown Field"),
                  QStringLiteral("--picture names \"%1\", which is not in --fields.").arg(title));
            return kUsage;
        }
        if (!picture.startsWith(QLatin1Char('@'))) {
            error(QStringLiteral("Invalid Picture!"),
                  QStringLiteral("Pictures must begin with \"@\""));
            return kUsage;
        }
        // The leading "@" counts too: 30 characters in all pass, 31 are refused.
        if (picture.size() > 30) {
            error(QStringLiteral("Invalid Picture!"),
                  QStringLiteral("A picture holds at most 30 characters."));
            return kUsage;
        }
        entry->FieldPicture = picture;
    }

    // A failed write cannot be retried here: the run fails and leaves no file under the name.
    ExportRun run(session.db(), selection, fields, args.has(QStringLiteral("--header")));
    // Carries a write error from inside a call on run out to the checks below. The callback holds
    // it by reference, so both have to stay within this function.
    bool failed = false;
    run.onWriteFailure = [&](const ExportRun::Failure&) {
        failed = true;
        return false;
    };
    // Used for messages only; the file is created under the path as it was typed.
    const QString name = QDir::toNativeSeparators(file);
    if (!run.create(file)) {
        error(TransferError::caption(QStringLiteral("CREATE"), name), run.failure().text);
        return kFailed;
    }
    // Called with or without --header, as that choice was already handed to the constructor. The
    // flag is tested as well, because the callback may have been called while the header was
    // written.
    if (!run.writeHeader() || failed) {
        error(TransferError::caption(QStringLiteral("ADD to"), name), run.failure().text);
        return kFailed;
    }
    // The condition does all the work. step() runs before the flag is read, so an error raised
    // during a step ends the loop directly after it.
    while (run.step(1000) && !failed) {
    }
    // The loop ends in the same way for a finished export and a failed one; only the flag tells
    // them apart.
    if (failed) {
        run.discard();
        error(TransferError::caption(QStringLiteral("ADD to"), name), run.failure().text);
        return kFailed;
    }
    // Closing can fail too, so the export does not count as done before this succeeds.
    if (!run.close()) {
        error(TransferError::caption(QStringLiteral("CLOSE"), name), run.failure().text);
        return kFailed;
    }
    return kOk;
}

// run() reads its options by plain strings, which the compiler cannot compare with the list at the
// end of this object, so the two have to be kept in step by hand.
const Command command(
    QStringLiteral("export"),
    QStringLiteral("export [--category NAME | --list NAME | --updated-after MM/DD/YYYY] "
                   "[--header] --fields \"TITLE,...\" [--picture \"TITLE=PICTURE\"]... FILE"),
    QStringLiteral("write people to a comma-separated transfer file"),
    QStringLiteral(
        "Writes FILE exactly as the export window does for the same field list: one line per\n"
        "person, the fields in the order given, CR LF line ends, UTF-8.\n"
        "\n"
        "  --fields \"TITLE,...\"        the fields to write, by their titles:\n"
        "                              Last Name, First Name, Middle Initial, Title,\n"
        "                              Company Department, Company Name, Category,\n"
        "                              Company Address, Company Address 2, Company Address 3,\n"
        "                              Company City, Company State, Co Zip Code, Country,\n"
        "                              Office Phone, Office Extn, Mobile, Office Fax,\n"
        "                              Home Address, Home Address 2, Home City, Home State,\n"
        "                              Hm Zip Code, Home Country, Home Phone, Email Address,\n"
        "                              Web Site or Alt Email, Birthday, Spouse Name,\n"
        "                              Anniversary, General Notes, Personal Notes\n"
        "  --picture \"TITLE=PICTURE\"   the picture a field is written with (\"@s..\" quoted\n"
        "                              text, \"@n..\" a plain number, others such as \"@d4\"\n"
        "                              formatted); the dates default to \"@d2\", the rest to\n"
        "                              \"@s..\"; may be repeated\n"
        "  --header                    first a line with the fields' titles\n"
        "  --category NAME             only the people of that category\n"
        "  --list NAME                 only the members of that mailing list\n"
        "  --updated-after MM/DD/YYYY  only the people changed later than that day\n"
        "\n"
        "An existing FILE is replaced. A run that fails leaves FILE as it was.\n"),
    {{QStringLiteral("--category")},
     {QStringLiteral("--list")},
     {QStringLiteral("--updated-after")},
     {QStringLiteral("--header"), false},
     {QStringLiteral("--fields")},
     {QStringLiteral("--picture")}},
    &run);

} // namespace

} // namespace kenby::cli
