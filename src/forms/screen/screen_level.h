#pragma once

#include "forms/screen/level_table.h"

#include <memory>

namespace telvoran {

class MaintenanceScreen;
class ScreenLevel;

/// What the levels of one open screen share.
struct ScreenSession {
    /// Closes once, however often it is asked to.
    void close();

    Context& ctx;
    const ScreenDefinition& definition;
    ScreenLevel* header = nullptr;
    /// Something has been written since the screen last committed.
    bool commitPending = false;
    bool closed = false;
    /// Runs before every box and panel once START has passed, so that they open over the screen as
    /// it then stands. A box of START opens over no screen at all.
    void repaint() const
    {
        if (hasStarted)
            onRepaint();
    }

    std::function<void()> onRepaint = [] {};
    bool hasStarted = false;
    /// What raises events and moves between pages.
    MaintenanceScreen* screen = nullptr;
};

/// The values of a record or of a grid row.
struct LevelEntry {
    enum class State {
        /// A cleared screen, or a grid's new-entry row. It is told by this and never by its key,
        /// since 0 and the empty date are real keys.
        Blank,
        /// Begun for a key that has no row.
        New,
        Stored,
    };

    State state = State::Blank;
    /// The level's fields in their order, and then what only its lookups hold.
    ColumnValues values;
    /// The same, as last loaded or written.
    ColumnValues saved;
    /// The level's columns as its row held them when last read or written, before any rule changed them.
    ColumnValues stored;
};

/// How "Eliminar" ended.
enum class Deletion { Done, NothingToDelete, Vanished, Locked, Stopped };

/// What record levels and grids have in common: validation in tab order, loading, writing and
/// deleting. Fields are named by their place in the level, the key being 0.
class ScreenLevel : public ScreenRecord {
public:
    /// The field that was refused, if one was; `fieldCount` stands for the write.
    using Refusal = std::optional<int>;

    [[nodiscard]] Context& context() const override { return m_session.ctx; }
    [[nodiscard]] RecordMode mode() const override;
    [[nodiscard]] const Value& value(const ColumnInfo& column) const override;
    [[nodiscard]] const Value& savedValue(const ColumnInfo& column) const override;
    void set(const ColumnValue& value) override;
    bool refuse(const QString& message) override;
    void warn(const ScreenWarning& warning) override;
    Answer ask(const Question& question) override;
    Value choose(const QString& panel, Arguments arguments) override;
    /// Opens a panel over the screen, and gives all that it hands back.
    Arguments open(const QString& panel, Arguments arguments);
    /// Sets those values, and sets them again once the key has been read.
    void keepPrompted(ColumnValues values);
    void reloadBelow() override;
    /// A grid reads its rows again.
    void readAgain() override { reload(); }
    void closeScreen() override { m_session.close(); }
    void raise(const QString& event) override;
    [[nodiscard]] std::optional<ColumnInfo> lastEntered() const override;
    [[nodiscard]] int frontPage() const override;
    void showPage(int page) override;
    void adoptStoredRow() override { m_adoptsStoredRow = entry().state == LevelEntry::State::New; }

    [[nodiscard]] const LevelDefinition& definition() const { return m_definition; }
    [[nodiscard]] const ScreenField& field(int place) const;
    [[nodiscard]] int fieldCount() const { return static_cast<int>(m_definition.fields.size()); }
    [[nodiscard]] bool canEnter(int place) const;
    /// True for a cleared screen, and on a grid's untouched new-entry row.
    [[nodiscard]] bool isBlank() const { return entry().state == LevelEntry::State::Blank; }
    /// The nearest field at or before that place that takes the focus.
    [[nodiscard]] std::optional<int> enterableUpTo(int place) const;

    void addBelow(std::unique_ptr<ScreenLevel> level) { m_below.push_back(std::move(level)); }
    [[nodiscard]] ScreenLevel* above() const { return m_above; }
    [[nodiscard]] const std::vector<std::unique_ptr<ScreenLevel>>& below() const { return m_below; }
    [[nodiscard]] bool isAbove(const ScreenLevel& other) const;
    /// The level next to this one under the same record, `step` places on; otherwise null.
    [[nodiscard]] ScreenLevel* sibling(int step) const;

