#pragma once

#include <QStringList>

namespace telvoran {

/// The computer that we run on, and its other programs.
class Host {
public:
    virtual ~Host() = default;

    [[nodiscard]] virtual QString networkName() const = 0;
    /// The full path of the running program's file.
    [[nodiscard]] virtual QString programFile() const = 0;

    /// Starts a program, with no shell between, and does not wait. False when it could not start.
    virtual bool start(const QString& program, const QStringList& arguments) = 0;
    /// Opens a file with the program that the desktop associates with it.
    virtual bool open(const QString& path) = 0;
};

class SystemHost final : public Host {
public:
    [[nodiscard]] QString networkName() const override;
    [[nodiscard]] QString programFile() const override;
    bool start(const QString& program, const QStringList& arguments) override;
    bool open(const QString& path) override;
};

/// A program's file name on this system: "tarvexa.exe" on Windows, "tarvexa" elsewhere.
QString executableName(const QString& baseName);

/// Runs a command line through the system's command processor, and waits for its end. Only for a
/// caller whose very job that is.
void runCommandLine(const QString& commandLine);

} // namespace telvoran
