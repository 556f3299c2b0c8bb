// The maker's web site: the three addresses the window hands on, on a host fixed at build time.
#pragma once

#include <string>
#include <string_view>

inline constexpr std::string_view AdPagePath = "/ad/201072721_1.html";
inline constexpr std::string_view SitePagePath = "/201072121.html";
inline constexpr std::string_view UpdateTextPath = "/SiteBack/updateTxt/21.txt";

/// "http://" + the site's host (and port) + path.
std::string SiteAddress(std::string_view path);

/// Tests serve the site from loopback; the program never calls this.
void SetSiteHostForTesting(std::string host);
