/*
 * Keeps forms by name and runs them. Opening looks the form up, completes its arguments, marks a
 * screen as open, connects the database and runs the form until it closes.
 */
#include "forms/form_registry.h"

#include <QScopeGuard>

#include <algorithm>
#include <stdexcept>

namespace telvoran {

namespace {

void complete(Arguments& arguments, const RegisteredForm& form)
{
    // Compares types, not values, up to the shorter list's end. For parameters of text and number,
    // a lone text gains the default number; a third argument throws.
    const auto unmatched = std::ranges::mismatch(arguments, form.parameters, {}, &Value::index, &Value::index);
    if (unmatched.in1 != arguments.end())
        throw std::invalid_argument("Wrong arguments for " + form.name.toStdString());
    arguments.insert(arguments.end(), unmatched.in2, form.parameters.end());
}

} // namespace

void FormRegistry::add(RegisteredForm form)
{
    const QString name = form.name;
    m_forms.insert_or_assign(name, std::move(form));
}

const RegisteredForm* FormRegistry::find(const QString& name) const
{
    const auto found = m_forms.find(name);
    return found == m_forms.end() ? nullptr : &found->second;
}

std::vector<QString> FormRegistry::names() const
{
    std::vector<QString> names;
    for (const auto& entry : m_forms)
        names.push_back(entry.first);
    return names;
}

void FormRegistry::open(Context& ctx, const QString& name, Arguments& arguments)
{
    const RegisteredForm* form = find(name);
    if (!form) {
        ctx.op.errorBox(QString("No se encuentra el programa %1").arg(name));
        return;
    }
    complete(arguments, *form);
    if (form->kind == RegisteredForm::Kind::Screen && !m_openScreens.insert(name).second)
        return;

    // Set only after the check above, or a repeated request would unmark the screen still open. It
    // also runs when connecting or the form throws.
    const auto closed = qScopeGuard([&] { m_openScreens.erase(name); });
    ctx.db.ConnectOnce();
    form->run(ctx, arguments);
}

void FormRegistry::setStatus(Context& ctx, const QString& text)
{
    m_status = text;
    ctx.op.status(text);
}

} // namespace telvoran
