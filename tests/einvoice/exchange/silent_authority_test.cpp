#include "einvoice/exchange/outbox.h"
#include "einvoice/exchange/state_adjustment.h"
#include "einvoice/exchange/state_query.h"
#include "exchange_fixture.h"

namespace telvoran {
namespace {

using sandbox::Behaviour;
using sandbox::Service;

class SilentAuthority : public ExchangeTest, public testing::WithParamInterface<std::tuple<Service, Behaviour>> {
protected:
    /// `byToken` is asked as a fresh document is, the others as old ones are.
    void pass()
    {
        pdaemdgi2(ctx);
        EXPECT_EQ(count("DOCUME WHERE DocuStatDG = ?", {DgiState::EnvelopeRejected}), 0);
        pdaemdgi3(ctx, byToken);
        pajudgi(ctx, byNumber);
        pajudgi(ctx, refused);
        mailFromOutbox(ctx);
    }

    const DocumentKey byToken{"FCFAC A", 1};
    const DocumentKey byNumber{"FCFAC A", 2};
    const DocumentKey refused{"FCTIK A", 3};
};

TEST_P(SilentAuthority, CostsNoCopyAndRejectsNothingAndAllSettlesAfterwards)
{
    const auto [service, behaviour] = GetParam();
    smtp();
    issue(byToken, companyCustomer);
    issue(byNumber, companyCustomer);
    issue(refused);
    authority.rejectCfe({101, "A", 3});

    // `always` holds for each call until it is set again, so the three rounds all meet the same
    // trouble.
    standIn.always(service, behaviour);
    for (int round = 0; round < 3; ++round)
        pass();

    EXPECT_FALSE(standIn.received(service).empty());
    EXPECT_GE(stateOf(byToken), DgiState::Signed);
    EXPECT_GE(stateOf(byNumber), DgiState::Signed);
    // The rejection gets through when only Issuer is broken, as the state queries still work, or
    // when just the envelope's reply was lost, as the query by number can still find it.
    const bool rejectionHeard =
        service == Service::Issuer || (service == Service::Envelope && behaviour == Behaviour::LoseReply);
    EXPECT_EQ(stateOf(refused), rejectionHeard ? DgiState::Rejected : DgiState::Signed);
    // A copy is either waiting or mailed, so the sum stays 2, one for each document issued to
    // `companyCustomer`; a lost or doubled copy would change it.
    EXPECT_EQ(store.waiting.list("*AD.xml").size() + smtp().messages().size(), 2U);

    standIn.always(service, Behaviour::Normal);
    pass();
    pass();

    EXPECT_EQ(stateOf(byToken), DgiState::Accepted);
    EXPECT_EQ(stateOf(byNumber), DgiState::Accepted);
    EXPECT_EQ(stateOf(refused), DgiState::Rejected);
    EXPECT_EQ(smtp().messages().size(), 2U);
    EXPECT_EQ(namesIn(store.waiting), QStringList());
    EXPECT_EQ(standIn.complaints(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(AtEachStep, SilentAuthority,
                         testing::Combine(testing::Values(Service::Envelope, Service::EnvelopeState, Service::CfeState,
                                                          Service::CfeEnvelopes, Service::Issuer),
                                          testing::Values(Behaviour::Silence, Behaviour::LoseReply, Behaviour::Fault,
                                                          Behaviour::Garbage)));

class LostReply : public ExchangeTest {};

TEST_F(LostReply, IsNotTakenForARejectionWhileTheAuthorityCannotSay)
{
    const DocumentKey ticket = issue({"FCTIK A", 1});
    // Each script serves one call: the first pass loses the envelope's reply, the second meets the
    // silent state query and keeps the envelope waiting, the third gets through.
    standIn.script(Service::Envelope, Behaviour::LoseReply);
    standIn.script(Service::CfeState, Behaviour::Silence);

    EXPECT_EQ(pdaemdgi2(ctx), OutboxResult::NoAnswer);
    EXPECT_EQ(pdaemdgi2(ctx), OutboxResult::NoAnswer);
    EXPECT_EQ(namesIn(store.waiting).size(), 1);
    EXPECT_EQ(pdaemdgi2(ctx), OutboxResult::Done);
    pdaemdgi3(ctx, ticket);

    EXPECT_EQ(stateOf(ticket), DgiState::Accepted);
}

} // namespace
} // namespace telvoran
