#pragma once

#include "forms/form_heading.h"
#include "platform/context.h"

#include <QDialog>
#include <QKeySequence>

#include <exception>
#include <functional>
#include <vector>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QMenu;
class QStatusBar;
class QVBoxLayout;

namespace telvoran {

/// The modal window of every screen and panel: menu bar, identity band, body, button bar and status
/// bar. A view fills it in its constructor, hands each key and click to its engine inside `perform`,
/// and in `refresh` makes the widgets, the focus among them, show the engine's state. Nothing hangs
/// on Qt's focus events, which fire again around every message box.
class FormWindow : public QDialog {
public:
    using Action = std::function<void()>;
    /// "Acciones", "Ver" and "Ayuda". The last already holds "Contenido".
    enum class Menu { Actions, View, Help };

    /// Shows the window, centred and at its fixed size, until `finish`. Whatever an action threw
    /// closes the window and is thrown again here, since nothing may unwind through Qt.
    void run();

protected:
    FormWindow(Context& ctx, FormHeading heading);

    /// Where the fields and grids go.
    [[nodiscard]] QVBoxLayout* body() const { return m_body; }

    /// The keys run the action from anywhere in the window; the entry shows the first of them.
    void addMenuEntry(Menu menu, const QString& label, Action action, const std::vector<QKeySequence>& keys = {},
                      Icon icon = Icon::None);
    /// "Panel Id On/Off" and F2, which show or hide the screen id and then run `after`.
    void addScreenIdEntry(Action after = {});
    /// A key with no menu entry; a later binding of a key wins. Function keys that are not bound do
    /// nothing, but for F1: help.
    void bindKey(const QKeySequence& key, Action action);

    /// Where a button stands: among the window's commands, or in the bar above the body, which only a
    /// window with its commands at the side has.
    enum class ButtonPlace { Commands, Top };
    /// Appends to the commands, or to the bar above the body. A button shows its picture, its caption,
    /// or both.
    QAbstractButton* addButton(Icon icon, const QString& toolTip, Action action, const QString& caption = {},
                               ButtonPlace place = ButtonPlace::Commands);
    /// The buttons that follow go to the far end of the commands.
    void addButtonGap();
    /// The commands stand in a column at the right of the body instead of in a bar below it.
    void placeCommandsAtSide();

    /// Shows the record mode in the status bar. A form that never calls this has none.
    void showRecordMode(const QString& mode);
    /// Opens the help at the form's own topic.
    void help();

    /// Runs an action, and then `refresh`. While one runs, the window takes no other.
    void perform(const Action& action);
    /// Closes the window, and so ends `run`.
    void finish();

    /// Makes the widgets show the engine's state. It first runs just before the window shows.
    virtual void refresh() = 0;
    /// Esc and the close box. It runs inside `perform`, and the window stays unless it calls `finish`.
    virtual void closeRequested() = 0;
    /// A key that is not bound, before the widget with the focus sees it: Tab, Enter, the arrows.
    /// True when it has been dealt with.
    virtual bool keyPressed(QWidget* target, const QKeyEvent& key) = 0;
    /// A mouse button going down on any widget of the window, before that widget sees it. True
    /// keeps the click from the widget.
    virtual bool mousePressed(QWidget* target) = 0;
    /// The topic for F1; 0 for the form's own.
    [[nodiscard]] virtual int focusedHelpTopic() const { return 0; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;
    void showEvent(QShowEvent* event) override;

private:
    void addStatusBar();
    void offerGridExports();
    bool handleKey(QWidget* target, const QKeyEvent& key);

    Context& m_ctx;
    FormHeading m_heading;
    std::vector<QMenu*> m_menus;
    std::vector<std::pair<QKeySequence, Action>> m_keys;
    QVBoxLayout* m_body = nullptr;
    QHBoxLayout* m_topBar = nullptr;
    QHBoxLayout* m_middle = nullptr;
    QHBoxLayout* m_buttons = nullptr;
    QStatusBar* m_statusBar = nullptr;
    QLabel* m_screenId = nullptr;
    QLabel* m_recordMode = nullptr;
    bool m_busy = false;
    bool m_finished = false;
    std::exception_ptr m_failure;
};

/// Enter, on either of its keys.
bool isEnter(const QKeyEvent& key);

} // namespace telvoran
