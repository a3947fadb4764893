/*
 * Checks how DesktopOperator gets its answers from keys and message boxes. Its waits and questions
 * block while they run events, so what the user does meanwhile is queued beforehand with soon()
 * and takes place inside the blocking call. Keys may also be sent before a wait, which then finds
 * them waiting. Timestamps are set by hand where telling a held key from a new press depends on
 * them.
 */
#include "library/controls/application.h"
#include "library/controls/desktop_operator.h"

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace telvoran {
namespace {

using namespace std::chrono_literals;

void soon(const std::function<void()>& action)
{
    // A zero timer fires once events are processed, here within the blocking call that follows.
    // The lambda's captures must live until then.
    QTimer::singleShot(0, action);
}

TEST(DesktopOperator, KeysOfTheMainWindowWaitInOrderAndSurviveAPause)
{
    DesktopOperator op;
    QLabel window;
    op.showStatusIn(window);

    QTest::keyClicks(&window, "6");
    QTest::keyClick(&window, Qt::Key_Shift);
    QTest::keyClick(&window, Qt::Key_Escape);
    op.pause(1ms);
    // Keys sent before the wait come out in order, also after a pause. Shift gives no key of its
    // own, so Esc comes second and the third wait runs out.
    EXPECT_EQ(op.waitForKey(1h), u'6');
    EXPECT_EQ(op.waitForKey({}), escapeKey);
    EXPECT_FALSE(op.waitForKey(1ms));

    soon([&] { QTest::keyClick(&window, Qt::Key_Down); });
    // Down ends a wait but has no character, so the key is an empty QChar, which is not the same
    // as no key.
    EXPECT_EQ(op.waitForKey(1h), QChar());
    soon([&] { op.skipWaits(true); });
    EXPECT_FALSE(op.waitForKey(1h));
}

TEST(DesktopOperator, AKeyHeldDownEndsOneWaitAndItsRepeatsNone)
{
    DesktopOperator op;
    QLabel window;
    op.showStatusIn(window);
    quint64 moment = 1000;
    const auto send = [&](QEvent::Type type, bool isRepeat, quint64 time) {
        QKeyEvent key(type, Qt::Key_Period, Qt::NoModifier, ".", isRepeat);
        key.setTimestamp(time);
        QApplication::sendEvent(&window, &key);
    };
    // Each repeat is a release and a press of one moment, which Qt marks as repeated only when it has seen both.
    const auto hold = [&](int repeats, bool areMarked) {
        // With 20 repeats a press at 1000 is followed by release and press pairs at 1040, 1080 and
        // so on to 1800, then a release at 1825; the next hold starts at 2025. Unmarked repeats
        // can be told from new presses by their equal moments.
        send(QEvent::KeyPress, false, moment);
        for (int repeat = 0; repeat < repeats; ++repeat) {
            moment += 40;
            send(QEvent::KeyRelease, areMarked, moment);
            send(QEvent::KeyPress, areMarked, moment);
        }
        send(QEvent::KeyRelease, false, moment += 25);
        moment += 200;
    };

    for (const bool areMarked : {true, false}) {
        hold(20, areMarked);
        EXPECT_EQ(op.waitForKey(10s), u'.');
        EXPECT_FALSE(op.waitForKey(1ms)) << areMarked;

        soon([&] { hold(5, areMarked); });
        EXPECT_EQ(op.waitForKey(10s), u'.');
        soon([&] { hold(0, areMarked); });
        EXPECT_EQ(op.waitForKey(10s), u'.') << "a new press ends the next wait";
        EXPECT_FALSE(op.waitForKey(1ms));
    }
}

TEST(DesktopOperator, AScreenGetsNoInputWhileItsProcedureWaits)
{
    DesktopOperator op;
    QDialog screen;
    QLineEdit field(&screen);
    int commands = 0;
    const QShortcut command(Qt::Key_F5, &screen, [&] { ++commands; });
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));

    // While the wait runs, x goes to it and not to the field, F5 does not run its command, and the
    // screen refuses to close. The same keys work again afterwards.
    soon([&] {
        QTest::keyClicks(&field, "x");
        QTest::keyClick(&field, Qt::Key_F5);
        screen.close();
    });
    EXPECT_EQ(op.waitForKey(1h), u'x');
    EXPECT_TRUE(screen.isVisible());

    QTest::keyClicks(&field, "y");
    QTest::keyClick(&field, Qt::Key_F5);
    EXPECT_EQ(field.text().toStdString(), "y");
    EXPECT_EQ(commands, 1);
}

TEST(DesktopOperator, QuestionsAreSpanishAndEnterTakesThePreselectedAnswer)
{
    const SpanishTexts spanish;
    DesktopOperator op;
    for (const Answer preselected : {Answer::Yes, Answer::No, Answer::Cancel}) {
        soon([] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The carriage return becomes a line feed, and the tag is shown as plain text.
            EXPECT_EQ(box->text().toStdString(), "<b>uno\ndos");
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->button(QMessageBox::Yes)->text().toStdString(), "&Sí");
            QTest::keyClick(box, Qt::Key_Return);
        });
        EXPECT_EQ(op.ask({.text = "<b>uno\rdos", .preselected = preselected, .offersCancel = true}), preselected);
    }

    soon([] { qobject_cast<QMessageBox*>(QApplication::activeModalWidget())->button(QMessageBox::Ok)->click(); });
    EXPECT_EQ(op.ask({.text = "uno", .preselected = Answer::Cancel, .isOkOrCancel = true}), Answer::Yes);
}

TEST(DesktopOperator, TheKeyThatOpenedABoxIsNotHeardThereThoughTheNextOneIs)
{
    DesktopOperator op;
    for (const bool isOkOrCancel : {false, true}) {
        soon([] {
            QWidget* box = QApplication::activeModalWidget();
            box->activateWindow();
            QCoreApplication::processEvents();
            QWidget* preselected = box->focusWidget();
            ASSERT_NE(preselected, nullptr);
            // A repeat and a release, such as a key still held when the box opens would send, must
            // not move the focus; a fresh Tab does. Backtab then returns to the preselected button
            // for Return to press.
            QKeyEvent held(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, {}, true);
            QKeyEvent released(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(preselected, &held);
            QApplication::sendEvent(preselected, &released);
            EXPECT_EQ(box->focusWidget(), preselected);
            QTest::keyClick(preselected, Qt::Key_Tab);
            EXPECT_NE(box->focusWidget(), preselected);
            QTest::keyClick(box->focusWidget(), Qt::Key_Backtab);
            QTest::keyClick(box->focusWidget(), Qt::Key_Return);
        });
        const Answer preselected = isOkOrCancel ? Answer::Cancel : Answer::No;
        EXPECT_EQ(op.ask({.text = "uno", .preselected = preselected, .isOkOrCancel = isOkOrCancel}), preselected);
    }
}

} // namespace
} // namespace telvoran
