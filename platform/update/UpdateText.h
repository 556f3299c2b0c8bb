// The update text: its strict little format, versions and the web addresses the library accepts.
#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QUrl>

#include <compare>
#include <optional>

/// A dotted version, most significant part first ("1.0.8.3" is {1, 0, 8, 3}).
using TVersion = QList<quint32>;

/// What a well-formed update text says.
struct TUpdateText {
    TVersion Version;
    QUrl Url; ///< validated: http or https, a host, no user name or password
};

/// Largest update text, and largest body the library reads, in bytes.
inline constexpr qsizetype MaxUpdateTextBytes = 64 * 1024;
/// Longest web address accepted, in bytes.
inline constexpr qsizetype MaxAddressBytes = 2048;

/// Parses the update text: UTF-8, `key=value` lines, `#` comments; `version` and `url` once each.
/// Anything else, or anything malformed, gives no result.
std::optional<TUpdateText> ParseUpdateText(QByteArrayView text);

/// "1.0.8.3": one to eight parts of one to nine ASCII digits, separated by dots.
std::optional<TVersion> ParseVersion(QStringView text);

/// Compares part by part as numbers; a missing part counts as 0 ("1.0" equals "1.0.0").
std::strong_ordering CompareVersions(const TVersion &a, const TVersion &b);

/// "1.0.8.3" from its parts.
QString VersionText(const TVersion &version);

/// The running program's version: the application version when it is set and readable, else the
/// project version this library was built with.
TVersion ProgramVersion();

/// An absolute http or https address with a host and without user info, from printable ASCII of
/// at most MaxAddressBytes.
std::optional<QUrl> ParseWebAddress(QByteArrayView text);

/// Whether an already parsed address is one the library may fetch, follow or open.
bool IsWebAddress(const QUrl &url);
