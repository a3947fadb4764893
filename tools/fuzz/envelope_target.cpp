#include "einvoice/exchange/received_envelopes.h"
#include "fuzz/workbench.h"
#include "sandbox/judge.h"

namespace telvoran::fuzz {

namespace {

class EnvelopeTarget final : public Target {
public:
    std::vector<QByteArray> seeds() override { return m_bench.sampleEnvelopes(); }

    void run(const QByteArray& input) override
    {
        const EfacturStore& store = m_bench.store;
        const QString name = "Sob_1.xml";
        m_bench.clear();
        if (!store.received.add(name, input))
            return;

        require(packcfe(m_bench.ctx, store.received.pathOf(name)) == AnswerResult::Filed, "it was not filed");

        m_bench.requireUndisturbed();
        const bool accepted = store.accepted.holds(name.toLower(), input);
        require(accepted != store.rejected.holds(name.toLower(), input) && !store.received.has(name),
                "it is not in just one folder");
        requireSoundAnswers(accepted);
    }

private:
    void requireSoundAnswers(bool accepted) const
    {
        const auto onEnvelope = Workbench::contentsOf(m_bench.store.waiting, "M_*");
        require(!accepted || onEnvelope.size() == 1, "it was accepted without an answer");
        for (const QByteArray& answer : onEnvelope) {
            const QString fault = sandbox::signedDocumentFault(QString::fromUtf8(answer));
            require(fault.isEmpty(), "ACKSobre: " + fault);
        }
        // Its lines name the CFEs as they came, valid or not, so only its signature can be demanded.
        for (const QByteArray& answer : Workbench::contentsOf(m_bench.store.waiting, "ME_*")) {
            const QString fault = sandbox::signatureFault(QString::fromUtf8(answer), "ACKCFE");
            require(fault.isEmpty(), "ACKCFE: " + fault);
        }
    }

    Workbench m_bench;
};

} // namespace

std::unique_ptr<Target> envelopeTarget()
{
    return std::make_unique<EnvelopeTarget>();
}

} // namespace telvoran::fuzz
