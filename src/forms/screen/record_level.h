#pragma once

#include "forms/screen/screen_level.h"

#include <utility>

namespace telvoran {

/// A level that shows one record at a time: the header, or a second one under it.
class RecordLevel final : public ScreenLevel {
public:
    RecordLevel(ScreenSession& session, const LevelDefinition& definition, ScreenLevel* above);

    void enter() override;
    /// Shows the record with the lowest key, or with the blank key where the level opens on that,
    /// without locking it.
    void reload() override;
    void edit(int place, const Value& value) override;
    Refusal complete() override;
    Deletion remove() override;
    void moveOnAfterDelete() override;

    /// Shows the record of the fixed key, without locking it.
    void showFixedKey();
    void readAgain() override;
    /// One of the four navigation commands. Beyond either end nothing changes.
    void navigate(Browse direction);
    /// "Seleccionar"
    void select();

    /// True, once, after an insert that failed.
    bool takeRefusedInsert() { return std::exchange(m_insertRefused, false); }

private:
    [[nodiscard]] const LevelEntry& entry() const override { return m_entry; }
    bool readKey() override;
    void load(const Row& row) override;
    void insertRefused() override;

    void applyFixedKey();
    void clear();
    bool show(Browse direction, const Value& from);
    std::vector<RecordLevel*> recordsFromHereDown();
    bool mayDiscard();
    /// Takes the key back to the record whose edits the user keeps.
    bool keepEdits();

    LevelEntry m_entry;
    /// The user has changed a field other than the key since the last load or write.
    bool m_unsaved = false;
    /// The level is cleared for the next record when the focus next enters it.
    bool m_inserted = false;
    bool m_insertRefused = false;
    /// What was typed for a key that could not be stored goes with the next free key that is tried.
    bool m_keepsTyped = false;
};

} // namespace telvoran
