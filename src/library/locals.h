#pragma once

#include "library/any_value.h"

#include <map>

namespace telvoran {

/// Values that a module keeps under keys of its own, which ignore case. Texts are kept in capitals,
/// so this is no place for the installation's settings.
class Locals {
public:
    /// Reads the `key = value` lines of a file. Other lines, and a file that is missing, change nothing.
    void loadLocals(const QString& fileName);
    void setLocals(const QString& key, const AnyValue& value);
    /// The empty text for a key that has no value.
    [[nodiscard]] AnyValue getLocals(const QString& key) const;

private:
    std::map<QString, AnyValue> m_values;
};

} // namespace telvoran
