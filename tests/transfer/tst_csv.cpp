/*
 * Tests the comma-separated transfer code from both ends, with text built in memory and a few
 * fixture files. Bytes go through readAll, which cuts them into decoded lines with CsvLineReader,
 * and a line's text then goes through fields, which cuts it up with CsvFieldReader. CsvWriter is
 * checked for single fields and for whole lines, and a random round trip joins its output to both
 * readers. Random edits of a good line and fixtures read with both readers look for crashes and
 * endless loops. The last test covers the table that ties column titles to record fields and how a
 * value is stored through it.
 */
#include "TestSupport.h"

#include "platform/DateTime.h"
#include "transfer/CsvFieldReader.h"
#include "transfer/CsvLineReader.h"
#include "transfer/CsvWriter.h"
#include "transfer/TransferFields.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTest>

using namespace kenby;

namespace {

// The fields of a line as "kind:value" items: "1:ab" quoted, "2:cd" unquoted.
QStringList fields(const QString& line)
{
    CsvFieldReader r(line);
    QStringList out;
    QString v;
    // The bound keeps a reader that stops advancing from hanging the test; the normal way out is
    // NoField.
    for (int guard = 0; guard < 100000; ++guard) {
        const auto kind = r.next(v);
        if (kind == CsvFieldReader::NoField)
            break;
        // The number is the enumerator's value, so renumbering the kinds would break the expected
        // rows. The same v is passed to each call, so a row such as a,,b also shows that next()
        // leaves nothing of "a" behind in the empty field.
        out << QString::number(kind) + QLatin1Char(':') + v;
    }
    return out;
}

// One call of readLine: its result, the decoded text and the count of file bytes it took, line end
// included. The count can differ from the text's length, as with a byte order mark, a tab or a
// UTF-8 letter.
struct ReadLine {
    CsvLineReader::Status status;
    QString text;
    qint64 bytes;
};

// Collects lines until the reader reports End, which is not stored. A status other than Line is
// stored and ends the loop, so just the last item can hold a failure; the tests rely on this when
// they look at the last status alone.
QList<ReadLine> readAll(const QByteArray& data)
{
    QBuffer buf;
    // The data must be set before the buffer is opened, since QBuffer ignores setData while open.
    buf.setData(data);
    buf.open(QIODevice::ReadOnly);
    CsvLineReader r(&buf);
    QList<ReadLine> out;
    for (;;) {
        ReadLine l;
        l.status = r.readLine(l.text, &l.bytes);
        if (l.status == CsvLineReader::Status::End)
            break;
        out.append(l);
        if (l.status != CsvLineReader::Status::Line)
            break;
    }
    return out;
}

} // namespace

