#include "TestSupport.h"

#include "data/Records.h"
#include "platform/Picture.h"
#include "widgets/FormRecord.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace kenby;

namespace {

// A small form over People with the kinds of entries the real forms use.
class PersonForm final : public FormRecord<People> {
public:
    PersonForm(AppContext& ctx, Request request, People& person)
        : FormRecord(ctx, QStringLiteral("PersonForm"), request, person)
    {
        setCaptions(QStringLiteral("Update the People File"),
                    {{Request::Insert, QStringLiteral("Adding a Name")},
                     {Request::Change, QStringLiteral("Changing a Name")},
                     {Request::View, QStringLiteral("View Record")}});
        auto* layout = new QVBoxLayout(this);
        auto entry = [this, layout](const char* name) {
            auto* e = new QLineEdit(this);
            e->setObjectName(QString::fromLatin1(name));
            layout->addWidget(e);
            return e;
        };
        last = entry("PEO:LastName");
        first = entry("PEO:FirstName");
        company = entry("PEO:CompanyName");
        company2 = entry("PEO:CompanyName:2");
        birthday = entry("PEO:Birthday");
        memo = new QPlainTextEdit(this);
        layout->addWidget(memo);
        home = new QCheckBox(this);
        layout->addWidget(home);
        ok = new QPushButton(QStringLiteral("OK"), this);
        cancel = new QPushButton(QStringLiteral("Cancel"), this);
        layout->addWidget(ok);
        layout->addWidget(cancel);
        setOkCancel(ok, cancel);

        fields().bind(last, buffer().LastName, true);
        fields().bind(first, buffer().FirstName);
        fields().bind(company, buffer().CompanyName, true);
        fields().bind(company2, buffer().CompanyName, true);
        fields().bind(birthday, buffer().Birthday, QStringLiteral("@D17B"), true);
        fields().bind(memo, buffer().Memo);
        fields().bind(home, buffer().DefaultAddress, QStringLiteral("Home"),
                      QStringLiteral("Office"));
        fields().load();
    }

    QLineEdit *last, *first, *company, *company2, *birthday;
    QPlainTextEdit* memo;
    QCheckBox* home;
    QPushButton *ok, *cancel;
};

QString dateText(Date d)
{
    return Picture::format(d, QStringLiteral("@D17B"));
}

void activate(QWidget* w)
{
    w->show();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
}

void ditto(QWidget* entry)
{
    entry->setFocus();
    QTest::keyClick(entry, Qt::Key_Apostrophe, Qt::ControlModifier);
}

} // namespace

class TestForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_tc = std::make_unique<test::TestContext>();
        FormFields::forgetHistories();
    }
    void cleanup() { m_tc.reset(); }

    void captions_data();
    void captions();
    void cancelUnchanged();
    void saveQuestion_data();
    void saveQuestion();
    void untouchedEntriesKeepTheirValues();
    void badEntryStaysOpen();
    void viewMode();
    void twinEntries();
    void dittoRecallsLastSaved();
    void changedElsewhere();
    void placement();
    void deleteRequest_data();
    void deleteRequest();

private:
    std::unique_ptr<test::TestContext> m_tc;
};

void TestForm::captions_data()
{
    QTest::addColumn<int>("request");
    QTest::addColumn<QString>("caption");
    QTest::newRow("insert") << int(Request::Insert) << "Adding a Name";
    QTest::newRow("change") << int(Request::Change) << "Changing a Name";
    QTest::newRow("view") << int(Request::View) << "View Record";
    QTest::newRow("other") << int(Request::Select) << "Update the People File";
}

void TestForm::captions()
{
    QFETCH(int, request);
    People p;
    PersonForm form(m_tc->ctx(), Request(request), p);
    QTEST(form.windowTitle(), "caption");
}

void TestForm::cancelUnchanged()
{
    People p;
    p.LastName = "Lee";
    QVERIFY(m_tc->db().insert(p));
    PersonForm form(m_tc->ctx(), Request::Change, p);
    form.show();
    QTest::mouseClick(form.cancel, Qt::LeftButton);
    QVERIFY(m_tc->prompter().asked().isEmpty());
    QVERIFY(!form.isVisible());
    QCOMPARE(form.response(), Response::Cancelled);
}

