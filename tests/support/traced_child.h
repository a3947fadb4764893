#pragma once

#include <array>
#include <functional>

// A child process watched at each call that it makes into the system, to be killed at any of them.

namespace telvoran {

/// What became of a traced child.
enum class Child { Killed, Finished, Failed };

/// A call that a traced child is about to make.
struct SystemCall {
    unsigned long long number = 0;
    std::array<unsigned long long, 6> arguments{};
};

/// Runs `work` in a child that stops before each call into the system, which `atCall` sees while the child
/// waits; the child is killed there when it answers true. Finished when `work` ran to its end and gave true.
Child runTraced(const std::function<bool()>& work, const std::function<bool(const SystemCall&)>& atCall);

/// Whether the call writes, names, removes or flushes a file.
bool writesFile(const SystemCall& call);

/// `work` in a child that is killed as it is about to make its n-th call that writes, names or flushes a file;
/// it makes all its calls when n is beyond their number.
Child killedAtWrite(int n, const std::function<bool()>& work);

/// `work` in a child whose calls into the system that `refused` picks are not made, and fail as calls that
/// the system does not know. Finished when `work` ran to its end and gave true.
Child refusingCalls(const std::function<bool()>& work, const std::function<bool(const SystemCall&)>& refused);

/// `work` in a child whose calls that write, name or flush a file fail from the n-th on, as under a power loss at
/// that call: what it had done stays, and nothing after it is done.
Child cutFromWrite(int n, const std::function<bool()>& work);

/// Whether the call takes a lock on a file of the kind that a program here takes first.
bool takesFileLock(const SystemCall& call);

} // namespace telvoran
