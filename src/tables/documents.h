#pragma once

#include "platform/values/text.h"
#include "tables/codes.h"

#include <vector>

// Sales documents, their kinds, and the number ranges that the tax authority grants for them.

namespace telvoran {

// clang-format off

/// A sales document. Other programs create it; we write only its fiscal state and its entry number.
TELVORAN_TABLE(DOCUME,
    (DocuTip,    text(7).key()),     // kind (characters 1-5) and series (6-7)
    (DocuNro,    integer(7).key()),  // number within the type
    (DocuStatus, integer(2)),        // 0 and above is valid; below 0, void
    (DocuFchEmi, date()),            // issue date
    (Nro_deudor, integer(6)),        // customer
    (SucuCod,    integer(3)),        // branch; 0 when not given
    (Cod_sector, integer(3)),        // sector, carried to the entry lines
    (Cod_seccio, integer(3)),        // section, carried to the entry lines
    (CarpTipo,   text(4)),           // type of the folder it belongs to
    (CarpNro,    integer(9)),        // number of that folder
    (DocuProvee, integer(6)),        // supplier on whose behalf it is issued
    (DocuMoneda, integer(2)),        // currency of its amounts
    (DocuCotiza, number(12, 4)),     // its own exchange rate; 0 to look one up
    (DocuMerca,  number(14, 2)),     // net amount of the goods
    (DocuDto1,   number(6, 2)),      // first global discount, in percent
    (DocuDto2,   number(6, 2)),      // second global discount, in percent
    (DocuCodIva, integer(3)),        // VAT code of a document posted as one amount
    (DocuPorIva, number(6, 2)),      // VAT rate of a document without lines
    (DocuIva,    number(14, 2)),     // VAT total
    (DocuTotal,  number(14, 2)),     // total, VAT included
    (DocuAfcTip, text(7)),           // type of the document that a note affects
    (DocuAfcNro, integer(7)),        // number of the affected document
    (DocuAfcFch, date()),            // date of the affected document
    (DocuComent, text(60)),          // comment; also the reason of a reference
    (DocuAdenda, text(2500)),        // notes of the addendum
    (DocuDUA,    text(10)),          // reference text; "RESERVA" marks a reservation
    (DocuNAsie,  integer(6)),        // sales entry it is posted to; 0 while unposted
    (DocuStatDG, integer(2)),        // a DgiState
    (DocuFirmaT, text(25)),          // ISO time stamp of the signature
    (DocuFirmaF, date()),            // date of the signature
    (DocuIdResp, bigInteger(10)),    // envelope number, later the authority's reply id
    (DocuSobre,  text(40)),          // envelope reference; blank until its file exists
    (DocuDigest, text(30)),          // DigestValue of the signature
    (DocuXML,    longText(120832)))  // the signed envelope, then the replies

/// Where a document stands with the tax authority.
enum class DgiState {
    Annulled = -3,
    EnvelopeRejected = -2,
    Rejected = -1,
    Unsigned = 0,
    Signed = 1, ///< and sent, or waiting to be
    Accepted = 2,
};

/// Names one sales document.
struct DocumentKey {
    QString type;   ///< `DocuTip`
    int number = 0; ///< `DocuNro`

    friend bool operator==(const DocumentKey& a, const DocumentKey& b)
    {
        return a.number == b.number && sameText(a.type, b.type);
    }
};

/// The key of a document's row, for `Database::find` and `update`.
inline std::vector<ColumnValue> documentRow(const DocumentKey& key)
{
    return {DOCUME::DocuTip(key.type), DOCUME::DocuNro(key.number)};
}

/// A line of a sales document.
TELVORAN_TABLE(DOCULI,
    (DocuTip,    text(7).key()),     // type of the document
    (DocuNro,    integer(7).key()),  // number of the document
    (DocuNroLin, integer(3).key()),  // line number, from 1
    (Cod_prod,   productCode),       // product
    (DocuCantid, number(14, 4)),     // quantity
    (Precio,     number(14, 5)),     // unit price, in the document's currency
    (DocuDescLi, number(6, 2)),      // discount, in percent
    (DocuBoniLi, number(6, 2)),      // bonus, in percent
    (DocuNetoLi, number(14, 2)),     // net amount after both, without VAT
    (Por_iva,    number(6, 2)),      // VAT rate; 99.99 and 99.98 mark non-billable lines
    (DLinIndFac, integer(2)),        // the authority's billing indicator
    (DLinList,   integer(6)),        // price list; 0 for the customer's
    (DLinPlazo,  integer(3)),        // payment term
    (Precio2,    number(14, 5)),     // FIFO unit cost, filled in by the posting
    (LogCosMN,   number(14, 4)),     // stored unit cost, national currency; 0 when none
    (LogCosUS,   number(14, 4)))     // stored unit cost, dollars

/// An instalment of a sales document. A document may have several on one day.
TELVORAN_TABLE(VENCIM,
    (DocuTip,    text(7)),        // type of the document
    (DocuNro,    integer(7)),     // number of the document
    (DocuFchVto, date()),         // due date
    (DocuMonto,  number(14, 2)),  // amount
    (DocuAsoTip, text(7)),        // type of an associated document
    (DocuAsoNro, integer(7)))     // number of that document

/// A kind of sales document.
TELVORAN_TABLE(VDTIPO,
    (VDTiTip,  text(5).key()),  // the first five characters of a DocuTip
    (VDocuDGI, integer(3)))     // the authority's CFE type; 0 when not electronic

/// A range of numbers that the authority has granted to the company for one kind.
TELVORAN_TABLE(CAETIPO,
    (VDTiTip,    text(5)),         // document kind
    (CAETSerie,  text(2)),         // series
    (CAETInicio, integer(7)),      // first number
    (CAETFinal,  integer(7)),      // last number
    (CAETNro,    bigInteger(15)),  // number of the authorisation (CAE)
    (CAETDFch,   date()),          // granted from
    (CAETHFch,   date()))          // due date

/// A range of numbers that the authority has granted to one branch for one kind.
TELVORAN_TABLE(VTIPSUC,
    (VDTiTip,    text(5)),         // document kind
    (SucuCod,    integer(3)),      // branch
    (CAESSerie,  text(2)),         // series
    (CAESInicio, integer(7)),      // first number
    (CAESFinal,  integer(7)),      // last number
    (CAESNro,    bigInteger(15)),  // number of the authorisation (CAE)
    (CAESDFch,   date()),          // granted from
    (CAESHFch,   date()))          // due date

// clang-format on

} // namespace telvoran
