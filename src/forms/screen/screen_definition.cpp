#include "forms/screen/screen_definition.h"

#include <algorithm>

namespace telvoran {

Columns ScreenLayout::columns() const
{
    Columns all;
    if (column)
        all.push_back(*column);
    for (const ScreenLayout& item : items)
        std::ranges::copy(item.columns(), std::back_inserter(all));
    return all;
}

std::vector<const ScreenLayout*> ScreenLayout::pages() const
{
    if (kind == Kind::Page)
        return {this};
    std::vector<const ScreenLayout*> all;
    for (const ScreenLayout& item : items)
        std::ranges::copy(item.pages(), std::back_inserter(all));
    return all;
}

namespace layout {

using Kind = ScreenLayout::Kind;

ScreenLayout stack(std::vector<ScreenLayout> items)
{
    return {Kind::Stack, std::move(items)};
}

ScreenLayout row(std::vector<ScreenLayout> fields)
{
    return {Kind::Row, std::move(fields)};
}

ScreenLayout beside(std::vector<ScreenLayout> items)
{
    return {Kind::Beside, std::move(items)};
}

ScreenLayout group(QString title, std::vector<ScreenLayout> items)
{
    return {Kind::Group, std::move(items), std::move(title)};
}

ScreenLayout pages(std::vector<ScreenLayout> tabs)
{
    return {Kind::Pages, std::move(tabs)};
}

ScreenLayout page(QString title, std::vector<ScreenLayout> items, PageButton button)
{
    ScreenLayout tab{Kind::Page, std::move(items), std::move(title)};
    tab.pageButton = button;
    return tab;
}

ScreenLayout note(QString text)
{
    return {Kind::Note, {}, std::move(text)};
}

ScreenLayout grid(const LevelDefinition& level, int visibleRows)
{
    ScreenLayout item(level.fields.front());
    item.kind = Kind::Grid;
    item.visibleRows = visibleRows;
    return item;
}

ScreenLayout swatch(const ScreenField& field)
{
    ScreenLayout item(field);
    item.kind = Kind::Swatch;
    return item;
}

} // namespace layout

} // namespace telvoran
