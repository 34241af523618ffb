/*
 * Drives the PopupCalendar dialog as a user would, with keys, buttons and mouse, and compares the
 * grid's working date, the date label and the final result. Each test opens its own picker on a
 * chosen start date, sends input, and then reads either picker.grid() while the dialog is open or
 * picker.result() once it has closed. An empty result means the user gave up. The date arithmetic
 * follows the rules of CalendarGrid; what matters here is that each input reaches the right grid
 * step and that closing gives the right answer.
 */
#include "calls/PopupCalendar.h"

#include "ModalAnswerer.h"
#include "platform/Clock.h"
#include "widgets/DialogUnits.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace kenby;

namespace {

Date mdy(int m, int d, int y)
{
    return Dates::fromMdy(m, d, y);
}

// The pixel in the middle of a cell given by its top-left corner in dialog units.
QPoint cellCentre(const PopupCalendar& picker, QPoint units)
{
    // Cells are 12 units square, so the middle is 6 further each way: {5, 27} gives (11, 33).
    // Dialog units scale with the font, so the conversion must use the picker's own font to hit
    // the cell on any system.
    return DialogUnits(picker.font()).point(units.x() + 6, units.y() + 6);
}

// Finds the label by its object name, so that name is part of what the tests depend on.
QString shownDate(const PopupCalendar& picker)
{
    return picker.findChild<QLabel*>(QStringLiteral("WorkingDate"))->text();
}

} // namespace

// Holds only the clock, which stays at one date, so the tests do not affect each other through it.
class TestPopupCalendar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void caption_data();
    void caption();
    void keys();
    void keysWhileAButtonHasTheFocus();
    void closing_data();
    void closing();
    void buttons();
    void mouse();
    void runOpensOnToday();

private:
    // Supplies today for the pickers. buttons() and runOpensOnToday() expect exactly this date.
    FixedClock m_clock{mdy(6, 15, 2026)};
};

void TestPopupCalendar::caption_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("caption");
    QTest::newRow("none") << ""
                          << "Calendar";
    QTest::newRow("blank") << "   "
                           << "Calendar";
    // Trailing blanks are dropped from the title. A title with nothing but blanks ends up empty
    // and gets the default caption.
    QTest::newRow("trailing spaces") << "Next Call Date  "
                                     << "Next Call Date";
    QTest::newRow("birthday") << "Birthday Calendar"
                              << "Birthday Calendar";
}

void TestPopupCalendar::caption()
{
    QFETCH(QString, title);
    QFETCH(QString, caption);
    // No start date is given here; 0 is accepted and the caption does not depend on it.
    PopupCalendar picker(title, 0, m_clock);
    QCOMPARE(picker.windowTitle(), caption);
    QVERIFY(picker.isModal());
    QCOMPARE(picker.size(), DialogUnits(picker.font()).size(125, 103));
}

