/*
 * Feeds each fuzzed input to the program as a received envelope, and requires that it ends up
 * either accepted or rejected, never both, and that the answers left waiting are soundly signed.
 */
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
        // The bench is shared by all runs, so what the last input left must go first.
        m_bench.clear();
        if (!store.received.add(name, input))
            return;

        require(packcfe(m_bench.ctx, store.received.pathOf(name)) == AnswerResult::Filed, "it was not filed");

        m_bench.requireUndisturbed();
        // Filing puts the name in lower case, so "Sob_1.xml" is sought as "sob_1.xml".
        const bool accepted = store.accepted.holds(name.toLower(), input);
        require(accepted != store.rejected.holds(name.toLower(), input) && !store.received.has(name),
                "it is not in just one folder");
        requireSoundAnswers(accepted);
    }

private:
    void requireSoundAnswers(bool accepted) const
    {
        const auto answers = Workbench::contentsOf(m_bench.store.waiting);
        // A rejected envelope may go without an answer, but any answer it has is checked too.
        require(!accepted || !answers.empty(), "it was accepted without an answer");
        for (const QByteArray& answer : answers) {
            const QString fault = sandbox::signedDocumentFault(QString::fromUtf8(answer));
            require(fault.isEmpty(), "an answer is unsound: " + fault);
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
