#include "Bench.h"
#include "Generator.h"

#include "data/Database.h"
#include "data/Records.h"
#include "widgets/BrowseModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

using namespace kenby;
using namespace kenby::bench;

namespace {

const char* const kNamesFormat =
    "12L(7)|FJ@d2@80L(2)|FM~Name~@s55@#3#97L(2)|FM~Company Name~@s40@97L(2)|M~Title~@s40@67R(2)|"
    "M~Office Phone~C(0)@s25@67R(2)|M~Mobile Phone~C(0)@s25@67R(2)|M~Home Phone~C(0)@s25@49L(2)|"
    "M~Category~@s25@53L(2)|M~Email Address~@s50@";

const char* const kListFields = "NextCall, LastName, FirstName, MiddleIntial, CompanyName, Title, "
                                "OfficePhone, MobilePhone, HomePhone, Category, EmailAddress";

// The names browse's list: its order, format and row fields.
void configure(BrowseModel& model, const char* key = "PEO:KeyLastName",
               const QVariantList& range = {})
{
    BrowseView view(&People::table(), Schema::key(QString::fromLatin1(key)));
    view.range = range;
    view.fields = QString::fromLatin1(kListFields).split(QStringLiteral(", "));
    model.setView(view);
    model.setFormat(QString::fromLatin1(kNamesFormat));
    model.setRecordFiller<People>([](const People& p) {
        QString lastFirst = p.LastName.str() + QStringLiteral(", ") + p.FirstName.str();
        if (!p.MiddleIntial.isEmpty())
            lastFirst += QLatin1Char(' ') + p.MiddleIntial.str() + QLatin1Char('.');
        return QVariantList{p.NextCall,          p.NextCall ? 1 : 0, lastFirst,
                            p.CompanyName.str(), p.Title.str(),      p.OfficePhone.str(),
                            p.MobilePhone.str(), p.HomePhone.str(),  p.Category.str(),
                            p.EmailAddress.str()};
    });
}

// What the list shows: the cells of a screenful from a row.
void show(const BrowseModel& model, int from = 0)
{
    const int rows = int(std::min<qint64>(40, model.count() - from));
    for (int r = from; r < from + rows; ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            (void)model.data(model.index(r, c));
}

// The user's pause before typing (not timed): the list reads its runs meanwhile.
void pause()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 400)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// The time the sqlite3 shell takes for the same reads, statement by statement (its own start and
// the opening of the file left out), the best of three runs.
double shellReads(const QString& path, const QStringList& statements)
{
    double best = -1;
    for (int run = 0; run < 3; ++run) {
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"),
                    {QStringLiteral("-batch"), QStringLiteral("-readonly"), path});
        if (!shell.waitForStarted())
            return -1;
        QString script = QStringLiteral(".timer on\n");
        for (const QString& s : statements)
            script += s + QStringLiteral(";\n");
        shell.write(script.toUtf8());
        shell.closeWriteChannel();
        shell.waitForFinished(-1);
        const QString out = QString::fromUtf8(shell.readAllStandardOutput());
        if (shell.exitCode() != 0) {
            std::fprintf(stderr, "sqlite3: %s\n", shell.readAllStandardError().constData());
            return -1;
        }
        static const QRegularExpression time(QStringLiteral("Run Time: real ([0-9.]+)"));
        double ms = 0;
        for (auto m = time.globalMatch(out); m.hasNext();)
            ms += m.next().captured(1).toDouble() * 1000;
        best = best < 0 ? ms : std::min(best, ms);
    }
    return best;
}

QList<int> sizes()
{
    QList<int> out;
    for (const QString& s : qEnvironmentVariable("KENBY_BENCH_BROWSE_SIZES",
                                                 qEnvironmentVariableIsEmpty("KENBY_BENCH_LARGE")
                                                     ? QStringLiteral("100000")
                                                     : QStringLiteral("100000,1000000"))
                                .split(u','))
        if (s.toInt() > 0)
            out << s.toInt();
    return out;
}

// The limit a browse keeps to: 20 ms up to 100,000 people, 50 ms at a million.
double limitFor(qint64 people)
{
    return people <= 100000 ? 20 : 50;
}

