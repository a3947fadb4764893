#pragma once

#include "forms/screen/maintenance_screen.h"
#include "platform/values/text.h"
#include "support/fixture.h"

#include <utility>

namespace telvoran {

/// Works a maintenance screen without its window. `Erp` is `ErpTest` or `PostgresTest`.
template <typename Erp>
class ScreenFixture : public Erp {
protected:
    using enum ScreenCommand;

    ScreenFixture() { this->ctx.forms = &forms; }

    void open(ScreenDefinition definition)
    {
        screen = std::make_unique<MaintenanceScreen>(this->ctx, std::move(definition));
        screen->open();
    }

    template <typename... Commands>
    void run(Commands... commands)
    {
        (screen->run(commands), ...);
    }

    /// Types over the field that has the focus, or picks an entry of its list.
    void type(const QString& text)
    {
        ASSERT_NE(screen->focusedField(), nullptr);
        const auto value = screen->focusedField()->mask.parse(text);
        ASSERT_TRUE(value) << "The mask refuses " << text.toStdString();
        screen->type(*value);
    }

    /// Types each text and presses Tab; the empty text only presses Tab.
    void enter(const QStringList& texts)
    {
        for (const QString& text : texts) {
            if (!text.isEmpty())
                type(text);
            run(NextField);
        }
    }

    /// The level that has the focus, with the focused field in brackets: "UPD [1]|ROPA".
    [[nodiscard]] QString shown() const
    {
        if (screen->isClosed())
            return "closed";
        QStringList texts;
        for (const ScreenField& field : screen->level().definition().fields) {
            const QString text = field.mask.format(screen->level().value(field.column));
            texts << (&field == screen->focusedField() ? u'[' + text + u']' : text);
        }
        return codeOf(screen->mode()) + u' ' + texts.join(u'|');
    }

    /// The rows of the grid that has that column, without the new-entry row.
    [[nodiscard]] QStringList rows(const ColumnInfo& column) const
    {
        const auto& grid = dynamic_cast<const GridLevel&>(screen->placeOf(column).level);
        QStringList lines;
        for (const LevelEntry& row : grid.rows()) {
            QStringList cells;
            for (std::size_t place = 0; const ScreenField& field : grid.definition().fields)
                cells << field.mask.format(row.values[place++].value);
            lines << cells.join(u'|');
        }
        lines.removeLast();
        return lines;
    }

    /// The error boxes and then the questions since the last call, between " / ".
    QString boxes() { return (std::exchange(this->op.errors, {}) + std::exchange(this->op.questions, {})).join(" / "); }

    /// What another workstation sees of a query: rows between blanks, and cells between bars.
    QString committed(const Columns& columns)
    {
        const QString list = columnList(columns);
        QStringList lines;
        for (const Row& row :
             this->other().all(QString("SELECT %1 FROM %2 ORDER BY %1").arg(list, columns[0].tableName))) {
            QStringList cells;
            for (const ColumnInfo& column : columns)
                cells << trimRight(toText(row.value(column)));
            lines << cells.join(u'|');
        }
        return lines.join(u' ');
    }

    /// Registers a panel that notes what it was opened with, and chooses `choice` if there is one.
    void panel(const QString& name, Arguments parameters, std::optional<Value> choice = {})
    {
        const auto choose = [this, name, choice](Context&, Arguments& arguments) {
            QStringList call{name};
            for (const Value& argument : arguments)
                call << trimRight(toText(argument));
            panelCalls << call.join(u' ');
            arguments[0] = choice.value_or(arguments[0]);
        };
        forms.add({name, RegisteredForm::Kind::Panel, std::move(parameters), choose});
    }

    FormRegistry forms;
    std::unique_ptr<MaintenanceScreen> screen;
    QStringList panelCalls;
};

inline const QString discardQuestion = "¿Descarta modificaciones? (S/N)";
inline const QString deleteQuestion = "Realmente desea eliminar estos datos?";
inline const QString guardMessage = "Eliminación no válida, hay información en %1";

} // namespace telvoran
