#pragma once

#include "platform/context.h"

#include <functional>

namespace telvoran {

/// The daemon's working life: makes sure that no other daemon of the company runs, logs the
/// workstation in, checks its certificate and folders, and runs `loop` again and again until the
/// operator declines to go on; then logs out.
///
/// False when it could not start. The operator has then been told why, and the workstation stays
/// logged in, unless another daemon was running: then nothing has been written.
bool runDaemon(Context& ctx, const std::function<void()>& loop);

} // namespace telvoran
