#include "platform/Desktop.h"

#include <QTest>

using namespace kenby;

class TestDesktop : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mailtoUrl_data();
    void mailtoUrl();
};

void TestDesktop::mailtoUrl_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << "ann@x.example"
                           << "ann@x.example";
    QTest::newRow("trailing spaces") << "ann@x.example   "
                                     << "ann@x.example";
    // Only spaces are cut, as every text field is blind to them; other white space is kept.
    QTest::newRow("trailing tab kept") << "ann@x.example\t"
                                       << "ann@x.example\t";
    QTest::newRow("leading spaces kept") << "  ann@x.example"
                                         << "  ann@x.example";
    // Characters that would start a query or a fragment stay part of the address.
    QTest::newRow("subject smuggled in") << "ann@x.example?subject=Hi&body=Pay"
                                         << "ann@x.example?subject=Hi&body=Pay";
    QTest::newRow("question mark") << "ann?cc=eve@example.com"
                                   << "ann?cc=eve@example.com";
    QTest::newRow("hash and ampersand") << "a&b#c@example.com"
                                        << "a&b#c@example.com";
    QTest::newRow("another scheme") << "javascript:alert(1)"
                                    << "javascript:alert(1)";
    QTest::newRow("fragment and percent") << "a%20b@x.example#top"
                                          << "a%20b@x.example#top";
    QTest::newRow("percent") << "100%@example.com"
                             << "100%@example.com";
}

void TestDesktop::mailtoUrl()
{
    QFETCH(QString, address);
    QFETCH(QString, path);
    const QUrl url = Desktop::mailtoUrl(address);
    // Whatever the address holds, the link is a mail address and only that.
    QVERIFY(url.isValid());
    QCOMPARE(url.scheme(), QStringLiteral("mailto"));
    QCOMPARE(url.path(QUrl::FullyDecoded), path);
    QVERIFY(!url.hasQuery());
    QVERIFY(!url.hasFragment());
    QVERIFY(url.host().isEmpty());
    // Read back from its text, it is the same address and still nothing more.
    const QUrl reread(url.toString(QUrl::FullyEncoded));
    QCOMPARE(reread.scheme(), QStringLiteral("mailto"));
    QVERIFY(!reread.hasQuery());
    QCOMPARE(reread.path(QUrl::FullyDecoded), path);
    QCOMPARE(QUrl::fromEncoded(url.toEncoded()).path(QUrl::FullyDecoded), path);
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