void TestForm::saveQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("response");
    QTest::newRow("Yes saves") << int(ButtonYes) << false << 1 << int(Response::Completed);
    QTest::newRow("No closes") << int(ButtonNo) << false << 0 << int(Response::Cancelled);
    QTest::newRow("Cancel stays") << int(ButtonCancel) << true << 0 << int(Response::Cancelled);
}

void TestForm::saveQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, open);
    QFETCH(int, stored);
    QFETCH(int, response);
    People p;
    PersonForm form(m_tc->ctx(), Request::Insert, p);
    form.show();
    QTest::keyClicks(form.last, QStringLiteral("Lee"));
    m_tc->prompter().answer(answer);
    QTest::keyClick(&form, Qt::Key_Escape);
    QCOMPARE(m_tc->prompter().titles(), QStringList{"Save Record"});
    QCOMPARE(form.isVisible(), open);
    QCOMPARE(m_tc->db().count(People::table()), qint64(stored));
    QCOMPARE(int(form.response()), response);
    if (!open)
        QCOMPARE(p.LastName.str(), stored ? QStringLiteral("Lee") : QString());
}

void TestForm::untouchedEntriesKeepTheirValues()
{
    People p;
    p.LastName = "Lee";
    QVERIFY(m_tc->db().insert(p));
    {
        PersonForm form(m_tc->ctx(), Request::Change, p);
        form.show();
        QTest::keyClicks(form.last, QStringLiteral("s"));
        QTest::mouseClick(form.ok, Qt::LeftButton);
        QCOMPARE(form.response(), Response::Completed);
    }
    People stored = *m_tc->db().fetch<People>(p.pos.id);
    QCOMPARE(stored.LastName.str(), QStringLiteral("Lees"));
    QCOMPARE(stored.DefaultAddress.str(), QString()); // the box was not touched
    {
        PersonForm form(m_tc->ctx(), Request::Change, stored);
        form.show();
        form.home->setChecked(true);
        QTest::mouseClick(form.ok, Qt::LeftButton);
    }
    QCOMPARE(m_tc->db().fetch<People>(p.pos.id)->DefaultAddress.str(), QStringLiteral("Home"));
}

void TestForm::badEntryStaysOpen()
{
    People p;
    PersonForm form(m_tc->ctx(), Request::Insert, p);
    activate(&form);
    QTest::keyClicks(form.last, QStringLiteral("Lee"));
    QTest::keyClicks(form.birthday, QStringLiteral("45/99/x"));
    QTest::mouseClick(form.ok, Qt::LeftButton);
    QCOMPARE(m_tc->prompter().titles(), QStringList{"Invalid Entry"});
    QVERIFY(form.isVisible());
    QCOMPARE(form.focusWidget(), form.birthday);
    QCOMPARE(form.birthday->text(), QStringLiteral("45/99/x"));
    QCOMPARE(m_tc->db().count(People::table()), qint64(0));

    form.birthday->setText(dateText(Dates::fromMdy(3, 4, 1990)));
    QTest::mouseClick(form.ok, Qt::LeftButton);
    QCOMPARE(form.response(), Response::Completed);
    QCOMPARE(m_tc->db().select<People>().value(0).Birthday, Dates::fromMdy(3, 4, 1990));
}

void TestForm::viewMode()
{
    People p;
    p.LastName = "Lee";
    QVERIFY(m_tc->db().insert(p));
    PersonForm form(m_tc->ctx(), Request::View, p);
    form.show();
    QVERIFY(form.last->isReadOnly() && form.birthday->isReadOnly() && form.memo->isReadOnly());
    QVERIFY(!form.home->isEnabled());
    form.last->setText(QStringLiteral("Changed"));
    QTest::mouseClick(form.ok, Qt::LeftButton);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.response(), Response::Cancelled);
    QVERIFY(m_tc->prompter().asked().isEmpty());
    QCOMPARE(m_tc->db().fetch<People>(p.pos.id)->LastName.str(), QStringLiteral("Lee"));
}

