#include "library/controls/application.h"

#include <QDialog>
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
    int count = 0;
    Application application(count, nullptr);
    application.onFailure([] { std::cerr << "dropped\n"; });
    application.run([] {
        QTimer dismiss;
        dismiss.callOnTimeout([] {
            if (QWidget* box = QApplication::activeModalWidget(); box && box->inherits("QMessageBox"))
                box->close();
        });
        dismiss.start(1);
        QDialog screen;
        QTimer::singleShot(0, &screen, [] { throw std::runtime_error("División por cero"); });
        screen.exec();
        return EXIT_SUCCESS;
    });
}

TEST(ApplicationDeathTest, AnExceptionInAnEventHandlerDropsThePendingWorkAndEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(failInsideAHandler(), testing::ExitedWithCode(EXIT_FAILURE), "dropped\n.*División por cero");
}

} // namespace
} // namespace telvoran
