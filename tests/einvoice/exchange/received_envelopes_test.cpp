/*
 * Runs suppliers' envelopes through packcfe, one path at a time, or through pdaemdgi6, which goes
 * over the whole received folder, using the fixture's folders, clock and settings. The tests then
 * read the outcome from the folders: an envelope ends in accepted or rejected or stays in
 * received, and its answers are left in waiting, M_ for the envelope and ME_ for its CFEs. Where
 * answers' values are checked, they are read through soundAnswer, which also makes them validate.
 * The number in an answer's name is the milliseconds since midnight, so 10:00:00 gives 36000000.
 */
#include "einvoice/exchange/received_envelopes.h"
#include "exchange_fixture.h"
#include "tables/installation.h"

#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>

namespace telvoran {
namespace {

using sandbox::ParsedXml;

class ReceivedEnvelopes : public ExchangeTest {
protected:
    // Uses replace, so a test may put the same name in the folder again. The default name has
    // capitals, but the envelope is filed and answered as sob_a.xml, so that is the name to look
    // for afterwards.
    AnswerResult answer(const QByteArray& envelope, const QString& name = "Sob_A.xml")
    {
        // ASSERT needs a function that returns void, so a failed write is only recorded here and
        // packcfe still runs.
        EXPECT_TRUE(store.received.replace(name, envelope));
        return packcfe(ctx, store.received.pathOf(name));
    }

    /// An answer that waits to be mailed, which must validate and verify.
    ParsedXml soundAnswer(const QString& name)
    {
        EXPECT_TRUE(judged(QString::fromUtf8(store.waiting.read(name)))) << name.toStdString();
        return ParsedXml::parse(store.waiting.read(name));
    }

