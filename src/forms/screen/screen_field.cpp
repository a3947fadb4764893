/*
 * Builds a field's declaration by chaining: a modifier copies the field, changes the copy and
 * returns it, so the field it was called on stays as it was. Checks gather in one list, as lookups
 * or as rules, and ScreenLevel::check runs that list in order until one refuses. The range checks
 * pass through inRange to require, which turns a condition and a message into a rule. They read
 * the record when they run, not when they are declared.
 */
#include "forms/screen/screen_field.h"

#include <algorithm>

namespace telvoran {

namespace {

// Taking the field by value makes the copy that the modifiers hand back. Member and Given are
// deduced apart, so the value need only be assignable to the member.
template <typename Member, typename Given>
ScreenField with(ScreenField field, Member ScreenField::*member, Given given)
{
    field.*member = std::move(given);
    return field;
}

ScreenField withCheck(ScreenField field, ScreenField::Check check)
{
    field.checks.push_back(std::move(check));
    return field;
}

} // namespace

ScreenField::ScreenField(const ColumnInfo& ofColumn, QString withLabel)
    : column(ofColumn), label(std::move(withLabel)), mask(Mask::of(ofColumn)), initial(ofColumn.blank())
{}

ScreenField ScreenField::masked(Mask withMask) const
{
    return with(*this, &ScreenField::mask, std::move(withMask));
}

// Works on the mask as it is now, so a later masked() replaces the result, capitals included.
ScreenField ScreenField::capitals() const
{
    return masked(mask.capitals());
}

ScreenField ScreenField::tip(QString text) const
{
    return with(*this, &ScreenField::toolTip, std::move(text));
}

ScreenField ScreenField::startingAt(const Value& value) const
{
    return with(*this, &ScreenField::initial, value);
}

ScreenField ScreenField::displayOnly() const
{
    return with(*this, &ScreenField::access, Access::DisplayOnly);
}

// Shares access with displayOnly(), so the later call of the two wins.
ScreenField ScreenField::carried() const
{
    return with(*this, &ScreenField::access, Access::Carried);
}

ScreenField ScreenField::skippedWhen(ScreenCondition condition) const
{
    return with(*this, &ScreenField::skipped, std::move(condition));
}

ScreenField ScreenField::prompt(QString panel, Arguments further) const
{
    return with(with(*this, &ScreenField::promptPanel, std::move(panel)), &ScreenField::promptArguments,
                std::move(further));
}

ScreenField ScreenField::promptAfter(Columns before) const
{
    return with(*this, &ScreenField::promptBefore, std::move(before));
}

ScreenField ScreenField::ignoringChoice(Value answer) const
{
    return with(*this, &ScreenField::noChoice, std::optional<Value>(std::move(answer)));
}

ScreenField ScreenField::tipFrom(const ColumnInfo& shown) const
{
    return with(*this, &ScreenField::tipColumn, std::optional<ColumnInfo>(shown));
}

ScreenField ScreenField::whenUnreadable(QString message) const
{
    return with(*this, &ScreenField::unreadableMessage, std::move(message));
}

ScreenField ScreenField::help(int topic) const
{
    return with(*this, &ScreenField::helpTopic, topic);
}

// Adds to the list, whereas promptAfter() replaces its own.
ScreenField ScreenField::promptAlso(const ColumnInfo& column) const
{
    Columns columns = promptedColumns;
    columns.push_back(column);
    return with(*this, &ScreenField::promptedColumns, std::move(columns));
}

ScreenField ScreenField::lookUp(FieldLookup lookup) const
{
    // From here on the lookup's by holds a column, which ScreenLevel reads without testing for
    // one.
    lookup.by = lookup.by.value_or(column);
    return withCheck(*this, std::move(lookup));
}

ScreenField ScreenField::rule(ScreenRule check) const
{
    return withCheck(*this, std::move(check));
}

// refuse() returns false, so the rule passes just when the condition holds.
ScreenField ScreenField::require(ScreenCondition condition, QString message) const
{
    return rule([condition = std::move(condition), message = std::move(message)](ScreenRecord& record) {
        return condition(record) || record.refuse(message);
    });
}

ScreenField ScreenField::warn(ScreenCondition condition, ScreenWarning warning) const
{
    return rule([condition = std::move(condition), warning = std::move(warning)](ScreenRecord& record) {
        if (condition(record))
            record.warn(warning);
        return true;
    });
}

// Zero is refused. The rule keeps its own copy of the column, since it can outlive this field,
// often a temporary in a chain.
ScreenField ScreenField::positive(QString message) const
{
    return require([own = column](const ScreenRecord& record) { return std::get<Decimal>(record.value(own)) > 0; },
                   std::move(message));
}

ScreenField ScreenField::atLeast(Decimal lowest, const QString& name) const
{
    return inRange([=](const Value& value) { return std::get<Decimal>(value) >= lowest; }, name);
}

// Two checks in turn, with both bounds admitted: between(1, 12) refuses 0 at the first and 13 at
// the second.
ScreenField ScreenField::between(Decimal lowest, Decimal highest, const QString& name) const
{
    return atLeast(lowest, name).inRange([=](const Value& value) { return std::get<Decimal>(value) <= highest; }, name);
}

// An empty list refuses every value.
ScreenField ScreenField::oneOf(std::vector<Value> values, const QString& name) const
{
    const auto isAmong = [values = std::move(values)](const Value& value) {
        return std::ranges::any_of(values, [&](const Value& admitted) { return sameValue(admitted, value); });
    };
    return inRange(isAmong, name);
}

// Copies the mask now, so a mask set later in the chain does not change what this check admits.
ScreenField ScreenField::listed(const QString& name) const
{
    return inRange([list = mask](const Value& value) { return list.choiceOf(value).has_value(); }, name);
}

ScreenField ScreenField::inRange(std::function<bool(const Value&)> admits, const QString& name) const
{
    return require(
        [own = column, admits = std::move(admits)](const ScreenRecord& record) { return admits(record.value(own)); },
        QString("Campo %1 fuera de rango").arg(name));
}

} // namespace telvoran
