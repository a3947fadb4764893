#include "library/desktop_mail.h"

#include "library/basics.h"
#include "platform/os/desktop.h"

#include <QUrl>

#include <stdexcept>

namespace telvoran {

namespace {

QString encodedAddresses(const QString& line)
{
    QStringList addresses;
    for (const QString& address : QString(line).replace(u';', u',').split(u',')) {
        if (!address.trimmed().isEmpty())
            addresses << QUrl::toPercentEncoding(address.simplified(), "@");
    }
    return addresses.join(u',');
}

std::unique_ptr<zovMail> ifActive(std::unique_ptr<zovMail> session)
{
    return session->isActive() ? std::move(session) : nullptr;
}

} // namespace

void MailtoClient::send(const DesktopMessage& message)
{
    const QString url = "mailto:" + encodedAddresses(message.to) + "?cc=" + encodedAddresses(message.cc)
                        + "&bcc=" + encodedAddresses(message.bcc)
                        + "&subject=" + QUrl::toPercentEncoding(linesOf(message.subject).join(u' '))
                        + "&body=" + QUrl::toPercentEncoding(linesOf(message.text).join(u"\r\n"));
    if (!openOnDesktop(m_host, url))
        throw std::runtime_error("No se pudo abrir el programa de correo.");
}

zovMail::zovMail(DesktopMailClient& client, const QString& profile, Launch launch) : m_client(client)
{
    const bool attached = launch == Launch::AttachOrStart && client.attach();
    m_startedHere = !attached && client.start();
    m_loggedOn = (attached || m_startedHere) && (client.logOn(profile) || client.logOnByDialog());
}

void zovMail::newMessage(const DesktopMessage& message)
{
    if (isActive())
        m_client.send(message);
}

void zovMail::exitMailApplication()
{
    if (m_startedHere && m_loggedOn)
        m_client.logOff();
    if (m_startedHere)
        m_client.quit();
    m_startedHere = false;
    m_loggedOn = false;
}

std::unique_ptr<zovMail> getMailApplication(DesktopMailClient& client, const QString& profile)
{
    return ifActive(std::make_unique<zovMail>(client, profile));
}

std::unique_ptr<zovMail> xmLogin(DesktopMailClient& client, const QString& profile)
{
    return ifActive(std::make_unique<zovMail>(client, profile, zovMail::Launch::AlwaysStart));
}

} // namespace telvoran
