/*
 * Provides two commands, one that stores a mailing list and one that adds people to an existing
 * list. create() needs a single insert, while add() looks up the list and each person by key and
 * writes the memberships inside one transaction. Both leave with kUsage before any database work
 * when words are missing, and both send insert errors through reportFailure().
 */
#include "cli/Cli.h"

#include "data/Database.h"
#include "data/Records.h"
#include "data/Schema.h"
#include "platform/StandardMessages.h"

namespace kenby::cli {

namespace {

// Picks the message for a failed insert: a duplicate key is described by its key, anything else by
// the error text and the table. The result is always false; the callers here ignore it and return
// kFailed themselves.
bool reportFailure(const DbError& e)
{
    error(e.duplicate ? StandardMessages::duplicateKey(e.keyDescription)
                      : StandardMessages::recordNotUpdated(e.text, e.table));
    return false;
}

int create(Session& session, const Arguments& args)
{
    if (args.positional.size() != 1) {
        error(QStringLiteral("Usage"), QStringLiteral("list create needs one NAME (see kenby-cli "
                                                      "list create --help)."));
        return kUsage;
    }
    List list;
    list.ListName = args.positional.first();
    list.Description = args.value(QStringLiteral("--description"));
    list.DateAdded = session.context().clock.today();
    // Members find their list by its name: a list without one could never be told apart.
    if (list.ListName.isEmpty()) {
        error(QStringLiteral("Invalid Entry"),
              QStringLiteral("Please type a name for the mailing list."));
        return kUsage;
    }
    DbError e;
    if (!session.db().insert(list, &e)) {
        reportFailure(e);
        return kFailed;
    }
    return kOk;
}

int add(Session& session, const Arguments& args)
{
    // The first word is the list and the rest are numbers, so "Friends 12 15" adds two people and
    // "Friends" alone is refused.
    if (args.positional.size() < 2) {
        error(QStringLiteral("Usage"), QStringLiteral("list add needs a NAME and one or more "
                                                      "CUSTOMER_NUMBERs (see kenby-cli list add "
                                                      "--help)."));
        return kUsage;
    }
    Database& db = session.db();
    const QString name = args.positional.first();
    // Looked up before the transaction starts, so an unknown name ends the command without opening
    // one. The key must exist in Schema, because the pointer is dereferenced at once; the same
    // holds for the customer number key below.
    const auto list = db.fetchByKey<List>(*Schema::key(QStringLiteral("LIS:KeyListName")), {name});
    if (!list) {
        error(QStringLiteral("Invalid Entry"),
              QStringLiteral("There is no mailing list named \"%1\".").arg(name));
        return kFailed;
    }
    // All the members or none.
    Transaction transaction(db);
    // Starting a transaction can fail as well. Going on without an active one would lose the rule
    // that either all members are stored or none.
    if (!transaction.isActive()) {
        error(
            StandardMessages::transactionCancelled(transaction.error(), QStringLiteral("Members")));
        return kFailed;
    }
    const KeyDef& byNumber = *Schema::key(QStringLiteral("PEO:KeyCustomerNumber"));
    // A return from inside this loop skips commit(), and that keeps earlier inserts from being
    // stored. With "12 15 abc" the first two are inserted, the third is refused, and none of them
    // stays.
    for (const QString& word : args.positional.mid(1)) {
        bool ok = false;
        // Text that is no number, or one too large for 32 bits, clears ok. Such words, zero and
        // negative numbers are not looked up at all and get the same message as a number nobody
        // has. The message quotes the word as typed.
        const qint32 number = word.toInt(&ok);
        const auto person =
            ok && number > 0 ? db.fetchByKey<People>(byNumber, {number}) : std::optional<People>();
        if (!person) {
            error(QStringLiteral("Invalid Entry"),
                  QStringLiteral("There is no person with the customer number %1.").arg(word));
            return kFailed;
        }
        // As the membership form saves it: the list's own spelling, the person's names and
        // company as stored now, dated today.
        Members m;
        m.ListName = list->ListName;
        m.CustomerNum = person->CustomerNumber;
        m.LastName = person->LastName;
        m.FirstName = person->FirstName;
        m.CompanyName = person->CompanyName;
        m.DateAdded = session.context().clock.today();
        DbError e;
        if (!db.insert(m, &e)) {
            reportFailure(e);
            return kFailed;
        }
    }
    // All inserts may have succeeded and the commit still fail, so kOk is returned only after
    // this.
    if (!transaction.commit()) {
        error(
            StandardMessages::transactionCancelled(transaction.error(), QStringLiteral("Members")));
        return kFailed;
    }
    return kOk;
}

// The command name is made of two words, so what reaches create() as its first positional argument
// is the name of the list.
const Command createCommand(QStringLiteral("list create"),
                            QStringLiteral("list create NAME [--description TEXT]"),
                            QStringLiteral("add a mailing list"),
                            QStringLiteral("Adds the mailing list NAME, dated today.\n"
                                           "\n"
                                           "  --description TEXT  what the list is for\n"),
                            {{QStringLiteral("--description")}}, &create);

// The empty braces stand for no options: everything after the command name is positional.
const Command addCommand(
    QStringLiteral("list add"), QStringLiteral("list add NAME CUSTOMER_NUMBER..."),
    QStringLiteral("add people to a mailing list"),
    QStringLiteral("Adds the people with the given customer numbers to the mailing list NAME, as\n"
                   "the membership form saves them. A person can be in a list once; when one of\n"
                   "them cannot be added, none is.\n"),
    {}, &add);

} // namespace

} // namespace kenby::cli
