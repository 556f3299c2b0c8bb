// The candidate reader for any sink, and the rarer white space and separators it knows.
#include "tools/rank/CandidateReader.h"

namespace CandidateBytes {

bool IsSpace(char32_t c) {
    return c == 0x00A0 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF; // the last one also drops a byte order mark
}

bool IsSeparator(char32_t c) {
    return c == 0xFF0C || c == 0xFF1B || c == 0x3001;
} // ，；、

bool IsFullWidthDigit(char32_t c) {
    return c >= 0xFF10 && c <= 0xFF19;
}

} // namespace CandidateBytes

template class TBasicCandidateReader<ICandidateSink>;
