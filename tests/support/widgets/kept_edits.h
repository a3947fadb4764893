#pragma once

#include "support/widgets/window_driver.h"

#include <gtest/gtest.h>

#include <functional>

namespace telvoran {

/// A screen on which the record on show is edited and then the key of another stored record is
/// typed over its key.
struct KeptEdits {
    QString form;
    QString title;
    /// The caption of the key field, and of the field edited, which Tab reaches from it.
    QString key;
    QString field;
    /// The keys of the record edited and of the other record, as typed.
    QString edited;
    QString other;
    QString typed;
};

/// Works the case by keys, with every question answered No: Tab after No moves on from the key that
/// went back, and Alt+C after No writes the edits that were kept. `questions` gives the questions
/// asked since it was last called.
inline void keepEditsAfterNo(DrivenWindow& screen, const KeptEdits& edits, const std::function<QString()>& questions)
{
    const QString discard = "¿Descarta modificaciones? (S/N)";
    ASSERT_EQ(screen.focus(), edits.key);
    screen.type(edits.edited);
    int tabs = 0;
    while (screen.focus() != edits.field && tabs < 20) {
        screen.press("Tab");
        ++tabs;
    }
    ASSERT_EQ(screen.focus(), edits.field);
    const QString key = screen.text(edits.key);
    screen.type(edits.typed);
    const QString typed = screen.text(edits.field);
    const auto backToTheKey = [&](int steps) {
        for (int back = 0; back < steps; ++back)
            screen.press("Shift+Tab");
        ASSERT_EQ(screen.focus(), edits.key);
        screen.type(edits.other);
    };

    backToTheKey(tabs);
    screen.press("Tab");
    EXPECT_EQ(questions(), discard);
    EXPECT_EQ(screen.text(edits.key), key) << "the key goes back to the record on show";
    EXPECT_NE(screen.focus(), edits.key) << "and passes";
    EXPECT_EQ(screen.text(edits.field), typed);

    backToTheKey(1);
    screen.press("Alt+C");
    EXPECT_EQ(questions(), discard);
    screen.widget()->close();
}

} // namespace telvoran
