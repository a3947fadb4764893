#pragma once

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <deque>
#include <functional>

namespace telvoran {

/// An open window, worked as its user would work it. A key that opens another modal window returns
/// when that one has closed. What is not there to be clicked or read fails the test.
class DrivenWindow {
public:
    explicit DrivenWindow(QWidget* window) : m_window(window) {}

    /// Keys by name, between blanks: "Tab Enter F6 Ctrl+End Shift+Tab Esc".
    void press(const QString& keys);
    /// Character by character, into whatever has the focus.
    void type(const QString& text);
    /// The button with that tool tip or caption.
    void click(const QString& button);
    /// The menu entry with that label.
    void choose(const QString& entry);
    void clickCell(int row, int column);
    void doubleClickCell(int row, int column);
    void clickHeading(int column, Qt::MouseButton button = Qt::LeftButton);

    /// The widget that a label stands for as its buddy, or that has that accessible name.
    [[nodiscard]] QWidget* field(const QString& caption) const;
    /// What that field shows.
    [[nodiscard]] QString text(const QString& caption) const;
    /// The caption of the field with the focus, the tool tip of a button, or "grid"; after "hidden " when
    /// that widget is not shown.
    [[nodiscard]] QString focus() const;
    /// The rows of the grid that has the focus, or else of the first visible one: "1|ROPA".
    [[nodiscard]] QStringList rows() const;
    /// Whether a visible label or line holds that text: the status message, the mode, the band.
    [[nodiscard]] bool shows(const QString& text) const;
    [[nodiscard]] bool isOpen() const { return m_window && m_window->isVisible(); }
    [[nodiscard]] QWidget* widget() const { return m_window; }

    /// Saves the window as NAME.png in the folder that TELVORAN_SCREENSHOTS names, if it is set.
    void screenshot(const QString& name) const;

private:
    QWidget* keyTarget() const;

    QPointer<QWidget> m_window;
};

/// Works the modal windows that the code under test opens:
///
///     WindowDriver user;
///     user.expect("Seleccionar Grupos", [](DrivenWindow& panel) { panel.press("Down Enter"); });
///     openForm(ctx, "wselgrup", code);
///
/// Windows are expected in the order in which they open. One that was not expected, one that its
/// script leaves open, and one that never opens all fail the test; none of them hangs it.
class WindowDriver : public QObject {
public:
    using Script = std::function<void(DrivenWindow&)>;

    WindowDriver();
    ~WindowDriver() override;

    void expect(const QString& title, Script script);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void drive(QWidget* window);

    std::deque<std::pair<QString, Script>> m_expected;
};

} // namespace telvoran
