// Parsing of the update text, versions and web addresses.
#include "platform/update/UpdateText.h"

#include <QCoreApplication>
#include <QStringDecoder>

#include <algorithm>

namespace {

// Reads the update text and the values in it, and gives std::nullopt for the whole input as soon
// as one piece is malformed. ParseUpdateText decodes the bytes, walks the lines and hands the two
// known values to ParseVersion and ParseWebAddress, which ends in IsWebAddress. ProgramVersion
// gives the running version in the same TVersion form, so CompareVersions can set the two against
// one another. The functions keep no state between calls.
constexpr qsizetype MaxVersionParts = 8;
constexpr qsizetype MaxVersionPartDigits = 9; // fits quint32 without overflow

bool IsKeyCharacter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
}

// Control characters other than tab have no place in a line of text.
bool HasControlCharacter(QStringView line) {
    return std::any_of(line.begin(), line.end(), [](QChar c) {
        return (c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7F;
    });
}

// Only spaces and tabs frame a key or a value.
QStringView TrimBlanks(QStringView text) {
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (!text.isEmpty() && blank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && blank(text.back()))
        text.chop(1);
    return text;
}

} // namespace

std::optional<TVersion> ParseVersion(QStringView text) {
    TVersion version;
    for (QStringView part : text.tokenize(u'.')) {
        // Tokenizing keeps empty parts, so "1..2" and "1." stop here. The count is tested before
        // the append, so an eighth part is taken and a ninth refused.
        if (part.isEmpty() || part.size() > MaxVersionPartDigits ||
            version.size() == MaxVersionParts)
            return std::nullopt;
        quint32 value = 0;
        for (QChar c : part) {
            if (c < u'0' || c > u'9') return std::nullopt;
            // For "83" the value goes 0, 8, 8 * 10 + 3 = 83. Nine digits reach at most 999999999,
            // so the product cannot wrap.
            value = value * 10 + (c.unicode() - u'0');
        }
        version.append(value);
    }
    if (version.isEmpty()) return std::nullopt;
    return version;
}

std::strong_ordering CompareVersions(const TVersion &a, const TVersion &b) {
    // {1, 0, 10} against {1, 0, 9} is decided at the third part, 10 > 9, where a comparison as
    // text would put "10" first.
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const quint32 left = i < a.size() ? a[i] : 0;
        const quint32 right = i < b.size() ? b[i] : 0;
        if (left != right) return left <=> right;
    }
    return std::strong_ordering::equal;
}

QString VersionText(const TVersion &version) {
    QStringList parts;
    for (quint32 part : version)
        parts.append(QString::number(part));
    return parts.join(u'.');
}

TVersion ProgramVersion() {
    if (QCoreApplication::instance()) {
        if (std::optional<TVersion> version = ParseVersion(QCoreApplication::applicationVersion()))
            return *version;
    }
    // Dereferenced unchecked, so the built-in version has to be a text that ParseVersion accepts.
    return *ParseVersion(QStringLiteral(HAOMA_PROGRAM_VERSION));
}

bool IsWebAddress(const QUrl &url) {
    return url.isValid() && !url.isRelative() &&
           (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty() &&
           url.userInfo().isEmpty();
}

std::optional<QUrl> ParseWebAddress(QByteArrayView text) {
    if (text.isEmpty() || text.size() > MaxAddressBytes) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7F; }))
        return std::nullopt;
    const QUrl url = QUrl::fromEncoded(text.toByteArray(), QUrl::StrictMode);
    if (!IsWebAddress(url)) return std::nullopt;
    return url;
}

std::optional<TUpdateText> ParseUpdateText(QByteArrayView text) {
    if (text.size() > MaxUpdateTextBytes) return std::nullopt;
    // The default decoder drops a leading byte order mark and reports any invalid sequence.
    QStringDecoder decoder(QStringDecoder::Utf8);
    // decode gives a lazy result and the conversion to QString does the work. With auto here,
    // hasError would be asked before a byte was decoded.
    const QString decoded = decoder.decode(text);
    if (decoder.hasError()) return std::nullopt;

    std::optional<TVersion> version;
    std::optional<QUrl> url;
    for (QStringView line : QStringView(decoded).tokenize(u'\n')) {
        // The carriage return goes before the control check, which would otherwise refuse CRLF
        // lines. One inside a line still fails.
        if (line.endsWith(u'\r')) line.chop(1);
        if (HasControlCharacter(line)) return std::nullopt;
        line = TrimBlanks(line);
        if (line.isEmpty() || line.startsWith(u'#')) continue;

        // The first equals sign divides the line, so an address whose query holds further equals
        // signs stays whole in the value.
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) return std::nullopt;
        const QStringView key = TrimBlanks(line.first(equals));
        const QStringView value = TrimBlanks(line.sliced(equals + 1));
        if (key.isEmpty() || !std::all_of(key.begin(), key.end(), IsKeyCharacter))
            return std::nullopt;

        if (key == u"version") {
            if (version) return std::nullopt;
            version = ParseVersion(value);
            if (!version) return std::nullopt;
        } else if (key == u"url") {
            if (url) return std::nullopt;
            url = ParseWebAddress(value.toUtf8());
            if (!url) return std::nullopt;
        }
        // Other keys are left for later versions of the format.
    }
    if (!version || !url) return std::nullopt;
    return TUpdateText{*version, *url};
}
