/*
 * Checks PhoneRule::apply() on plain strings from a table of text, variant and expected result. A
 * run of digits whose length has a picture in the chosen variant is formatted, and other text must
 * come back unchanged. The test then feeds each expected result through the rule again, so a row
 * added to the table must also hold for its own output.
 */
#include "names/PhoneRule.h"

#include <QTest>

using namespace kenby;
using PhoneRule::Variant;

// Lets the variant be stored in a data column and fetched again in apply().
Q_DECLARE_METATYPE(PhoneRule::Variant)

class TestPhoneRule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void apply_data();
    void apply();
};

void TestPhoneRule::apply_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Variant>("variant");
    QTest::addColumn<QString>("expected");

    // Every picture of both variants, with the digits 1 to 9 and then 0 to 5 as needed.
    const QString digits = QStringLiteral("123456789012345");
    // Nine digits are missing because no phone picture exists for that length. The two columns
    // differ for eight digits alone, where List leaves the number without separators.
    const struct {
        int count;
        const char* form;
        const char* list;
    } phones[] = {
        {7, "123-4567", "123-4567"},
        {8, "1 234-5678", "12345678"},
        {10, "(123) 456-7890", "(123) 456-7890"},
        {11, "1 (234) 567-8901", "1 (234) 567-8901"},
        {12, "12 (345) 678-9012", "12 (345) 678-9012"},
        {13, "123 (456) 789-0123", "123 (456) 789-0123"},
        {14, "1 234 (567) 890-1234", "1 234 (567) 890-1234"},
        {15, "123 45 (678) 901-2345", "123 45 (678) 901-2345"},
    };
    for (const auto& p : phones) {
        // For a count of 10 this gives 1234567890, expected as (123) 456-7890 in both variants.
        const QString t = digits.left(p.count);
        QTest::addRow("form, %d digits", p.count) << t << Variant::Form << QString(p.form);
        QTest::addRow("list, %d digits", p.count) << t << Variant::List << QString(p.list);
    }
    QTest::newRow("zip, 5 digits") << "12345" << Variant::Zip << "12345";
    QTest::newRow("zip, 9 digits") << "123456789" << Variant::Zip << "12345-6789";

    QTest::newRow("office phone 5551234") << "5551234" << Variant::Form << "555-1234";
    QTest::newRow("extra phone 5551234") << "5551234" << Variant::List << "555-1234";
    QTest::newRow("mobile 15551234") << "15551234" << Variant::Form << "1 555-1234";
    QTest::newRow("extra phone 15551234") << "15551234" << Variant::List << "15551234";
    QTest::newRow("leading zeros remain") << "0123456789" << Variant::Form << "(012) 345-6789";
    QTest::newRow("all zeros") << "0000000" << Variant::List << "000-0000";
    // Spaces at the end neither count as digits nor appear in the result; the blanks inside and in
    // front, tested below, stop the formatting.
    QTest::newRow("trailing spaces ignored") << "5551234   " << Variant::Form << "555-1234";

    QTest::newRow("typed with a dash") << "555-1234" << Variant::Form << "555-1234";
    QTest::newRow("typed with brackets") << "(555) 123-4567" << Variant::List << "(555) 123-4567";
    QTest::newRow("blank inside") << "555 1234" << Variant::Form << "555 1234";
    QTest::newRow("leading space") << " 5551234" << Variant::Form << " 5551234";
    QTest::newRow("sign") << "+5551234" << Variant::Form << "+5551234";
    QTest::newRow("minus sign") << "-5551234" << Variant::List << "-5551234";
    QTest::newRow("decimal point") << "555.1234" << Variant::Form << "555.1234";
    QTest::newRow("letters") << "555CALL" << Variant::Form << "555CALL";
    // Seven Arabic-Indic digits. QChar::isDigit() accepts these, so the rule must test for 0 to 9
    // itself to leave them alone.
    QTest::newRow("other digits") << QString::fromUtf8("٥٥٥١٢٣٤") << Variant::Form
                                  << QString::fromUtf8("٥٥٥١٢٣٤");

    // The same nine digits become 12345-6789 as a zip, so the variant decides as well as the
    // length.
    QTest::newRow("phone, 9 digits") << "123456789" << Variant::Form << "123456789";
    QTest::newRow("phone, 6 digits") << "123456" << Variant::List << "123456";
    QTest::newRow("phone, 16 digits") << "1234567890123456" << Variant::Form << "1234567890123456";
    QTest::newRow("phone, 5 digits") << "12345" << Variant::Form << "12345";
    QTest::newRow("zip, 4 digits") << "1234" << Variant::Zip << "1234";
    QTest::newRow("zip, 7 digits") << "1234567" << Variant::Zip << "1234567";
    QTest::newRow("zip with a dash") << "12-34" << Variant::Zip << "12-34";
    QTest::newRow("zip already formatted") << "12345-6789" << Variant::Zip << "12345-6789";
    QTest::newRow("empty phone") << "" << Variant::Form << "";
    QTest::newRow("empty zip") << "" << Variant::Zip << "";
    // Although trailing spaces are ignored when digits precede them, text that isn't formatted
    // comes back whole, spaces included.
    QTest::newRow("blank") << "   " << Variant::List << "   ";
}

void TestPhoneRule::apply()
{
    QFETCH(QString, text);
    QFETCH(Variant, variant);
    QFETCH(QString, expected);
    // The second pass below works because 555-1234 contains a dash and so no longer counts as a
    // run of digits.
    QCOMPARE(PhoneRule::apply(text, variant), expected);
    // A formatted number is left as it is when the entry is left again.
    QCOMPARE(PhoneRule::apply(expected, variant), expected);
}

// The rule works on strings alone, so no GUI application is created and the test can run without a
// display.
QTEST_GUILESS_MAIN(TestPhoneRule)
#include "tst_phonerule.moc"