    // The bars keep the place of a blank value: "1||||" is a 1 followed by four blanks.
    static QString valuesOf(const ParsedXml& parent, std::initializer_list<const char*> names)
    {
        QStringList values;
        for (const char* name : names)
            values << parent.text(name);
        return values.join(u'|');
    }
};

TEST_F(ReceivedEnvelopes, GetBothAnswersWithALineForEachCfe)
{
    // The amount to pay is 0.01 above the total, with nothing to account for the difference.
    const QString wrongTotals = "<MntNoGrv>10</MntNoGrv><MntTotal>10</MntTotal><MntPagar>10.01</MntPagar>";
    // Each expected line opens with the CFE's place in the envelope. In the third, 0.1 + 0.2 + 10
    // + 1 is 11.30, and 2 withheld less 0.3 makes 13, which only exact decimals are sure to match.
    // The fifth has both faults and reports the totals, so that fault comes before the receiver's.
    // The seventh has the same wrong totals and passes, because type 182 is not held to them. The
    // twelfth leaves type, series, number and date blank but is still answered. In the thirteenth,
    // 5 + 0.5 is 5.5, not 5.
    const std::pair<SupplierCfe, const char*> cases[] = {
        {{}, "1|111|B|501|2026-03-09|AE|"},
        {{.part = "eTck", .type = 101, .receiver = "2100000000190"}, "2|101|B|502|2026-03-09|AE|"},
        {{.totals = "<MntNoGrv>0.1</MntNoGrv><MntExpoyAsim>0.2</MntExpoyAsim><MntNetoIvaTasaMin>10</MntNetoIvaTasaMin>"
                    "<MntIVATasaMin>1</MntIVATasaMin><MntTotal>11.30</MntTotal><MntTotRetenido>2</MntTotRetenido>"
                    "<MontoNF>-0.3</MontoNF><MntPagar>13</MntPagar>"},
         "3|111|B|503|2026-03-09|AE|"},
        {{.receiver = customerTaxId}, "4|111|B|504|2026-03-09|BE|RUT Receptor no coincide"},
        {{.receiver = customerTaxId, .totals = wrongTotals},
         "5|111|B|505|2026-03-09|BE|Error en Totales del Comprobante"},
        // Taxes perceived and suspended, another rate of VAT and a tax credit, as the authority adds them.
        {{.totals =
              "<MntImpuestoPerc>1</MntImpuestoPerc><MntIVaenSusp>2</MntIVaenSusp><MntNetoIVAOtra>5</MntNetoIVAOtra>"
              "<MntIVAOtra>0.5</MntIVAOtra><MntTotal>8.5</MntTotal><MntTotCredFisc>-0.5</MntTotCredFisc>"
              "<MntPagar>8</MntPagar>"},
         "6|111|B|506|2026-03-09|AE|"},
        {{.part = "eResg", .type = 182, .totals = wrongTotals}, "7|182|B|507|2026-03-09|AE|"},
        {{.part = "eRem", .type = 181, .receiver = ""}, "8|181|B|508|2026-03-09|BE|RUT Receptor no coincide"},
        {{.part = "eFact_Exp",
          .type = 121,
          .totals = "<MntExpoyAsim>7</MntExpoyAsim><MntTotal>7</MntTotal><MontoNF>1</MontoNF><MntPagar>8</MntPagar>"},
         "9|121|B|509|2026-03-09|AE|"},
        {{.part = "eFact_Exp", .type = 121}, "10|121|B|510|2026-03-09|BE|Error en Totales del Comprobante"},
        {{.part = "eRem_Exp", .type = 124}, "11|124|B|511|2026-03-09|AE|"},
        {{.part = "eBoleta", .type = 151}, "12|||||BE|RUT Receptor no coincide"},
        {{.totals = "<MntNetoIVAOtra>5</MntNetoIVAOtra><MntIVAOtra>0.5</MntIVAOtra><MntTotal>5</MntTotal>"
                    "<MntPagar>5</MntPagar>"},
         "13|111|B|513|2026-03-09|BE|Error en Totales del Comprobante"},
    };
    std::vector<SupplierCfe> cfes;
    for (const auto& each : cases)
        cfes.push_back(each.first);
    // The token has to come out whole at this length; it is compared in full below.
    settings.set("AckToken", QString(128, u'Z'));

    ASSERT_EQ(answer(supplierEnvelope(77, cfes)), AnswerResult::Filed);

    EXPECT_EQ(namesIn(store.received), QStringList());
    // The bytes must be filed exactly as they came, under the lower-case name.
    EXPECT_EQ(store.accepted.read("sob_a.xml"), supplierEnvelope(77, cfes));
    const ParsedXml onEnvelope = soundAnswer("M_36000000_sob_a.xml");
    const ParsedXml onCfes = soundAnswer("ME_36000000_sob_a.xml");
    // Both answers are made at one moment, so they share the id and the time stamp as well as the
    // envelope's own data.
    for (const ParsedXml* each : {&onEnvelope, &onCfes}) {
        EXPECT_EQ(valuesOf(*each, {"RUCReceptor", "RUCEmisor", "IDRespuesta", "NomArch", "IDEmisor", "Tmst"}),
                  "210000000019|217777770011|36000000|sob_a.xml|77|2026-03-10T10:00:00-03:00");
    }
    EXPECT_EQ(valuesOf(onEnvelope, {"CantidadCFE", "Estado", "Token"}), "13|AS|" + QString(128, u'Z'));
    // Of the thirteen, 4, 5, 8, 10, 12 and 13 are rejected, which leaves seven accepted.
    EXPECT_EQ(valuesOf(onCfes, {"CantenSobre", "CantResponden", "CantCFEAceptados", "CantCFERechazados", "TmstCFE"}),
              "13|13|7|6|2026-03-09T18:00:00-03:00");
    const auto lines = onCfes.all("ACKCFE_Det");
    ASSERT_EQ(lines.size(), std::size(cases));
    for (std::size_t index = 0; index < lines.size(); ++index) {
        EXPECT_EQ(
            valuesOf(lines[index], {"Nro_ordinal", "TipoCFE", "Serie", "NroCFE", "FechaCFE", "Estado", "Detalle"}),
            cases[index].second);
    }
}

TEST_F(ReceivedEnvelopes, WhoseCoverMiscountsAreRejectedInTheSchemasOwnWords)
{
    // The accents and the ampersand must survive both in the file names and inside the XML of the
    // answer.
    const QString name = "sob_peña_&_cía_" + QString(30, u'9') + ".xml";

    // The cover claims 999 CFEs over two. Both counts are padded to five places in the detail,
    // hence two blanks before 999 and four before 2.
    ASSERT_EQ(answer(supplierEnvelope(1, {{}, {}}, 999), name), AnswerResult::Filed);

    EXPECT_EQ(namesIn(store.rejected), QStringList{name});
    ASSERT_EQ(namesIn(store.waiting), QStringList{"M_36000000_" + name});
    const ParsedXml rejection = soundAnswer("M_36000000_" + name);
    EXPECT_EQ(valuesOf(rejection, {"Estado", "Token"}), "BS|");
    EXPECT_EQ(valuesOf(rejection.find("MotivosRechazo"), {"Motivo", "Glosa", "Detalle"}),
              "S05|No coinciden cantidad CFE de carátula y contenido|Caratula:  999 Contenido:    2");
    // The state must be under the signature: turning a rejection into an acceptance has to show as
    // a fault.
    const QString tampered = QString::fromUtf8(store.waiting.read("M_36000000_" + name)).replace(">BS<", ">AS<");
    EXPECT_NE(sandbox::signatureFault(tampered, "ACKSobre"), "");
}

// A CFE is its own issuer's, whatever the cover says: an envelope whose cover names us, or another sender, over a
// supplier's CFE is rejected, as a cover that miscounts is, and none of its CFEs is answered.
TEST_F(ReceivedEnvelopes, WhoseCoverNamesAnotherIssuerThanItsCfesAreRejected)
{
    for (const QString& sender : {QString(companyTaxId), QString("219999990015")}) {
        SCOPED_TRACE(sender.toStdString());
        const QString name = "sob_" + sender + ".xml";
        // The first CFE agrees with the cover whichever sender it names, so the fault is found at
        // CFE 2. With the order turned round, as for sob_b.xml, it is found at CFE 1.
        ASSERT_EQ(answer(supplierEnvelope(1, {{}, {.issuer = supplierTaxId}}, {}, sender), name), AnswerResult::Filed);
        if (sender == companyTaxId) { // the supplier's CFE first
            ASSERT_EQ(answer(supplierEnvelope(1, {{.issuer = supplierTaxId}, {}}, {}, sender), "sob_b.xml"),
                      AnswerResult::Filed);
        }

        EXPECT_TRUE(store.rejected.has(name));
        // The filter finds the name inside longer ones, so an ME_ answer would be caught too and
        // the size would be 2.
        const QStringList answers = namesIn(store.waiting).filter(name);
        ASSERT_EQ(answers.size(), 1) << answers.join(' ').toStdString();
        const ParsedXml rejection = soundAnswer(answers[0]);
        EXPECT_EQ(valuesOf(rejection, {"Estado", "Token"}), "BS|");
        EXPECT_EQ(
            valuesOf(rejection.find("MotivosRechazo"), {"Motivo", "Glosa", "Detalle"}),
            "S02|No coincide RUC de Sobre, Certificado, envío o CFE|RUC Emisor del CFE 2 no es el de la carátula");
    }
    EXPECT_TRUE(store.rejected.has("sob_b.xml"));
    // value(0) gives an empty name when nothing matches, so a missing answer fails the checks
    // instead of reading past the end of the list.
    EXPECT_EQ(
        valuesOf(soundAnswer(namesIn(store.waiting).filter("sob_b.xml").value(0)).find("MotivosRechazo"), {"Detalle"}),
        "RUC Emisor del CFE 1 no es el de la carátula");
    EXPECT_THAT(namesIn(store.waiting).filter("ME_"), testing::IsEmpty());
    EXPECT_THAT(namesIn(store.accepted), testing::IsEmpty());
}

TEST_F(ReceivedEnvelopes, AnEmptyOneAtMidnightIsAcceptedWithItsZerosWritten)
{
    clock.time.sinceMidnight = {};

    ASSERT_EQ(answer(supplierEnvelope(0, {})), AnswerResult::Filed);

    // With no CFEs there is no ME_ answer. The id, the sender's id and the count are all 0 and
    // must be written as 0, not left blank.
    ASSERT_EQ(namesIn(store.waiting), QStringList{"M_0_sob_a.xml"});
    EXPECT_EQ(valuesOf(soundAnswer("M_0_sob_a.xml"), {"IDRespuesta", "IDEmisor", "CantidadCFE", "Estado"}), "0|0|0|AS");
}

TEST_F(ReceivedEnvelopes, ThatBreakTheSchemaStillGetValidAnswers)
{
    // One CFE more than an answer has lines for: the checks below expect 250 lines while the count
    // of the envelope stays 251.
    QByteArray envelope = supplierEnvelope(77, std::vector<SupplierCfe>(251));
    // QByteArray::replace changes every match, so the longer patterns include the numbers 501 and
    // 502 to touch only the first and the second CFE.
    envelope.replace(">77<", ">12345678901<")
        .replace("111</TipoCFE><Serie>B</Serie><Nro>501</Nro><FchEmis>2026-03-09",
                 "119</TipoCFE><Serie>b1</Serie><Nro>5.1</Nro><FchEmis>2026-02-30")
        .replace("B</Serie><Nro>502</Nro><FchEmis>2026-03-09", " AB</Serie><Nro>10000000</Nro><FchEmis>1999-03-09")
        .replace("T18:00:00", "T25:00:00");

    ASSERT_EQ(answer(envelope), AnswerResult::Filed);

    // An id of eleven digits is answered as 0, and the envelope is accepted all the same.
    EXPECT_EQ(valuesOf(soundAnswer("M_36000000_sob_a.xml"), {"IDEmisor", "Estado"}), "0|AS");
    const ParsedXml onCfes = soundAnswer("ME_36000000_sob_a.xml");
    EXPECT_EQ(valuesOf(onCfes, {"CantenSobre", "CantResponden", "TmstCFE"}), "251|250|");
    const auto lines = onCfes.all("ACKCFE_Det");
    // The type, series, number and date were all made invalid, 30 February among them, so each is
    // left blank and only the ordinal remains.
    EXPECT_EQ(valuesOf(lines.at(0), {"Nro_ordinal", "TipoCFE", "Serie", "NroCFE", "FechaCFE"}), "1||||");
    // The blank before AB is trimmed and the series kept, while the eight-digit number and the
    // date in 1999 are dropped.
    EXPECT_EQ(valuesOf(lines.at(1), {"Nro_ordinal", "TipoCFE", "Serie", "NroCFE", "FechaCFE"}), "2|111|AB||");
}

TEST_F(ReceivedEnvelopes, AreSkippedByNameOrNamespaceAndUnansweredWithoutASender)
{
    const QByteArray good = supplierEnvelope(1, {{}});
    const std::pair<const char*, QByteArray> files[] = {
        {"Sob a.xml", good},
        {"m_1_sob_a.xml", good},
        {"sobrino.xml", "<carta/>"},
        {"sob_cortado.xml", good.chopped(9)},
        {"sob_nadie.xml", supplierEnvelope(1, {{}}, {}, "")},
        {"sob_raro.xml", supplierEnvelope(1, {{}}, {}, "2&lt;/x&gt;")},
    };
    for (const auto& [name, bytes] : files)
        ASSERT_TRUE(store.received.add(name, bytes));

    pdaemdgi6(ctx);

    EXPECT_EQ(namesIn(store.received), (QStringList{"Sob a.xml", "m_1_sob_a.xml", "sobrino.xml"}));
    // These are envelopes that give no usable sender: one is cut short, one has none, and one has
    // markup in its place. They are moved out of received, but there is nobody to answer.
    EXPECT_EQ(namesIn(store.rejected), (QStringList{"sob_cortado.xml", "sob_nadie.xml", "sob_raro.xml"}));
    EXPECT_EQ(namesIn(store.waiting), QStringList());
}

TEST_F(ReceivedEnvelopes, AreLookedForAgainWhereTheFolderOrAnEnvelopeLeftThereCanHaveChanged)
{
    const timespec anHourAgo{.tv_sec = time(nullptr) - 3600, .tv_nsec = 0};
    // Sets the folder's access and modification times. It has to come after the files are added,
    // since adding one sets the folder's time to now.
    const auto dateFolderBack = [&] {
        const timespec times[] = {anHourAgo, anHourAgo};
        ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(store.received.path()).constData(), times, 0), 0);
    };
    const QByteArray envelope = supplierEnvelope(1, {{}});
    ASSERT_TRUE(store.received.add("m_1_sob_a.xml", envelope));
    // No tag is complete yet, so the file is left for a later run, unlike sob_cortado.xml above,
    // which lacks only its last nine bytes and is rejected.
    ASSERT_TRUE(store.received.add("sob_b.xml", "<a medio escribir"));
    dateFolderBack();
    pdaemdgi6(ctx);
    EXPECT_EQ(namesIn(store.received), (QStringList{"m_1_sob_a.xml", "sob_b.xml"}));

