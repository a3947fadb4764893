#pragma once

#include "forms/mask.h"
#include "platform/os/clock.h"

#include <QWidget>

#include <functional>

namespace telvoran {

/// The widget of one field or grid cell: a line, a memo, a drop-down list or a check box, as its
/// mask says. A right click on a number offers the calculator, on a date the calendar.
class FieldEditor {
public:
    /// The editor is its own widget, and belongs to `parent`. The clock gives the calendar its today.
    static FieldEditor* create(const Mask& mask, const Clock& clock, QWidget* parent = nullptr);
    /// The editor that a widget is, or is part of; otherwise null.
    static FieldEditor* of(QWidget* widget);

    virtual ~FieldEditor() = default;
    [[nodiscard]] virtual QWidget* widget() = 0;

    /// Shows a value. Being given the value that it has changes nothing, so a view may hand every
    /// field its value after every keystroke without disturbing what is being typed.
    virtual void setValue(const Value& value) = 0;
    /// The value given, untouched (even one wider than the mask, or not in the list), until the
    /// user edits it; then the last one that could be read from what was typed.
    [[nodiscard]] virtual Value value() const = 0;
    /// False while what is typed is no value: half a date, or a day that does not exist.
    [[nodiscard]] virtual bool isValid() const { return true; }
    /// Drops whatever was typed that `value` does not hold, and shows that value in its mask.
    virtual void endTyping() {}

    /// A field that is not editable still reads well, and takes no focus.
    virtual void setEditable(bool editable) = 0;
    /// Takes the focus with the whole content selected, so that typing replaces it.
    virtual void enter() = 0;

    /// Runs after each change that the user makes to `value`, and to what is typed while that is no
    /// value; never for `setValue`.
    std::function<void()> onEdited;
};

/// The pixels that the widest value of a mask needs, without margins.
int contentWidth(const Mask& mask, const QFontMetrics& metrics);

} // namespace telvoran
