/*
 * Checks that an import's column assignments, pictures and header flag can be stored under a name
 * in the settings file and laid over a later import. Two tests call ImportMaps with an ImportRun
 * that has opened a small CSV, and one goes through ImportWindow and its dialog. A run has to open
 * its file before a map is saved from it or loaded into it, because the map speaks of that file's
 * columns. Each test that touches files makes its own TestContext and expects no maps there but
 * its own.
 */
#include "ModalAnswerer.h"
#include "TestSupport.h"

#include "platform/ProfileFile.h"
#include "transfer/ImportMapDialog.h"
#include "transfer/ImportMaps.h"
#include "transfer/ImportRun.h"
#include "transfer/ImportWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace kenby;

namespace {

// Opened without the Text flag, so the "\r\n" in the test data reaches the disk byte for byte. The
// file is closed when f goes out of scope, before the caller reads it.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The marker for an unknown target keeps it apart from a known target with no source, which gives
// an empty string.
QString assigned(const ImportRun& run, const QString& target)
{
    for (const auto& t : run.targets()) {
        if (t.TargetName == target)
            return t.AssignedSource;
    }
    return QStringLiteral("<no target>");
}

QString picture(const ImportRun& run, const QString& source)
{
    for (const auto& s : run.sources()) {
        if (s.SourceName == source)
            return s.SourcePicture;
    }
    return QStringLiteral("<no source>");
}

} // namespace

