/*
 * Turns the declaration of a maintenance screen into one that is ready to run, and builds the
 * layout trees that such a declaration contains. Completion flattens the tree of levels and the
 * tree of placed items into two lists, finds an owning level for each placed item, and then writes
 * each record level's fields from what it owns. The order matters: the checks on grids come before
 * the code that reads a grid's first column, and ownership is settled before any fields are
 * gathered. A contradiction in the declaration throws at once, so a definition that is returned
 * has passed all the checks here.
 */
#include "forms/screen/screen_definition.h"

#include "forms/screen/screen_record.h"

#include <algorithm>
#include <stdexcept>

namespace telvoran {

namespace {

using Kind = ScreenLayout::Kind;

[[noreturn]] void fail(const QString& why)
{
    throw std::logic_error(why.toStdString());
}

bool holds(const Table& table, const ColumnInfo& column)
{
    return std::ranges::find(table.columns, column) != table.columns.end();
}

// Lets a column that is in no record level's table still find its level, through a field there
// whose lookup fills it.
bool looksUp(const std::vector<const ScreenField*>& fields, const ColumnInfo& column)
{
    return std::ranges::any_of(fields, [&](const ScreenField* field) {
        return std::ranges::any_of(field->checks, [&](const ScreenField::Check& check) {
            const auto* lookup = std::get_if<FieldLookup>(&check);
            return lookup && std::ranges::count(lookup->gives, column) > 0;
        });
    });
}

// A level comes before those below it, so the header is first. The pointers lead into the
// definition itself and hold only while no `below` vector in it is resized or moved.
void listLevels(LevelDefinition& level, std::vector<LevelDefinition*>& levels)
{
    levels.push_back(&level);
    for (LevelDefinition& lower : level.below)
        listLevels(lower, levels);
}

/// The fields and grids, in reading order.
void listPlaced(const ScreenLayout& item, std::vector<const ScreenLayout*>& placed)
{
    // A grid has a column but no field, so it enters the list once, as its key column, and its
    // other columns do not appear.
    if (item.column)
        placed.push_back(&item);
    for (const ScreenLayout& inner : item.items)
        listPlaced(inner, placed);
}

// Permutes only the named fields among the places they already hold. With fields A B C D E and a
// tab order of D, B, the places are 3 and 1, sorted 1 and 3: D goes to 1 and B to 3, which gives A
// D C B E.
std::vector<ScreenField> inTabOrder(const LevelDefinition& level, std::vector<ScreenField> fields)
{
    std::vector<std::size_t> places;
    for (const ColumnInfo& column : level.tabOrder) {
        const auto found = std::ranges::find(fields, column, &ScreenField::column);
        if (found == fields.end())
            fail(QString("The tab order of %1 names %2, which is none of its fields")
                     .arg(level.table.name, column.name));
        places.push_back(static_cast<std::size_t>(found - fields.begin()));
    }
    std::vector<std::size_t> taken = places;
    std::ranges::sort(taken);
    // The values are read from the untouched `fields`, since writing into the same vector would
    // overwrite a field before it had been moved.
    std::vector<ScreenField> ordered = fields;
    for (std::size_t each = 0; each < places.size(); ++each)
        ordered[taken[each]] = fields[places[each]];
    return ordered;
}

/// The level that the layout gives each placed field to.
std::vector<LevelDefinition*> ownersOf(const std::vector<const ScreenLayout*>& placed,
                                       const std::vector<LevelDefinition*>& levels)
{
    std::vector<LevelDefinition*> owners(placed.size(), nullptr);
    Columns seen;
    for (std::size_t each = 0; each < placed.size(); ++each) {
        const ScreenLayout& item = *placed[each];
        const ColumnInfo& column = *item.column;
        if (std::ranges::count(seen, column) > 0)
            fail(QString("The layout places %1 twice").arg(column.name));
        seen.push_back(column);
        // There is no break: where several levels' tables hold the column, the last one listed
        // owns it. If that is a grid, a column placed by itself is refused below.
        for (LevelDefinition* level : levels) {
            // The kind is tested first because a record level's fields are still empty here, and
            // `front()` on them would be undefined.
            const bool isItsGrid = level->kind == LevelDefinition::Kind::Grid && level->fields.front().column == column;
            if (item.kind == Kind::Grid ? isItsGrid : holds(level->table, column))
                owners[each] = level;
        }
        if (item.kind == Kind::Grid && !owners[each])
            fail(QString("The layout places a grid of %1 that no level declares").arg(column.name));
        if (item.kind != Kind::Grid && owners[each] && owners[each]->kind == LevelDefinition::Kind::Grid)
            fail(QString("The layout places %1 outside its grid").arg(column.name));
    }

    // Reads `owners` afresh on each call, so a field that has just been given to a level brings
    // its own lookups with it, and these can claim a column placed further on. Lookups of unshown
    // fields count too.
    const auto fieldsOf = [&](const LevelDefinition* level) {
        std::vector<const ScreenField*> fields;
        for (std::size_t each = 0; each < placed.size(); ++each) {
            if (owners[each] == level && placed[each]->field)
                fields.push_back(&*placed[each]->field);
        }
        for (const ScreenField& field : level->unshown)
            fields.push_back(&field);
        return fields;
    };
    for (std::size_t each = 0; each < placed.size(); ++each) {
        for (LevelDefinition* level : levels) {
            if (!owners[each] && level->kind == LevelDefinition::Kind::Record
                && looksUp(fieldsOf(level), *placed[each]->column))
                owners[each] = level;
        }
    }

    // What is only shown, and given by no lookup, is worked out by the rules of the level before it.
    LevelDefinition* before = levels.front();
    for (std::size_t each = 0; each < placed.size(); ++each) {
        if (!owners[each]) {
            // The field is there to read: only a grid lacks one, and a grid without an owner has
            // already failed in the first pass.
            if (placed[each]->field->access != ScreenField::Access::DisplayOnly)
                fail(QString("The layout places %1, which no level holds").arg(placed[each]->column->name));
            owners[each] = before;
        }
        // Grids are passed over, so a total placed after a grid goes to the record level before
        // that grid. Before any owned field, the header takes it.
        if (owners[each]->kind == LevelDefinition::Kind::Record)
            before = owners[each];
    }
    return owners;
}

} // namespace

// Works on its own copy, and the level pointers gathered below lead into that copy. They are used
// only until it is returned.
ScreenDefinition completed(ScreenDefinition definition)
{
    if (definition.isView) {
        if (!definition.header.fixedKey || !definition.header.below.empty())
            fail("A view shows one record of a fixed key, and nothing below it");
        // Replaces whatever mode the declaration gave.
        definition.fixedMode = RecordMode::Display;
    }
    std::vector<LevelDefinition*> levels;
    listLevels(definition.header, levels);
    for (const LevelDefinition* level : levels) {
        if (level->kind == LevelDefinition::Kind::Record && !level->fields.empty())
            fail(QString("The fields of %1 come from the layout").arg(level->table.name));
        if (level->kind == LevelDefinition::Kind::Grid && level->fields.empty())
            fail(QString("The grid of %1 has no columns").arg(level->table.name));
    }

    for (const QString& button : definition.layout.buttons()) {
        if (std::ranges::count(definition.events, button, &ScreenEvent::name) == 0)
            fail(QString("The layout places a button of %1, which is no event").arg(button));
    }
    for (const QString& button : definition.buttonOrder) {
        const auto event = std::ranges::find(definition.events, button, &ScreenEvent::name);
        if (event == definition.events.end() || !event->hasButton || event->label.isEmpty())
            fail(QString("The order of the buttons names %1, which is no event with a button").arg(button));
    }
    for (const QString& entry : definition.menuOrder) {
        const auto event = std::ranges::find(definition.events, entry, &ScreenEvent::name);
        // The screen id's entry is no event, so its name is let through before the search result
        // is looked at.
        if (entry != screenIdEntry && (event == definition.events.end() || event->label.isEmpty()))
            fail(QString("The order of the menu names %1, which is no event with an entry").arg(entry));
    }

    std::vector<const ScreenLayout*> placed;
    listPlaced(definition.layout, placed);
    const std::vector<LevelDefinition*> owners = ownersOf(placed, levels);

    for (LevelDefinition* level : levels) {
        const bool isPlaced = std::ranges::count(owners, level) > 0;
        if (level->kind == LevelDefinition::Kind::Grid) {
            if (!isPlaced)
                fail(QString("The grid of %1 has no place in the layout").arg(level->fields.front().column.name));
            continue;
        }
        std::vector<ScreenField> fields;
        for (std::size_t each = 0; each < placed.size(); ++each) {
            // The field is copied, so the layout keeps its own for drawing and for later searches
            // by column.
            if (owners[each] == level)
                fields.push_back(*placed[each]->field);
        }
        for (const ScreenField& field : level->unshown) {
            if (field.access == ScreenField::Access::Typed)
                fail(QString("The typed field %1 has no place in the layout").arg(field.column.name));
            fields.push_back(field);
        }
        // Must come before the key check, which reads the first field.
        if (fields.empty())
            fail(QString("No field of %1 has a place in the layout").arg(level->table.name));
        level->fields = inTabOrder(*level, std::move(fields));
        // Checked after the tab order is applied, because that can move another field to the
        // front. `RecordLevel` uses field 0 as the key that it browses and reads by, so a column
        // of another table cannot stand there.
        if (const ColumnInfo& key = level->fields.front().column; !key.isKey || !holds(level->table, key))
            fail(QString("The first field of %1 is %2, which is not its key").arg(level->table.name, key.name));
    }
    return definition;
}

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
    // The search stops at a page and does not look for further pages inside it.
    if (kind == Kind::Page)
        return {this};
    std::vector<const ScreenLayout*> all;
    for (const ScreenLayout& item : items)
        std::ranges::copy(item.pages(), std::back_inserter(all));
    return all;
}

