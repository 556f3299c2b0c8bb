// The ranked list stated plainly: what every ranking and every writer of the tool must give, in
// the fewest and most readable lines, which the fast ones are tested against.
//
// The ordering: each distinct text is one row, at the place of its first occurrence, counting
// every occurrence; the rows are sorted by group (TRankGroup, best first) and keep their input
// order within a group. The listing: each row's cells put together one by one from RankColumns.
#pragma once

#include "tools/rank/RankOutput.h"
#include "tools/rank/Ranking.h"

#include <map>
#include <string>
#include <vector>

/// Every distinct candidate, the plain way: a map from each text to its row, a repeat counted
/// there, and at the end a stable sort by group. With top, only the first top rows of that (which
/// is what --top gives).
class TPlainRanking final : public IRanking {
public:
    explicit TPlainRanking(std::uint64_t top = AllRows) : FTop(top) {}
    void Add(std::string_view number, std::uint16_t readingId, TRankGroup group, std::uint64_t line,
             std::size_t file) override;
    void Finish() override;
    std::vector<TRowSpan> Spans(std::uint64_t) const override { return {TRowSpan{}}; }
    void ForEachIn(const TRowSpan &span,
                   const std::function<void(const TRankedRow &)> &row) const override;

private:
    struct TRow {
        std::string Number;
        std::uint16_t ReadingId;
        TRankGroup Group;
        std::uint64_t Count;
        std::size_t File;
        std::uint64_t Line;
    };
    std::uint64_t FTop;
    std::vector<TRow> FRows;
    std::map<std::string, std::size_t, std::less<>> FPlaces; // of each text in FRows
};

/// Reads each input's text into ranking the plain way, its index the input: every candidate that
/// the reader gives (a cut one with its "…") converted to code page 936 and read by cache.
void PlainRead(const std::vector<std::string> &texts, IRanking &ranking, TReadingCache &cache);

/// The listing of a ranking in a format, as WriteRanking writes it, cell by cell.
std::string PlainListing(const IRanking &ranking, const TReadingCache &cache,
                         const std::vector<std::string> &names, TOutputFormat format);