void TestPopupCalendar::keys()
{
    PopupCalendar picker(QString(), mdy(1, 31, 2026), m_clock);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    QCOMPARE(shownDate(picker), QStringLiteral("January 31, 2026"));

    // 31 January plus a month runs over the end of February to 3 March. The label has to follow at
    // once, which the next two checks confirm.
    QTest::keyClick(&picker, Qt::Key_PageDown);
    QCOMPARE(picker.grid().workingDate(), mdy(3, 3, 2026));
    QCOMPARE(shownDate(picker), QStringLiteral("March 3, 2026"));
    // Control turns the month keys into year keys. One step back and two forward lead from March
    // 2026 through 2025 to 2027.
    QTest::keyClick(&picker, Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(picker.grid().workingDate(), mdy(3, 3, 2025));
    QTest::keyClick(&picker, Qt::Key_PageDown, Qt::ControlModifier);
    QTest::keyClick(&picker, Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(picker.grid().workingDate(), mdy(3, 3, 2027));
    QTest::keyClick(&picker, Qt::Key_PageUp);
    QCOMPARE(picker.grid().workingDate(), mdy(2, 3, 2027));
    // Up goes from 3 February back a week into January. Down returns to the 3rd and Left gives the
    // 2nd.
    QTest::keyClick(&picker, Qt::Key_Up);
    QCOMPARE(picker.grid().workingDate(), mdy(1, 27, 2027));
    QTest::keyClick(&picker, Qt::Key_Down);
    QTest::keyClick(&picker, Qt::Key_Left);
    QCOMPARE(picker.grid().workingDate(), mdy(2, 2, 2027));

    // The marker box sits on the working date's cell.
    const QWidget* marker = picker.findChild<QWidget*>(QStringLiteral("ActiveDay"));
    QVERIFY(marker);
    const QPoint at = picker.grid().markerPosition();
    // The grid gives the marker's place in dialog units and the dialog converts it to pixels, so
    // the comparison takes the same conversion with a 12 by 12 cell.
    QCOMPARE(marker->geometry(), DialogUnits(picker.font()).rect(at.x(), at.y(), 12, 12));

    QTest::keyClick(&picker, Qt::Key_Home);
    QCOMPARE(picker.grid().workingDate(), mdy(1, 31, 2026));
    // One day after 31 January is 1 February, so the shown month has to change with it. Moving
    // about must not close the dialog.
    QTest::keyClick(&picker, Qt::Key_Right);
    QCOMPARE(picker.grid().shownMonth(), 2);
    QVERIFY(picker.isVisible());

    QTest::keyClick(&picker, Qt::Key_Return);
    QVERIFY(!picker.isVisible());
    // The result is the working date at the moment of Return, here 1 February, not the date the
    // picker opened with.
    QCOMPARE(picker.result(), std::optional<Date>(mdy(2, 1, 2026)));
}

// A focused push button in a Qt dialog normally uses the arrow keys to move the focus and Enter to
// press itself. The picker has to take these keys first: arrows move the date, and Enter accepts
// it even on the Cancel button.
void TestPopupCalendar::keysWhileAButtonHasTheFocus()
{
    PopupCalendar picker(QString(), mdy(6, 10, 2026), m_clock);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    auto* cancel = picker.findChild<QPushButton*>(QStringLiteral("ExitNoDate"));
    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Right);
    QTest::keyClick(cancel, Qt::Key_Down);
    // One day and then one week from 10 June: 10 + 1 + 7 = 18.
    QCOMPARE(picker.grid().workingDate(), mdy(6, 18, 2026));
    QVERIFY(cancel->hasFocus());
    QTest::keyClick(cancel, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(picker.result(), std::optional<Date>(mdy(6, 18, 2026)));
}

void TestPopupCalendar::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("answers");
    QTest::newRow("Esc") << "esc" << false;
    QTest::newRow("Cancel button") << "cancel" << false;
    QTest::newRow("OK button") << "ok" << true;
    // The close box counts as accepting the date, like OK. Only Esc and Cancel leave the result
    // empty.
    QTest::newRow("close box") << "close" << true;
}

void TestPopupCalendar::closing()
{
    QFETCH(QString, how);
    QFETCH(bool, answers);
    PopupCalendar picker(QString(), mdy(3, 4, 2026), m_clock);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    // Moves to 5 March first, so that a result holding the start date would be noticed.
    QTest::keyClick(&picker, Qt::Key_Right);
    if (how == u"esc")
        QTest::keyClick(&picker, Qt::Key_Escape);
    else if (how == u"cancel")
        picker.findChild<QPushButton*>(QStringLiteral("ExitNoDate"))->click();
    else if (how == u"ok")
        picker.findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
    else
        picker.close();
    QVERIFY(!picker.isVisible());
    QCOMPARE(picker.result(), answers ? std::optional<Date>(mdy(3, 5, 2026)) : std::nullopt);
}

void TestPopupCalendar::buttons()
{
    PopupCalendar picker(QString(), mdy(1, 31, 2024), m_clock);
    picker.show();
    auto* plus = picker.findChild<QPushButton*>(QStringLiteral("MonthPlus"));
    auto* minus = picker.findChild<QPushButton*>(QStringLiteral("MonthMinus"));
    QVERIFY(plus && minus);
    QVERIFY(!plus->icon().isNull());
    plus->click();
    QCOMPARE(picker.grid().workingDate(), mdy(3, 2, 2024));
    // A month forward and a month back need not cancel out: 31 January ran over to 2 March, and
    // one month before that is 2 February.
    minus->click();
    QCOMPARE(picker.grid().workingDate(), mdy(2, 2, 2024));
    // Takes today from the clock and only moves the date; the picker stays open.
    picker.findChild<QPushButton*>(QStringLiteral("GoToday"))->click();
    QCOMPARE(picker.grid().workingDate(), mdy(6, 15, 2026));
    QCOMPARE(shownDate(picker), QStringLiteral("June 15, 2026"));
    QVERIFY(picker.isVisible());
}

void TestPopupCalendar::mouse()
{
    // August 2026: the 1st is a Saturday, so the first six cells are empty.
    PopupCalendar picker(QString(), mdy(8, 20, 2026), m_clock);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));

    const QPoint empty = cellCentre(picker, {5, 27});
    QTest::mouseClick(&picker, Qt::LeftButton, {}, empty);
    // Two clicks on one spot would close the picker on a real day. On an empty cell they must
    // neither close it nor change the date.
    QTest::mouseClick(&picker, Qt::LeftButton, {}, empty);
    QVERIFY(picker.isVisible());
    QCOMPARE(picker.grid().workingDate(), mdy(8, 20, 2026));

    // 12 August, row 3, Wednesday.
    const QPoint twelfth = cellCentre(picker, {41, 51});
    // The first click on a day only selects it. It takes a second one at the same pixel to close
    // with that date.
    QTest::mouseClick(&picker, Qt::LeftButton, {}, twelfth);
    QVERIFY(picker.isVisible());
    QCOMPARE(picker.grid().workingDate(), mdy(8, 12, 2026));
    QCOMPARE(shownDate(picker), QStringLiteral("August 12, 2026"));
    // A quick double-click's second press comes as a double-click event.
    QTest::mouseDClick(&picker, Qt::LeftButton, {}, twelfth);
    QVERIFY(!picker.isVisible());
    QCOMPARE(picker.result(), std::optional<Date>(mdy(8, 12, 2026)));
}

void TestPopupCalendar::runOpensOnToday()
{
    // Answers the modal picker from inside its own event loop.
    std::optional<Date> shown;
    // Has to be set up before run(), which does not return until the dialog is closed. The date is
    // noted before the first key, so it shows what the picker opened on.
    test::answerNextModal<PopupCalendar>([&](PopupCalendar* picker) {
        shown = picker->grid().workingDate();
        QTest::keyClick(picker, Qt::Key_Right);
        // Home undoes the step to the 16th, so the answer is again 15 June, the day taken for a
        // start of 0.
        QTest::keyClick(picker, Qt::Key_Home);
        QTest::keyClick(picker, Qt::Key_Return);
    });
    const std::optional<Date> picked =
        PopupCalendar::run(QStringLiteral("Next Call Date"), 0, m_clock);
    QCOMPARE(shown, std::optional<Date>(mdy(6, 15, 2026)));
    QCOMPARE(picked, std::optional<Date>(mdy(6, 15, 2026)));
}

QTEST_MAIN(TestPopupCalendar)
#include "tst_calendardialog.moc"
