#pragma once

#include <QApplication>
#include <QKeySequence>
#include <QTranslator>

#include <functional>

namespace telvoran {

/// The texts of Qt's own dialogs that its Spanish translation lacks.
class MissingSpanishTexts final : public QTranslator {
public:
    [[nodiscard]] QString translate(const char* context, const char* sourceText, const char* disambiguation,
                                    int n) const override;
    [[nodiscard]] bool isEmpty() const override { return false; }
};

/// A key or a combination as a Spanish keyboard names it, "Ctrl+Re Pág" or "Esc". Qt's own names
/// are English where its translation is not loaded, and "Escape" and "Control+Inicio" where it is.
[[nodiscard]] QString spanishKeyName(const QKeySequence& keys);

/// Makes Qt's own texts and dialogs Spanish, with the ERP's decimal point, for as long as this lives.
class SpanishTexts {
public:
    SpanishTexts();

private:
    QTranslator m_translator;
    MissingSpanishTexts m_missing;
};

/// What every program of ours is to Qt: Spanish throughout, and with one way of failing.
///
/// An exception ends the program with its message, and commits nothing. `ProgramAborted` has shown
/// its message already.
class Application final : public QApplication {
public:
    Application(int& argc, char** argv);

    /// Runs the program's work, and gives its exit code.
    int run(const std::function<int()>& work);

    /// Names what drops the uncommitted work before the last message is shown.
    void onFailure(std::function<void()> dropPendingWork) { m_dropPendingWork = std::move(dropPendingWork); }

    /// An exception cannot travel through Qt's event loops, so one that leaves an event handler ends
    /// the program from here.
    bool notify(QObject* receiver, QEvent* event) override;

private:
    void reportCurrentException();

    std::function<void()> m_dropPendingWork;
    bool m_isFailing = false;
    /// Last, since installing a translator already sends an event through `notify`.
    SpanishTexts m_spanish;
};

} // namespace telvoran
