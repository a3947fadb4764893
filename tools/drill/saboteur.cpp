/*
 * Decides, at each step the program reports, whether it goes on, is killed or meets a trouble.
 * decide places the step, settles what it means for the spells that last, then counts it as a
 * moment and looks that up in the plan. A spell ends after enough defeated attempts, after enough
 * passes or with this object, and its end undoes what its beginning did. decide and the other
 * public methods take the mutex; the private ones never do, since a std::mutex cannot be locked
 * twice by one thread.
 */
#include "drill/saboteur.h"

#include "platform/values/text.h"
#include "sandbox/daemon_process.h"
#include "tables/installation.h"

#include <QDirIterator>

namespace telvoran::drill {

namespace {

/// A spell that the program's work never meets must end too.
constexpr int mostPassesOfASpell = 3;

// report walks this map for headings and cells alike, which keeps the columns matched.
// whereItStands throws on an effect that is missing here.
const std::map<Effect, QString> effectNames{
    {Effect::RowWrite, "row write"},   {Effect::Commit, "commit"},      {Effect::FileCreate, "file create"},
    {Effect::FileWrite, "file write"}, {Effect::FileMove, "file move"}, {Effect::WebCall, "web call"},
    {Effect::MailCommand, "mail"},
};

// notePass walks these keys to end old spells, so a trouble that lasts must be listed here. Kill
// is never scored, because meet returns before begin.
const std::map<Trouble, QString> spellTexts{
    {Trouble::Silence, "The authority fell silent %1 times, to %2 of the program's transmissions."},
    {Trouble::LockedRows, "Another connection locked a table's rows %1 times, and refused it %2 statements."},
    {Trouble::ReadOnlyFolder, "EFACTUR was read-only %1 times, and refused it %2 changes."},
    {Trouble::SecondDaemon, "Another daemon of the company was started %1 times, and turned away %2 times."},
};

// SecondDaemon needs no name, because begin returns before entering it in m_spells.
const std::map<Trouble, QString> spellNames{
    {Trouble::Silence, "the authority's silence"},
    {Trouble::LockedRows, "another connection's locks"},
    {Trouble::ReadOnlyFolder, "a read-only EFACTUR"},
};

const std::map<Act, QString> actNames{
    {Act::Send, "sent on a socket"},
    {Act::Create, "made or opened a file to write"},
    {Act::Write, "wrote a file"},
    {Act::Flush, "flushed a file"},
    {Act::Rename, "renamed a file"},
    {Act::Remove, "removed a file"},
    {Act::WasRefusedFile, "was refused a file"},
    {Act::WasRefusedRow, "was refused a row"},
};

// Cells are 12 wide and the longest heading, "file create", takes 11, so columns never touch.
void printRow(std::ostream& out, const QString& heading, const QStringList& cells)
{
    out << "  " << fit(heading, 10).toStdString();
    for (const QString& cell : cells)
        out << padLeft(cell, 12).toStdString();
    out << '\n';
}

} // namespace

Saboteur::Saboteur(Plan plan, const QString& program, const sandbox::Company& company, sandbox::StandIn& standIn,
                   QString display)
    : m_plan(std::move(plan)), m_map(program), m_efactur(company.pathOf("EFACTUR")), m_standIn(standIn),
      m_company(company), m_display(std::move(display)), m_rival(company.source(), m_operator)
{
    m_rival.ConnectOnce();
}

Saboteur::~Saboteur()
{
    while (!m_spells.empty())
        end(m_spells.begin()->first);
}

Fate Saboteur::decide(const Step& step)
{
    const std::scoped_lock lock(m_mutex);
    const Whereabouts here = m_map.locate(step);
    m_lastStep = {step.act, here, std::chrono::steady_clock::now()};
    notePass(here.opensPass);
    if (step.act == Act::WasRefusedRow) {
        // From the first refusal until the locks go, no moment is counted, so neither a kill nor a
        // new trouble comes while the program waits. noteAttempt may end the spell at once and
        // clear the flag again.
        m_waitsForRow = m_spells.contains(Trouble::LockedRows);
        noteAttempt(Trouble::LockedRows);
    } else if (step.act == Act::WasRefusedFile) {
        noteAttempt(Trouble::ReadOnlyFolder);
    } else if (here.effect == Effect::WebCall) {
        noteAttempt(Trouble::Silence);
    }

    const Fate fate = here.work && here.effect && !m_waitsForRow ? meet(*here.work, *here.effect) : Fate::GoesOn;
    if (fate == Fate::IsKilled || !m_spells.empty())
        m_calmPassesBegun = 0;
    return fate;
}

void Saboteur::notePass(bool opensPass)
{
    // The exchange stands first because it must run at every step. Neighbouring steps that open a
    // pass count as one opening: false, true, true, false, true makes two.
    if (std::exchange(m_isOpeningPass, opensPass) || !opensPass)
        return;
    ++m_calmPassesBegun;
    // end erases from m_spells, so the loop walks another map. A spell begun in mid-pass ends when
    // the third pass after it opens, having lasted through two whole ones.
    for (const auto& [trouble, text] : spellTexts) {
        if (m_spells.contains(trouble) && ++m_spells[trouble].passesBegun == mostPassesOfASpell)
            end(trouble);
    }
}

void Saboteur::noteAttempt(Trouble defeatedBy)
{
    if (!m_spells.contains(defeatedBy))
        return;
    ++m_scores[defeatedBy].attemptsDefeated;
    if (--m_spells[defeatedBy].attemptsLeft == 0)
        end(defeatedBy);
}

Fate Saboteur::meet(Work work, Effect effect)
{
    // Moments of a work are numbered from 0, so its third is looked up as 2. Extracting removes
    // the mishap from the plan, and report names what is left there as never reached.
    const auto planned = m_plan.extract({work, m_moments[work]++});
    if (!planned)
        return Fate::GoesOn;
    if (planned.mapped().trouble != Trouble::Kill) {
        begin(planned.mapped());
        return Fate::GoesOn;
    }
    m_kills.emplace_back(work, effect);
    return Fate::IsKilled;
}

void Saboteur::begin(const Mishap& mishap)
{
    ++m_scores[mishap.trouble].spells;
    if (mishap.trouble == Trouble::SecondDaemon) {
        // Both builds, in turn: the second is the same program on another data source.
        const QString program = m_scores[mishap.trouble].spells % 2 == 1 ? "Telvoran" : "zov-build";
        if (isTurnedAway(program))
            ++m_scores[mishap.trouble].attemptsDefeated;
        return;
    }
    // A spell of the same kind that still lasts starts its counts again. The rival's SELECT skips
    // rows that are already locked, since it could otherwise wait for the program, which itself
    // stands still until decide answers.
    m_spells[mishap.trouble] = {mishap.attempts};
    if (mishap.trouble == Trouble::Silence)
        m_standIn.alwaysAtAuthority(mishap.silence);
    else if (mishap.trouble == Trouble::LockedRows)
        // Taken as a write is, so that the locks last until the spell ends.
        m_rival.execute("SELECT 1 FROM " + mishap.lockedTable + " FOR UPDATE SKIP LOCKED");
    else
        setWritable(false);
}

void Saboteur::end(Trouble trouble)
{
    m_spells.erase(trouble);
    if (trouble == Trouble::Silence) {
        m_standIn.alwaysAtAuthority(sandbox::Behaviour::Normal);
    } else if (trouble == Trouble::LockedRows) {
        // This frees the rows of every spell of locks begun since the last rollback.
        m_rival.rollback();
        m_waitsForRow = false;
    } else {
        setWritable(true);
    }
}

// The second daemon must show its box, exit with a failure, name the daemon at work and leave the
// compared values as they were. This runs inside decide with the mutex held, so whereItStands and
// the counters wait until it is over.
bool Saboteur::isTurnedAway(const QString& program)
{
    const auto written = [this] {
        return m_rival.first("SELECT COUNT(*) FROM AUDITO").text() + u' '
               + m_rival.first("SELECT UsuaPwdFec, Escalon FROM USUARI WHERE UsuaCod = ?", {erpDaemonUser}).text(1);
    };
    const QString before = written();
    // The program stands still meanwhile, so only the second could write.
    sandbox::DaemonProcess second(m_company, m_display, {}, program);
    const bool boxed = second.answer("Return");
    const bool ended = second.exitCode() == EXIT_FAILURE;
    const QString complaints = second.complaints();
    if (boxed && ended && complaints.startsWith("Ya hay un Demonio trabajando en la estación ") && written() == before)
        return true;
    m_faults << program + " started beside the daemon: " + (complaints.isEmpty() ? "no box" : complaints);
    return false;
}

// Folders must stay readable and executable to be listed and entered. Files keep their own
// permissions: making, moving or removing one is refused, but an existing file can still be
// written.
void Saboteur::setWritable(bool writable) const
{
    QFile::Permissions permissions = QFile::ReadOwner | QFile::ExeOwner;
    permissions.setFlag(QFile::WriteOwner, writable);
    QFile::setPermissions(m_efactur, permissions);
    for (QDirIterator folders(m_efactur, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
         folders.hasNext();)
        QFile::setPermissions(folders.next(), permissions);
}

int Saboteur::kills() const
{
    const std::scoped_lock lock(m_mutex);
    return static_cast<int>(m_kills.size());
}

int Saboteur::calmPasses() const
{
    const std::scoped_lock lock(m_mutex);
    // The latest pass is still under way, so 3 begun make 2 whole ones, and 0 begun must not give
    // -1.
    return std::max(m_calmPassesBegun - 1, 0);
}

void Saboteur::countPassesAnew()
{
    const std::scoped_lock lock(m_mutex);
    m_calmPassesBegun = 0;
}

QString Saboteur::whereItStands() const
{
    const std::scoped_lock lock(m_mutex);
    QString text = "It has taken no step";
    if (m_lastStep) {
        const auto ago =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - m_lastStep->when);
        const Whereabouts& here = m_lastStep->here;
        const QString effect = here.effect ? " (" + effectNames.at(*here.effect) + u')' : QString();
        text = QString("It last %1%2 in %3, %4 s ago, after %5 calm passes")
                   .arg(actNames.at(m_lastStep->act), effect, here.work ? nameOf(*here.work) : "no work")
                   .arg(ago.count())
                   .arg(std::max(m_calmPassesBegun - 1, 0));
    }
    QStringList spells;
    for (const auto& [trouble, spell] : m_spells)
        spells << QString("%1, with %2 attempts left").arg(spellNames.at(trouble)).arg(spell.attemptsLeft);
    return text + (spells.isEmpty() ? QString(", and no spell lasts.") : "; lasting: " + spells.join("; ") + u'.');
}

QStringList Saboteur::report(std::ostream& out) const
{
    const std::scoped_lock lock(m_mutex);
    QStringList headings;
    for (const auto& [effect, name] : effectNames)
        headings << name;
    printRow(out, "",
             headings << "kills"
                      << "of moments");
    for (const auto& [work, moments] : m_moments) {
        QStringList cells;
        for (const auto& [effect, name] : effectNames) {
            const auto kills = std::ranges::count(m_kills, std::pair(work, effect));
            cells << (kills > 0 ? QString::number(kills) : ".");
        }
        // Two kills under one effect and one under another make 3 here.
        cells << QString::number(std::ranges::count(m_kills, work, &std::pair<Work, Effect>::first));
        printRow(out, nameOf(work), cells << QString::number(moments));
    }
    out << '\n';

    QStringList faults;
    for (const auto& [trouble, score] : m_scores) {
        const QString text = spellTexts.at(trouble).arg(score.spells).arg(score.attemptsDefeated);
        out << "  " << text.toStdString() << '\n';
        if (score.attemptsDefeated == 0)
            faults << "A trouble had no effect: " + text;
    }
    for (const auto& [moment, mishap] : m_plan)
        faults << QString("The program never came to moment %1 of %2").arg(moment.second).arg(nameOf(moment.first));
    return faults + m_faults;
}

} // namespace telvoran::drill
