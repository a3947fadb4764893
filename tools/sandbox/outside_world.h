#pragma once

#include "platform/net/mail_message.h"
#include "sandbox/company.h"
#include "sandbox/mail_servers.h"
#include "sandbox/stand_in.h"

namespace telvoran::sandbox {

/// All that the invented company talks to, on loopback, for as long as this lives: the tax authority,
/// the central bank, the provider and its mail server.
class OutsideWorld {
public:
    /// The firms that the authority lists as electronic issuers, by their mail addresses.
    static constexpr const char* customerMail = "cfe@penasco.example";
    static constexpr const char* supplierMail = "cfe@araza.example";
    static constexpr const char* customerTaxId = "219007770018";
    /// The central bank's dollar, on every day.
    static Decimal dollarRate() { return 40.125_dec; }

    /// Starts the servers, and points the company's settings at them.
    explicit OutsideWorld(Company& company);

    /// Has the supplier mail the company a signed invoice of that number. Gives the envelope's file name.
    QString mailSupplierInvoice(int number, Date issued);

    /// Tells the authority that the company's past daily reports came, all but that of one day: to any other firm
    /// those days are still unreported.
    void rememberReports(Date except = {});

    /// What the company has mailed to an address, in order.
    [[nodiscard]] std::vector<ReceivedMail> mailTo(const QString& address) const;

    StandIn standIn;
    SmtpServer smtp;
    Pop3Server mailbox;

private:
    Company& m_company;
    std::shared_ptr<xCryptoUtils> m_supplierCertificate;
};

} // namespace telvoran::sandbox