QStringList ScreenLayout::buttons() const
{
    QStringList all;
    // `text` is an event's name only in a button; in a note, group or page it is wording to show.
    if (kind == Kind::Button)
        all << text;
    for (const ScreenLayout& item : items)
        all << item.buttons();
    return all;
}

namespace layout {

ScreenLayout shownOnly(ScreenLayout items)
{
    // The lookups stay because `completed` also uses them to find the level of a column that is
    // only shown. The other checks have to go first: `std::get` throws on a check that is no
    // lookup.
    if (items.field) {
        ScreenField& field = *items.field;
        // A lookup without its entity only shows, and never refuses.
        std::erase_if(field.checks,
                      [](const ScreenField::Check& check) { return !std::holds_alternative<FieldLookup>(check); });
        for (ScreenField::Check& check : field.checks)
            std::get<FieldLookup>(check).entity.clear();
        field.promptPanel.clear();
        field.access = ScreenField::Access::DisplayOnly;
    }
    // The buttons are those of events that choose or move, which a view has none of.
    std::erase_if(items.items, [](const ScreenLayout& item) { return item.kind == ScreenLayout::Kind::Button; });
    for (ScreenLayout& item : items.items)
        item = shownOnly(std::move(item));
    return items;
}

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

ScreenLayout page(QString title, std::vector<ScreenLayout> items)
{
    return {Kind::Page, std::move(items), std::move(title)};
}

ScreenLayout note(QString text)
{
    return {Kind::Note, {}, std::move(text)};
}

// The level must already have its columns, since the first one is read here, before `completed`
// can check for it. The field is dropped so that the grid's key is not taken for a field of a
// record level.
ScreenLayout grid(const LevelDefinition& level, int visibleRows)
{
    ScreenLayout item(level.fields.front());
    item.kind = Kind::Grid;
    item.field.reset();
    item.visibleRows = visibleRows;
    return item;
}

ScreenLayout button(QString event)
{
    return {Kind::Button, {}, std::move(event)};
}

// Keeps the field, so a swatch is given to a level and loaded like any other placed field.
ScreenLayout swatch(const ScreenField& field)
{
    ScreenLayout item(field);
    item.kind = Kind::Swatch;
    return item;
}

} // namespace layout

// The page is worked out when the event runs, so one event serves the buttons of several pages:
// with page 0 in front it asks for 1, with page 1 for 2.
ScreenEvent nextPageEvent(Icon icon)
{
    return {.name = "SIGUE", .label = "Sigue", .icon = icon, .toolTip = "Sigue", .run = [](ScreenRecord& record) {
                record.showPage(record.frontPage() + 1);
            }};
}

} // namespace telvoran
