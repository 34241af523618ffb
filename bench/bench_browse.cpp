#include "Bench.h"
#include "Generator.h"

#include "data/Database.h"
#include "data/Records.h"
#include "widgets/BrowseModel.h"

#include <algorithm>

using namespace kenby;
using namespace kenby::bench;

namespace {

const char* const kNamesFormat =
    "12L(7)|FJ@d2@80L(2)|FM~Name~@s55@#3#97L(2)|FM~Company Name~@s40@97L(2)|M~Title~@s40@67R(2)|"
    "M~Office Phone~C(0)@s25@67R(2)|M~Mobile Phone~C(0)@s25@67R(2)|M~Home Phone~C(0)@s25@49L(2)|"
    "M~Category~@s25@53L(2)|M~Email Address~@s50@";

// The names browse's list: its order, format and row fields.
void configure(BrowseModel& model)
{
    BrowseView view(&People::table(), Schema::key(QStringLiteral("PEO:KeyLastName")));
    view.fields = QStringList{"NextCall",    "LastName", "FirstName",   "MiddleIntial",
                              "CompanyName", "Title",    "OfficePhone", "MobilePhone",
                              "HomePhone",   "Category", "EmailAddress"};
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

// What the list shows first: the cells of its first screenful.
void showFirstPage(const BrowseModel& model)
{
    const int rows = int(std::min<qint64>(40, model.count()));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            (void)model.data(model.index(r, c));
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

} // namespace

KENBY_BENCH(browse_names)
{
    Database& db = sharedCardFile();
    QList<double> open;
    qint64 total = 0;
    for (int i = 0; i < 5; ++i) {
        Stopwatch w;
        BrowseModel model(db);
        configure(model);
        model.reload();
        total = model.count();
        showFirstPage(model);
        open << w.ms();
    }
    report(
        QStringLiteral("open the names browse over %1 people with its total (median)").arg(total),
        median(open), 100);

    BrowseModel model(db);
    configure(model);
    model.reload();
    showFirstPage(model);
    // A keystroke: the text goes from `before` to `text`.
    struct Keystroke {
        const char* field;
        const char* before;
        const char* text;
    };
    for (const Keystroke& k :
         {Keystroke{"LastName", "", "m"}, Keystroke{"LastName", "m", "mi"},
          Keystroke{"LastName", "mi", "mil"}, Keystroke{"CompanyName", "", "é"},
          Keystroke{"Title", "", "man"}, Keystroke{"LastName", "m", ""}}) {
        QList<double> times;
        for (int i = 0; i < 5; ++i) {
            model.setSearch(QString::fromLatin1(k.field), QString::fromUtf8(k.before));
            Stopwatch w;
            model.setSearch(QString::fromLatin1(k.field), QString::fromUtf8(k.text));
            showFirstPage(model);
            times << w.ms();
        }
        report(QStringLiteral("substring keystroke \"%1\" -> \"%2\" in %3 (%4 rows, median)")
                   .arg(QString::fromUtf8(k.before), QString::fromUtf8(k.text),
                        QString::fromLatin1(k.field))
                   .arg(model.count()),
               median(times), 20);
    }

    QList<double> locate;
    model.setSearch({}, {});
    for (const char* text : {"b", "mo", "smith", "zz"}) {
        Stopwatch w;
        (void)model.locate(QStringLiteral("LastName"), QString::fromLatin1(text));
        locate << w.ms();
    }
    report(QStringLiteral("incremental locator keystroke over the whole list (median)"),
           median(locate), 20);
}
