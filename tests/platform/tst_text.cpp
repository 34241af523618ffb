/*
 * Checks that texts are cut to a width, counted in UTF-16 units, without splitting a character.
 * The cutting functions run over a table of values and widths; then the Text and MemoText types
 * are given values whose last character does not fit, to show that they cut in the same way.
 */
#include "platform/Text.h"

#include <QTest>

using namespace kenby;

namespace {

// U+1F600 (a surrogate pair), é written as e and a combining acute, a family joined by ZWJ.
const QString kSmile = QString::fromUtf8("\xF0\x9F\x98\x80");
const QString kAccent = QStringLiteral("e\u0301");
// Five UTF-16 units: two surrogate pairs of two units and the joiner between them.
const QString kFamily = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9");

bool wellFormed(const QString& s)
{
    // Encoding replaces a lone surrogate, so a text holding half a pair does not survive the round
    // trip.
    return QString::fromUtf8(s.toUtf8()) == s;
}

} // namespace

class TestText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cuts_data();
    void cuts();
    void textFields();
    void trailingSpaces();
};

void TestText::cuts_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("fitted"); // fitText: cut and trailing spaces dropped
    QTest::addColumn<QString>("cut");    // cutText: spaces kept

    QTest::newRow("fits") << "Lee  " << 10 << "Lee"
                          << "Lee  ";
    QTest::newRow("plain cut") << "Abcdef" << 4 << "Abcd"
                               << "Abcd";
    QTest::newRow("cut leaves spaces") << "Ab   cd" << 4 << "Ab"
                                       << "Ab  ";
    QTest::newRow("leading spaces kept") << "  Ab" << 3 << "  A"
                                         << "  A";
    QTest::newRow("pair at the edge") << ("abc" + kSmile) << 4 << "abc"
                                      << "abc";
    QTest::newRow("pair fits") << ("abc" + kSmile) << 5 << ("abc" + kSmile) << ("abc" + kSmile);
    QTest::newRow("pair then space") << ("ab " + kSmile + "x") << 4 << "ab"
                                     << "ab ";
    QTest::newRow("accent kept with its letter") << ("caf" + kAccent) << 4 << "caf"
                                                 << "caf";
    // The text is 1 + 5 units long. Width 4 would leave the a, the first emoji and the joiner with
    // no pair broken, yet the joined group counts as one character and is dropped entire.
    QTest::newRow("joined emoji whole or not at all") << ("a" + kFamily) << 4 << "a"
                                                      << "a";
    QTest::newRow("width 0") << "abc" << 0 << ""
                             << "";
}

void TestText::cuts()
{
    QFETCH(QString, value);
    QFETCH(int, width);
    QTEST(fitText(value, width), "fitted");
    QTEST(cutText(value, width), "cut");
    QVERIFY(wellFormed(fitText(value, width)));
    QVERIFY(wellFormed(cutText(value, width)));
}

void TestText::textFields()
{
    // Every stored text goes through these types: none can hold half a character.
    Text<4> field = QString("abc" + kSmile);
    QCOMPARE(field.str(), QStringLiteral("abc"));
    MemoText<5> memo = QString("abcd" + kSmile + "e");
    QCOMPARE(memo.str(), QStringLiteral("abcd"));
    memo = QStringLiteral("ab  ") + kSmile;
    // The emoji would need units 5 and 6 of a width of 5. It goes, and the spaces before it stay.
    QCOMPARE(memo.str(), QStringLiteral("ab  ") + QString());
    // Comparing a Text disregards trailing spaces.
    QVERIFY(field == QStringLiteral("abc  "));
}

void TestText::trailingSpaces()
{
    QCOMPARE(withoutTrailingSpaces(QStringLiteral(" a b  ")), QStringLiteral(" a b"));
    // A tab at the end is kept; the function takes away spaces alone.
    QCOMPARE(withoutTrailingSpaces(QStringLiteral("a\t")), QStringLiteral("a\t"));
    QCOMPARE(withoutTrailingSpaces(QStringLiteral("   ")), QString());
}

QTEST_MAIN(TestText)
#include "tst_text.moc"
