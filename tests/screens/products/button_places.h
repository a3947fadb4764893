#pragma once

#include "support/widgets/window_driver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMenu>
#include <QRect>

#include <algorithm>

// Where a product window's buttons and menu entries stand, and whether the window fits the installations' screens.

namespace telvoran {

/// What a window's frame adds to it: its borders, and a title bar above.
constexpr int frameWidth = 16;
constexpr int frameHeight = 39;

/// The place of a field, or of a button by its caption or else its tool tip, within the window.
inline QRect placeIn(const DrivenWindow& window, const QString& name)
{
    const QWidget* widget = window.field(name);
    return {widget->mapTo(window.widget(), QPoint()), widget->size()};
}

/// The buttons stand one under the other, in this order, aligned on the left.
inline void expectColumn(const DrivenWindow& window, const QStringList& buttons)
{
    for (qsizetype below = 1; below < buttons.size(); ++below) {
        const QRect place = placeIn(window, buttons[below]);
        EXPECT_EQ(place.left(), placeIn(window, buttons[0]).left()) << buttons[below].toStdString();
        EXPECT_GT(place.top(), placeIn(window, buttons[below - 1]).bottom()) << buttons[below].toStdString();
    }
}

/// The buttons stand side by side, in this order, aligned at the top.
inline void expectBar(const DrivenWindow& window, const QStringList& buttons)
{
    for (qsizetype after = 1; after < buttons.size(); ++after) {
        const QRect place = placeIn(window, buttons[after]);
        EXPECT_EQ(place.top(), placeIn(window, buttons[0]).top()) << buttons[after].toStdString();
        EXPECT_GT(place.left(), placeIn(window, buttons[after - 1]).right()) << buttons[after].toStdString();
    }
}

/// Each of these buttons, shown now and known by its tip, is a picture without a caption.
inline void expectPictures(const DrivenWindow& window, const QStringList& tips)
{
    const auto buttons = window.widget()->findChildren<QAbstractButton*>();
    for (const QString& tip : tips) {
        const auto found = std::ranges::find_if(
            buttons, [&tip](const QAbstractButton* button) { return button->isVisible() && button->toolTip() == tip; });
        ASSERT_NE(found, buttons.end()) << tip.toStdString();
        EXPECT_FALSE((*found)->icon().isNull()) << tip.toStdString();
        EXPECT_EQ((*found)->text(), "") << tip.toStdString();
    }
}

/// The entries of the window's menu "Acciones", without their keys.
inline QStringList actionsEntries(const DrivenWindow& window)
{
    QStringList entries;
    for (const QMenu* menu : window.widget()->findChildren<QMenu*>()) {
        if (menu->title() != "&Acciones")
            continue;
        for (const QAction* action : menu->actions())
            entries << action->text().section(u'\t', 0, 0);
    }
    return entries;
}

/// The window fits a screen of 1366 × 700 with its frame.
inline void expectFitsTheScreen(const DrivenWindow& window)
{
    EXPECT_LE(window.widget()->width() + frameWidth, 1366);
    EXPECT_LE(window.widget()->height() + frameHeight, 700);
}

} // namespace telvoran
