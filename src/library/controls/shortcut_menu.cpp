/*
 * Builds a context menu from a list of entries, waits for a choice and runs its function.
 */
#include "library/controls/shortcut_menu.h"

#include "platform/values/text.h"

#include <QApplication>
#include <QMenu>

namespace telvoran {

void popUp(const ShortcutMenu& menu)
{
    QMenu shown(QApplication::activeModalWidget());
    for (const ShortcutEntry& entry : menu)
        shown.addAction(entry.label);
    // Actions stand in the order of the entries, so the position of one finds the other.
    // Dismissing the menu gives null, and nothing runs.
    if (QAction* chosen = shown.exec(QCursor::pos()))
        menu[shown.actions().indexOf(chosen)].run();
}

bool xPopUp(const std::map<QString, ShortcutMenu>& menus, const QString& name)
{
    const auto found = menus.find(trimBlanks(name).toLower());
    if (found != menus.end())
        popUp(found->second);
    return found != menus.end();
}

} // namespace telvoran
