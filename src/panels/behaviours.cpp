/*
 * Turns the behaviour flags of a subfamily into a column of letters and into a filter field. Both
 * work from one table that pairs a letter with its flag, so the letter picked in the filter and
 * the letter shown in a row stand for the same database column.
 */
#include "panels/behaviours.h"

#include "platform/values/text.h"
#include "tables/products.h"

#include <array>

namespace telvoran {

namespace {

struct Behaviour {
    const char* letter;
    Column<QString> flag;
};

constexpr std::array<Behaviour, 5> behaviours{{
    {"C", SUBFAM::ComActua},
    {"V", SUBFAM::VenActua},
    {"S", SUBFAM::StkActua},
    {"P", SUBFAM::PdxActua},
    {"T", SUBFAM::CstActua},
}};

QString letterOfModule(const QString& module)
{
    if (isBlank(module))
        return {};
    // A module not named here starts at "C"; a blank one has already returned the empty choice.
    return module == "VEN" ? "V" : module == "STK" ? "S" : module == "PDX" ? "P" : "C";
}

Condition hasBehaviour(const Value& letter)
{
    for (const Behaviour& behaviour : behaviours) {
        if (sameValue(letter, behaviour.letter))
            return equalTo(behaviour.flag, "S");
    }
    return {};
}

Value lettersOf(const Row& row)
{
    // A flag that is not "S" adds a blank, which keeps the letters in their places: with only
    // `VenActua` and `CstActua` set, the result is " V  T".
    QString letters;
    for (const Behaviour& behaviour : behaviours)
        letters += row[behaviour.flag] == "S" ? behaviour.letter : " ";
    return letters;
}

} // namespace

PanelColumn behavioursColumn(QString heading)
{
    Columns flags;
    for (const Behaviour& behaviour : behaviours)
        flags.push_back(behaviour.flag);
    return {std::move(heading), Mask::text(behaviours.size()), flags, lettersOf};
}

PanelField behaviourFilter(const QString& module)
{
    const Mask choices = Mask::list(
        {{"C", "Compras"}, {"V", "Ventas"}, {"S", "Stock"}, {"T", "Costos"}, {"P", "Producción"}, {"", "Todos"}});
    return PanelField("Atributo", choices).startingAt(letterOfModule(module)).filtering(hasBehaviour);
}

} // namespace telvoran
