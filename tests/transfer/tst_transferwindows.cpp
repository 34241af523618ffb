/*
 * Exercises the marking list, the export field chooser, the picture entry window and the import
 * window, first as plain objects and then through real widgets driven by clicks, keys and press
 * calls. Tests that need a database, file dialog answers or recorded messages build their own
 * TestContext. Order matters there: answers are queued before the call that asks for a file, and a
 * check on the last message holds just for the step before it.
 */
#include "TestSupport.h"

#include "data/Records.h"
#include "transfer/EnterPicture.h"
#include "transfer/ExportChooser.h"
#include "transfer/FieldChooser.h"
#include "transfer/ImportWindow.h"
#include "widgets/ProgressWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace kenby;

namespace {

// Joins the entry titles in list order and puts a star after each marked one, so a single string
// comparison checks order and marks together.
QString titles(const MarkedList& l)
{
    QStringList out;
    for (const auto& e : l.entries)
        out << e.FieldTitle + (e.Marked ? QStringLiteral("*") : QString());
    return out.join(QLatin1Char(','));
}

// The QFile is closed when it goes out of scope, so the bytes are on disk before the path is
// handed to a window.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
}

} // namespace

class TestTransferWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void marks()
    {
        MarkedList l;
        for (int i = 1; i <= 9; ++i)
            l.entries.append({QString::number(i), QStringLiteral("@s1"), false});
        // The click leaves row 3 as the only mark and as anchor, the extension marks 3 to 7, and
        // the toggle takes 5 out again. The toggled row becomes the new anchor even though it has
        // just lost its mark.
        l.click(3);
        l.extendTo(7);
        l.toggleAt(5);
        QCOMPARE(l.markedRows(), (QList<int>{3, 4, 6, 7}));
        QCOMPARE(l.anchor, 5);
        // From the new anchor, in either direction.
        l.extendTo(2);
        // The range between anchor 5 and row 2 replaces the earlier marks, so 6 and 7 lose theirs.
        QCOMPARE(l.markedRows(), (QList<int>{2, 3, 4, 5}));
        // Shift with no anchor acts as a click.
        MarkedList fresh = l;
        // Rows count from 1, so 0 stands for no anchor. The copy still carries marks 2 to 5, and
        // the result shows that they are cleared.
        fresh.anchor = 0;
        fresh.extendTo(8);
        QCOMPARE(fresh.markedRows(), QList<int>{8});
        // toggle() works on the current row, which is set here without a click; the marks on the
        // other rows stay.
        l.current = 9;
        l.toggle();
        QCOMPARE(l.markedRows(), (QList<int>{2, 3, 4, 5, 9}));
    }

    void chooser()
    {
        FieldChooser c;
        QCOMPARE(c.available.size(), 32);
        c.available.click(1);
        c.available.extendTo(3);
        c.add();
        QCOMPARE(titles(c.exported), QStringLiteral("Last Name*,First Name*,Middle Initial*"));
        // Three fields were added in one go, and the current row is the first of them.
        QCOMPARE(c.exported.current, 1);
        // Adding the same marks again only marks them.
        c.exported.click(2);
        // The click has left only First Name marked, so the three stars below come from add()
        // finding entries already present instead of appending them twice.
        c.add();
        QCOMPARE(titles(c.exported), QStringLiteral("Last Name*,First Name*,Middle Initial*"));
        c.exported.click(1);
        // Row 1 cannot go higher, so neither the order nor the current row changes.
        c.shiftUp();
        QCOMPARE(c.exported.current, 1);
        c.shiftDown();
        QCOMPARE(titles(c.exported), QStringLiteral("First Name,Last Name*,Middle Initial"));
        // The current row follows the moved field: Last Name goes from 1 to 2.
        QCOMPARE(c.exported.current, 2);
        // Row 3 is the last one, so shifting down is a no-op here.
        c.exported.current = 3;
        c.shiftDown();
        QCOMPARE(c.exported.current, 3);
        QCOMPARE(c.pictureText(), QStringLiteral("Alpha-numeric"));
        // The text shown is a word for some pictures and the picture itself for others: this one
        // reads as Numeric, while @d2 is shown as it stands.
        c.setPicture(QStringLiteral("@N30.9"));
        QCOMPARE(c.pictureText(), QStringLiteral("Numeric"));
        c.setPicture(QStringLiteral("@d2"));
        QCOMPARE(c.pictureText(), QStringLiteral("@d2"));
        // A null string leaves the picture unchanged. EnterPicture gives an empty result when
        // cancelled, so such a result does not wipe the field's picture.
        c.setPicture(QString());
        QCOMPARE(c.pictureText(), QStringLiteral("@d2"));
        // Removing at and above the current row moves it up.
        c.exported.click(1);
        c.exported.extendTo(2);
        // Rows 1 and 2 are marked and both lie above the current row 3, so removing them makes it
        // 3 - 2 = 1.
        c.exported.current = 3;
        c.remove();
        QCOMPARE(titles(c.exported), QStringLiteral("Middle Initial"));
        QCOMPARE(c.exported.current, 1);
        c.exported.click(1);
        c.remove();
        QCOMPARE(c.exported.size(), 0);
        // With the list empty, 0 means no current row.
        QCOMPARE(c.exported.current, 0);
    }

    void enterPicture()
    {
        ScriptedPrompter prompter;
        EnterPicture d(prompter, QStringLiteral("@s25"));
        QCOMPARE(d.windowTitle(), QStringLiteral("Enter Picture..."));
        QLineEdit* entry = d.findChild<QLineEdit*>(QStringLiteral("L_Picture"));
        QCOMPARE(entry->text(), QStringLiteral("@s25"));
        QCOMPARE(entry->maxLength(), 30);
        entry->setText(QStringLiteral("s25"));
        // setText() clears the modified flag of a QLineEdit, so it is set again to look like
        // typing. The signal is then emitted by hand in place of the user leaving the entry.
        entry->setModified(true);
        Q_EMIT entry->editingFinished();
        QCOMPARE(prompter.titles(), QStringList{QStringLiteral("Invalid Picture!")});
        QCOMPARE(prompter.lastText(), QStringLiteral("Pictures must begin with \"@\""));
        // The entry still holds text without the leading @, so accepting it must not produce a
        // result.
        d.accept();
        QVERIFY(d.isVisible() || d.result().isEmpty());
        QCOMPARE(d.result(), QString());
        entry->setText(QStringLiteral("@d4"));
        d.accept();
        QCOMPARE(d.result(), QStringLiteral("@d4"));
        // Rejecting gives an empty result, not the picture the window was opened with.
        EnterPicture c(prompter, QStringLiteral("@s25"));
        c.reject();
        QCOMPARE(c.result(), QString());
    }

    // The window's mouse: a click, Shift+click, Ctrl+click.
    void chooserWindowMarks()
    {
        test::TestContext t;
        ExportChooser w(t.ctx(), ExportVariant::All);
        QCOMPARE(w.windowTitle(), QStringLiteral("Choose Fields for Export..."));
        w.show();
        QListWidget* all = w.availableList();
        // Marks count rows from 1 and QListWidget from 0, hence row - 1. The rectangle is in
        // viewport coordinates, which is why the clicks go to the viewport and not to the list.
        const auto at = [&](int row) { return all->visualItemRect(all->item(row - 1)).center(); };
        QTest::mouseClick(all->viewport(), Qt::LeftButton, {}, at(3));
        QTest::mouseClick(all->viewport(), Qt::LeftButton, Qt::ShiftModifier, at(7));
        QTest::mouseClick(all->viewport(), Qt::LeftButton, Qt::ControlModifier, at(5));
        // Same sequence as in marks(): 3, then 3 to 7, then 5 taken out. The selection drawn by
        // the list has to agree with the chooser's marks.
        QCOMPARE(w.chooser().available.markedRows(), (QList<int>{3, 4, 6, 7}));
        QCOMPARE(all->selectedItems().size(), 4);
        w.pressAdd();
        QCOMPARE(w.exportList()->count(), 4);
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("EXPORTPICTURE"))->text(),
                 QStringLiteral("Alpha-numeric"));
        // Shift+Down with no earlier click marks only the row reached.
        ExportChooser v(t.ctx(), ExportVariant::ByCategory);
        v.show();
        v.availableList()->setFocus();
        QTest::keyClick(v.availableList(), Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(v.chooser().available.markedRows(), QList<int>{2});
    }

    void exportFromWindow()
    {
        test::TestContext t;
        // Brown goes in before Adams so that the sorted output below cannot be mistaken for
        // insertion order.
        for (const char* name : {"Brown", "Adams"}) {
            People p;
            p.LastName = QString::fromLatin1(name);
            p.Category = QStringLiteral("Friends");
            QVERIFY(t.db().insert(p));
        }
        ExportChooser w(t.ctx(), ExportVariant::ByCategory);
        w.show();
        w.pressOk();
        QCOMPARE(t.prompter().titles(),
                 QStringList{QStringLiteral("No Fields Selected for Export!")});
        w.chooser().available.click(1);
        w.pressAdd();
        // The file dialog cancelled: nothing happens, the window stays.
        w.pressOk();
        // One request, not two: the first OK was refused for lack of fields before it reached the
        // file dialog.
        QCOMPARE(t.files().requests().size(), 1);
        QCOMPARE(t.files().requests()[0].title, QStringLiteral("Export File"));
        QVERIFY(t.files().requests()[0].save);
        QVERIFY(w.isVisible());
        const QString path = t.path(QStringLiteral("out.csv"));
        t.files().answer(path);
        // Both people were inserted with this category, so both should be written.
        w.findChild<QLineEdit*>(QStringLiteral("CATEGORYVAR1"))->setText(QStringLiteral("Friends"));
        w.findChild<QCheckBox*>(QStringLiteral("INCLUDEHEADERRECORD"))->setChecked(true);
        w.pressOk();
        QVERIFY(!w.isVisible());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The header uses the field's title, values are quoted, lines end in CRLF, and Adams comes
        // before Brown although inserted later.
        QCOMPARE(f.readAll(), QByteArray("\"Last Name\"\r\n\"Adams\"\r\n\"Brown\"\r\n"));
    }

    void importFromWindow()
    {
        test::TestContext t;
        // One header record and 60 data records. The second column is quoted in the header but not
        // below it.
        QByteArray data = "\"Last\",\"First\"\r\n";
        for (int i = 0; i < 60; ++i)
            data += "\"L" + QByteArray::number(i) + "\",F\r\n";
        const QString path = t.path(QStringLiteral("in.csv"));
        writeFile(path, data);
        writeFile(t.path(QStringLiteral("empty.csv")), {});
        // An empty file asks again.
        t.files().answer(t.path(QStringLiteral("empty.csv")));
        t.files().answer(path);
        // Both queued answers are used up inside open(): the empty file draws the message and the
        // next one opens the window. The caller owns the window returned.
        std::unique_ptr<ImportWindow> w(ImportWindow::open(t.ctx()));
        QVERIFY(w);
        QCOMPARE(t.prompter().lastText(),
                 QStringLiteral("That file is empty!  Please pick another file."));
        QCOMPARE(w->windowTitle(), QStringLiteral("Assign fields for Import..."));
        QTableWidget* sources = w->sourceList();
        QCOMPARE(sources->rowCount(), 2);
        QCOMPARE(sources->item(0, 1)->text(), QStringLiteral("Alpha-num"));
        // The type follows the quoting and not the content: F is no number, but it stands unquoted
        // in the data records.
        QCOMPARE(sources->item(1, 1)->text(), QStringLiteral("Numeric")); // unquoted below
        QCOMPARE(sources->item(1, 2)->text(), QStringLiteral("First"));
        // Record 1 is the header, so Next shows record 2, the first with data, and the sample
        // column changes from Last to L0.
        w->pressNext();
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("RECORDNUMBER"))->text(),
                 QStringLiteral("2"));
        QCOMPARE(sources->item(0, 2)->text(), QStringLiteral("L0"));
        w->pressOk();
        QCOMPARE(t.prompter().lastText(),
                 QStringLiteral("You must select one or more fields to import."));
        sources->setCurrentCell(0, 0);
        w->targetList()->setCurrentCell(0, 0);
        w->pressAssign();
        QCOMPARE(w->targetList()->item(0, 1)->text(), QStringLiteral("="));
        QCOMPARE(w->targetList()->item(0, 2)->text(), QStringLiteral("Field_1"));
        sources->setCurrentCell(1, 0);
        w->targetList()->setCurrentCell(1, 0);
        w->pressAssign();
        w->targetList()->setCurrentCell(0, 0);
        // The source list was left on row 1; choosing a target that is already assigned brings its
        // own source back into view.
        QCOMPARE(sources->currentRow(), 0);
        w->findChild<QCheckBox*>(QStringLiteral("STRIPHEADERRECORD"))->setChecked(true);
        w->show();
        w->pressOk();
        QCOMPARE(t.db().count(People::table()), 60);
        // 60 records at 25 a tick make 25 + 25 + 10, so three ticks. The stripped header is not
        // counted as a person.
        QCOMPARE(w->ticks(), 3);
        const auto people = t.db().select<People>();
        // Only last and first name were assigned; the full name is put together from the two.
        QCOMPARE(people.first().FullName.str(), QStringLiteral("F L0"));
    }

    // Cancel between ticks: whole batches of 25 stay, the pending person is not added.
    void cancelImport()
    {
        test::TestContext t;
        QByteArray data;
        for (int i = 0; i < 60; ++i)
            data += "L" + QByteArray::number(i) + "\r\n";
        const QString path = t.path(QStringLiteral("in.csv"));
        writeFile(path, data);
        t.files().answer(path);
        std::unique_ptr<ImportWindow> w(ImportWindow::open(t.ctx()));
        QVERIFY(w);
        // Assigns through the run itself, without the lists. This file has no header, so all 60
        // lines are people.
        w->importRun().assign(QStringLiteral("PEO:LastName"), QStringLiteral("Field_1"));
        w->show();
        QTimer poll;
        poll.setInterval(0);
        // pressOk() does not return until the import is over, so the cancel must come from the
        // event loop. The zero-interval timer keeps looking for the progress window, which may not
        // exist yet, and cancels once a batch is counted.
        connect(&poll, &QTimer::timeout, [&] {
            if (auto* p = w->findChild<ProgressWindow*>(); p && p->batches() >= 1)
                p->cancel();
        });
        poll.start();
        w->pressOk();
        poll.stop();
        const qint64 added = t.db().count(People::table());
        // The timer may fire after the first or the second batch, so both totals are right. The
        // next check ties rows to ticks, which rules out a partly stored batch.
        QVERIFY(added == 25 || added == 50);
        QCOMPARE(added, 25 * w->ticks());
    }
};

QTEST_MAIN(TestTransferWindows)
#include "tst_transferwindows.moc"
