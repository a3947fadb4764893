#pragma once

#include <QString>

namespace telvoran {

/// How a statement ended, by the numbers that the ERP's operators know. Any other error of the
/// database ends the program.
enum class DataStatus {
    Ok = 0,
    Duplicate = 1,
    NoRow = 101,
    /// Seen only under `OnLock::Report`.
    Locked = 103,
    /// Timed out or cancelled by the server. The operator has been told, and work goes on.
    Interrupted = 105,
    /// Refused by a constraint other than a key. The operator has been told, and work goes on.
    Refused = 500,
};

/// The result of a write. An update or a delete that meets no row is `NoRow`.
struct Outcome {
    DataStatus status = DataStatus::Ok;
    qint64 rowsAffected = 0;

    explicit operator bool() const { return status == DataStatus::Ok; }
};

/// What a statement does on meeting a row that another program holds.
enum class OnLock { Retry, Report };

/// The state of our own refusal of a text that the driver would cut: that of a character that the database
/// cannot hold.
inline constexpr const char* nulRefusedState = "22021";

/// An error as the ODBC driver reports it.
struct DriverError {
    QString sqlState;
    int nativeCode = 0;
    QString message;
};

} // namespace telvoran
