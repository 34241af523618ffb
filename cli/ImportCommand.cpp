/*
 * Adds people from a delimited text file or, with --recognise, only prints how its columns would
 * be assigned. ImportRun holds the columns found in the first line and the fields they fill; run()
 * opens it, settles assignments and pictures, and only then begins reading. From there ImportRun
 * works in small batches while BulkRun gathers these into committed groups. The loop links the
 * two: it tells BulkRun when the import has no more to do and notes how many people each finished
 * group has covered, so that a failed commit is reported with the right count.
 */
#include "cli/Cli.h"

#include "data/Database.h"
#include "data/PeopleBatch.h"
#include "platform/StandardMessages.h"
#include "transfer/ImportRun.h"
#include "transfer/TransferError.h"

#include <QDir>

#include <optional>

namespace kenby::cli {

namespace {

// Wording for the summary line of recognise(). A delimiter other than a semicolon or a tab falls
// through to the comma text.
QString delimiterName(char delimiter)
{
    if (delimiter == ';')
        return QStringLiteral("semicolon-separated");
    if (delimiter == '\t')
        return QStringLiteral("tab-separated");
    return QStringLiteral("comma-separated");
}

// The assignments the import window proposes for the file's header, one line each.
int recognise(ImportRun& import, const QString& name)
{
    // Needs an import that is already open and whose proposed assignments have not been cleared.
    // It calls neither begin() nor step(), so no person is added.
    const CsvLayout& layout = import.layout();
    if (!layout.recognised()) {
        // Lists the cells as they were split, each in quotes, so the user can see what was taken
        // for a column. Two cells Name and Town end the message with: it holds 2 column(s):
        // "Name", "Town".
        QStringList seen;
        for (const auto& s : import.sources())
            seen.append(QLatin1Char('"') + s.SampleValue + QLatin1Char('"'));
        error(QStringLiteral("Unrecognised Header"),
              QStringLiteral("The first line of %1 is not the header of a program Kenby knows "
                             "(Outlook, Google Contacts, Thunderbird, Kenby); it holds %2 "
                             "column(s): %3.")
                  .arg(name)
                  .arg(seen.size())
                  .arg(seen.join(QStringLiteral(", "))));
        return kFailed;
    }
    print(QStringLiteral("%1 (%2, %3)")
              .arg(layout.program(), delimiterName(import.delimiter()), import.encoding()));
    // Goes through the fields rather than the columns, so the output follows the order of the
    // targets and a field without a column gets no line.
    for (const auto& t : import.targets()) {
        if (t.AssignedSource.isEmpty())
            continue;
        QString line = t.TargetName + QStringLiteral(" = ") + t.AssignedSource;
        // A target knows its column by name only. The loop finds that column again and needs the
        // index, because the header text is stored by position.
        for (int i = 0; i < import.sources().size(); ++i) {
            const auto& s = import.sources()[i];
            if (s.SourceName != t.AssignedSource)
                continue;
            // Keeps the index inside the header when there are more columns than header cells.
            if (i < layout.header().size())
                line += QStringLiteral(" (") + layout.header()[i] + QLatin1Char(')');
            // Pictures beginning with "@S" are left out of the line and others, such as a date
            // picture, are added. The comparison heeds case, so "@s20" would be printed. A full
            // line reads: field = column (header cell) picture.
            if (!s.SourcePicture.startsWith(QLatin1String("@S")))
                line += QLatin1Char(' ') + s.SourcePicture;
        }
        print(line);
    }
    return kOk;
}

// Returns kUsage for mistakes in the arguments or assignments and kFailed for trouble with the
// file or the database. People committed before a failure stay, so kFailed does not mean that
// nothing was added.
int run(Session& session, const Arguments& args)
{
    if (args.positional.size() != 1) {
        error(QStringLiteral("Usage"), QStringLiteral("import needs one FILE (see kenby-cli "
                                                      "import --help)."));
        return kUsage;
    }
    const QString file = args.positional.first();
    const QString name = QDir::toNativeSeparators(file);
    ImportRun import(session.db(), session.context().clock);
    // Only Opened leaves the switch; each of the other listed results returns. What follows can
    // therefore rely on an open file with at least one column.
    switch (import.open(file)) {
    case ImportRun::OpenResult::Opened:
        break;
    case ImportRun::OpenResult::Empty:
        error(QStringLiteral("Attention!"),
              QStringLiteral("That file is empty!  Please pick another file."));
        return kFailed;
    case ImportRun::OpenResult::NoField:
        error(QStringLiteral("Attention!"),
              QStringLiteral("The first line of %1 holds no field.").arg(name));
        return kFailed;
    // These three share a caption, and import.error() supplies the text that tells them apart.
    case ImportRun::OpenResult::CannotOpen:
    case ImportRun::OpenResult::NotText:
    case ImportRun::OpenResult::Cancelled:
        error(TransferError::caption(QStringLiteral("OPEN"), name), import.error());
        return kFailed;
    }

    // Recognition has to come before unassignAll() below, which would leave it no assignments to
    // print. It also returns before --assign and --picture are looked at.
    const CsvLayout& layout = import.layout();
    if (args.has(QStringLiteral("--recognise")))
        return recognise(import, name);
    // Assignments given replace the ones a known header proposes.
    const bool proposed = layout.recognised() && !args.has(QStringLiteral("--assign"));
    // Clears the table for an unknown header and also when --assign is given; otherwise one
    // --assign would be mixed with the remaining proposals of a known header.
    if (!proposed)
        import.unassignAll();
    // When proposed is true there is no --assign and this loop does nothing. Otherwise
    // "Field_1=PEO:LastName,Field_2=PEO:FirstName" gives two parts and two calls of assign(), and
    // repeating the option adds further parts.
    for (const QString& part : args.values(QStringLiteral("--assign"))
                                   .join(QLatin1Char(','))
                                   .split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Without an equals sign eq is -1: left() then returns the whole part as the column and
        // the field stays empty.
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        const QString source = part.left(eq).trimmed();
        const QString target = eq < 0 ? QString() : part.mid(eq + 1).trimmed();
        // assign() answers only yes or no. After a refusal the columns are searched to find which
        // half was wrong: if the column exists, the field name is to blame.
        if (!import.assign(target, source)) {
            bool column = false;
            for (const auto& s : import.sources())
                column = column || s.SourceName == source;
            // The one number fills both places marked %3, so a first line of 12 columns reads: its
            // first line has 12 (Field_1 to Field_12).
            if (!column)
                error(QStringLiteral("Unknown Column"),
                      QStringLiteral("%1 has no column %2: its first line has %3 (Field_1 to "
                                     "Field_%3).")
                          .arg(name, source)
                          .arg(import.sources().size()));
            else
                error(QStringLiteral("Unknown Field"),
                      QStringLiteral("\"%1\" is not one of the fields an import fills "
                                     "(PEO:LastName to PEO:Notes).")
                          .arg(target));
            return kUsage;
        }
    }
    // Stops, among others, a file with an unknown header that was given without --assign, since
    // its assignments have just been cleared.
    if (!import.anyAssigned()) {
        error(QStringLiteral("No Fields Selected for Import!"),
              QStringLiteral("You must select one or more fields to import."));
        return kUsage;
    }
    // Runs after the assignments whether they were proposed or given, so a picture proposed for a
    // known header can be replaced here as well.
    for (const QString& spec : args.values(QStringLiteral("--picture"))) {
        const qsizetype eq = spec.indexOf(QLatin1Char('='));
        const QString source = spec.left(eq).trimmed();
        const QString picture = eq < 0 ? QString() : spec.mid(eq + 1).trimmed();
        // Points into the list import itself holds, so setPicture() below changes the column the
        // run will read. This relies on sources() handing out that list and not a copy.
        ImportSourceEntry* entry = nullptr;
        for (auto& s : import.sources()) {
            if (s.SourceName == source)
                entry = &s;
        }
        if (!entry) {
            error(QStringLiteral("Unknown Column"),
                  QStringLiteral("%1 has no column %2.").arg(name, source));
            return kUsage;
        }
        if (!picture.startsWith(QLatin1Char('@'))) {
            error(QStringLiteral("Invalid Picture!"),
                  QStringLiteral("Pictures must begin with \"@\""));
            return kUsage;
        }
        // The "@" is included in the 30.
        if (picture.size() > 30) {
            error(QStringLiteral("Invalid Picture!"),
                  QStringLiteral("A picture holds at most 30 characters."));
            return kUsage;
        }
        entry->setPicture(picture);
    }

    BulkRun bulk(session.db());
    // The first line counts as a header only for accepted proposals or with --strip-header. With
    // --assign proposed is false even for a known header, so the option must then be given to have
    // that line skipped.
    auto step = import.begin(proposed || args.has(QStringLiteral("--strip-header")));
    // Batches of 25 people, as the import window's timer ticks, committed together in the bulk
    // run's groups as there.
    qint64 committed = 0;
    // import.inserted() also counts people of a group that is still open, whereas committed moves
    // only when a group has closed. If one group closes at 50 people and the next commit fails at
    // 75, the message says 50.
    bool groupFailed = false;
    // Leaves the loop when the import is done, when a line fails or when a group cannot be begun
    // or committed. The first two are told apart by step, the last by groupFailed.
    while (step == ImportRun::Step::More && !groupFailed) {
        if (!bulk.begin()) {
            groupFailed = true;
            break;
        }
        step = import.step(25);
        // The argument is true after the last batch, also when that batch ended at a bad line, so
        // the people before that line are still committed. In between, a group may stay open over
        // several batches.
        if (!bulk.commitIfDue(step != ImportRun::Step::More))
            groupFailed = true;
        else if (!bulk.groupOpen())
            committed = import.inserted();
    }
    // Also runs after a failed line, because what was added before it is to be kept. It is passed
    // over when a group has already failed, so that first error is the one reported.
    if (!groupFailed && !bulk.finish())
        groupFailed = true;
    // Tested before step: once a commit has failed, the count from import.inserted() would include
    // people who were not stored.
    if (groupFailed) {
        error(StandardMessages::transactionCancelled(bulk.error(), QStringLiteral("People")));
        print(QStringLiteral("%1 people added; the import stopped at line %2.")
                  .arg(committed)
                  .arg(import.linesRead()));
        return kFailed;
    }
    if (step == ImportRun::Step::Failed) {
        // Either the database refused a person, and insertError() holds the details, or the file
        // could not be read further, and import.error() does.
        if (import.failedOnInsert()) {
            const DbError& e = import.insertError();
            error(e.duplicate ? StandardMessages::duplicateKey(e.keyDescription)
                              : StandardMessages::recordNotUpdated(e.text, e.table));
        } else {
            error(TransferError::caption(QStringLiteral("READ"), name), import.error());
        }
        print(QStringLiteral("%1 people added; the import stopped at line %2.")
                  .arg(import.inserted())
                  .arg(import.linesRead() + (import.failedOnInsert() ? 0 : 1)));
        return kFailed;
    }
    // A notice and not a failure: the people were added and the command still returns kOk.
    if (import.notesCut() > 0)
        error(QStringLiteral("Notes Cut"),
              QStringLiteral("The notes of %1 person(s) were longer than 5,000 characters; what "
                             "fits was kept.")
                  .arg(import.notesCut()));
    print(QStringLiteral("%1 people added.").arg(import.inserted()));
    return kOk;
}

// The two options marked false are plain switches; --assign and --picture take a value and may be
// repeated, which is why run() asks for their values as a list.
const Command command(
    QStringLiteral("import"),
    QStringLiteral("import [--strip-header] [--assign \"Field_N=PEO:FIELD,...\"] "
                   "[--picture \"Field_N=PICTURE\"]... FILE | import --recognise FILE"),
    QStringLiteral("add one person per line of a comma-separated file"),
    QStringLiteral(
        "Adds people exactly as the import window does: every line becomes a new person with\n"
        "a new customer number; existing people are never changed.\n"
        "\n"
        "  --assign \"Field_N=PEO:FIELD,...\"  which column fills which field; the columns are\n"
        "                                 Field_1, Field_2, ... in the order of the first line;\n"
        "                                 the fields are PEO:LastName, PEO:FirstName,\n"
        "                                 PEO:MiddleIntial, PEO:Title, PEO:CoDepartment,\n"
        "                                 PEO:CompanyName, PEO:Category, PEO:CompanyAddress,\n"
        "                                 PEO:CompanyAddress2, PEO:CompanyAddress3,\n"
        "                                 PEO:CompanyCity, PEO:CompanyState,\n"
        "                                 PEO:CompanyZipCode, PEO:Country, PEO:OfficePhone,\n"
        "                                 PEO:OfficeExtn, PEO:MobilePhone, PEO:OfficeFax,\n"
        "                                 PEO:HomeAddress, PEO:HomeAddress2, PEO:HomeCity,\n"
        "                                 PEO:HomeState, PEO:HomeZipCode, PEO:HmCountry,\n"
        "                                 PEO:HomePhone, PEO:EmailAddress, PEO:Email2,\n"
        "                                 PEO:Birthday, PEO:SpouseName, PEO:Anniversary,\n"
        "                                 PEO:Memo, PEO:Notes; may be repeated\n"
        "  --picture \"Field_N=PICTURE\"      how a column's text is read; a date column needs\n"
        "                                 a date picture such as \"@d2\"\n"
        "  --strip-header                   the first line holds the field names: skip it\n"
        "  --recognise                      print the assignments proposed for the header of\n"
        "                                 FILE (Outlook, Google Contacts, Thunderbird or\n"
        "                                 Kenby's own export) and add nobody; a header that\n"
        "                                 is none of them is an error\n"
        "\n"
        "A file whose first line is such a header is imported by its column names: without\n"
        "--assign the proposed assignments and date pictures are used and the header is\n"
        "skipped; values with no field go to the general notes under their column's name.\n"
        "Such files, and files divided by semicolons or tabs, may hold line breaks inside\n"
        "quoted cells. UTF-16 files with their byte-order mark are read too.\n"
        "\n"
        "The file is read as UTF-8, a line that is not as Windows-1252. When a line cannot be\n"
        "read the import stops there; the people added before it stay.\n"),
    {{QStringLiteral("--strip-header"), false},
     {QStringLiteral("--recognise"), false},
     {QStringLiteral("--assign")},
     {QStringLiteral("--picture")}},
    &run);

} // namespace

} // namespace kenby::cli
