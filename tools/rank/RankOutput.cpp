// The ranked list written out in the format asked for, and how a terminal is shown a text.
#include "tools/rank/RankOutput.h"

#include "tools/rank/RowWriter.h"

#include <cstdio>

char32_t LayoutMarkAt(std::string_view text, std::size_t i) {
    // All these marks have E2 as their first byte. The length test comes first so that text[i + 2]
    // is never read past the end.
    if (i + 2 >= text.size() || text[i] != '\xE2') return 0;
    const auto second = static_cast<unsigned char>(text[i + 1]),
               third = static_cast<unsigned char>(text[i + 2]);
    // The low six bits of each continuation byte are put together: E2 80 AE gives 0x2000 + 0 +
    // 0x2E, which is U+202E.
    const char32_t c = 0x2000 + ((second & 0x3Fu) << 6) + (third & 0x3Fu);
    if (second == 0x80 && third >= 0xA8 && third <= 0xAE) return c; // U+2028 to U+202E
    if (second == 0x81 && third >= 0xA6 && third <= 0xA9) return c; // U+2066 to U+2069
    return 0;
}

std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        char escape[16];
        if (u < 0x20 || u == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02X", u);
            out += escape;
        } else if (u == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            std::snprintf(escape, sizeof escape, "\\u%04X",
                          static_cast<unsigned char>(text[i + 1]));
            out += escape;
            ++i;
        } else if (const char32_t mark = LayoutMarkAt(text, i); mark != 0) {
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(mark));
            out += escape;
            // With the loop's own step this passes all three bytes of the mark.
            i += 2;
        } else {
            // Other multi-byte characters are copied a byte at a time. Their bytes are all 0x80 or
            // above, so none is taken for a control character.
            out += text[i];
        }
    }
    return out;
}

void WriteRanking(const IRanking &ranking, const TReadingCache &cache,
                  const std::vector<std::string> &inputNames, TOutputFormat format,
                  const TTextSink &sink, TWriteThreads threads) {
    NRowWriter::TOut out(sink);
    switch (format) {
    case TOutputFormat::Table:
        WriteTable(ranking, cache, inputNames, out, threads);
        break;
    case TOutputFormat::Csv:
        WriteCsv(ranking, cache, inputNames, out, threads);
        break;
    case TOutputFormat::Json:
        WriteJson(ranking, cache, inputNames, out, threads);
        break;
    }
}