    /// The focus comes in from another level.
    virtual void enter() { m_validated = 0; }
    /// The focus goes to another level, or the screen closes.
    virtual void leave() {}
    /// The record above has been loaded.
    virtual void reload() = 0;

    /// Readies the level for an edit of that field, which a refusal cancels.
    virtual Refusal beginEdit(int /*place*/) { return std::nullopt; }
    /// Takes what the user has typed or chosen.
    virtual void edit(int place, const Value& value);
    /// The same for what a panel handed back for the field.
    void editChosen(int place, const Value& value);
    /// Runs the checks of the fields before `end` that have not passed yet. From `end` on the fields
    /// count as not validated, so that going back to one has it checked again.
    virtual Refusal validateUpTo(int end);
    /// Validates the remaining fields, and writes the record.
    virtual Refusal complete();
    /// Moves the validation back to just before that field, if it has passed it.
    void rewindTo(int place) { m_validated = std::min(m_validated, place); }

    /// Reads the record for update, and deletes it if its guards and the user agree. A deleted record
    /// stays on screen, in DLT, until `moveOnAfterDelete`.
    virtual Deletion remove();
    virtual void moveOnAfterDelete() = 0;

protected:
    ScreenLevel(ScreenSession& session, const LevelDefinition& definition, ScreenLevel* above);

    [[nodiscard]] virtual const LevelEntry& entry() const = 0;
    [[nodiscard]] LevelEntry& ownEntry();
    /// The key rule: reads the key's row for update, and shows it or begins a new record.
    virtual bool readKey() = 0;
    virtual void insertRefused() {}
    /// Deletes the rows that go with the record above; false if one remains.
    virtual bool removeWithRecordAbove() { return true; }

    [[nodiscard]] const Value& key() const { return entry().values.front().value; }
    [[nodiscard]] const Value& savedKey() const { return entry().saved.front().value; }
    void setKey(const Value& value);
    [[nodiscard]] LevelEntry blankEntry() const;
    virtual void load(const Row& row);
    /// Shows what the lookups give for the values on screen, and blanks what they do not find.
    void lookUpAll();
    /// Begins a new record for a key without a row, and says whether it has: one that was begun for
    /// the same key keeps what was typed.
    bool beginNew(const Value& freeKey);
    /// Tells the user why a statement failed, if it did and the database has not; always false.
    bool report(DataStatus status);
    DataStatus deleteRow();
    bool confirmed(const QString& question);
    bool discardConfirmed() { return confirmed("¿Descarta modificaciones? (S/N)"); }

    ScreenSession& m_session;
    LevelTable m_table;
    /// How many fields have passed their checks.
    int m_validated = 0;
    /// A mode that does not follow the key: the caller's, or DLT during a delete.
    std::optional<RecordMode> m_imposedMode;
    /// What a prompt handed back beside the field's own value.
    ColumnValues m_prompted;
    /// The key on screen was handed back by a panel or set by a command, not typed, since it was last read.
    bool m_keyChosen = false;

private:
    [[nodiscard]] std::optional<std::size_t> placeOf(const ColumnInfo& column) const;
    [[nodiscard]] ScreenLevel& levelAboveFor(const ColumnInfo& column) const;
    /// The record level below this one that holds the column, if one does.
    [[nodiscard]] ScreenLevel* levelBelowFor(const ColumnInfo& column) const;
    bool check(int place);
    DataStatus fillFrom(const FieldLookup& lookup, bool blankIfMissing);
    void finishLoading();
    bool write();
    Deletion deleteIfAllowed();

    /// The new record's row has been stored by another screen: it is written by update.
    bool m_adoptsStoredRow = false;
    bool m_typing = false;
    const LevelDefinition& m_definition;
    ScreenLevel* m_above;
    std::vector<std::unique_ptr<ScreenLevel>> m_below;
};

/// The error box for a new record that cannot be stored.
inline constexpr const char* alreadyStoredMessage = "Ya existe el registro";

} // namespace telvoran
