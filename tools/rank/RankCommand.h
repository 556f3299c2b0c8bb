// The haoma-rank command: its arguments, its help, and a run over its inputs.
#pragma once

#include "tools/rank/RankOutput.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TRankOptions {
    TOutputFormat Format = TOutputFormat::Table;
    std::optional<std::uint64_t> Top; ///< keep only this many of the best
    std::vector<std::string> Files;   ///< "-" is standard input; none means standard input
    bool Bom = false;                 ///< CSV opens with a UTF-8 byte-order mark
    unsigned Threads = 0;             ///< passes over blocks at once; 0 is RankDefaultThreads()
    std::size_t BlockBytes = std::size_t{1} << 17; ///< the most a block holds (tests make it small)
    std::uint64_t SpanRows =
        TWriteThreads().SpanRows; ///< rows put into text at a time by one thread
    bool Help = false;
    bool Version = false;
};

/// Whether the command line asks for the byte-order mark unless told: on Windows, whose
/// spreadsheet programs read CSV without one in the ANSI code page.
#ifdef _WIN32
inline constexpr bool RankDefaultBom = true;
#else
inline constexpr bool RankDefaultBom = false;
#endif

/// Exit codes.
inline constexpr int RankOk = 0;
inline constexpr int RankInputFailed =
    1; ///< an input could not be read or held bytes that are not UTF-8
inline constexpr int RankUsage = 2;

/// The options of an argument list (without the program name); nullopt and a reason on a usage
/// error.
std::optional<TRankOptions> ParseRankArguments(const std::vector<std::string_view> &args,
                                               std::string &error);

/// One thread for each CPU the process may run on (its affinity), at least 1.
unsigned RankDefaultThreads();

/// The help text, in Chinese and in English.
std::string_view RankHelp();

/// Reads every input, ranks and writes the list to out; reports problems on err as it meets them.
/// Returns RankOk, or RankInputFailed when any input was not read whole or held bytes that are
/// not UTF-8 (everything else is still ranked and written), or when out could not be written.
int RunRank(const TRankOptions &options, std::FILE *in, std::FILE *out, std::FILE *err);

/// The whole command, as main runs it.
int RankMain(int argc, char **argv);
