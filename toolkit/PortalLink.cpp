/*
 * Builds the portal address from a property-list file. The file must parse to a dictionary holding
 * non-empty string identifiers under UID and DID. Each identifier is percent-encoded whole and
 * appended to the login address, and the result is checked in strict URL mode. Any failure gives
 * no address rather than a partial one.
 */
#include "PortalLink.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include "Paths.h"
#include "PlistValue.h"

namespace toolkit {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> identifier(const platform::PlistValue& info, const char* key) {
    const platform::PlistValue* value = info.find(key);
    if (!value || !value->isString() || value->toString().empty()) return std::nullopt;
    // Encoded whole, so an identifier can add neither a path part nor a query
    // to the address.
    const QByteArray encoded = QUrl::toPercentEncoding(QString::fromStdString(value->toString()));
    return encoded.toStdString();
}

}  // namespace

fs::path infoMasterFile() {
    // Only builds the path under the platform's application-support directory; nothing here checks
    // that the file exists.
    return platform::applicationSupportDirectory() / "Pradix Software" / "Halvern" / "infoMaster.plist";
}

std::optional<std::string> portalAddress(const fs::path& infoMaster) {
    const auto info = platform::plistFromFile(infoMaster);
    if (!info || !info->isDict()) return std::nullopt;
    const auto uid = identifier(*info, "UID");
    const auto did = identifier(*info, "DID");
    if (!uid || !did) return std::nullopt;
    // A UID of u/1 becomes u%2F1, so the address keeps exactly two identifier parts before /do.
    const std::string address = std::string(kPortalLoginAddress) + *uid + "/" + *did + "/do";
    if (!QUrl(QString::fromStdString(address), QUrl::StrictMode).isValid()) return std::nullopt;
    return address;
}

}  // namespace toolkit
