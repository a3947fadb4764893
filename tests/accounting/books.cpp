/*
 * Sets up a small firm's books for the accounting tests, stores documents in them, posts these
 * with `pasiven2` and reads the outcome back. SetUp has to run first, because posting takes its
 * accounts, rates and entry number from the rows added there. Results are read through `other()`,
 * so what was not committed does not show. Expected texts rest on how `lines` formats a row, while
 * `expectBooksInStep` adds the lines up anew and compares them with the stored totals and
 * balances.
 */
#include "books.h"

#include "tables/taxes.h"

namespace telvoran {

namespace {

// Puts `second` last, which is how a caller's values override the defaults: a column may then
// stand twice, and the later value has to win.
ColumnValues joined(ColumnValues first, const ColumnValues& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

/// Sums by name, without those of 0.
class Sums {
public:
    void add(const QString& name, const Decimal& amount)
    {
        // A 0 leaves no name behind, so a stored column at 0 equals one that no line has touched.
        if (!amount.isZero())
            byName[name] += amount;
    }

    std::map<QString, Decimal> byName;
};

QString totalName(const Row& row, const ColumnInfo& column)
{
    return QString("entry %1 %2").arg(row[CABAST::Nro_asient]).arg(column.name);
}

QString balanceName(const Row& row, Date monthEnd, int branch, const ColumnInfo& column)
{
    return QString("%1 %2 %3 %4")
        .arg(row[COSAME::Cod_imputa].toString(), monthEnd.toIso())
        .arg(branch)
        .arg(column.name);
}

} // namespace

void BooksTest::SetUp()
{
    ErpTest::SetUp();
    // A skip in the base's SetUp ends that function alone, so this one has to stop by itself.
    if (IsSkipped())
        return;
    // The counter holds the last number used: 41 makes 42 the next entry.
    add({NUMAST::Num_asto(0), NUMAST::Ult_asto(salesEntry - 1)});
    add({PREFVE::PrefCod(preferencesRow)});
    add({MONEDA::Cod_moneda(dollarCurrency)});
    for (const auto& [date, rate] : {std::pair{today, 40_dec}, {lastMonth, 39.5_dec}})
        add({COTIZA::Cod_moneda(dollarCurrency), COTIZA::Fecha_coti(date), COTIZA::Imp_cotiz(rate)});
    for (const auto& [role, account] : {std::pair{7, 4201}, {8, 5201}, {11, 5901}, {50, 9050}, {70, 9070}, {75, 9075}})
        add({CONAUT::ConNroPant(role), CONAUT::Cod_imputa(account)});

    // The currency's number, 1 or 2, is also the heading's number and the end of the account's:
    // 1101 in pesos, 1102 in dollars.
    for (const int currency : {nationalCurrency, dollarCurrency}) {
        add({RUBROS::Cod_rubro(currency), RUBROS::Cod_moneda(currency), RUBROS::CarpTip("CLIE")});
        add({IMPUTA::Cod_imputa(1100 + currency), IMPUTA::Cod_rubro(currency)});
    }
    add({DEUDOR::Nro_deudor(customer), DEUDOR::Nom_deudor("Almacén Núñez"), DEUDOR::Cod_imputa(1101),
         DEUDOR::Cod_lista(1)});
    add({AUXRUB::AuxRTipo("DXV"), AUXRUB::AuxRNro(customer), AUXRUB::Cod_moneda(dollarCurrency),
         AUXRUB::AuxRImputa(1102)});

    add({LISTA::Cod_lista(1), LISTA::Cod_moneda(nationalCurrency)});
    // `code` serves as tax code, subfamily and last digit of the accounts: the shirt's 1 gives
    // 2101 for VAT, 4901 from the subfamily and 4101 from the price list. An expected 49xx or 41xx
    // thus tells which row gave the account.
    for (const auto& [product, name, code, rate] : {std::tuple{shirt, "Camisa", 1, 22}, {rice, "Arroz", 2, 10}}) {
        add({IVAS::Cod_iva(code)});
        add({IVAS2::Cod_iva(code), IVAS2::ItemIVA("IV"), IVAS2::Cod_imputa(2100 + code)});
        add({IVAHIS::Cod_iva(code), IVAHIS::IvaFchVig(Date(2020, 1, 1)), IVAHIS::IvaPor(rate), IVAHIS::IvaPct2(rate)});
        add({SUBFAM::Cod_famili(1), SUBFAM::SFamCod(code), SUBFAM::ProdIva(code), SUBFAM::Ven_Imputa(4900 + code),
             SUBFAM::Com_imputa(1301), SUBFAM::Cst_Imputa(5101)});
        add({PRODUC::Cod_prod(product), PRODUC::Des_prod(name), PRODUC::Cod_famili(1), PRODUC::SFamCod(code)});
        add({PRODPR::Cod_lista(1), PRODPR::Cod_prod(product), PRODPR::Pcod_iva(code), PRODPR::Lista_impu(4100 + code)});
    }
}

ColumnValues BooksTest::item(qint64 product, const Decimal& quantity, const Decimal& price, const ColumnValues& more)
{
    // The net amount is plain quantity by price. A caller that gives a discount must give
    // `DocuNetoLi` too: 3 at 33.335 less 10 % is passed as 90.
    return joined({DOCULI::Cod_prod(product), DOCULI::DocuCantid(quantity), DOCULI::Precio(price),
                   DOCULI::DocuNetoLi(quantity * price)},
                  more);
}

DocumentKey BooksTest::document(const QString& type, const Decimal& total, const std::vector<ColumnValues>& items,
                                const ColumnValues& more)
{
    // Each call uses up a number, even when `more` sets another in the header; the lines and the
    // key returned keep this one.
    const DocumentKey key{type, ++m_lastNumber};
    int line = 0;
    for (const ColumnValues& values : items)
        db.insert(DOCULI::table,
                  joined({DOCULI::DocuTip(type), DOCULI::DocuNro(key.number), DOCULI::DocuNroLin(++line)}, values));
    add(joined({DOCUME::DocuTip(type), DOCUME::DocuNro(key.number), DOCUME::DocuFchEmi(today),
                DOCUME::Nro_deudor(customer), DOCUME::SucuCod(1), DOCUME::DocuMoneda(nationalCurrency),
                DOCUME::DocuTotal(total)},
               more));
    return key;
}

DocumentKey BooksTest::post(const QString& type, const Decimal& total, const std::vector<ColumnValues>& items,
                            const ColumnValues& more)
{
    const DocumentKey key = document(type, total, items, more);
    pasiven2(ctx, key);
    return key;
}

void BooksTest::prefer(const ColumnValues& salesPreferences)
{
    db.update(salesPreferences, {PREFVE::PrefCod(preferencesRow)});
    db.commit();
}

void BooksTest::markInstallation(const QString& flag)
{
    add({FOLDER::CarpTipo(flag), FOLDER::CarpNro(1)});
}

Row BooksTest::stored(const DocumentKey& key)
{
    return other().find({DOCUME::DocuTip(key.type), DOCUME::DocuNro(key.number)});
}

QStringList BooksTest::lines(const QString& where, const Columns& columns)
{
    QStringList texts;
    for (const Row& row : other().all("SELECT * FROM LINAST WHERE " + where + " ORDER BY Nro_asient, Nro_renglo")) {
        QStringList cells;
        // Cells lose their trailing blanks but not their place, so an empty one shows as two
        // spaces in a row, or as one at the end of the text.
        for (const ColumnInfo& column : columns)
            cells << trimRight(toText(row.value(column)));
        texts << cells.join(' ');
    }
    return texts;
}

QStringList BooksTest::entry(int number)
{
    return lines(QString("Nro_asient = %1").arg(number),
                 {LINAST::Cod_imputa, LINAST::Debe_haber, LINAST::Imp_mn, LINAST::Imp_me, LINAST::Dol_ajusta});
}

QStringList BooksTest::linesOf(const DocumentKey& key)
{
    // A voucher begins with the type padded to 7 and the number right-aligned in 7; the last %
    // stands for the rest. Lines of other entries, and merged ones that have lost their voucher,
    // are not found.
    return lines(
        QString("Nro_asient = %1 AND Asto_compr LIKE '%2 %3 %'").arg(salesEntry).arg(key.type, -7).arg(key.number, 7),
        {LINAST::Cod_imputa, LINAST::Debe_haber, LINAST::Imp_mn});
}

void BooksTest::expectBooksInStep()
{
    Sums ofLines;
    for (const Row& line : other().all("SELECT * FROM LINAST")) {
        const bool isDebit = line[LINAST::Debe_haber] == "D";
        // Counting 1 a line gives the last line number as long as an entry is numbered from 1
        // without gaps.
        ofLines.add(totalName(line, CABAST::Cult_numer), 1);
        ofLines.add(totalName(line, isDebit ? CABAST::Tmn_debe : CABAST::Tmn_haber), line[LINAST::Imp_mn]);
        ofLines.add(totalName(line, isDebit ? CABAST::Tda_debe : CABAST::Tda_haber), line[LINAST::Dol_ajusta]);
        // A line without an account counts in its entry's totals but has no monthly balance.
        if (line[LINAST::Cod_imputa].isZero())
            continue;
        const auto name = [&line](const ColumnInfo& column) {
            return balanceName(line, line[LINAST::FechaAsien].lastOfMonth(), line[LINAST::RengSucu], column);
        };
        ofLines.add(name(isDebit ? COSAME::RubMnD : COSAME::RubMnC), line[LINAST::Imp_mn]);
        ofLines.add(name(isDebit ? COSAME::RubMeD : COSAME::RubMeC), line[LINAST::Imp_me]);
        ofLines.add(name(isDebit ? COSAME::RubDaD : COSAME::RubDaC), line[LINAST::Dol_ajusta]);
    }

    Sums kept;
    for (const Row& header : other().all("SELECT * FROM CABAST")) {
        kept.add(totalName(header, CABAST::Cult_numer), header[CABAST::Cult_numer]);
        for (const auto& column : {CABAST::Tmn_debe, CABAST::Tmn_haber, CABAST::Tda_debe, CABAST::Tda_haber})
            kept.add(totalName(header, column), header[column]);
    }
    for (const Row& balance : other().all("SELECT * FROM COSAME")) {
        for (const auto& column :
             {COSAME::RubMnD, COSAME::RubMnC, COSAME::RubMeD, COSAME::RubMeC, COSAME::RubDaD, COSAME::RubDaC})
            kept.add(balanceName(balance, balance[COSAME::RubFecha], balance[COSAME::SucuCod], column),
                     balance[column]);
    }
    // Comparing whole maps also catches a balance that no line accounts for, or a line that
    // reached none.
    EXPECT_EQ(kept.byName, ofLines.byName);
    EXPECT_EQ(count("CABAST"), count("PIEAST"));
}

} // namespace telvoran
