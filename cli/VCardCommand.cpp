/*
 * Imports people from a vCard file and exports them to one, as two commands. Import opens the
 * file, reports what could not be read, stores the cards batch by batch, and then reports single
 * failures and cut notes before the total. Export turns at most one filter option into an SQL
 * condition, reads the matching people and writes one card for each through a QSaveFile. Both
 * handlers return kUsage for wrong arguments, kFailed when the work did not fully succeed and kOk
 * otherwise.
 */
#include "cli/Cli.h"

#include "data/Database.h"
#include "data/Derived.h"
#include "data/PeopleBatch.h"
#include "data/Schema.h"
#include "platform/StandardMessages.h"
#include "transfer/TransferError.h"
#include "transfer/VCardImport.h"
#include "transfer/VCardWriter.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

namespace kenby::cli {

namespace {

QString systemError()
{
    // Copied at once, because strerror and the string conversion may themselves change errno. For
    // the same reason this must be called directly after the call that failed.
    const int e = errno;
    return TransferError::text(e, QString::fromLocal8Bit(std::strerror(e)));
}

// Cards that fail singly are collected by the importer and do not end the run; only a step that
// returns Failed does. Everything stored before that point is still counted in the messages.
int runImport(Session& session, const Arguments& args)
{
    if (args.positional.size() != 1) {
        error(QStringLiteral("Usage"), QStringLiteral("vcard import needs one FILE (see kenby-cli "
                                                      "vcard import --help)."));
        return kUsage;
    }
    // Native separators are for the messages only; the file is opened under the name as it was
    // typed.
    const QString name = QDir::toNativeSeparators(args.positional.first());
    VCardImport import(session.db(), session.context().clock);
    switch (import.open(args.positional.first())) {
    case VCardImport::OpenResult::Opened:
        break;
    case VCardImport::OpenResult::CannotOpen:
        error(TransferError::caption(QStringLiteral("OPEN"), name), import.error());
        return kFailed;
    case VCardImport::OpenResult::Empty:
    case VCardImport::OpenResult::NoCard:
        // The problems come out before the closing message, so the user sees why no card was found
        // in a file that does have content.
        for (const QString& problem : import.problems())
            error(QStringLiteral("Skipped"), QStringLiteral("%1, %2").arg(name, problem));
        error(QStringLiteral("Attention!"),
              QStringLiteral("%1 holds no card (BEGIN:VCARD ... END:VCARD).").arg(name));
        return kFailed;
    }
    for (const QString& problem : import.problems())
        error(QStringLiteral("Skipped"), QStringLiteral("%1, %2").arg(name, problem));

    // Stays in scope until the function returns, so it spans every batch and the reports after
    // them.
    BulkRun bulk(session.db());
    // Batches of 25, each its own transaction, as the import window stores them.
    VCardImport::Step step = VCardImport::Step::More;
    // Ends at the first result other than More. Whether that was Failed is tested further down,
    // after the failures and cut notes gathered so far have been shown.
    while (step == VCardImport::Step::More)
        step = import.step(25);
    for (const DbError& e : import.failures())
        error(e.duplicate ? StandardMessages::duplicateKey(e.keyDescription)
                          : StandardMessages::recordNotUpdated(e.text, e.table));
    for (const QString& person : import.cutNotes())
        error(QStringLiteral("Notes Cut"),
              QStringLiteral("%1: the notes were longer than 5,000 characters; what fits was kept.")
                  .arg(person));
    if (step == VCardImport::Step::Failed) {
        error(StandardMessages::recordNotUpdated(import.error(), QStringLiteral("People")));
        // Cards added and cards refused have both been passed, so the next one is where it
        // stopped: 10 added and 2 refused give card 13.
        print(QStringLiteral("%1 people added; the import stopped at card %2.")
                  .arg(import.inserted())
                  .arg(import.inserted() + import.failures().size() + 1));
        return kFailed;
    }
    print(QStringLiteral("%1 people added.").arg(import.inserted()));
    // Success needs both tests: no recorded failure, and as many people added as the file has
    // cards. With 9 of 10 cards added the exit code is kFailed even if no failure was listed.
    return import.failures().isEmpty() && import.inserted() == import.cardCount() ? kOk : kFailed;
}

int runExport(Session& session, const Arguments& args)
{
    if (args.positional.size() != 1) {
        error(QStringLiteral("Usage"), QStringLiteral("vcard export needs one FILE (see kenby-cli "
                                                      "vcard export --help)."));
        return kUsage;
    }
    // Each filter option overwrites where and values and raises chosen. Two options would leave
    // only the last condition, so a count above 1 is refused before the query runs. Without any
    // option both stay empty.
    int chosen = 0;
    QString where;
    QVariantList values;
    if (args.has(QStringLiteral("--category"))) {
        where = QStringLiteral("\"Category\" = ?1");
        // The value is bound to ?1 instead of being put into the SQL text, so a quote in a
        // category name cannot break the statement.
        values = {args.value(QStringLiteral("--category"))};
        ++chosen;
    }
    if (args.has(QStringLiteral("--list"))) {
        where = QStringLiteral("\"CustomerNumber\" IN (SELECT \"CustomerNum\" FROM Members WHERE "
                               "\"ListName\" = ?1)");
        // Membership is kept in Members, so the list name selects customer numbers there and the
        // outer query picks the people with those numbers.
        values = {args.value(QStringLiteral("--list"))};
        ++chosen;
    }
    if (args.has(QStringLiteral("--person"))) {
        bool ok = false;
        const int number = args.value(QStringLiteral("--person")).toInt(&ok);
        if (!ok || number <= 0) {
            error(QStringLiteral("Usage"), QStringLiteral("--person takes a customer number."));
            return kUsage;
        }
        where = QStringLiteral("\"CustomerNumber\" = ?1");
        values = {number};
        ++chosen;
    }
    if (chosen > 1) {
        error(QStringLiteral("Usage"),
              QStringLiteral("Choose one of --category, --list and --person."));
        return kUsage;
    }
    VCardWriter::Version version = VCardWriter::Version::V3;
    if (args.has(QStringLiteral("--version"))) {
        const QString v = args.value(QStringLiteral("--version"));
        // Only the two exact spellings are accepted; 4 or 3 alone is a usage error.
        if (v == QLatin1String("4.0")) {
            version = VCardWriter::Version::V4;
        } else if (v != QLatin1String("3.0")) {
            error(QStringLiteral("Usage"),
                  QStringLiteral("--version is 3.0 or 4.0, not %1.").arg(v));
            return kUsage;
        }
    }

    // Read before the output file is opened. A filter that matches nobody is not an error: the
    // file is written without cards and the message says 0 people.
    const QList<People> people =
        session.db().select<People>(where, values, Schema::key(QStringLiteral("PEO:KeyLastName")));
    const QString name = QDir::toNativeSeparators(args.positional.first());
    // Written beside its name and put in place whole: a failed run leaves the old file as it was.
    QSaveFile file(args.positional.first());
    // Cleared so that a value left by some earlier call is not reported as the reason if open
    // fails.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        error(TransferError::caption(QStringLiteral("CREATE"), name), systemError());
        return kFailed;
    }
    // Looked up once, because the same order serves the phone query of every person in the loop.
    const KeyDef* phoneOrder = Schema::key(QStringLiteral("PHO:KeyCustomerNumber"));
    for (const People& p : people) {
        const QList<Phones> phones = session.db().select<Phones>(
            QStringLiteral("\"CustomerNumber\" = ?1"), {p.CustomerNumber}, phoneOrder);
        // No message is needed here: QSaveFile remembers the write error, so the commit below
        // fails, drops the partial file and supplies the text.
        if (file.write(VCardWriter::card(p, version, phones)) < 0)
            break;
    }
    if (!file.commit()) {
        error(TransferError::caption(QStringLiteral("CLOSE"), name), file.errorString());
        return kFailed;
    }
    print(QStringLiteral("%1 people written.").arg(people.size()));
    return kOk;
}

// The empty braces mean that import declares no options; it takes just the file name.
const Command importCommand(
    QStringLiteral("vcard import"), QStringLiteral("vcard import FILE"),
    QStringLiteral("add one person per card of a vCard file"),
    QStringLiteral(
        "Adds every card of FILE (vCard 2.1, 3.0 or 4.0) as a new person with a new customer\n"
        "number; existing people are never changed.\n"
        "\n"
        "Names, company and department, title, the work and home addresses, the office,\n"
        "mobile, fax and home phones, two e-mail addresses (a web page takes the second when\n"
        "it is free), birthday, anniversary, spouse and the first category go to their\n"
        "fields; a category not yet known is added; further phones become extra phones\n"
        "described by their type. Everything else of a card (a nickname, a third e-mail, a\n"
        "value longer than its field) is added to the general notes under its label.\n"
        "Pictures and other binary values are left out.\n"
        "\n"
        "A line that cannot be read is reported and passed over; the cards around it are\n"
        "added.\n"),
    {}, &runImport);

// The options listed here must match the names runExport asks for. That at most one of the first
// three may be given is enforced in the handler, not by this list.
const Command
    exportCommand(QStringLiteral("vcard export"),
                  QStringLiteral("vcard export [--category NAME | --list NAME | --person NUMBER] "
                                 "[--version 3.0|4.0] FILE"),
                  QStringLiteral("write people as a vCard file"),
                  QStringLiteral("Writes one card per person, UTF-8, in the order of last names.\n"
                                 "\n"
                                 "  --category NAME   only the people of that category\n"
                                 "  --list NAME       only the members of that mailing list\n"
                                 "  --person NUMBER   only the person with that customer number\n"
                                 "  --version V       3.0 (the default) or 4.0\n"
                                 "\n"
                                 "FILE is replaced only when it is written whole.\n"),
                  {{QStringLiteral("--category")},
                   {QStringLiteral("--list")},
                   {QStringLiteral("--person")},
                   {QStringLiteral("--version")}},
                  &runExport);

} // namespace

} // namespace kenby::cli
