#include "FormTesting.h"
#include "FrameTesting.h"
#include "PgProxy.h"
#include "PgTesting.h"
#include "TestSupport.h"
#include "context/AppContext.h"
#include "data/Database.h"
#include "data/PgConnection.h"
#include "data/Records.h"
#include "names/UpdatePeople.h"
#include "platform/Clock.h"
#include "platform/FileChooser.h"
#include "platform/ProfileFile.h"
#include "platform/Prompter.h"
#include "shell/Main.h"
#include "widgets/BrowseList.h"
#include "widgets/BrowseModel.h"

#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace kenby;
using namespace kenby::test;

namespace {

// A station on the test cluster reached through a proxy that can make the server seem gone, with
// the frame's context over it.
struct Station {
    Station()
        : proxy(pgSocket(server))
        , ini(dir.filePath(QStringLiteral("Kenby.INI")))
    {
        if (!server.isValid() || !proxy.isValid())
            return;
        auto opened = Database::open(pgStoreAt(server, proxy.port()));
        if (!opened.db) {
            qWarning("%s", qPrintable(opened.error));
            return;
        }
        db = std::move(opened.db);
        // As the program's start has it: the server out of reach is said in a message.
        db->setOnServerUnreachable([this](const QString& reason) { unreachable << reason; });
        ctx = std::make_unique<AppContext>(AppContext{*db, ini, prompter, files, clock, Globals{}});
    }
    // The server restarted under the program: every session cut, the server back a moment
    // later. noticed: the program found out while the server was away (a list reading in the
    // background), so that the server counts as out of reach for the next moments.
    void restartServer(bool noticed)
    {
        proxy.setMode(PgProxy::Mode::Refused);
        QThread::msleep(100);
        if (noticed)
            QVERIFY(!Query(*db, QStringLiteral("SELECT count(*) FROM people")).next());
        proxy.setMode(PgProxy::Mode::Pass);
        QThread::msleep(100);
    }

    PgTestDatabase server;
    PgProxy proxy;
    QTemporaryDir dir;
    ProfileFile ini;
    ScriptedPrompter prompter;
    ScriptedFileChooser files;
    FixedClock clock{Dates::fromMdy(6, 15, 2026), Times::fromHms(10, 0)};
    std::unique_ptr<Database> db;
    std::unique_ptr<AppContext> ctx;
    QStringList unreachable;
};

class Frame final : public Main {
public:
    explicit Frame(AppContext& ctx)
        : Main(ctx)
    {
        setStartupProcedures({});
        open();
    }
};

} // namespace

// The server lost and back as the user meets it: through the frame's menu commands and a
// form's save, not through the data layer's calls.
class TestServerLost : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        PgConnection::setRetryPause(60000);
        PgConnection::setReconnectWait(1000);
    }
    void cleanup()
    {
        PgConnection::setRetryPause(5000);
        PgConnection::setReconnectWait(3000);
    }

    // A server found out of reach is not tried again by the actions of the next moments; once
    // it is back, a menu command the user chooses tries at once and its window shows the card
    // file, without waiting for the pause to end.
    void menuCommandTriesAgainAtOnce()
    {
        Station s;
        KENBY_REQUIRE_PG(s.server);
        QVERIFY(s.db);
        Category friends{.Category = "Friends"};
        QVERIFY(s.db->insert(friends));
        Frame frame(*s.ctx);
        frame.show();

        s.proxy.setMode(PgProxy::Mode::Refused);
        QTest::qWait(100);
        QVERIFY(!Query(*s.db, QStringLiteral("SELECT count(*) FROM category")).next());
        QCOMPARE(s.unreachable.size(), 1);
        s.proxy.setMode(PgProxy::Mode::Pass);
        QTest::qWait(100);
        // Within the pause an action the program takes on its own still fails at once.
        QVERIFY(!Query(*s.db, QStringLiteral("SELECT count(*) FROM category")).next());

        QAction* categories = findAction(frame.menuBar()->actions(), QStringLiteral("&Categories"));
        QVERIFY(categories);
        categories->trigger();
        QMdiSubWindow* child = frame.area()->activeSubWindow();
        QVERIFY(child);
        auto* list = child->findChild<BrowseList*>();
        QVERIFY(list);
        QTRY_COMPARE(list->model()->rowCount(), 1);
        QCOMPARE(list->model()->index(0, 0).data().toString().trimmed(), QString("Friends"));
        QCOMPARE(s.unreachable.size(), 1);
        QVERIFY2(s.prompter.asked().isEmpty(), qPrintable(s.prompter.asked().value(0).text));
    }

    // A form's save after the server was restarted under it. Found out before, the save (the
    // user's own command) tries the server at once and saves; found out by the save, the save
    // fails and says why, the form stays with what the user typed, and the next OK saves it.
    // Saved once either way.
    void formSaveAfterRestart_data()
    {
        QTest::addColumn<bool>("noticed");
        QTest::newRow("found out before the save") << true;
        QTest::newRow("found out by the save") << false;
    }
    void formSaveAfterRestart()
    {
        QFETCH(bool, noticed);
        Station s;
        KENBY_REQUIRE_PG(s.server);
        QVERIFY(s.db);
        People stored;
        stored.LastName = "Lee";
        stored.FirstName = "Ann";
        stored.CustomerNumber = 7;
        QVERIFY(s.db->insert(stored));
        People buffer = stored;
        UpdatePeople form(*s.ctx, Request::Change, buffer);
        QVERIFY(showActive(&form));
        typeAndLeave(control<QLineEdit>(&form, "PEO:FirstName"), QStringLiteral("Anna"));

        s.restartServer(noticed);
        QPushButton* ok = control<QPushButton>(&form, "OK");
        ok->click();
        if (!noticed) {
            QCOMPARE(s.prompter.asked().size(), 1);
            const QString said = s.prompter.asked().first().text;
            QVERIFY2(said.contains(QLatin1String("connection to the server was lost")),
                     qPrintable(said));
            QVERIFY(form.isVisible());
            QCOMPARE(control<QLineEdit>(&form, "PEO:FirstName")->text(), QString("Anna"));
            QCOMPARE(s.server.scalar(QStringLiteral("SELECT firstname FROM people")),
                     QString("Ann"));
            s.prompter.clear();
            ok->click();
        }
        QVERIFY2(s.prompter.asked().isEmpty(), qPrintable(s.prompter.lastText()));
        QCOMPARE(form.response(), Response::Completed);
        QCOMPARE(s.server.scalar(QStringLiteral("SELECT firstname || ' ' || _version FROM people")),
                 QStringLiteral("Anna %1").arg(stored.pos.version + 1));
    }
};

QTEST_MAIN(TestServerLost)
#include "tst_serverlost.moc"
