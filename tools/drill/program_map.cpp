/*
 * Finds out which work and which effect a step belongs to, by looking up the addresses of its call
 * stack among the program's functions. The constructor reads the symbol table once, keeps the
 * ranges of the landmarks, and refuses a program in which one is missing. After that, locate only
 * reads. The frames must count addresses as nm prints them, from the same program file.
 */
#include "drill/program_map.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <span>
#include <stdexcept>

namespace telvoran::drill {

namespace {

/// What it means to be inside a function. Of two that are entered, the inner one counts.
const std::map<QString, Whereabouts> landmarks{
    {"watchDaemons", {.opensPass = true}},

    {"signAndStore", {Work::Signing}},
    {"signAndFile", {Work::Filing}},
    {"Outbox::sendEnvelope", {Work::Sending}},
    {"pdaemdgi3", {Work::Querying}},
    {"collect", {Work::Receiving}},
    {"Pop3Session::receive", {Work::Receiving, Effect::MailCommand}},
    {"Pop3Session::remove", {Work::Receiving, Effect::MailCommand}},
    {"packcfe", {Work::Answering}},
    {"Outbox::mailAddendumCopy", {Work::Mailing}},
    {"Outbox::mailAcknowledgement", {Work::Mailing}},
    {"Outbox::fileMailed", {Work::Mailing}},
    {"pajudgi", {Work::Adjusting}},
    {"prepdiar", {Work::Reporting}},
    {"pdaemdgi4", {Work::Reporting}},
    {"pdemkwy2020", {Work::Queueing}},
    {"pasiven2", {Work::Posting}},
    {"CfeRecord::compact", {Work::Compacting}},

    {"Database::execute", {.effect = Effect::RowWrite}},
    {"Database::commit", {.effect = Effect::Commit}},
    {"Database::executeAndCommit", {.effect = Effect::Commit}},
    {"SoapTransport::post", {.effect = Effect::WebCall}},
    {"SmtpSession::send", {.effect = Effect::MailCommand}},
};

// The anonymous namespace is cut out of the names, since the pattern for symbols takes only word
// characters and colons and would pass over such functions.
QString symbolsOf(const QString& program)
{
    QProcess nm;
    nm.start("nm", {"--demangle", "--defined-only", "--print-size", program});
    if (!nm.waitForFinished(-1) || nm.exitCode() != 0)
        throw std::runtime_error("Cannot read the symbols of " + program.toStdString() + ".");
    return QString::fromLatin1(nm.readAllStandardOutput().replace("(anonymous namespace)::", ""));
}

// Gives nothing for other acts; for a send, the functions on the stack then tell the effect.
std::optional<Effect> effectOnFiles(Act act)
{
    if (act == Act::Create)
        return Effect::FileCreate;
    if (act == Act::Write || act == Act::Flush)
        return Effect::FileWrite;
    return act == Act::Rename || act == Act::Remove ? std::optional(Effect::FileMove) : std::nullopt;
}

} // namespace

ProgramMap::ProgramMap(const QString& program)
{
    // Start, size and name. A lambda inside a function has its name too, and a brace after it.
    const QRegularExpression line(R"(^(\w+) (\w+) [tTW] telvoran::([\w:]+)\([^{\n]*$)",
                                  QRegularExpression::MultilineOption);
    const QString symbols = symbolsOf(program);
    QSet<QString> found;
    for (const QRegularExpressionMatch& symbol : line.globalMatch(symbols)) {
        if (const auto landmark = landmarks.find(symbol.captured(3)); landmark != landmarks.end()) {
            const std::uintptr_t start = symbol.captured(1).toULongLong(nullptr, 16);
            // Several symbols may bear one landmark's name, such as a function and its lambdas,
            // and each gets a range of its own.
            m_functions[start + symbol.captured(2).toULongLong(nullptr, 16)] = {start, landmark->second};
            found << landmark->first;
        }
    }
    // A landmark that is missing would let its moments go by unnoticed, so the drill does not
    // begin without it.
    for (const auto& [name, means] : landmarks) {
        if (!found.contains(name))
            throw std::runtime_error(
                "The drill goes by the function " + name.toStdString()
                + ", which this build of the program lacks: it is optimised, or that was renamed.");
    }
}

Whereabouts ProgramMap::locate(const Step& step) const
{
    Whereabouts here{.effect = effectOnFiles(step.act)};
    for (const std::uintptr_t frame : std::span(step.frames).first(step.depth)) {
        // The first end at or after the frame is the only candidate. For a function from 0x100 to
        // 0x140, a frame of 0x140 still belongs to it, as a return address lies after its call and
        // the call may come last; 0x100 does not.
        const auto function = m_functions.lower_bound(frame);
        if (function == m_functions.end() || frame <= function->second.start)
            continue;
        const Whereabouts& means = function->second.means;
        // The frames run from the innermost call outwards, so the first work found stays.
        if (!here.work)
            here.work = means.work;
        if (!here.effect && step.act == Act::Send)
            here.effect = means.effect;
        // This may come from any frame, however far out, and does not hide the work done inside
        // it.
        here.opensPass = here.opensPass || means.opensPass;
    }
    return here;
}

} // namespace telvoran::drill
