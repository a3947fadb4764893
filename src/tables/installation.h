#pragma once

#include "platform/db/table.h"

// The company, its branches, workstations and users, their rights and the audit trail.

namespace telvoran {

// clang-format off

/// Companies. Row 0 is our own.
TELVORAN_TABLE(EMPRES,
    (Cod_empres, integer(3).key()),
    (Des_empres, text(40)),   // name
    (Ruc_empres, text(14)),   // tax id
    (Dir_empres, text(40)),   // fiscal address
    (Cod_dep,    integer(3)), // its department
    (Cod_loc,    integer(5)), // and town
    (EmprCertif, text(100)),  // certificate file
    (EmprCertPw, text(20)),   // password of its private key, scrambled
    (EmprWeb,    text(100)),  // mail server, optionally with ":" and a port
    (Email_empr, text(50)),   // sender of the event notices
    (EmprEMailC, text(50)),   // the electronic-invoice mailbox
    (EmprAlElec, date()))     // first day of electronic invoicing

/// `Cod_empres` of our own company.
inline constexpr int ownCompany = 0;

/// Branches.
TELVORAN_TABLE(SUCU,
    (SucuCod,    integer(3).key()),
    (SucuNom,    text(25)),
    (SucuRuc,    text(14)),    // blank when the branch uses the company's tax id
    (SucuCDGI,   integer(4)),  // the branch's code at the tax authority
    (SucuFPerPa, text(100)),   // base folder of "FOTOPER"
    (SucuFProPa, text(100)),   // base folder of "FOTOPRO"
    (SucuDGIPat, text(100)))   // base folder of "EFACTUR"

/// Workstations.
TELVORAN_TABLE(LOGIN,
    (LogiWkSt,   text(10).key()),
    (WkStDesc,   text(30)),
    (WkstUsua,   integer(3)),  // the user logged in, or 0
    (SucuCod,    integer(3)),
    (WKstModulo, text(3)),
    (WkstDTip,   text(7)),     // the reserved document's type
    (WkstDNro,   integer(7)),  // and number
    (RollNro,    integer(6)),
    (RollSer,    text(2)),
    (WksSeNr,    text(30)),    // when it was reserved
    (ResPedi,    integer(6)),
    (WkstRemoto, text(1)),
    (Cod_sector, integer(3)),
    (Cod_seccio, integer(3)),
    (WkStFPerPa, text(100)),   // base folder of "FOTOPER"
    (WkStFProPa, text(100)),   // base folder of "FOTOPRO"
    (WkstDGIPat, text(100)))   // base folder of "EFACTUR"

/// Users. The daemons keep their heartbeat in their rows.
TELVORAN_TABLE(USUARI,
    (UsuaCod,    integer(3).key()),
    (UsuaNom,    text(10)),
    (UsuaPwd,    text(10)),       // scrambled
    (UsuaeMail,  text(40)),
    (UsuaPwdFec, date()),         // date of the last heartbeat
    (Escalon,    number(10, 2)),  // its time, in tenths of a second since midnight
    (EscaCod,    integer(4)),     // passes that found the daemon late
    (UsuaNoLogi, text(1)))        // a mark "A" that the heartbeat clears

/// `UsuaCod` of the three daemons.
inline constexpr int posDaemonUser = 666;
inline constexpr int erpDaemonUser = 667;
inline constexpr int labelsDaemonUser = 668;

/// The menu options that are restricted.
TELVORAN_TABLE(OPCION,
    (MenuCod, integer(4).key()),
    (MenuOpt, integer(2).key()))

/// Who may use a restricted option.
TELVORAN_TABLE(RIGHTS,
    (MenuCod, integer(4).key()),
    (UsuaCod, integer(3).key()),
    (MenuOpt, integer(2).key()))

/// The audit trail.
TELVORAN_TABLE(AUDITO,
    (AudiFecha, date().key()),
    (AudiHora,  text(12).key()),  // HH:MM:SS:mmm
    (UsuaCod,   integer(3)),
    (LogiWkSt,  text(10).key()),
    (AudiTexto, text(80)))

// clang-format on

} // namespace telvoran
