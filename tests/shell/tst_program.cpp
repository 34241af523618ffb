#include "TestSupport.h"
#include "platform/StandardMessages.h"
#include "platform/TerminationSignals.h"
#include "shell/Main.h"
#include "shell/Program.h"
#include "widgets/GuiPrompter.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

using namespace kenby;

class TestProgram : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signalsArriveOnTheEventLoop();
    void modalWindowsAreAnsweredBeforeTheFrameCloses();
    void formThatAsksOnCancelIsAnswered();
    void terminatedProgramRunsItsExitSequence_data();
    void terminatedProgramRunsItsExitSequence();
};

void TestProgram::signalsArriveOnTheEventLoop()
{
    std::signal(SIGTERM, SIG_IGN);
    {
        TerminationSignals watcher;
        QVERIFY(watcher.isActive());
        QSignalSpy spy(&watcher, &TerminationSignals::received);
        std::raise(SIGTERM);
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), int(SIGTERM));
        // The next one would take its default course and end the program.
        struct sigaction now = {};
        sigaction(SIGTERM, nullptr, &now);
        QVERIFY(now.sa_handler == SIG_DFL);
    }
    struct sigaction restored = {};
    sigaction(SIGTERM, nullptr, &restored);
    QVERIFY(restored.sa_handler == SIG_IGN);
    std::signal(SIGTERM, SIG_DFL);
}

void TestProgram::modalWindowsAreAnsweredBeforeTheFrameCloses()
{
    test::TestContext t;
    Main frame(t.ctx());
    frame.setStartupProcedures({});
    frame.open();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));

    int answer = -1;
    QTimer::singleShot(0, &frame, [&] {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Save Changes"),
                        QStringLiteral("Save?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, &frame);
        box.setDefaultButton(QMessageBox::Yes);
        QTimer::singleShot(0, &frame, [&frame] { Program::endAsOnExit(&frame); });
        answer = box.exec();
    });
    QTRY_VERIFY(!frame.isVisible());
    QCOMPARE(answer, int(QMessageBox::No));
    QVERIFY(t.ini().contains(QStringLiteral("Main"), QStringLiteral("Maximize")));
}

namespace {

// A form holding changes, as the program's forms do: cancelling it asks whether to save them
// (Yes, No, Cancel), and Cancel keeps it open.
class AskingForm final : public QDialog {
public:
    using QDialog::QDialog;
    void reject() override
    {
        GuiPrompter prompter;
        answer = prompter.ask(StandardMessages::saveRecord());
        if (answer == ButtonNo)
            QDialog::reject();
    }
    int answer = -1;
};

} // namespace

// The form's question comes up while the form is being answered, and the program's own message
// boxes carry buttons of their own text: it gets "No" all the same, and the frame closes.
void TestProgram::formThatAsksOnCancelIsAnswered()
{
    test::TestContext t;
    Main frame(t.ctx());
    frame.setStartupProcedures({});
    frame.open();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));

    AskingForm form(&frame);
    int result = -1;
    QTimer::singleShot(0, &frame, [&] {
        QTimer::singleShot(0, &frame, [&frame] { Program::endAsOnExit(&frame); });
        result = form.exec();
    });
    QTRY_VERIFY_WITH_TIMEOUT(!frame.isVisible(), 10000);
    QCOMPARE(form.answer, int(ButtonNo));
    QCOMPARE(result, int(QDialog::Rejected));
}

void TestProgram::terminatedProgramRunsItsExitSequence_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("folder"); // where the files go, under the test's folder
    QTest::addColumn<bool>("backup");    // the thirty-day backup is due at exit
    QTest::newRow("working directory") << QStringList() << QString() << false;
    QTest::newRow("--dir") << QStringList{"--dir", "cards/2026"} << "cards/2026" << false;
    QTest::newRow("--user-data") << QStringList{"--user-data"} << "xdg/kenby" << false;
    // Its report at exit is a message nobody is there to read.
    QTest::newRow("backup due") << QStringList() << QString() << true;
}

void TestProgram::terminatedProgramRunsItsExitSequence()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, folder);
    QFETCH(bool, backup);
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/kenby");
    if (!QFile::exists(program))
        QSKIP("the kenby program is not built");
    QTemporaryDir dir;
    const QString data = folder.isEmpty() ? dir.path() : dir.filePath(folder);
    QVERIFY(QDir().mkpath(data));
    QFile ini(data + QStringLiteral("/Kenby.INI"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(backup ? "[AutoBackup]\nEnable30D_BKUP=On\nDateofNextBKUP=0\n"
                     : "[AutoBackup]\nEnable30D_BKUP=Off\n");
    ini.close();
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    QProcess kenby;
    kenby.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("xdg")));
    kenby.setProcessEnvironment(env);
    kenby.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    kenby.start(program, arguments);
    QVERIFY(kenby.waitForStarted());
    // The frame is open once it has written the switches it found empty.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QFile f(ini.fileName());
            return f.open(QIODevice::ReadOnly) && f.readAll().contains("ActivateEmail=On");
        }(),
        60000);
    QVERIFY(QFile::exists(data + QStringLiteral("/Kenby.tps-wal")));
    QTest::qWait(200);
    kenby.terminate();
    QVERIFY(kenby.waitForFinished(60000));
    QCOMPARE(kenby.exitStatus(), QProcess::NormalExit);
    QCOMPARE(kenby.exitCode(), 0);
    // The frame saved its place and the data file was closed: one file at rest.
    QVERIFY(!QFile::exists(data + QStringLiteral("/Kenby.tps-wal")));
    QVERIFY(QFile::exists(data + QStringLiteral("/Kenby.tps")));
    QCOMPARE(QFile::exists(data + QStringLiteral("/Kenby_BKUP.tps")), backup);
    QFile after(ini.fileName());
    QVERIFY(after.open(QIODevice::ReadOnly));
    const QByteArray text = after.readAll();
    QVERIFY(text.contains("[Main]"));
    QVERIFY(text.contains("VarHorizRpt1=0"));
    // Nothing was written anywhere else.
    if (!folder.isEmpty() && !backup)
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

QTEST_MAIN(TestProgram)
#include "tst_program.moc"