    // Written over in place, which leaves the folder as it was.
    {
        // The file closes at the end of this block, which puts its bytes on disk before the next
        // run reads it.
        QFile file(store.received.pathOf("sob_b.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(envelope), envelope.size());
    }
    pdaemdgi6(ctx);
    EXPECT_EQ(namesIn(store.accepted), QStringList{"sob_b.xml"});

    // A folder dated back, as a copy of it would be, still shows what it gained.
    ASSERT_TRUE(store.received.add("sob_c.xml", envelope));
    // The folder now shows the same time as in the first run, so an unchanged time must not be
    // taken to mean unchanged contents.
    dateFolderBack();
    pdaemdgi6(ctx);
    EXPECT_EQ(namesIn(store.accepted), (QStringList{"sob_b.xml", "sob_c.xml"}));
    EXPECT_EQ(namesIn(store.received), QStringList{"m_1_sob_a.xml"});
}

TEST_F(ReceivedEnvelopes, TakeThePlaceOfTheAnswersThatAStoppedTryLeftBesideThem)
{
    // A stop after the answers were written and before the envelope was filed; and the answers of another.
    const QStringList left{"M_11_sob_a.xml", "ME_12_sob_a.xml"};
    // Near misses that must stay: the answer to sob_b.xml, one to x_sob_a.xml, and a name without
    // an id.
    const QStringList others{"M_13_sob_b.xml", "M_14_x_sob_a.xml", "ME__sob_a.xml"};
    for (const QString& name : left + others)
        ASSERT_TRUE(store.waiting.add(name, "<ACKSobre/>"));

    EXPECT_EQ(answer(supplierEnvelope(1, {{}}), "Sob_A.xml"), AnswerResult::Filed);

    const QStringList waiting = namesIn(store.waiting);
    EXPECT_EQ(waiting.size(), others.size() + 2);
    for (const QString& name : others)
        EXPECT_TRUE(waiting.contains(name)) << name.toStdString();
    EXPECT_EQ(waiting.filter(QRegularExpression("^ME?_[0-9]+_sob_a.xml$")).size(), 2);
    for (const QString& name : left)
        EXPECT_FALSE(waiting.contains(name)) << name.toStdString();
}

TEST_F(ReceivedEnvelopes, StayWithoutAnyAnswerUnlessAllCanBeDone)
{
    const QByteArray envelope = supplierEnvelope(1, {{}});
    EXPECT_EQ(packcfe(ctx, store.received.pathOf("sob_ido.xml")), AnswerResult::NoFile);
    {
        // The folder is blocked only within these braces. Since waiting is empty at the end,
        // answers must not outlive a failure to file the envelope.
        const BlockedFolder blocked(store.accepted);
        EXPECT_EQ(answer(envelope), AnswerResult::NotWritten);
    }
    // There is room in a file's name for "M_" and the id, but not for "ME_".
    const QString longName = "sob" + QString(237, u'a') + ".xml";
    // The name has 3 + 237 + 4 = 244 characters. "M_36000000_" adds 11 and reaches 255, the usual
    // limit for a file name; "ME_36000000_" adds 12 and passes it.
    EXPECT_EQ(answer(envelope, longName), AnswerResult::NotWritten);
    db.update({LOGIN::SucuCod(0)}, {LOGIN::LogiWkSt(host.name)});
    EXPECT_EQ(answer(envelope), AnswerResult::NoBranch);
    // The branch is still missing here, so the result shows that the certificate is looked at
    // first.
    setCompany({EMPRES::EmprCertif("ninguno.pem")});
    EXPECT_EQ(answer(envelope), AnswerResult::NoCertificate);

    EXPECT_EQ(namesIn(store.received), (QStringList{"Sob_A.xml", longName}));
    EXPECT_EQ(namesIn(store.waiting), QStringList());
}

} // namespace
} // namespace telvoran
