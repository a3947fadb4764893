#include "app/open_screen.h"

#include "platform/values/text.h"

#include <stdexcept>

namespace telvoran {

namespace {

[[noreturn]] void refuse(const QString& message)
{
    throw std::invalid_argument(message.toStdString());
}

QString typeName(const Value& parameter)
{
    if (std::holds_alternative<QString>(parameter))
        return "TEXTO";
    return std::holds_alternative<Decimal>(parameter) ? "NÚMERO" : "DD/MM/AA";
}

std::optional<Value> readAs(const Value& parameter, const QString& word)
{
    if (std::holds_alternative<QString>(parameter))
        return word;
    if (std::holds_alternative<Decimal>(parameter))
        return Decimal::parse(word);

    const DateTime instant = DateTime::fromText(word);
    if (instant.isEmpty())
        return std::nullopt;
    return std::holds_alternative<Date>(parameter) ? Value(instant.date) : Value(instant);
}

QString signature(const RegisteredForm& form)
{
    QString text = form.name;
    for (const Value& parameter : form.parameters)
        text += " [" + typeName(parameter) + u']';
    return text;
}

} // namespace

FormCall readFormCall(const FormRegistry& forms, const QStringList& words)
{
    const RegisteredForm* form = forms.find(words.front());
    if (!form)
        refuse("No existe la pantalla " + words.front());

    FormCall call{form->name, {}};
    for (const QString& word : words.sliced(1)) {
        const std::size_t place = call.arguments.size();
        const auto value = place < form->parameters.size() ? readAs(form->parameters[place], word) : std::nullopt;
        if (!value)
            refuse(QString("Argumento no válido: \"%1\". Uso: %2").arg(word, signature(*form)));
        call.arguments.push_back(*value);
    }
    return call;
}

QString listForms(const FormRegistry& forms)
{
    QString lines;
    for (const QString& name : forms.names())
        lines += signature(*forms.find(name)) + u'\n';
    return lines;
}

QString openAlone(Context& ctx, FormCall call)
{
    ctx.forms->open(ctx, call.name, call.arguments);
    QString lines;
    for (const Value& argument : call.arguments)
        lines += trimRight(toText(argument)) + u'\n';
    return lines;
}

} // namespace telvoran
