// The site's host comes from the build (SITE_HOST); nothing at run time changes it.
#include "app/SiteAddresses.h"

#ifndef HAOMA_SITE_HOST
#error "HAOMA_SITE_HOST is set by the build"
#endif

namespace {
std::string &Host() {
    static std::string host = HAOMA_SITE_HOST;
    return host;
}
} // namespace

std::string SiteAddress(std::string_view path) {
    std::string address = "http://";
    address += Host();
    address += path;
    return address;
}

void SetSiteHostForTesting(std::string host) {
    Host() = std::move(host);
}
