/*
 * Builds the definitions of fields, columns and events as values. Each modifier changes one member
 * of a copy through with(), so calls can be chained and the original stays as it was. The field
 * factories bind a column to a function that later turns the field's value into a condition, and
 * opens() likewise wraps a screen and its arguments in an event that runs when a panel calls it.
 */
#include "forms/panel/panel_definition.h"

#include "forms/panel/selection_panel.h"

namespace telvoran {

namespace {

// Given is deduced apart from Part, so a value that merely converts to the member's type, such as
// a Role or true, is assigned directly.
template <typename Whole, typename Part, typename Given>
Whole with(Whole copy, Part Whole::*member, Given&& given)
{
    copy.*member = std::forward<Given>(given);
    return copy;
}

} // namespace

PanelField PanelField::startValue(QString caption, const ColumnInfo& column)
{
    // bind_front stores a copy of the column, so the filter does not depend on the caller's
    // reference.
    return PanelField(std::move(caption), Mask::of(column)).filtering(std::bind_front(fromTyped, column));
}

PanelField PanelField::prefix(QString caption, const ColumnInfo& column)
{
    return PanelField(std::move(caption), Mask::of(column)).filtering(std::bind_front(startingWith, column));
}

PanelField PanelField::remark(QString text)
{
    return with(PanelField(std::move(text), Mask::text(0)), &PanelField::role, Role::Remark);
}

PanelField PanelField::title(QString text)
{
    return with(remark(std::move(text)), &PanelField::role, Role::Title);
}

PanelField PanelField::shownAs(Mask form) const
{
    // Only the mask changes: start stays the blank value of the mask that the field was built
    // with, unless startingAt() sets another.
    return with(*this, &PanelField::mask, std::move(form));
}

PanelField PanelField::startingAt(Value value) const
{
    return with(*this, &PanelField::start, std::move(value));
}

PanelField PanelField::fixedAt(Value value) const
{
    // A field has a single role, so a later hidden() replaces this one, while the value stays.
    return with(startingAt(std::move(value)), &PanelField::role, Role::Display);
}

PanelField PanelField::hidden() const
{
    return with(*this, &PanelField::role, Role::Hidden);
}

PanelField PanelField::beside() const
{
    return with(*this, &PanelField::besidePrevious, true);
}

PanelField PanelField::tip(QString text) const
{
    return with(*this, &PanelField::toolTip, std::move(text));
}

PanelField PanelField::filtering(Filter how) const
{
    return with(*this, &PanelField::filter, std::move(how));
}

PanelField PanelField::testing(RowTest how) const
{
    return with(*this, &PanelField::test, std::move(how));
}

PanelColumn::PanelColumn(QString text, const ColumnInfo& column)
    : PanelColumn(std::move(text), column, Mask::of(column))
{}

PanelColumn::PanelColumn(QString text, const ColumnInfo& column, Mask form)
    : PanelColumn(std::move(text), std::move(form), {column}, [column](const Row& row) { return row.value(column); })
{}

PanelColumn::PanelColumn(QString text, Mask form, Columns needed, Source work)
    : heading(std::move(text)), mask(std::move(form)), reads(std::move(needed)), source(std::move(work))
{}

PanelColumn PanelColumn::capitals() const
{
    return with(*this, &PanelColumn::mask, mask.capitals());
}

PanelColumn PanelColumn::help(int topic) const
{
    return with(*this, &PanelColumn::helpTopic, topic);
}

PanelEvent opens(QString screen, Arguments arguments)
{
    return [screen = std::move(screen), constants = std::move(arguments)](SelectionPanel& panel) {
        // The lambda's captures are const, so open() is given a local copy, made anew at each run.
        Arguments passed = constants;
        panel.context().forms->open(panel.context(), screen, passed);
    };
}

} // namespace telvoran
