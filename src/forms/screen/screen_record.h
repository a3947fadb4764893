#pragma once

#include "forms/form_registry.h"
#include "platform/context.h"

#include <functional>
#include <optional>

namespace telvoran {

struct ScreenWarning;

/// What a screen is doing with a record: INS, UPD, DLT or DSP.
enum class RecordMode { Insert, Update, Delete, Display };

/// "INS", "UPD", "DLT" or "DSP", as callers pass it.
QString codeOf(RecordMode mode);
/// Nothing for any other text.
std::optional<RecordMode> recordModeOf(const QString& code);
/// What the status bar shows.
QString captionOf(RecordMode mode);

/// The record of a level (in a grid, the row under the cursor), as the rules of a declaration see it.
/// The columns of the levels above it, and of the record levels below it, can be read and set too; any
/// other throws std::logic_error.
class ScreenRecord {
public:
    virtual ~ScreenRecord() = default;

    [[nodiscard]] virtual Context& context() const = 0;
    [[nodiscard]] virtual RecordMode mode() const = 0;

    [[nodiscard]] virtual const Value& value(const ColumnInfo& column) const = 0;
    /// The value as last loaded or written.
    [[nodiscard]] virtual const Value& savedValue(const ColumnInfo& column) const = 0;
    /// This is never an unsaved change. A key that changes is validated again before anything else.
    virtual void set(const ColumnValue& value) = 0;

    template <typename T>
    T operator[](const Column<T>& column) const
    {
        return valueAs<T>(value(column));
    }

    /// Shows the error box, and gives false for a rule to return.
    virtual bool refuse(const QString& message) = 0;
    /// Shows a box that refuses nothing.
    virtual void warn(const ScreenWarning& warning) = 0;
    virtual Answer ask(const Question& question) = 0;
    /// Opens a panel, and gives what it leaves in its first argument.
    virtual Value choose(const QString& panel, Arguments arguments) = 0;

    /// Reads the levels below this one again.
    virtual void reloadBelow() = 0;
    /// Shows the record as it is stored now, read without a lock: one that has gone leaves its key
    /// alone, with every other value as a new record starts.
    virtual void readAgain() = 0;
    /// Closes the screen as it stands, without a commit.
    virtual void closeScreen() = 0;

    /// Runs the screen's event of that name, enabled or not; a name that no event has throws
    /// std::logic_error.
    virtual void raise(const QString& event) = 0;
    /// The field that last had the focus, on any level: what F4 and some events act on.
    [[nodiscard]] virtual std::optional<ColumnInfo> lastEntered() const = 0;
    /// The tab page in front.
    [[nodiscard]] virtual int frontPage() const = 0;
    /// Brings a tab page to the front, as its page buttons do: the focus goes back to the field that
    /// last had it there, or else to the page's first field that takes it, checking on the way any
    /// field that it passes forwards. A page that does not exist is not shown.
    virtual void showPage(int page) = 0;
    /// Takes the row that a screen opened from a new record has just stored under its key for the
    /// record's own: the next write updates it with all that an insert would write, and goes on as an
    /// insert. Nothing for a record that is not new.
    virtual void adoptStoredRow() = 0;
};

/// False refuses, once the user has been told why.
using ScreenRule = std::function<bool(ScreenRecord&)>;
using ScreenAction = std::function<void(ScreenRecord&)>;
using ScreenCondition = std::function<bool(const ScreenRecord&)>;

/// The error box for a row that another workstation holds.
inline constexpr const char* heldByAnotherMessage = "Registro reservado por otro";

} // namespace telvoran
