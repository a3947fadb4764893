#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace telvoran {

enum class BoxIcon { None, Information, Question, Exclamation, Stop };

/// The answers, by the numbers that the ERP's routines hand on.
enum class Answer { Cancel = 2, Yes = 6, No = 7 };

struct Question {
    QString text;
    QString title{}; ///< empty for the program's own
    BoxIcon icon = BoxIcon::Question;
    Answer preselected = Answer::No;
    bool offersCancel = false;
    bool isOkOrCancel = false; ///< in place of yes and no; OK answers `Yes`
};

inline constexpr QChar escapeKey{0x1B};

/// The person at the workstation. Every box holds the program until it is answered.
class Operator {
public:
    virtual ~Operator() = default;

    virtual void errorBox(const QString& text) = 0;
    virtual void messageBox(const QString& text, const QString& title, BoxIcon icon) = 0;
    virtual Answer ask(const Question& question) = 0;

    /// Replaces the status message; the empty text clears it.
    virtual void status(const QString& text) = 0;

    /// Takes the next key, waiting for one up to the time-out. With 0 it only looks.
    virtual std::optional<QChar> waitForKey(std::chrono::milliseconds timeout) = 0;

    /// Lets that time pass with the window alive. Keys pressed meanwhile stay waiting.
    virtual void pause(std::chrono::milliseconds duration) = 0;
};

/// A yes/no question with No preselected.
bool confirms(Operator& op, const QString& question);

/// The check of a row loop: takes one waiting key and, if it is Esc, asks whether to cancel. True
/// ends the asking procedure's loop and nothing else; the answer is not remembered.
bool cancelCheck(Operator& op);

} // namespace telvoran
