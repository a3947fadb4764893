/*
 * Plays back scripted answers and keys, moves the stepped clock where a program would wait, and
 * records what was asked or started.
 */
#include "support/doubles.h"

namespace telvoran {

Answer ScriptedOperator::ask(const Question& question)
{
    questions << question.text;
    if (answers.empty())
        return question.preselected;
    const Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

std::optional<QChar> ScriptedOperator::waitForKey(std::chrono::milliseconds timeout)
{
    // Runs before the keys are looked at, so it can supply the key for this very wait. A zero
    // time-out skips it.
    if (onWait && timeout.count() > 0)
        onWait(timeout);
    if (keys.isEmpty()) {
        m_clock.advance(timeout);
        return std::nullopt;
    }
    const QChar key = keys.front();
    keys.remove(0, 1);
    return key;
}

void ScriptedOperator::pause(std::chrono::milliseconds duration)
{
    // The clock moves first, so `onPause` sees the time after the pause.
    m_clock.advance(duration);
    if (onPause)
        onPause();
}

bool RecordingHost::start(const QString& file, const QStringList& arguments)
{
    started << (QStringList{file} + arguments);
    return canStart;
}

bool RecordingHost::open(const QString& path)
{
    opened << path;
    return canStart;
}

} // namespace telvoran
