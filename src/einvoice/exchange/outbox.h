#pragma once

namespace telvoran {

struct Context;

enum class OutboxResult {
    Done = 0,
    NoAnswer = 6, ///< an envelope went unanswered, so asking for states in this pass is of no use
};

/// Works through what waits in EFACTUR: sends the envelopes to the authority and files them with
/// its replies, mails the addendum copies of accepted documents to their customers, and mails our
/// acknowledgements to suppliers. What cannot be settled stays for the next pass. Commits.
OutboxResult pdaemdgi2(Context& ctx);

} // namespace telvoran
