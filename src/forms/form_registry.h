#pragma once

#include "platform/context.h"
#include "platform/values/value.h"

#include <functional>
#include <map>
#include <set>
#include <type_traits>
#include <vector>

namespace telvoran {

/// The arguments of a screen or panel. They all pass by reference: what the form leaves in them
/// goes back to its caller.
using Arguments = std::vector<Value>;

/// A screen or panel that can be opened by name.
struct RegisteredForm {
    /// A screen that is asked for while it is open returns at once. A panel opens again, and each
    /// call has its own list and its own result.
    enum class Kind { Screen, Panel };

    QString name;
    Kind kind = Kind::Screen;
    /// A value for each parameter: it gives the type, and stands in for an argument left out.
    Arguments parameters;
    /// Shows the form, and returns when it has closed.
    std::function<void(Context&, Arguments&)> run;
    /// Writes the form's definition and builds its engine, without showing anything: a definition
    /// that does not hold together throws std::logic_error. A form without one has no definition.
    std::function<void(Context&, Arguments&)> build{};
};

/// The screens and panels of the program, which know each other by name alone, and the status
/// message that they share.
class FormRegistry {
public:
    /// Takes the place of a form of the same name.
    void add(RegisteredForm form);

    /// Null for a name that no form has.
    [[nodiscard]] const RegisteredForm* find(const QString& name) const;
    [[nodiscard]] bool isOpen(const QString& screen) const { return m_openScreens.contains(screen); }
    /// In alphabetical order.
    [[nodiscard]] std::vector<QString> names() const;

    /// Runs a form until it closes; one that does not exist shows an error box. Arguments of the
    /// wrong number or type throw std::invalid_argument.
    void open(Context& ctx, const QString& name, Arguments& arguments);

    /// What every form's status bar shows. It outlasts the form that set it.
    [[nodiscard]] const QString& status() const { return m_status; }
    /// Also tells the operator.
    void setStatus(Context& ctx, const QString& text);

private:
    std::map<QString, RegisteredForm> m_forms;
    std::set<QString> m_openScreens;
    QString m_status;
};

/// A value as the type that its holder knows it to have: `valueAs<int>(arguments[0])`.
template <typename T>
T valueAs(const Value& value)
{
    if constexpr (std::is_same_v<T, Value>)
        return value;
    else if constexpr (std::is_integral_v<T>)
        return static_cast<T>(std::get<Decimal>(value).toInteger());
    else
        return std::get<T>(value);
}

/// Opens a form with plain arguments: `openForm(ctx, "tcolor", code, "INS")`. Variables take what
/// the form hands back; constants take nothing.
template <typename... Passed>
void openForm(Context& ctx, const QString& name, Passed&&... passed)
{
    Arguments arguments{Value(passed)...};
    ctx.forms->open(ctx, name, arguments);

    [[maybe_unused]] auto next = arguments.cbegin();
    [[maybe_unused]] const auto takeBack = [&]<typename T>(T&& variable) {
        if constexpr (std::is_lvalue_reference_v<T> && !std::is_const_v<std::remove_reference_t<T>>)
            variable = valueAs<std::remove_reference_t<T>>(*next);
        ++next;
    };
    (takeBack(std::forward<Passed>(passed)), ...);
}

} // namespace telvoran
