#include "Bench.h"
#include "Generator.h"

#include "context/AppContext.h"
#include "data/Database.h"
#include "names/BrowsePeople2.h"
#include "platform/Clock.h"
#include "platform/FileChooser.h"
#include "platform/ProfileFile.h"
#include "platform/Prompter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace kenby;
using namespace kenby::bench;

namespace {

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// What a window receives, over the shared card file, answering every question with its default.
struct Context {
    explicit Context(int people)
        : ctx{sharedCardFile(people), ini, prompter, files, clock, Globals{}}
    {
    }
    ScriptedPrompter prompter;
    ScriptedFileChooser files;
    FixedClock clock{Dates::fromMdy(6, 15, 2026), 0};
    ProfileFile ini{scratch(QStringLiteral("names.ini"))};
    AppContext ctx;
};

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

// Lets the window paint what changed, as the user would see it.
void settle()
{
    QCoreApplication::processEvents();
}

// The user's pause between two keystrokes (not timed): what the window does while it waits.
void typingPause()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 150)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void type(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

void backspace(QWidget* w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// The reference for opening the window: a bare Qt window of the same size with the widgets it
// shows (four tabs with a prompt and an entry each, a table of a screenful's cells from memory
// in the list's font, row height and column widths, a panel of labels), shown and painted. What
// the names browse adds to it is its own work.
struct ListLook {
    QSize window;
    QFont font;
    int rowHeight = 0;
    QList<int> widths;
};

ListLook lookOf(const BrowsePeople2& window)
{
    ListLook out{window.size(),
                 window.list()->font(),
                 window.list()->verticalHeader()->defaultSectionSize(),
                 {}};
    for (int c = 0; c < window.list()->browseModel()->columnCount(); ++c)
        out.widths << window.list()->horizontalHeader()->sectionSize(c);
    return out;
}

double bareWindowMs(const ListLook& like)
{
    QList<double> times;
    const int columns = int(like.widths.size());
    for (int i = 0; i < 5; ++i) {
        Stopwatch w;
        QWidget d;
        auto* tabs = new QTabWidget(&d);
        for (int t = 0; t < 4; ++t) {
            auto* page = new QWidget;
            auto* row = new QHBoxLayout(page);
            row->addWidget(new QLabel(QStringLiteral("Locator - Last Name:"), page));
            row->addWidget(new QLineEdit(page));
            tabs->addTab(page, QStringLiteral("Tab %1").arg(t + 1));
        }
        QStandardItemModel model(100, columns);
        for (int r = 0; r < 100; ++r)
            for (int c = 0; c < columns; ++c)
                model.setItem(r, c, new QStandardItem(QStringLiteral("Cell %1, %2").arg(r).arg(c)));
        auto* view = new QTableView(&d);
        view->setFont(like.font);
        view->setModel(&model);
        view->verticalHeader()->hide();
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->verticalHeader()->setMinimumSectionSize(1);
        view->verticalHeader()->setDefaultSectionSize(like.rowHeight);
        for (int c = 0; c < columns; ++c)
            view->horizontalHeader()->resizeSection(c, like.widths[c]);
        auto* panel = new QFrame(&d);
        auto* grid = new QGridLayout(panel);
        for (int k = 0; k < 10; ++k)
            grid->addWidget(new QLabel(QStringLiteral("Label %1").arg(k), panel), k / 4, k % 4);
        auto* layout = new QVBoxLayout(&d);
        layout->setSizeConstraint(QLayout::SetNoConstraint);
        layout->addWidget(tabs);
        layout->addWidget(view, 1);
        layout->addWidget(panel);
        d.resize(like.window);
        d.show();
        settle();
        times << w.ms();
    }
    return median(times);
}

// Open, keystrokes and tab switches of the window itself, each against the limit a browse keeps
// to: 20 ms up to 100,000 people, 50 ms at a million.
void namesAt(int people)
{
    Context c(people); // the card file is built here, before any clock starts
    const double limit = people <= 100000 ? 20 : 50;
    const QString at = QStringLiteral(" at %1 people").arg(people);

    QList<double> open;
    qint64 total = 0;
    ListLook look;
    for (int i = 0; i < 5; ++i) {
        Stopwatch w;
        BrowsePeople2 window(c.ctx);
        window.show();
        settle();
        total = window.countRecords();
        open << w.ms();
        look = lookOf(window);
    }
    compare(QStringLiteral("names browse opens and shows its total of %1 vs a bare Qt window "
                           "(median)")
                .arg(total),
            median(open), bareWindowMs(look), 1.5);
    report(QStringLiteral("names browse opens and shows its total of %1 (median)").arg(total),
           median(open), limit);
    // KENBY_BENCH_OPEN_ONLY=1 measures the open alone, for a profile of it.
    if (!qEnvironmentVariableIsEmpty("KENBY_BENCH_OPEN_ONLY"))
        return;

    BrowsePeople2 window(c.ctx);
    window.show();
    settle();
    BrowseList* list = window.list();
    typingPause(); // the user finds the list before typing

    struct Keys {
        BrowsePeople2::Tab tab;
        const char* name;
        const char* typed; // each character is one keystroke, timed alone
    };
    for (const Keys& k : {Keys{BrowsePeople2::Tab::Name, "Name", "mil"},
                          Keys{BrowsePeople2::Tab::CompanyName, "Company", "éa"},
                          Keys{BrowsePeople2::Tab::Title, "Title", "man"}}) {
        window.setTab(k.tab);
        settle();
        typingPause();
        QList<double> times;
        for (int round = 0; round < 5; ++round) {
            for (QChar ch : QString::fromUtf8(k.typed)) {
                Stopwatch w;
                type(list, QString(ch));
                settle();
                (void)window.countRecords();
                times << w.ms();
                typingPause();
            }
            for (qsizetype i = 0; i < QString::fromUtf8(k.typed).size(); ++i) {
                Stopwatch w;
                backspace(list);
                settle();
                times << w.ms();
                typingPause();
            }
        }
        report(QStringLiteral("locator keystroke on the %1 tab, refiltered and painted%2 (worst)")
                   .arg(QString::fromLatin1(k.name), at),
               *std::max_element(times.begin(), times.end()), limit);
        report(QStringLiteral("locator keystroke on the %1 tab%2 (median)")
                   .arg(QString::fromLatin1(k.name), at),
               median(times), limit);
    }

    // The category tab over the category that half of the people carry.
    window.setMemCategory(QStringLiteral("Customers"));
    window.setTab(BrowsePeople2::Tab::Category);
    settle();
    typingPause();
    QList<double> locate;
    for (int round = 0; round < 5; ++round)
        for (const char* t : {"b", "mo", "smith"}) {
            for (int i = 0; i < 8; ++i)
                backspace(list);
            const QString text = QString::fromLatin1(t);
            type(list, text.chopped(1));
            settle();
            typingPause();
            Stopwatch w;
            type(list, text.right(1));
            settle();
            locate << w.ms();
        }
    report(QStringLiteral("incremental locator keystroke in a category of %1%2 (worst)")
               .arg(window.countRecords())
               .arg(at),
           *std::max_element(locate.begin(), locate.end()), limit);

    const struct {
        BrowsePeople2::Tab tab;
        const char* name;
    } tabs[] = {{BrowsePeople2::Tab::CompanyName, "Company Name"},
                {BrowsePeople2::Tab::Title, "Title"},
                {BrowsePeople2::Tab::Category, "Category"},
                {BrowsePeople2::Tab::Name, "Name"}};
    for (const auto& t : tabs) {
        QList<double> times;
        for (int round = 0; round < 5; ++round) {
            window.setTab(round % 2 ? BrowsePeople2::Tab::Title : BrowsePeople2::Tab::Name);
            if (t.tab == BrowsePeople2::Tab::Title || t.tab == BrowsePeople2::Tab::Name)
                window.setTab(BrowsePeople2::Tab::CompanyName);
            settle();
            Stopwatch w;
            window.setTab(t.tab);
            settle();
            times << w.ms();
        }
        report(QStringLiteral("switch to the %1 tab, %2 listed%3 (median)")
                   .arg(QString::fromLatin1(t.name))
                   .arg(window.countRecords())
                   .arg(at),
               median(times), limit);
    }
    // The card file's memory alone: this process holds other card files and benchmarks too.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KENBY_BENCH_MEMORY_FILE"), c.ctx.db.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("names_memory")});
    child.waitForFinished(-1);
    const QStringList out = QString::fromLatin1(child.readAllStandardOutput()).split(u'\n');
    double mb = 0;
    for (const QString& line : out)
        if (line.startsWith(QLatin1String("resident ")))
            mb = line.mid(9).toDouble();
    reportMemory(QStringLiteral("resident memory with the browse open and searched%1").arg(at), mb,
                 200);
}

// In a process of its own: the names browse over the file, three searches typed with the user's
// pauses, then the resident memory.
void memoryChild(const QString& path)
{
    auto opened = Database::open(path);
    if (!opened.db) {
        std::fprintf(stderr, "%s\n", qPrintable(opened.error));
        return;
    }
    ScriptedPrompter prompter;
    ScriptedFileChooser files;
    FixedClock clock{Dates::fromMdy(6, 15, 2026), 0};
    ProfileFile ini{scratch(QStringLiteral("memory.ini"))};
    AppContext ctx{*opened.db, ini, prompter, files, clock, Globals{}};
    BrowsePeople2 window(ctx);
    window.show();
    settle();
    typingPause();
    for (BrowsePeople2::Tab tab :
         {BrowsePeople2::Tab::Name, BrowsePeople2::Tab::CompanyName, BrowsePeople2::Tab::Title}) {
        window.setTab(tab);
        settle();
        typingPause();
        for (QChar ch : QStringLiteral("mi")) {
            type(window.list(), QString(ch));
            settle();
            typingPause();
        }
    }
    std::printf("resident %.2f\n", residentMb());
}

} // namespace

KENBY_BENCH(names_memory)
{
    // Run by names_browse in a process of its own.
    const QString path = qEnvironmentVariable("KENBY_BENCH_MEMORY_FILE");
    if (path.isEmpty())
        std::printf("  (measured by names_browse)\n");
    else
        memoryChild(path);
}

KENBY_BENCH(names_browse)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::printf("  skipped: the window needs a QApplication\n");
        return;
    }
    for (int people : sizes())
        namesAt(people);
}
