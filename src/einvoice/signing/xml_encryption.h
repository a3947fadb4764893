#pragma once

#include <QString>

namespace telvoran {

class Settings;

/// Encrypts the first `Compl_Fiscal_Data` element for the tax authority, whose certificate is
/// "dgiprueba.pem". The text comes back unchanged when it has no such element or encrypting fails.
QString xtriple(const Settings& settings, const QString& xml);

} // namespace telvoran
