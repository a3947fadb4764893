/*
 * Checks the program's behaviour when an event handler throws, and the Spanish names it shows for
 * keys. The failure test runs in a process of its own, since it replaces the application object
 * and ends the program. The key names are compared with a fixed table and then with the menu that
 * Qt itself builds for a text field.
 */
#include "library/controls/application.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <iostream>

namespace telvoran {
namespace {

/// A program whose open screen throws from an event handler.
void failInsideAHandler()
{
    // The test program's own application must make room.
    QCoreApplication::instance()->~QCoreApplication();
    // Qt keeps a reference to this count, so it has to live as long as the application.
    int count = 0;
    Application application(count, nullptr);
    application.onFailure([] { std::cerr << "dropped\n"; });
    application.run([] {
        QTimer dismiss;
        dismiss.callOnTimeout([] {
            // A modal message box would hold the program until somebody closes it. The timer
            // therefore looks for one every millisecond, and it has to start before the screen
            // does.
            if (QWidget* box = QApplication::activeModalWidget(); box && box->inherits("QMessageBox"))
                box->close();
        });
        dismiss.start(1);
        QDialog screen;
        // The delay of 0 makes it throw from inside the event loop of exec().
        QTimer::singleShot(0, &screen, [] { throw std::runtime_error("División por cero"); });
        screen.exec();
        return EXIT_SUCCESS;
    });
}

TEST(ApplicationDeathTest, AnExceptionInAnEventHandlerDropsThePendingWorkAndEndsTheProgram)
{
    // This style runs the test program anew for the child instead of continuing from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The order matters: pending work is dropped first and the message follows.
    EXPECT_EXIT(failInsideAHandler(), testing::ExitedWithCode(EXIT_FAILURE), "dropped\n.*División por cero");
}

TEST(SpanishKeyNames, AreThoseOfASpanishKeyboardWhateverQtsTranslationHolds)
{
    const SpanishTexts spanish;
    const std::pair<QKeySequence, const char*> cases[] = {
        {QKeySequence(Qt::Key_Escape), "Esc"},
        {QKeySequence(Qt::CTRL | Qt::Key_Home), "Ctrl+Inicio"},
        {QKeySequence(Qt::CTRL | Qt::Key_End), "Ctrl+Fin"},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), "Ctrl+Re Pág"},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), "Ctrl+Av Pág"},
        {QKeySequence(Qt::ALT | Qt::Key_C), "Alt+C"},
        {QKeySequence(Qt::Key_F12), "F12"},
        {QKeySequence(Qt::SHIFT | Qt::Key_F4), "Mayús+F4"},
        {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Delete), "Ctrl+Alt+Supr"},
        {QKeySequence(Qt::Key_Return), "Entrar"},
        {QKeySequence(Qt::CTRL | Qt::Key_Comma), "Ctrl+,"},
        {QKeySequence(Qt::CTRL | Qt::Key_K, QKeyCombination(Qt::Key_Down)), "Ctrl+K, Flecha abajo"},
    };
    for (const auto& [keys, name] : cases)
        EXPECT_EQ(spanishKeyName(keys), QString::fromUtf8(name)) << keys.toString().toStdString();
}

TEST(SpanishKeyNames, AreThoseOfEveryOtherMenuInATextFieldsOwnMenu)
{
    const SpanishTexts spanish;
    QLineEdit field("texto");
    field.selectAll();
    // Qt leaves the menu to the caller to delete.
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList keys;
    for (const QAction* action : menu->actions()) {
        // Qt writes the shortcut after a tab; separators and entries without a shortcut are
        // skipped.
        if (action->text().contains(u'\t'))
            keys << action->text().section(u'\t', 1);
    }
    // Redo is Ctrl+Shift+Z where the desktop has no other binding for it.
    const QString redo = spanishKeyName(QKeySequence(QKeySequence::Redo));
    EXPECT_EQ(keys, QStringList({"Ctrl+Z", redo, "Ctrl+X", "Ctrl+C", "Ctrl+V", "Ctrl+A"}));
    // The expected redo came from the function under test, so it is checked here against fixed
    // names.
    EXPECT_TRUE(redo == "Ctrl+Y" || redo == "Ctrl+Mayús+Z") << redo.toStdString();
}

} // namespace
} // namespace telvoran
