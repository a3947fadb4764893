#pragma once

#include "forms/form_registry.h"

#include <QStringList>

// The command line of `open-screen`, which starts one screen or panel alone.

namespace telvoran {

/// A form, and the arguments to open it with.
struct FormCall {
    QString name;
    Arguments arguments;
};

/// Reads a name and its arguments, each as the type of its parameter. Throws std::invalid_argument,
/// with a message for the user.
FormCall readFormCall(const FormRegistry& forms, const QStringList& words);

/// A line for each form: its name and the types of its parameters.
QString listForms(const FormRegistry& forms);

/// Opens the form, and gives a line for each argument as it came back.
QString openAlone(Context& ctx, FormCall call);

} // namespace telvoran