class TestImportMaps : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "Outlook at work" << true;
        QTest::newRow("accents") << QString::fromUtf8("Müller & Söhne") << true;
        QTest::newRow("empty") << "  " << false;
        // The name becomes part of a section header such as "[ImportMap Good]", where a "]" would
        // close it early.
        QTest::newRow("bracket ends the section") << "a]b" << false;
        QTest::newRow("equals") << "a=b" << false;
        QTest::newRow("line break") << "a\nb" << false;
        QTest::newRow("too long") << QString(41, QLatin1Char('x')) << false;
    }

    void names()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        // checkName() answers with the text of its objection, so an empty answer means the name is
        // accepted.
        QCOMPARE(ImportMaps::checkName(name).isEmpty(), valid);
    }

    // A map saved for one file finds its columns again in another program's order by their
    // header names, after the settings file is read anew.
    void survivesRestart()
    {
        test::TestContext t;
        const QString first = t.path(QStringLiteral("first.csv"));
        writeFile(first, "Surname,Given,Born,Mail\r\nLovelace,Ada,12/10/1815,ada@x.org\r\n");
        ImportRun run(t.db(), t.clock());
        QCOMPARE(run.open(first), ImportRun::OpenResult::Opened);
        QVERIFY(run.assign(QStringLiteral("PEO:LastName"), QStringLiteral("Field_1")));
        QVERIFY(run.assign(QStringLiteral("PEO:FirstName"), QStringLiteral("Field_2")));
        QVERIFY(run.assign(QStringLiteral("PEO:Birthday"), QStringLiteral("Field_3")));
        QVERIFY(run.assign(QStringLiteral("PEO:EmailAddress"), QStringLiteral("Field_4")));
        // Index 2 is Field_3, the Born column: the list counts from 0, the field names from 1.
        run.sources()[2].setPicture(QStringLiteral("@d2"));
        QVERIFY(ImportMaps::save(t.ini(), QStringLiteral("Mine"), run, true));
        // Saved again under the same name in another case: replaced, not added.
        QVERIFY(ImportMaps::save(t.ini(), QStringLiteral("mine"), run, true));

        // A second object reading the same path proves that save() reached the disk and not just
        // the memory of t.ini().
        ProfileFile again(t.ini().path());
        QVERIFY(again.load());
        QCOMPARE(ImportMaps::names(again), QStringList{QStringLiteral("mine")});
        const QString second = t.path(QStringLiteral("second.csv"));
        // Here Mail is Field_1, Born Field_2, Surname Field_3 and Given Field_4, so a map going by
        // position would put the mail address into LastName.
        writeFile(second, "Mail,Born,Surname,Given\r\nb@x.org,1/2/1990,Byron,George\r\n");
        ImportRun other(t.db(), t.clock());
        QCOMPARE(other.open(second), ImportRun::OpenResult::Opened);
        // Both start at values the load must change, so a load that leaves them alone can't pass.
        bool strip = false;
        int skipped = -1;
        QVERIFY(ImportMaps::load(again, QStringLiteral("MINE"), other, &strip, &skipped));
        QVERIFY(strip);
        QCOMPARE(skipped, 0);
        QCOMPARE(assigned(other, QStringLiteral("PEO:LastName")), QStringLiteral("Field_3"));
        QCOMPARE(assigned(other, QStringLiteral("PEO:EmailAddress")), QStringLiteral("Field_1"));
        // The picture moves with its header: set on Field_3 in the first file, found on Field_2
        // here.
        QCOMPARE(picture(other, QStringLiteral("Field_2")), QStringLiteral("@d2"));
        QCOMPARE(assigned(other, QStringLiteral("PEO:Title")), QString());

        QVERIFY(ImportMaps::remove(again, QStringLiteral("Mine")));
        QCOMPARE(ImportMaps::names(again), QStringList());
    }

    // What a hand-edited settings file says is read as far as it makes sense; nothing of it
    // stops the import window.
    void handEdited()
    {
        test::TestContext t;
        // Map2 holds a "]", Map3 is empty and Map4 repeats Map1 in another case, so of the four
        // counted names one is left.
        writeFile(t.ini().path(), "[ImportMaps]\r\nCount=4\r\nMap1=Good\r\nMap2=bad]name\r\n"
                                  "Map3=\r\nMap4=good\r\n"
                                  "[ImportMap Good]\r\nColumns=zwei\r\nColumn1=Field_1\r\n"
                                  "PEO:LastName=Field_1\r\nPEO:FirstName=Field_9\r\n"
                                  "PEO:Nonsense=Field_1\r\nStripHeader=yes\r\n");
        // The file was written past t.ini(), which has to read it before it knows the map.
        QVERIFY(t.ini().load());
        QCOMPARE(ImportMaps::names(t.ini()), QStringList{QStringLiteral("Good")});
        const QString file = t.path(QStringLiteral("in.csv"));
        writeFile(file, "Smith,John\r\n");
        ImportRun run(t.db(), t.clock());
        QCOMPARE(run.open(file), ImportRun::OpenResult::Opened);
        bool strip = true;
        int skipped = 0;
        QVERIFY(ImportMaps::load(t.ini(), QStringLiteral("Good"), run, &strip, &skipped));
        QCOMPARE(assigned(run, QStringLiteral("PEO:LastName")), QStringLiteral("Field_1"));
        QCOMPARE(assigned(run, QStringLiteral("PEO:FirstName")), QString());
        QCOMPARE(skipped, 1); // Field_9: the file has two columns
        QVERIFY(!strip);      // "yes" is no number
        QVERIFY(!ImportMaps::load(t.ini(), QStringLiteral("Missing"), run, &strip));
    }

    // Through the window: saved under a typed name, chosen again in the next import.
    void window()
    {
        test::TestContext t;
        const QString file = t.path(QStringLiteral("in.csv"));
        writeFile(file, "Smith,John\r\nJones,Mary\r\n");
        t.files().answer(file);
        {
            // The block destroys the first window before the second is opened, so the map can
            // reach that one only through the settings.
            std::unique_ptr<ImportWindow> w(ImportWindow::open(t.ctx()));
            QVERIFY(w);
            w->importRun().assign(QStringLiteral("PEO:FirstName"), QStringLiteral("Field_2"));
            // Has to be set up before pressSaveMap(), which doesn't return until the modal dialog
            // is closed.
            test::answerNextModal<ImportMapDialog>([](ImportMapDialog* d) {
                d->nameEntry()->setCurrentText(QStringLiteral("Two columns"));
                d->findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
            });
            w->pressSaveMap();
        }
        QCOMPARE(ImportMaps::names(t.ini()), QStringList{QStringLiteral("Two columns")});
        t.files().answer(file);
        std::unique_ptr<ImportWindow> w(ImportWindow::open(t.ctx()));
        QVERIFY(w);
        // A new window starts without the assignment, so finding it after pressLoadMap() shows
        // that the map brought it.
        QCOMPARE(assigned(w->importRun(), QStringLiteral("PEO:FirstName")), QString());
        test::answerNextModal<ImportMapDialog>([](ImportMapDialog* d) {
            QCOMPARE(d->mapList()->count(), 1);
            d->findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
        });
        w->pressLoadMap();
        QCOMPARE(assigned(w->importRun(), QStringLiteral("PEO:FirstName")),
                 QStringLiteral("Field_2"));
        QTableWidget* targets = w->targetList();
        // Row 1 is the FirstName target; its cell must be refreshed too, not just the run behind
        // it.
        QCOMPARE(targets->item(1, 2)->text(), QStringLiteral("Field_2"));
    }
};

QTEST_MAIN(TestImportMaps)
#include "tst_importmaps.moc"