// Qt Test runs the private slots, and a slot ending in _data fills the rows for the slot of the
// same name without that ending.
class TestCsv : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writeField_data()
    {
        // The value is a QVariant so that text and whole numbers go through the same call. The
        // picture then decides the form: the same 73783 comes out bare under @N30.9 and quoted
        // under @s10.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("written");
        const auto s = [](const char* t) { return QVariant(QString::fromUtf8(t)); };
        QTest::newRow("plain") << s("Smith") << "@s35"
                               << "\"Smith\"";
        QTest::newRow("empty") << s("") << "@s35"
                               << "\"\"";
        QTest::newRow("picture width not applied") << s("Abcdef") << "@s2"
                                                   << "\"Abcdef\"";
        QTest::newRow("lower and upper type letter") << s("x") << "@S1"
                                                     << "\"x\"";
        QTest::newRow("quotes doubled") << s("The \"Big\" Co") << "@s40"
                                        << "\"The \"\"Big\"\" Co\"";
        // The bar stands for the LF alone and the CR is dropped, so CR LF gives one bar and not
        // two. In the next row a, LF, b, CR, c becomes a|bc for the same reason.
        QTest::newRow("CR LF gives one bar") << s("first\r\nsecond") << "@s255"
                                             << "\"first|second\"";
        QTest::newRow("lone LF and CR") << s("a\nb\rc") << "@s255"
                                        << "\"a|bc\"";
        QTest::newRow("leading kept, trailing cut") << s("  lead  ") << "@s20"
                                                    << "\"  lead\"";
        QTest::newRow("trailing picture spaces") << s("x") << "@s20   "
                                                 << "\"x\"";
        QTest::newRow("numeric trimmed unquoted") << s("  42  ") << "@N30.9"
                                                  << "42";
        QTest::newRow("numeric empty") << s("   ") << "@n30.9"
                                       << "";
        QTest::newRow("numeric text unquoted") << s("Smith") << "@N30.9"
                                               << "Smith";
        // A numeric picture leaves out the quotes only while the text can do without them. A
        // comma, a quote or a line break brings them back, or the reader would split the value or
        // misread it.
        QTest::newRow("numeric with comma quoted") << s("Smith, Jr") << "@N30.9"
                                                   << "\"Smith, Jr\"";
        QTest::newRow("numeric with quote quoted") << s("5\" pipe") << "@N9"
                                                   << "\"5\"\" pipe\"";
        QTest::newRow("numeric with line break quoted") << s("a\r\nb") << "@N9"
                                                        << "\"a|b\"";
        QTest::newRow("numeric date value") << QVariant(qint64(73783)) << "@N30.9"
                                            << "73783";
        QTest::newRow("date d2") << QVariant(qint64(Dates::fromMdy(1, 15, 2000))) << "@d2"
                                 << "\"01/15/2000\"";
        QTest::newRow("date d4") << QVariant(qint64(Dates::fromMdy(1, 15, 2000))) << "@D4"
                                 << "\"January 15, 2000\"";
        // A date of 0 means no date and is written as an empty quoted field, not as a formatted
        // day.
        QTest::newRow("no date") << QVariant(qint64(0)) << "@d2"
                                 << "\"\"";
        QTest::newRow("date under string picture") << QVariant(qint64(73783)) << "@s10"
                                                   << "\"73783\"";
        // The digits take the places of the # signs in order and the other characters are copied:
        // 5551234567 gives (555) 123-4567.
        QTest::newRow("pattern") << s("5551234567") << "@P(###) ###-####P"
                                 << "\"(555) 123-4567\"";
        QTest::newRow("not a picture") << s("a\"b") << "x"
                                       << "\"a\"b\"";
    }
    void writeField()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, picture);
        QFETCH(QString, written);
        QCOMPARE(CsvWriter::field(value, picture), written);
    }

    void wholeLine()
    {
        CsvWriter w;
        w.startLine();
        for (const char* t : {"Last Name", "First Name", "Birthday"})
            w.appendField(QString::fromLatin1(t), QStringLiteral("@s50"), true);
        QCOMPARE(w.line(), QByteArray("\"Last Name\",\"First Name\",\"Birthday\"\r\n"));
        // startLine drops what the writer held, so one writer serves for many lines; the
        // comparison below would otherwise still see the header.
        w.startLine();
        w.appendField(QStringLiteral("Müller"), QStringLiteral("@s35"));
        // An empty numeric field adds no characters of its own, but its comma is still written,
        // which keeps later columns in place.
        w.appendField(QString(), QStringLiteral("@N30.9"));
        w.appendField(QString(), QStringLiteral("@N30.9"));
        QCOMPARE(w.line(), QByteArray("\"M\xC3\xBCller\",,\r\n"));
        // A whole 5000-character memo, its quotes doubled past 4000, goes out whole.
        const QString memo = QString(2600, QLatin1Char('"')) + QString(2400, QLatin1Char('m'));
        w.startLine();
        w.appendField(memo, QStringLiteral("@s255"));
        // Two outer quotes, 2600 quotes doubled to 5200, and 2400 letters make 7602 characters.
        // text() carries no line end here, which is why its last two characters are the final m
        // and the closing quote.
        QCOMPARE(w.text().size(), 2 + 5200 + 2400);
        QCOMPARE(w.text().right(2), QStringLiteral("m\""));
        w.startLine();
        w.appendField(QStringLiteral("a"), QStringLiteral("@s5"));
        w.appendField(QStringLiteral(" "), QStringLiteral("@n5"));
        QCOMPARE(w.line(), QByteArray("\"a\",\r\n"));
    }

    void readFields_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("expected");
        const auto l = [](std::initializer_list<const char*> items) {
            QStringList out;
            for (const char* i : items)
                out << QString::fromUtf8(i);
            return out;
        };
        QTest::newRow("unquoted") << "Smith,John" << l({"2:Smith", "2:John"});
        QTest::newRow("quoted comma kept") << "\"Smith, Jr\",x" << l({"1:Smith, Jr", "2:x"});
        QTest::newRow("doubled quote") << "\"a\"\"b\"" << l({"1:a\"b"});
        // The closing quote ends the first field, so the space before the comma becomes a field of
        // its own, unquoted and empty. The line gives three items where two might be expected.
        QTest::newRow("space after closing quote") << "\"ab\" ,\"cd\"" << l({"1:ab", "2:", "1:cd"});
        QTest::newRow("space then quote is unquoted") << " \"x\",y" << l({"2: \"x\"", "2:y"});
        // The end of the line after a comma is not a field: "a,b," gives the same two items as
        // "a,b", while "a,,b" gives three. A caller can't tell an empty last column from a missing
        // one.
        QTest::newRow("trailing comma no field") << "a,b," << l({"2:a", "2:b"});
        QTest::newRow("two commas empty field") << "a,,b" << l({"2:a", "2:", "2:b"});
        QTest::newRow("leading comma") << ",a" << l({"2:", "2:a"});
        QTest::newRow("blank line") << "" << l({});
        QTest::newRow("only spaces") << "   " << l({});
        QTest::newRow("trailing spaces no field") << "a,   " << l({"2:a"});
        QTest::newRow("leading spaces kept") << "  a,b" << l({"2:  a", "2:b"});
        QTest::newRow("unterminated quote takes the rest") << "\"abc,def" << l({"1:abc,def"});
        // The two quotes at the end count as one doubled quote, not as a closing quote, so the
        // field is still open when the line ends and its text is ab".
        QTest::newRow("unterminated after doubled") << "\"ab\"\"" << l({"1:ab\""});
        QTest::newRow("char after closing quote starts the next field")
            << "\"ab\"x,cd" << l({"1:ab", "2:x", "2:cd"});
        // The quote before Bob closes the first field, comma included, and Bob then starts an
        // unquoted one. No text is dropped, though the columns shift.
        QTest::newRow("quote out of place loses nothing")
            << "\"Unterminated,\"Bob,x" << l({"1:Unterminated,", "2:Bob", "2:x"});
        QTest::newRow("empty quoted") << "\"\",\"\"" << l({"1:", "1:"});
        QTest::newRow("bar stays a bar") << "\"first|second\"" << l({"1:first|second"});
        QTest::newRow("quote in unquoted") << "ab\"c,d" << l({"2:ab\"c", "2:d"});
        // An opening quote with nothing after it is an empty quoted field, unlike a blank line,
        // which has no fields.
        QTest::newRow("lone quote") << "\"" << l({"1:"});
    }
    void readFields()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, expected);
        QCOMPARE(fields(line), expected);
    }

    void readLines_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<qint64>>("bytes");
        QTest::addColumn<int>("last"); // the status of the last item
        using S = CsvLineReader::Status;
        // The counts include the line end: a,b and CR LF make 5 bytes, c and CR LF make 3.
        QTest::newRow("CR LF") << QByteArray("a,b\r\nc\r\n") << QStringList{"a,b", "c"}
                               << QList<qint64>{5, 3} << int(S::Line);
        QTest::newRow("bare LF") << QByteArray("a\nb") << QStringList{"a", "b"}
                                 << QList<qint64>{2, 1} << int(S::Line);
        QTest::newRow("blank line") << QByteArray("a\r\n\r\nb\r\n") << QStringList{"a", "", "b"}
                                    << QList<qint64>{3, 2, 3} << int(S::Line);
        // The mark ends the text in mid-line, and neither it nor what follows is counted, so b has
        // 1 byte. The literal is split because C++ would otherwise read \x1Ac as one escape.
        QTest::newRow("ctrl-z ends the file")
            << QByteArray("a\r\nb\x1A"
                          "c\r\nd\r\n")
            << QStringList{"a", "b"} << QList<qint64>{3, 1} << int(S::Line);
        QTest::newRow("ctrl-z at a line start")
            << QByteArray("a\r\n\x1A\r\n") << QStringList{"a"} << QList<qint64>{3} << int(S::Line);
        // Stops are at columns 8, 16 and 24: ab is filled up to 8, c stands there, and two tabs
        // carry d to column 24. The count stays at the 7 bytes of the file.
        QTest::newRow("tab to 8 columns")
            << QByteArray("ab\tc\t\td") << QStringList{"ab      c               d"}
            << QList<qint64>{7} << int(S::Line);
        QTest::newRow("BOM skipped, counted")
            << QByteArray("\xEF\xBB\xBF\"x\"\r\n") << QStringList{"\"x\""} << QList<qint64>{8}
            << int(S::Line);
        QTest::newRow("UTF-8") << QByteArray("M\xC3\xBCller\r\n") << QStringList{"Müller"}
                               << QList<qint64>{9} << int(S::Line);
        // A byte such as FC before l is not valid UTF-8, so the line is read as Windows-1252
        // instead. The count is still of bytes: 12 for the text and 2 for the line end.
        QTest::newRow("Windows-1252")
            << QByteArray("M\xFCller \x80 \x93q\x94\r\n") << QStringList{"Müller € “q”"}
            << QList<qint64>{14} << int(S::Line);
        QTest::newRow("overlong UTF-8 is 1252")
            << QByteArray("\xC0\xAF\r\n") << QStringList{"À¯"} << QList<qint64>{4} << int(S::Line);
        // The length is given because a QByteArray built from a plain literal would stop at the
        // NUL. The refused line is reported with empty text and 0 bytes.
        QTest::newRow("NUL is not text") << QByteArray("ok\r\nb\0d\r\n", 9) << QStringList{"ok", ""}
                                         << QList<qint64>{4, 0} << int(S::NotText);
        QTest::newRow("CR alone stays")
            << QByteArray("a\rb\r\n") << QStringList{"a\rb"} << QList<qint64>{5} << int(S::Line);
        QTest::newRow("empty file")
            << QByteArray() << QStringList{} << QList<qint64>{} << int(S::Line);
    }
    void readLines()
    {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, lines);
        QFETCH(QList<qint64>, bytes);
        QFETCH(int, last);
        const auto got = readAll(data);
        QStringList texts;
        QList<qint64> counts;
        for (const auto& l : got) {
            texts << l.text;
            counts << l.bytes;
        }
        QCOMPARE(texts, lines);
        QCOMPARE(counts, bytes);
        // With no items there is no last status to check, so the value in the empty file row is
        // not used.
        if (!got.isEmpty())
            QCOMPARE(int(got.last().status), last);
    }

    // A 10 MB line is refused as no text, lines just under the limit are read whole, and the
    // bytes of the lines read add up to the file's size.
    void longLines()
    {
        // The text is exactly as long as the limit and is still accepted, so the line end does not
        // count towards it.
        QByteArray data = "a\r\n" + QByteArray(CsvLineReader::kMaxLineBytes, 'x') + "\r\n";
        auto got = readAll(data);
        QCOMPARE(got.size(), 2);
        QCOMPARE(got[1].text.size(), CsvLineReader::kMaxLineBytes);
        QCOMPARE(got[0].bytes + got[1].bytes, data.size());

        data = "a\r\n" + QByteArray(10 * 1024 * 1024, 'y') + "\r\nb\r\n";
        got = readAll(data);
        // Two items and not three: readAll stops at the refused line, so b is not read.
        QCOMPARE(got.size(), 2);
        QCOMPARE(got[1].status, CsvLineReader::Status::TooLong);
    }

    void rewind()
    {
        QBuffer buf;
        buf.setData("\xEF\xBB\xBF"
                    "one\r\ntwo\r\n");
        buf.open(QIODevice::ReadOnly);
        CsvLineReader r(&buf);
        QString line;
        r.readLine(line);
        r.readLine(line);
        QCOMPARE(line, QStringLiteral("two"));
        QVERIFY(r.rewind());
        r.readLine(line);
        // Going back to the start must also skip the byte order mark again, or it would stand in
        // front of "one".
        QCOMPARE(line, QStringLiteral("one"));
    }

    // Every value written comes back by the reader as it was, the line-break stand-in aside.
    void writtenLinesReadBack()
    {
        // The fixed seed gives the same values on each run, so a failure can be repeated.
        QRandomGenerator rng(12);
        const QString alphabet = QStringLiteral("ab ,\"|\r\nxyzÉé€\t");
        for (int round = 0; round < 500; ++round) {
            QStringList values;
            CsvWriter w;
            w.startLine();
            const int n = 1 + rng.bounded(6);
            for (int i = 0; i < n; ++i) {
                QString v;
                const int len = rng.bounded(12);
                for (int k = 0; k < len; ++k)
                    v += alphabet.at(rng.bounded(alphabet.size()));
                if (v.contains(QLatin1Char('\t')))
                    v.remove(QLatin1Char('\t')); // expanded by the reader, as tabs in a file are
                values << v;
                w.appendField(v, QStringLiteral("@s30"));
            }
            const QByteArray bytes = w.line();
            const auto lines = readAll(bytes);
            // A value may hold CR and LF, yet the writer leaves neither inside a field, so the
            // whole record must come back as one line.
            QCOMPARE(lines.size(), 1);
            CsvFieldReader r(lines[0].text);
            for (const QString& v : values) {
                QString expected = v;
                // The order counts: CR goes first, then trailing spaces. A value of "a", space, CR
                // is expected as "a", while "a", space, LF is expected as "a |", its space no
                // longer last.
                expected.replace(QLatin1Char('\n'), QLatin1Char('|')).remove(QLatin1Char('\r'));
                while (expected.endsWith(QLatin1Char(' ')))
                    expected.chop(1);
                QString got;
                QCOMPARE(r.next(got), CsvFieldReader::Quoted);
                QCOMPARE(got, expected);
            }
        }
    }

    // Random bytes, and mutations of a good line, never crash the reader and never loop.
    void fuzzReader()
    {
        QRandomGenerator rng(20261221);
        const QByteArray seed = "\"Smith\",\"John\",\"a \"\"b\"\"\",,12,\"x|y\"\r\n";
        for (int round = 0; round < 3000; ++round) {
            QByteArray data = seed;
            const int edits = rng.bounded(20);
            for (int e = 0; e < edits; ++e) {
                // An empty array has no position to draw, so 0 is used; an insert there can fill
                // it again and a removal does nothing.
                const int at = data.isEmpty() ? 0 : rng.bounded(int(data.size()));
                const char c = char(rng.bounded(256));
                switch (rng.bounded(3)) {
                case 0:
                    data.insert(at, c);
                    break;
                case 1:
                    if (!data.isEmpty())
                        data[at] = c;
                    break;
                default:
                    data.remove(at, 1);
                }
            }
            // One round in seven joins one to five copies, so that damage near the end of one copy
            // can run into the next.
            if (round % 7 == 0)
                data = data.repeated(1 + rng.bounded(5));
            // The results are not compared; coming back from both readers is what is tested here.
            for (const auto& l : readAll(data))
                fields(l.text);
        }
        // Fixtures that once went wrong stay read.
        for (const char* name : {"crash-quotes.csv", "crash-bytes.csv"}) {
            QFile f(test::fixture(QStringLiteral("transfer/") + QLatin1String(name)));
            QVERIFY2(f.open(QIODevice::ReadOnly), name);
            for (const auto& l : readAll(f.readAll()))
                fields(l.text);
        }
    }

    void transferFields()
    {
        const auto& all = TransferFields::all();
        QCOMPARE(all.size(), 32);
        QCOMPARE(all.first().title, QStringLiteral("Last Name"));
        QCOMPARE(all.last().target, QStringLiteral("PEO:Notes"));
        // Spaces after the title are ignored but its case is not: "Mobile  " is found, "mobile"
        // gives null.
        QCOMPARE(TransferFields::byTitle(QStringLiteral("Mobile  "))->target,
                 QStringLiteral("PEO:MobilePhone"));
        QVERIFY(!TransferFields::byTitle(QStringLiteral("mobile")));
        QVERIFY(TransferFields::byTitle(QStringLiteral("Birthday"))->isDate());
        People p;
        const auto* notes = TransferFields::byTarget(QStringLiteral("PEO:Notes"));
        notes->store(p, QString(6000, QLatin1Char('n')));
        // Text longer than the field is cut on storing, 6000 characters to 5000 here, and "Ohio  "
        // to the two letters "Oh" below.
        QCOMPARE(p.Notes.str().size(), 5000);
        const auto* state = TransferFields::byTarget(QStringLiteral("PEO:HomeState"));
        state->store(p, QStringLiteral("Ohio  "));
        QCOMPARE(p.HomeState.str(), QStringLiteral("Oh"));
        const auto* birthday = TransferFields::byTarget(QStringLiteral("PEO:Birthday"));
        birthday->store(p, QStringLiteral("1/15/2000"));
        // A date written with slashes is not parsed and leaves the birthday at 0. Text made of
        // digits is taken as the day number, and a Date is stored with its own value.
        QCOMPARE(p.Birthday, 0);
        birthday->store(p, QStringLiteral("73783"));
        QCOMPARE(p.Birthday, 73783);
        birthday->store(p, QVariant(Date(80000)));
        QCOMPARE(p.Birthday, 80000);
    }
};

QTEST_MAIN(TestCsv)
#include "tst_csv.moc"
