/*
 * Opens the program's windows one by one and fails when a label, button or box is too narrow for
 * its text. Windows that open by procedure name come from ProcedureRegistry; those that need
 * arguments or a caller come from a table of factory functions. Both kinds end in check(), which
 * shows the window, lets cutTexts() measure its controls and reports every cut text in one
 * message. The widths depend on the fonts in use, since they are measured with each control's own
 * font metrics.
 */
#include "TestSupport.h"

#include "calls/UpdateCallLog.h"
#include "context/ProcedureRegistry.h"
#include "lists/SelectListMembers.h"
#include "lists/SelectListName.h"
#include "lists/UpdateListName.h"
#include "lists/UpdateMembers.h"
#include "names/BrowseCategory.h"
#include "names/BrowseCoNames.h"
#include "names/MergePeople.h"
#include "names/SelectCategory.h"
#include "names/UpdateCategory.h"
#include "names/UpdatePeople.h"
#include "names/UpdatePhones.h"
#include "shell/Preferences.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <memory>

using namespace kenby;

// Lets the factory functions travel through a QTest data column. The macro has to stand outside
// any namespace, which is why the type is spelled out here in full.
Q_DECLARE_METATYPE(std::function<QWidget*(kenby::AppContext&)>)

namespace {

// Doubled markers are parked as \x01 before the single ones are removed, so "Salt && &Pepper"
// becomes "Salt & Pepper"; in the other order both would be lost.
QString shownText(QString text)
{
    // An access key's marker takes no room; a doubled one shows as one.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// The texts of a window that its controls cut: prompts, buttons, check boxes.
QStringList cutTexts(QWidget* window)
{
    QStringList out;
    for (QLabel* l : window->findChildren<QLabel*>()) {
        // Skips labels for which one line's width says nothing: wrapped text can continue below,
        // rich text would be measured with its tags, and pictures or empty labels have no text.
        // isVisibleTo() leaves out controls that stay hidden when the window is shown.
        if (l->wordWrap() || l->text().isEmpty() || l->textFormat() == Qt::RichText ||
            !l->pixmap().isNull() || !l->isVisibleTo(window))
            continue;
        const QString text = shownText(l->text());
        // The margin lies on both sides: a text of 80 pixels with a margin of 2 needs 84.
        const int needed = l->fontMetrics().horizontalAdvance(text) + 2 * l->margin();
        if (needed > l->contentsRect().width())
            out << QStringLiteral("%1 \"%2\" %3>%4")
                       .arg(l->objectName(), text)
                       .arg(needed)
                       .arg(l->contentsRect().width());
    }
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (b->text().isEmpty() || !b->isVisibleTo(window))
            continue;
        // A push button's hint asks for a least width of its own; its text needs less.
        const bool box = qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b);
        // The icon counts with a gap of 4 pixels. A 50 pixel text beside a 16 pixel icon needs 50
        // + 20 + 6 = 76.
        const int iconWidth = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        // Check boxes and radio buttons use their size hint, which includes the indicator beside
        // the text.
        const int needed =
            box ? b->sizeHint().width()
                : b->fontMetrics().horizontalAdvance(shownText(b->text())) + iconWidth + 6;
        if (needed > b->width())
            out << QStringLiteral("%1 \"%2\" %3>%4")
                       .arg(b->objectName(), shownText(b->text()))
                       .arg(needed)
                       .arg(b->width());
    }
    return out;
}

} // namespace

class TestWindowTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wholeTexts_data()
    {
        QTest::addColumn<QString>("procedure");
        // One row for each registered name, so a newly registered procedure is tested without a
        // change here.
        for (const QString& name : ProcedureRegistry::names())
            QTest::newRow(qPrintable(name)) << name;
    }

    void wholeTexts()
    {
        QFETCH(QString, procedure);
        test::TestContext t;
        const ProcedureInfo* info = ProcedureRegistry::find(procedure);
        QVERIFY(info);
        // Declared after the context, so the window is destroyed first and never outlives the
        // context it was given.
        std::unique_ptr<QWidget> w(info->create(t.ctx()));
        // A procedure may create no window; that row is skipped, not failed.
        if (!w)
            QSKIP("opens no window of its own");
        check(w.get());
    }

    // The windows that other windows call.
    void wholeTextsCalled_data()
    {
        using Make = std::function<QWidget*(AppContext&)>;
        QTest::addColumn<Make>("make");
        // Static, because the factories below use these records only after this function has
        // returned. Being static, they also need no capture.
        static People person;
        static Phones phone;
        static Log call;
        static Category category;
        static List list;
        static Members member;
        QTest::newRow("UpdatePeople") << Make(
            [](AppContext& c) -> QWidget* { return new UpdatePeople(c, Request::Insert, person); });
        QTest::newRow("UpdatePhones") << Make(
            [](AppContext& c) -> QWidget* { return new UpdatePhones(c, Request::Insert, phone); });
        QTest::newRow("UpdateCallLog") << Make(
            [](AppContext& c) -> QWidget* { return new UpdateCallLog(c, Request::Insert, call); });
        QTest::newRow("UpdateCategory") << Make([](AppContext& c) -> QWidget* {
            return new UpdateCategory(c, Request::Insert, category);
        });
        QTest::newRow("UpdateListName") << Make(
            [](AppContext& c) -> QWidget* { return new UpdateListName(c, Request::Insert, list); });
        QTest::newRow("UpdateMembers") << Make([](AppContext& c) -> QWidget* {
            return new UpdateMembers(c, Request::Insert, member);
        });
        QTest::newRow("BrowseCategory select") << Make(
            [](AppContext& c) -> QWidget* { return new BrowseCategory(c, Request::Select); });
        QTest::newRow("SelectCategory")
            << Make([](AppContext& c) -> QWidget* { return new SelectCategory(c); });
        QTest::newRow("SelectListName")
            << Make([](AppContext& c) -> QWidget* { return new SelectListName(c); });
        QTest::newRow("SelectListMembers")
            << Make([](AppContext& c) -> QWidget* { return new SelectListMembers(c); });
        QTest::newRow("BrowseCoNames")
            << Make([](AppContext& c) -> QWidget* { return new BrowseCoNames(c); });
        QTest::newRow("Preferences")
            << Make([](AppContext& c) -> QWidget* { return new Preferences(c); });
        // Two people with the same name, told apart by number: b starts as a copy of a and is then
        // given CustomerNumber 2.
        QTest::newRow("MergePeople") << Make([](AppContext& c) -> QWidget* {
            People a{.LastName = QStringLiteral("Smith"), .FirstName = QStringLiteral("John")};
            People b = a;
            b.CustomerNumber = 2;
            return new MergePeople(c, a, b);
        });
    }

    void wholeTextsCalled()
    {
        using Make = std::function<QWidget*(AppContext&)>;
        QFETCH(Make, make);
        test::TestContext t;
        std::unique_ptr<QWidget> w(make(t.ctx()));
        check(w.get());
    }

private:
    void check(QWidget* w)
    {
        w->show();
        // Lets pending layout and polish events run, so that the controls have their final widths
        // and fonts before they are measured.
        QCoreApplication::processEvents();
        const QStringList cut = cutTexts(w);
        // Closed before the check, because QVERIFY2 returns from the function when it fails and
        // would leave the window open.
        w->close();
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(TestWindowTexts)
#include "tst_windowtexts.moc"
