#pragma once

#include <QString>

#include <functional>
#include <map>
#include <vector>

namespace telvoran {

struct ShortcutEntry {
    QString label;
    std::function<void()> run;
};

using ShortcutMenu = std::vector<ShortcutEntry>;

/// Shows a menu at the pointer, and runs the entry that is chosen once the menu has closed.
void popUp(const ShortcutMenu& menu);

/// The same for one of a set of menus, by its name in lower case. False when there is none of that name.
bool xPopUp(const std::map<QString, ShortcutMenu>& menus, const QString& name);

} // namespace telvoran