void TestForm::twinEntries()
{
    People p;
    PersonForm form(m_tc->ctx(), Request::Insert, p);
    form.show();
    QTest::keyClicks(form.company2, QStringLiteral("Acme"));
    QCOMPARE(form.company->text(), QStringLiteral("Acme"));
    QTest::mouseClick(form.ok, Qt::LeftButton);
    QCOMPARE(p.CompanyName.str(), QStringLiteral("Acme"));
    QCOMPARE(form.last->maxLength(), 35);
}

void TestForm::dittoRecallsLastSaved()
{
    {
        People p;
        PersonForm form(m_tc->ctx(), Request::Insert, p);
        activate(&form);
        ditto(form.last); // nothing saved yet this run
        QCOMPARE(form.last->text(), QString());
        form.last->setText(QStringLiteral("Lee"));
        form.first->setText(QStringLiteral("Ann"));
        form.company->setText(QStringLiteral("Acme"));
        form.birthday->setText(dateText(Dates::fromMdy(3, 4, 1990)));
        QTest::mouseClick(form.ok, Qt::LeftButton);
        QCOMPARE(form.response(), Response::Completed);
    }
    People p;
    PersonForm form(m_tc->ctx(), Request::Insert, p);
    activate(&form);
    ditto(form.last);
    QCOMPARE(form.last->text(), QStringLiteral("Lee"));
    ditto(form.company2);
    QCOMPARE(form.company->text(), QStringLiteral("Acme"));
    QCOMPARE(form.company2->text(), QStringLiteral("Acme"));
    ditto(form.birthday);
    QCOMPARE(form.birthday->text(), dateText(Dates::fromMdy(3, 4, 1990)));
    ditto(form.first); // not a ditto entry
    QCOMPARE(form.first->text(), QString());
}

void TestForm::changedElsewhere()
{
    People p;
    p.LastName = "Lee";
    QVERIFY(m_tc->db().insert(p));
    PersonForm form(m_tc->ctx(), Request::Change, p);
    activate(&form);
    People other = *m_tc->db().fetch<People>(p.pos.id);
    other.LastName = "Lea";
    QVERIFY(m_tc->db().update(other));

    form.last->setText(QStringLiteral("Leigh"));
    QTest::mouseClick(form.ok, Qt::LeftButton);
    QCOMPARE(m_tc->prompter().titles(), QStringList{"Record Was Not Updated"});
    QVERIFY(form.isVisible());
    QCOMPARE(form.last->text(), QStringLiteral("Lea"));
    ditto(form.last);
    QCOMPARE(form.last->text(), QStringLiteral("Leigh"));
    QTest::mouseClick(form.ok, Qt::LeftButton);
    QCOMPARE(form.response(), Response::Completed);
    QCOMPARE(m_tc->db().fetch<People>(p.pos.id)->LastName.str(), QStringLiteral("Leigh"));
}

void TestForm::placement()
{
    People p;
    {
        PersonForm form(m_tc->ctx(), Request::Insert, p);
        form.show();
        form.move(40, 50);
        QTest::mouseClick(form.cancel, Qt::LeftButton);
    }
    QCOMPARE(m_tc->ini().read(QStringLiteral("PersonForm"), QStringLiteral("XPos")),
             QStringLiteral("40"));
    QCOMPARE(m_tc->ini().read(QStringLiteral("PersonForm"), QStringLiteral("YPos")),
             QStringLiteral("50"));
    PersonForm again(m_tc->ctx(), Request::Insert, p);
    again.show();
    QCOMPARE(again.pos(), QPoint(40, 50));
}

void TestForm::deleteRequest_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("response");
    QTest::addColumn<int>("left");
    QTest::newRow("yes") << int(ButtonYes) << int(Response::Completed) << 0;
    QTest::newRow("no") << int(ButtonNo) << int(Response::Cancelled) << 1;
}

void TestForm::deleteRequest()
{
    QFETCH(int, answer);
    People p;
    p.LastName = "Lee";
    QVERIFY(m_tc->db().insert(p));
    m_tc->prompter().answer(answer);
    QTEST(int(FormRecord<People>::deleteRecord(m_tc->ctx(), p)), "response");
    QCOMPARE(m_tc->prompter().titles(), QStringList{"Confirm Delete"});
    QTEST(int(m_tc->db().count(People::table())), "left");
}

QTEST_MAIN(TestForm)
#include "tst_form.moc"
