#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// What the tripwire inside the program tells the drill. The program stands still until it gets a byte back.

namespace telvoran::drill {

/// The variable that names the drill's socket, in the abstract namespace.
inline constexpr const char* socketVariable = "TELVORAN_DRILL_SOCKET";

/// What the program is about to do, or has just been refused.
enum class Act : std::uint8_t { Send, Create, Write, Flush, Rename, Remove, WasRefusedFile, WasRefusedRow };

/// One act, and the calls that led to it.
struct Step {
    Act act = Act::Send;
    std::size_t depth = 0;
    /// Return addresses as the program's symbol table counts them, the innermost first.
    std::array<std::uintptr_t, 96> frames{};
};

} // namespace telvoran::drill
