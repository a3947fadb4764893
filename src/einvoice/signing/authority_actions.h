#pragma once

#include <QString>

namespace telvoran {

/// SOAP 1.1.
inline constexpr QStringView soapNamespace = u"http://schemas.xmlsoap.org/soap/envelope/";

/// The authority's two services. Reception takes and returns whole documents as escaped text.
enum class AuthorityService { Reception, Queries };

/// One operation of the tax authority.
struct AuthorityAction {
    QStringView key;
    AuthorityService service;
    QStringView operation;
    /// Holds the payload in the request; empty where the request's form is not known.
    QStringView wrapper;
    QStringView replyElement;
};

/// The action of that key, in any case; null for an unknown one.
const AuthorityAction* findAction(const QString& key);

} // namespace telvoran
