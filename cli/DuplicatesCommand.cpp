/*
 * Prints pairs of people who may be the same person, one tab-separated line each. run() checks the
 * arguments, lets Duplicates::find() produce the scored pairs, and looks up both names of each
 * pair it shows. The static Command at the end makes it available to the command line.
 */
#include "cli/Cli.h"

#include "data/Database.h"
#include "data/Duplicates.h"
#include "data/Records.h"

namespace kenby::cli {

namespace {

QString displayName(Database& db, qint64 id)
{
    const auto p = db.fetch<People>(id);
    if (!p)
        return {};
    // With one name part empty the joining space is left over, so the result is trimmed again: ""
    // and "Smith" give "Smith".
    const QString name =
        p->FirstName.str().trimmed() + QLatin1Char(' ') + p->LastName.str().trimmed();
    return name.trimmed();
}

bool readNumber(const Arguments& args, const QString& option, int* out)
{
    // An absent option leaves *out untouched, so the caller's initial value is the default.
    if (!args.has(option))
        return true;
    bool ok = false;
    const int n = args.value(option).toInt(&ok);
    // Text, negative numbers and values too large for an int are all refused.
    if (!ok || n < 0) {
        error(QStringLiteral("Usage"),
              QStringLiteral("%1 needs a whole number of 0 or more.").arg(option));
        return false;
    }
    *out = n;
    return true;
}

int run(Session& session, const Arguments& args)
{
    if (!args.positional.isEmpty()) {
        error(QStringLiteral("Usage"), QStringLiteral("duplicates takes no arguments (see "
                                                      "kenby-cli duplicates --help)."));
        return kUsage;
    }
    // Zero means no limit, and a minimum of zero lets every score through.
    int limit = 0;
    int minScore = 0;
    if (!readNumber(args, QStringLiteral("--limit"), &limit) ||
        !readNumber(args, QStringLiteral("--min-score"), &minScore))
        return kUsage;
    int shown = 0;
    Database& db = session.db();
    QString failure;
    const QList<Duplicates::Candidate> found = Duplicates::find(db, &failure);
    // An empty list alone is no failure: without a message the command prints nothing and returns
    // success.
    if (!failure.isEmpty()) {
        error(QStringLiteral("Duplicates"), failure);
        return kFailed;
    }
    for (const Duplicates::Candidate& c : found) {
        // With scores 90, 70 and 40, --min-score 50 prints two lines and stops at 40; --limit 1
        // stops after 90.
        if (c.score < minScore || (limit > 0 && shown >= limit))
            break; // best first: nothing after scores higher
        print(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
                  .arg(c.score)
                  .arg(c.firstNumber)
                  .arg(displayName(db, c.firstId))
                  .arg(c.secondNumber)
                  .arg(displayName(db, c.secondId), c.reasonText()));
        ++shown;
    }
    return kOk;
}

// Constructing this object registers the command. Both options keep the default of taking a value,
// and the card file is opened before run(), which relies on session.db().
const Command
    command(QStringLiteral("duplicates"), QStringLiteral("duplicates [--min-score N] [--limit N]"),
            QStringLiteral("list people who may have been entered twice"),
            QStringLiteral(
                "Lists pairs of people who may be the same person, best first, one pair a line:\n"
                "score, customer number and name of each, and the reasons, separated by tabs.\n"
                "Names match regardless of case, accents and word order (an initial for a first\n"
                "name scores lower); e-mail addresses regardless of case, either address;\n"
                "office, mobile and home phones when their last seven digits or more agree.\n"
                "Scores run from 1 to 100. Pairs marked Not Duplicates in the Find Duplicates\n"
                "window are left out.\n"
                "\n"
                "  --min-score N  only pairs scoring N or more\n"
                "  --limit N      at most N pairs\n"),
            {{QStringLiteral("--min-score")}, {QStringLiteral("--limit")}}, &run);

} // namespace

} // namespace kenby::cli
