#pragma once

#include <QTest>
#include <QWidget>

#include <functional>

namespace kenby::test {

// Answers the next modal window to open: `answer` runs on it inside the window's own event loop,
// as a user would act on it. When none opens within the timeout the test fails; a window the
// answer leaves open is closed after the timeout, and the test fails too. So a dialog that never
// comes, or never goes, cannot hang a test until the ctest timeout.
//
//     test::answerNextModal<UpdatePhones>([](UpdatePhones* form) { ...->click(); });
//     QCOMPARE(UpdatePhones::run(ctx, Request::Insert, buffer), Response::Completed);
void answerNextModal(std::function<void(QWidget*)> answer, int timeoutMs = 5000);

// The same for a modal window of type W: the test fails when the window that opens is another.
template <class W> void answerNextModal(std::function<void(W*)> answer, int timeoutMs = 5000)
{
    answerNextModal(
        [answer](QWidget* w) {
            auto* typed = qobject_cast<W*>(w);
            if (!typed) {
                QTest::qFail("the modal window that opened is not the one expected", __FILE__,
                             __LINE__);
                w->close();
                return;
            }
            answer(typed);
        },
        timeoutMs);
}

} // namespace kenby::test
