/*
 * Builds objects of the catalogue in memory and checks their text form, their copies and their
 * lists. The writer tests compare whole strings, so they fix which members appear and in what
 * order. The other two use toString to tell whether objects hold the same data and which slots of
 * a list are filled.
 */
#include "einvoice/xml/types.h"
#include "support/fixture.h"

namespace telvoran {
namespace {

TEST(XmlWriter, WritesAnEnvelopeInItsCanonicalForm)
{
    dgi_EnvioCFE envelope;
    envelope.version = "1.0";
    envelope.caratula.version = "1.0";
    // Blank text is left out, so this member has no element below, while CantCFE, a number left
    // unset, is written as 0.
    envelope.caratula.rutreceptor = "   ";
    envelope.caratula.idemisor = 1'110'001'234;
    auto& cfe = envelope.cfes.add();
    cfe.signature = "never written";
    auto& header = cfe.efact.encabezado;
    // The spaces at both ends stay; the ampersand and the angle brackets are escaped, and the
    // quotes are not.
    header.emisor.rznsoc = " Pérez & \"Cía\" <SA> ";
    header.emisor.telefonos = {"2900 1234", "099"};
    // Trailing zeros go: 39.1250 is written as 39.125.
    header.totales.tpocambio = 39.1250_dec;
    header.totales.mntpagar = -1'000'000.50_dec;
    cfe.efact.referencia.dgi_referencia.add().nrolinref = 1;
    // An item that holds nothing still gets its element, here with NroLinRef at 0.
    cfe.efact.referencia.dgi_referencia.add();

    EXPECT_EQ(envelope.toXml(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                R"(<EnvioCFE version="1.0" xmlns="http://cfe.dgi.gub.uy"><Caratula version="1.0">)"
                                R"(<Idemisor>1110001234</Idemisor>
<CantCFE>0</CantCFE>
</Caratula>
<CFE version=""><eFact><Encabezado><Emisor><RznSoc> Pérez &amp; "Cía" &lt;SA&gt; </RznSoc>
<Telefono>2900 1234</Telefono>
<Telefono>099</Telefono>
<CdgDGISucur>0</CdgDGISucur>
</Emisor>
<Totales><TpoCambio>39.125</TpoCambio>
<MntTotal>0</MntTotal>
<CantLinDet>0</CantLinDet>
<MntPagar>-1000000.5</MntPagar>
</Totales>
</Encabezado>
<Referencia><Referencia><NroLinRef>1</NroLinRef>
</Referencia>
<Referencia><NroLinRef>0</NroLinRef>
</Referencia>
</Referencia>
</eFact>
</CFE>
</EnvioCFE>)");
}

TEST(XmlWriter, TheOwnerNamesAnElementUnlessTheCallerRenamesIt)
{
    RDU_Item range;
    range.nrodesde = 5;
    range.nrohasta = 7;
    Rsmn_Export summary;
    summary.tipocomp = 124;
    summary.rsmndata.montos.add()._xmlname = QLatin1String("Mnts_Rem_Exp_Item");
    // The item is an RDU_Item, but the list it is added to writes it as RDA_Item.
    summary.rsmndata.rngdocsanulados.add(range);
    ReporteDefType report;
    // The name set on the Montos item survives the assignment, while the summary itself is written
    // under the name that the report gives this member.
    report.rrem_exp = summary;

    EXPECT_EQ(report.toString().remove(u'\n'),
              "<Reporte><Rsmn_Rem_Exp><TipoComp>124</TipoComp><RsmnData>"
              "<Montos><Mnts_Rem_Exp_Item><CodSuc>0</CodSuc><TotMntExpyAsim>0</TotMntExpyAsim>"
              "<TotMntTotal>0</TotMntTotal></Mnts_Rem_Exp_Item></Montos>"
              "<RngDocsAnulados><RDA_Item><NroDesde>5</NroDesde><NroHasta>7</NroHasta></RDA_Item></RngDocsAnulados>"
              "</RsmnData></Rsmn_Rem_Exp></Reporte>");
}

TEST(XmlTypes, ACloneIsWholeAndIndependentAndClearEmptiesAll)
{
    dgi_CFEDefType cfe;
    cfe.version = "1.0";
    cfe.etck.detalle.items.add().coditems.add().cod = "7";
    cfe.etck.dscrcgglobal.dgi_dscrcgglobal.add().valordr = 14.5_dec;
    cfe.etck.caedata.cae_id = 90'260'000'001;
    const QString written = cfe.toString();

    dgi_CFEDefType copy = cfe.clone();
    EXPECT_EQ(copy.toString(), written);
    // CopyTo appends to lists rather than replacing them: the copy had one item and now has two.
    cfe.CopyTo(copy);
    EXPECT_EQ(copy.etck.detalle.items.count(), 2);
    copy.Clear();
    EXPECT_TRUE(copy.esNulo());
    // The original keeps its text after the copy is cleared, so the two share no items.
    EXPECT_EQ(cfe.toString(), written);
    EXPECT_TRUE(cfe.New().esNulo());
}

TEST(XmlTypes, ASlotFreedBelowTheLastStillCounts)
{
    LinkList list;
    auto& links = list.linklist;
    for (const char* caption : {"a", "b", "c", "d"})
        links.add().caption = caption;

    // Without an argument the last slot, d, goes and the count falls from 4 to 3. Removing slot 2
    // leaves a gap, so c stays at index 3 and the count at 3.
    links.remove();
    links.remove(2);

    EXPECT_EQ(links.count(), 3);
    EXPECT_EQ(links.Item(2), nullptr);
    EXPECT_EQ(links.Item(3)->caption, "c");
    EXPECT_EQ(links.toString().remove(u'\n'),
              "<LinkItem><Caption>a</Caption></LinkItem><LinkItem><Caption>c</Caption></LinkItem>");
    // The clone keeps the gap, which the text form skips.
    EXPECT_EQ(list.clone().linklist.count(), 3);
}

} // namespace
} // namespace telvoran
