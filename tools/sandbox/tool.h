#pragma once

#include <QStringList>

// What the tools' programs share.

namespace telvoran::sandbox {

/// The exit code after a wrong command line.
inline constexpr int usageError = 2;

/// A tool's main(): hands the arguments over, and turns an exception into its message and a failure.
/// Like the product's programs, a tool leaves no core file: its companies hold keys and passwords too.
int runTool(int argc, char** argv, int (*dispatch)(const QStringList& arguments));

/// Prints what went wrong, or that nothing did, and gives the exit code.
int verdict(const QStringList& faults);

} // namespace telvoran::sandbox
