#pragma once

namespace telvoran {

struct Context;

enum class OutboxResult {
    Done = 0,
    NoAnswer = 6, ///< an envelope went unanswered, so asking for states in this pass is of no use
};

/// Sends the envelopes that wait in EFACTUR to the authority and files them with its replies. What
/// cannot be settled stays for the next pass. Commits.
OutboxResult pdaemdgi2(Context& ctx);

/// Mails what else waits in EFACTUR: the addendum copies of accepted documents to their customers, and
/// our acknowledgements to suppliers. It comes after all that the pass does with the authority, which so
/// never waits for a mail server. What cannot be settled stays for the next pass. Commits.
void mailFromOutbox(Context& ctx);

} // namespace telvoran
