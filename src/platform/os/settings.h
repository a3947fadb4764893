#pragma once

#include <QString>

#include <map>
#include <stdexcept>

namespace telvoran {

/// A setting that is missing or malformed. Its message is for the operator, and names the setting.
class SettingError : public std::runtime_error {
public:
    explicit SettingError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

/// A setting that holds a whole number, declared once beside what reads it, so that all of them can also be
/// checked when the program starts.
struct NumberSetting {
    const char* name;
    int fallback;
    int least;
    int most;
};

/// The installation's settings: the `Name = value` lines of "telvoran.ini". Names ignore case;
/// values stand as written, without the blanks around them.
class Settings {
public:
    static constexpr const char* fileName = "telvoran.ini";

    /// Throws `SettingError` when the file cannot be read, or holds a line that is no setting.
    static Settings load(const QString& path = fileName);

    void set(const QString& name, const QString& value);

    /// Whether the setting is there, with a value that is not empty.
    [[nodiscard]] bool has(const QString& name) const;

    /// Throws `SettingError` when the setting is not there.
    [[nodiscard]] QString text(const QString& name) const;
    [[nodiscard]] QString text(const QString& name, const QString& fallback) const;

    /// Throws `SettingError` when the value is no whole number from `least` to `most`.
    [[nodiscard]] int integer(const QString& name, int fallback, int least, int most) const;
    [[nodiscard]] int number(const NumberSetting& setting) const
    {
        return integer(setting.name, setting.fallback, setting.least, setting.most);
    }

    /// The error for a value that its reader finds wrong. It never shows the value.
    [[nodiscard]] static SettingError malformed(const QString& name, const QString& expected);

private:
    std::map<QString, QString> m_values;
};

} // namespace telvoran
