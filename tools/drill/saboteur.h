#pragma once

#include "drill/lockstep.h"
#include "drill/plan.h"

#include <mutex>
#include <ostream>

namespace telvoran::drill {

/// Carries a plan out against the running program, and keeps the score. Thread-safe.
class Saboteur {
public:
    /// A second daemon is started on that display.
    Saboteur(Plan plan, const QString& program, const sandbox::Company& company, sandbox::StandIn& standIn,
             QString display);
    /// Ends the spells that still last.
    ~Saboteur();

    Fate decide(const Step& step);

    [[nodiscard]] int kills() const;
    /// The whole passes that the program has made since the last trouble, or since `countPassesAnew`.
    [[nodiscard]] int calmPasses() const;
    void countPassesAnew();
    /// For a program that hangs: what it did last, how long ago, and which spells still last.
    [[nodiscard]] QString whereItStands() const;

    /// Prints where the kills landed and what the spells did. Gives what kept the drill from being as hard as planned.
    QStringList report(std::ostream& out) const;

private:
    struct Spell {
        int attemptsLeft = 0;
        int passesBegun = 0;
    };
    struct Score {
        int spells = 0;
        int attemptsDefeated = 0;
    };
    struct LastStep {
        Act act;
        Whereabouts here;
        std::chrono::steady_clock::time_point when;
    };

    void notePass(bool opensPass);
    void noteAttempt(Trouble defeatedBy);
    Fate meet(Work work, Effect effect);
    void begin(const Mishap& mishap);
    void end(Trouble trouble);
    void setWritable(bool writable) const;
    /// Whether the daemon that starts now is turned away, having written nothing.
    bool isTurnedAway(const QString& program);

    mutable std::mutex m_mutex;
    Plan m_plan;
    ProgramMap m_map;
    QString m_efactur;
    sandbox::StandIn& m_standIn;
    const sandbox::Company& m_company;
    QString m_display;
    sandbox::ConsoleOperator m_operator;
    Database m_rival;

    std::map<Trouble, Spell> m_spells;
    std::optional<LastStep> m_lastStep;
    bool m_waitsForRow = false;
    bool m_isOpeningPass = false;
    int m_calmPassesBegun = 0;

    std::map<Work, int> m_moments;
    std::vector<std::pair<Work, Effect>> m_kills;
    std::map<Trouble, Score> m_scores;
    QStringList m_faults;
};

} // namespace telvoran::drill