void browseAt(int people)
{
    Database& db = sharedCardFile(people);
    const QString path = db.path();
    const double limit = limitFor(people);
    const QString at = QStringLiteral(" at %1 people").arg(people);
    // The shell runs the statements the list runs, over the same sort-key columns and indexes.
    const QString nameOrder = Schema::key(QStringLiteral("PEO:KeyLastName"))->orderBy();
    const QString screenful = QStringLiteral("SELECT _id, %1 FROM People ORDER BY %2 LIMIT 40")
                                  .arg(QString::fromLatin1(kListFields), nameOrder);

    // Opening: the count and the first screenful, in the name order.
    QList<double> open;
    qint64 total = 0;
    for (int i = 0; i < 5; ++i) {
        Stopwatch w;
        BrowseModel model(db);
        configure(model);
        model.reload();
        total = model.count();
        show(model);
        open << w.ms();
    }
    const double openShell =
        shellReads(path, {QStringLiteral("SELECT count(*) FROM People"), screenful});
    compare(QStringLiteral("open: count %1 and show a screenful%2 vs the shell").arg(total).arg(at),
            median(open), openShell, 2.0);
    report(QStringLiteral("open%1 (limit)").arg(at), median(open), limit);

    // A jump to the middle and to the end, as a drag of the scroll bar does.
    BrowseModel model(db);
    configure(model);
    model.reload();
    show(model);
    pause();
    QList<double> jumps;
    for (qint64 to : {total / 2, total - 40, total / 3, qint64(0)}) {
        Stopwatch w;
        show(model, int(to));
        jumps << w.ms();
    }
    const double jumpShell =
        shellReads(path, {QStringLiteral("SELECT _id FROM People ORDER BY %1 LIMIT 40 OFFSET %2")
                              .arg(nameOrder)
                              .arg(total / 2)});
    compare(QStringLiteral("jump to the middle or the end%1 vs the shell's OFFSET (worst)").arg(at),
            *std::max_element(jumps.begin(), jumps.end()), jumpShell, 2.0);

    // Keystrokes of a search, each with its count and a screenful, on a fresh list: the first one
    // reads the field's values.
    struct Keystroke {
        const char* field;
        const char* text;
    };
    const QList<QList<Keystroke>> typing{
        {{"LastName", "m"},
         {"LastName", "mi"},
         {"LastName", "mil"},
         {"LastName", "mi"},
         {"LastName", ""}},
        {{"CompanyName", "é"}, {"CompanyName", "én"}},
        {{"Title", "m"}, {"Title", "man"}},
    };
    double worst = 0;
    double fastWorst = 0;
    double exact = 0;
    QStringList coldShell;
    QList<double> all;
    for (const QList<Keystroke>& keys : typing) {
        const char* key = QByteArray(keys.first().field) == "LastName"      ? "PEO:KeyLastName"
                          : QByteArray(keys.first().field) == "CompanyName" ? "PEO:KeyCompanyName"
                                                                            : "PEO:KeyTitle";
        {
            // Typed without a pause into a list just opened, before it has read its runs: each
            // keystroke until its screenful is shown, then until the total is exact.
            BrowseModel opened(db);
            configure(opened, key);
            opened.reload();
            show(opened);
            Stopwatch sinceFirst;
            for (const Keystroke& k : keys) {
                Stopwatch w;
                opened.setSearch(QString::fromLatin1(k.field), QString::fromUtf8(k.text));
                (void)opened.count();
                show(opened);
                fastWorst = std::max(fastWorst, w.ms());
                QCoreApplication::processEvents(); // what runs between two keys
            }
            while (!opened.counted())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            (void)opened.count();
            show(opened);
            exact += sinceFirst.ms();
            const QString column =
                QStringLiteral("_key_") + QString::fromLatin1(keys.first().field);
            coldShell << QStringLiteral("SELECT %1, count(*) FROM People GROUP BY %1 ORDER BY %1")
                             .arg(column);
        }
        BrowseModel fresh(db);
        configure(fresh, key);
        fresh.reload();
        show(fresh);
        pause();
        for (const Keystroke& k : keys) {
            Stopwatch w;
            fresh.setSearch(QString::fromLatin1(k.field), QString::fromUtf8(k.text));
            (void)fresh.count();
            show(fresh);
            all << w.ms();
            worst = std::max(worst, w.ms());
        }
    }
    const double searchShell =
        shellReads(path, {QStringLiteral("SELECT count(*) FROM PeopleSearch WHERE "
                                         "instr(LastName, 'mi') > 0"),
                          screenful});
    compare(QStringLiteral("search keystroke%1 vs the shell counting the matches (worst)").arg(at),
            worst, searchShell, 1.0);
    report(QStringLiteral("search keystroke%1 (worst, limit)").arg(at), worst, limit);
    report(QStringLiteral("search keystroke%1 (median, limit)").arg(at), median(all), limit);
    // Without the pause, the keystrokes show the rows found first at once and the list reads
    // the sorted field's runs while it waits, until its total is exact: the shell reads the same
    // runs, field by field.
    report(QStringLiteral("keystrokes typed without a pause into a list just opened%1 "
                          "(worst, limit)")
               .arg(at),
           fastWorst, limit);
    compare(QStringLiteral("keystrokes without a pause%1 until the total is exact vs the shell "
                           "reading the runs (sum of 3)")
                .arg(at),
            exact, shellReads(path, coldShell), 1.5);

    // The incremental locator of the category tab over the category half of the people carry.
    BrowseModel category(db);
    configure(category, "PEO:KeyCategory", {QStringLiteral("Customers")});
    category.reload();
    pause();
    QList<double> locate;
    for (const char* text : {"b", "mo", "smith", "zz"}) {
        Stopwatch w;
        show(category,
             std::max(0, category.locate(QStringLiteral("LastName"), QString::fromLatin1(text))));
        locate << w.ms();
    }
    const double locateShell = shellReads(
        path, {QStringLiteral("SELECT count(*) FROM People WHERE _key_Category = 'customers' AND "
                              "_key_LastName < 'smith'")});
    compare(QStringLiteral("incremental locator in a category of %1%2 vs the shell counting "
                           "the rows before (worst)")
                .arg(category.count())
                .arg(at),
            *std::max_element(locate.begin(), locate.end()), locateShell, 2.0);
    report(QStringLiteral("incremental locator%1 (worst, limit)").arg(at),
           *std::max_element(locate.begin(), locate.end()), limit);
}

} // namespace

KENBY_BENCH(browse_names)
{
    for (int people : sizes())
        browseAt(people);
}
