#pragma once

#include "drill/program_map.h"
#include "sandbox/stand_in.h"

#include <QStringList>

namespace telvoran::drill {

/// How much the program is given to do, and how often it is killed at it.
struct Size {
    int documents;
    int supplierEnvelopes;
    int kills;
};

inline constexpr Size fullSize{500, 50, 200};
inline constexpr Size shortSize{80, 10, 40};

enum class Trouble { Kill, Silence, LockedRows, ReadOnlyFolder, SecondDaemon };

/// One trouble. All but a kill and a second daemon last for a spell.
struct Mishap {
    Trouble trouble = Trouble::Kill;
    /// How many of the program's attempts the spell defeats.
    int attempts = 0;
    sandbox::Behaviour silence = sandbox::Behaviour::Silence;
    QString lockedTable{};
};

/// The n-th moment of a work, counted through all of the program's lives.
using Moment = std::pair<Work, int>;

using Plan = std::map<Moment, Mishap>;

/// The same seed and size give the same plan.
Plan drawPlan(unsigned seed, const Size& size);

/// "signing", "filing", …
QString nameOf(Work work);

} // namespace telvoran::drill
