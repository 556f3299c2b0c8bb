// The command: parse the arguments, read each input in large blocks, rank, write, and say what
// failed.
#include "tools/rank/RankCommand.h"

#include "platform/text/AnsiString.h"
#include "tools/rank/BlockPasses.h"
#include "tools/rank/CandidateReader.h"
#include "tools/rank/Utf8Text.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

#ifdef __linux__
#include <sched.h>
#elif defined(_WIN32)
#include <windows.h>

#include <bit>
#endif

namespace {

// Passed to printf-style calls as Program.data() for %s, which needs a terminating NUL. It must
// therefore stay a string literal; a view cut from the middle of a longer string would print too
// much.
constexpr std::string_view Program = "haoma-rank";
constexpr std::string_view StdinName = "(stdin)";
// The size of one fread when a single thread reads. With several threads the block size comes from
// TRankOptions::BlockBytes instead.
constexpr std::size_t BlockSize = 1 << 20;
/// More threads than this are no faster, and each holds a few blocks.
constexpr unsigned MostThreads = 256;
/// Past this many reports of bytes that are not UTF-8 in one input, the rest are only counted.
constexpr std::uint64_t NotUtf8Reports = 10;

constexpr std::string_view HelpText =
    R"(用法：haoma-rank [选项] [文件 ...]
逐个测试一批候选手机号码的吉凶，好的排在前面，一次看完整张清单。
没有给文件，或文件名为 "-" 时，读标准输入。

输入：UTF-8 文本，每行一个或多个号码，用空白、逗号或分号隔开（全角的逗号、分号和顿号也行）。
号码里的连字符会被去掉；用空格分段写的号码（如 "138 1234 5678"）合成一个，最多 11 位。
每个号码先转成代码页 936，再照主程序的办法测试，所以全角数字得到的提示和主程序一样。

排序：特选号码最前（显示"此号大吉特吉"的提示），然后是"吉"（五星到一星）、"吉带凶"、"凶带吉"、
"凶"；同一档的按输入顺序。得到输入提示（号码格式不对、不是数字、无法识别）的排在最后，
并注明所在的行，方便找出打错的号码。同一个号码出现多次只列一次，并给出次数。

选项：
  --csv        输出 CSV（UTF-8，第一行是列名）
  --json       每行输出一个 JSON 对象
  --top K      只保留最好的 K 个（边读边排，只占 K 个号码的内存）
  --bom        CSV 开头写 UTF-8 字节顺序标记，好让 Windows 上的电子表格认出 UTF-8
               （Windows 上默认如此）
  --no-bom     不写字节顺序标记（其他系统上默认如此）
  --threads N  同时用 N 个线程读（默认每个处理器核一个；结果都一样）
  -h, --help   显示本帮助
  -V, --version
               显示版本

退出码：0 成功；1 有文件读不了，或有不是 UTF-8 的字节（其余的照常处理）；2 用法错误。
本程序仅供娱乐！

Usage: haoma-rank [OPTION]... [FILE]...
Gives each candidate mobile number its reading and lists them all, best first.
With no FILE, or when FILE is "-", reads standard input.

Input: UTF-8 text, one or more numbers a line, separated by white space, commas or semicolons
(full-width commas and semicolons and the enumeration comma too). Hyphens are dropped; a number
written in groups of digits ("138 1234 5678") is joined into one, up to 11 digits. Each number is
converted to code page 936 and read as the main program reads it, so a full-width digit gives the
same message there and here.

Order: favoured numbers first (shown with their message), then nature 吉 by stars (five down to
one), 吉带凶, 凶带吉, 凶; ties keep input order. Numbers that give one of the input messages
(wrong format, not digits, cannot be read) come last, with their line, so a typo is easy to find.
A number given more than once is listed once, with its count.

Options:
  --csv        write CSV (UTF-8, with a header row)
  --json       write one JSON object a line
  --top K      keep only the K best (ranked while reading, in memory for K numbers)
  --bom        start CSV with a UTF-8 byte-order mark, so that spreadsheet programs on Windows
               read it as UTF-8 (the default on Windows)
  --no-bom     no byte-order mark (the default elsewhere)
  --threads N  read with N threads at once (one a core unless told; the list is the same)
  -h, --help   show this help
  -V, --version
               show the version

Exit status: 0 on success; 1 when a file could not be read or held bytes that are not UTF-8
(everything else is still ranked); 2 on a usage error.
For entertainment only.
)";

/// Opens a named input. Names are UTF-8; Windows opens them by their UTF-16 form, so that any
/// name opens whatever the ANSI code page.
std::FILE *OpenInput(const std::string &name) {
#ifdef _WIN32
    const std::u16string wide = Utf8ToUtf16(name);
    // Windows has a 16-bit wchar_t, which is what makes the cast from char16_t fit. Binary mode
    // matters here: text mode would turn CR LF into LF and stop at a Ctrl-Z byte, so the reader
    // would not get the file's own bytes.
    return _wfopen(reinterpret_cast<const wchar_t *>(wide.c_str()), L"rb");
#else
    return std::fopen(name.c_str(), "rb");
#endif
}

/// A name as text for the output: bytes that are not UTF-8 become U+FFFD.
std::string DisplayName(std::string_view name) {
    // The round trip through UTF-16 does the replacing, so the CSV and JSON output stay valid
    // UTF-8 even when a file name is not.
    return name == "-" ? std::string(StdinName) : Utf16ToUtf8(Utf8ToUtf16(name));
}

/// Bytes for a report line: what is not UTF-8 (and control characters) as \xNN.
std::string Escaped(std::string_view bytes) {
    std::string out;
    const std::u16string decoded = Utf8ToUtf16(bytes);
    // Walk the bytes and the decoding together: a U+FFFD that the input did not spell is a bad
    // byte.
    std::size_t i = 0;
    for (std::size_t k = 0; k < decoded.size(); ++k) {
        const auto u = static_cast<unsigned char>(bytes[i]);
        // The length comes from the lead byte alone and is provisional: a stray continuation byte
        // such as 0x80 also lands in the 2 case, but it is found bad below and length goes back to
        // 1.
        std::size_t length = u < 0x80 ? 1 : u < 0xE0 ? 2 : u < 0xF0 ? 3 : 4;
        const bool surrogatePair = decoded[k] >= 0xD800 && decoded[k] < 0xDC00;
        // A four-byte character decodes to two UTF-16 units. Skipping the first keeps one turn of
        // the loop to one character; otherwise i would run ahead of k and past the end of bytes.
        if (surrogatePair) ++k;
        // A U+FFFD really spelled in the input is EF BF BD and is copied through. For example "A",
        // FF, E4 B8 AD comes out as A, then \xFF, then the three bytes unchanged: i steps by 1, 1
        // and 3. This relies on the decoder giving one U+FFFD for each bad byte.
        const bool bad = decoded[k] == 0xFFFD && bytes.substr(i, 3) != "\xEF\xBF\xBD";
        if (bad || u < 0x20 || u == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", u);
            out += escape;
            length = 1;
        } else {
            out.append(bytes.substr(i, length));
        }
        i += length;
    }
    return out;
}

// Joins the reading side to the ranking for the whole run. It holds references only, so the
// ranking, the cache and err must outlive it. Each input is bracketed by StartInput and EndInput,
// and between them candidates and bad pieces arrive from one reader or from TBlockPasses. A larger
// TRankGroup is a worse one, and FTakes is the worst group still worth passing on.
class TRankRun final : public IBlockSink {
public:
    TRankRun(IRanking &ranking, TReadingCache &cache, std::FILE *err)
        : FRanking(ranking), FCache(cache), FErr(err) {}

    // Only the count for one input is reset. FAnyNotUtf8 stays set across inputs, because it
    // decides the exit code of the whole run.
    void StartInput(std::size_t file, std::string name) {
        FFile = file;
        FName = std::move(name);
        FNotUtf8 = 0;
    }

    // With 13 bad pieces in an input, NotUtf8 has printed 10 lines and this adds one saying 3
    // more; with exactly 10 it prints nothing.
    void EndInput() {
        if (FNotUtf8 > NotUtf8Reports)
            std::fprintf(FErr,
                         "%s: %s: 另有 %llu 处不是 UTF-8 / %llu more pieces that are not UTF-8\n",
                         Program.data(), FName.c_str(),
                         static_cast<unsigned long long>(FNotUtf8 - NotUtf8Reports),
                         static_cast<unsigned long long>(FNotUtf8 - NotUtf8Reports));
    }

    bool SawNotUtf8() const { return FAnyNotUtf8; }

    /// From the reader, inline: once the ranking holds its best, nearly every candidate is a
    /// number whose group, read before, is past what it takes, and goes no further.
    void Candidate(const TCandidate &candidate) {
        // The first test is cheap and spares the cache lookup while every group is still taken.
        // Without --top the ranking keeps everything, so dropping a candidate here is only right
        // because a full TTopRanking ignores a worse group without even counting it.
        if (FTakes != TRankGroup::InputMessage && candidate.Digits &&
            FCache.GroupAtLeastOfDigits(candidate.Text) > FTakes)
            return;
        Read(candidate);
    }

    void Candidate(const TReadCandidate &read, std::uint64_t line) override {
        // The ranking would drop it uncounted, now and at any later time: no call for it.
        if (read.Group > FTakes) return;
        // A key stands for an eleven-digit number whose last four digits are its reading id, so
        // AddNumber needs no id. Anything without such a key goes through Add with the id spelled
        // out.
        if (read.Key != TReadingCache::NoKey)
            FRanking.AddNumber(read.Text, read.Key, read.Group, line, FFile);
        else
            FRanking.Add(read.Text, read.Id, read.Group, line, FFile);
#ifndef HAOMA_RANK_PLAIN_TOP
        // Refreshed after each add, since an add may fill the ranking or push out its last entry
        // of the worst group. With HAOMA_RANK_PLAIN_TOP defined FTakes stays at InputMessage, so
        // the early return in the inline Candidate is never taken.
        FTakes = FRanking.Takes();
#endif
    }

    TRankGroup Takes() const override {
        return FTakes;
    }

    void NotUtf8(const TNotUtf8 &piece) override {
        FAnyNotUtf8 = true;
        // Counts before it tests, so pieces past the tenth are still in the total that EndInput
        // reports.
        if (++FNotUtf8 > NotUtf8Reports) return;
        std::fprintf(
            FErr,
            "%s: %s:%llu: 不是 UTF-8 的字节，已跳过 / bytes that are not UTF-8, skipped: %s\n",
            Program.data(), FName.c_str(), static_cast<unsigned long long>(piece.Line),
            Escaped(piece.Bytes).c_str());
    }

private:
    // Kept out of line so that the inline Candidate above stays a short test and a return.
    [[gnu::noinline]] void Read(const TCandidate &candidate) {
        Candidate(ReadCandidate(candidate, FCache, FScratch), candidate.Line);
    }

    IRanking &FRanking;
    TReadingCache &FCache;
    std::FILE *FErr;
    // Working room reused from one candidate to the next. That is possible because both rankings
    // copy the text they keep: TTopRanking into its entry, TFullRanking into FTextBytes.
    std::string FScratch;
    TRankGroup FTakes = TRankGroup::InputMessage; // the ranking's Takes after the last Add
    std::size_t FFile = 0;
    std::string FName;
    std::uint64_t FNotUtf8 = 0;
    bool FAnyNotUtf8 = false;
};

} // namespace

unsigned RankDefaultThreads() {
#ifdef __linux__
    // The CPUs this process may run on, which taskset, a container or a CI job may narrow.
    cpu_set_t set;
    // The call fails when the kernel's CPU mask is larger than cpu_set_t; the count then comes
    // from hardware_concurrency below.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#elif defined(_WIN32)
    DWORD_PTR process = 0, system = 0;
    // The mask has one bit for each allowed processor, so 1011 in binary gives 3 threads. Windows
    // reports a mask of 0 for a process whose threads span several processor groups, which says
    // nothing about the count and falls through.
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
#endif
    // hardware_concurrency may return 0 when the number is not known, hence the floor of 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

std::string_view RankHelp() {
    return HelpText;
}

// Goes through the arguments from left to right and stops at the first mistake, with error set
// before each nullopt. Help and Version are only noted, so a bad option after --help is still a
// usage error.
std::optional<TRankOptions> ParseRankArguments(const std::vector<std::string_view> &args,
                                               std::string &error) {
    TRankOptions options;
    options.Bom = RankDefaultBom;
    // Needed because Format starts as Table: without this flag the first --csv would already look
    // like a conflict. Giving the same format twice is accepted.
    bool formatGiven = false;
    const auto setFormat = [&](TOutputFormat format) {
        if (formatGiven && options.Format != format) {
            error = "--csv 和 --json 只能选一个 / choose one of --csv and --json";
            return false;
        }
        formatGiven = true;
        options.Format = format;
        return true;
    };
    // A count for an option: a whole number from 1 up to most, which is named when it is
    // exceeded.
    const auto count = [&](std::string_view option, std::string_view value, std::uint64_t &n,
                           std::uint64_t most = std::numeric_limits<std::uint64_t>::max()) {
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        // Tells a number that is too big from one that is no number. For --threads, "300" is
        // reported as too large, while "300x" falls to the check below, where end stops short of
        // the x.
        const bool digits =
            !value.empty() && value.find_first_not_of("0123456789") == std::string_view::npos;
        // from_chars leaves n untouched when the value does not fit in 64 bits, so that case must
        // be seen from ec and not from n.
        if ((ec == std::errc::result_out_of_range || (ec == std::errc() && n > most)) && digits) {
            const std::string largest = std::to_string(most);
            error = std::string(option) + " 的值太大，最大是 " + largest + " / " +
                    std::string(option) + " is too large, the largest is " + largest + ", not '" +
                    std::string(value) + "'";
            return false;
        }
        if (ec != std::errc() || end != value.data() + value.size() || n == 0) {
            error = std::string(option) + " 要一个正整数 / " + std::string(option) +
                    " needs a positive whole number, not '" + std::string(value) + "'";
            return false;
        }
        return true;
    };
    const auto setTop = [&](std::string_view value) {
        std::uint64_t k = 0;
        if (!count("--top", value, k)) return false;
        options.Top = k;
        return true;
    };
    bool onlyFiles = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // A lone "-" is an input, not an option. After "--" it still means standard input, since
        // RunRank compares the name itself.
        if (onlyFiles || arg == "-" || !arg.starts_with("-")) {
            options.Files.emplace_back(arg);
        } else if (arg == "--") {
            onlyFiles = true;
        } else if (arg == "-h" || arg == "--help") {
            options.Help = true;
        } else if (arg == "-V" || arg == "-v" || arg == "--version") {
            options.Version = true;
        } else if (arg == "--bom" || arg == "--no-bom") {
            options.Bom = arg == "--bom";
        } else if (arg == "--csv") {
            if (!setFormat(TOutputFormat::Csv)) return std::nullopt;
        } else if (arg == "--json") {
            if (!setFormat(TOutputFormat::Json)) return std::nullopt;
        } else if (arg == "--top") {
            if (i + 1 == args.size()) {
                error = "--top 后面要跟 K / --top needs K";
                return std::nullopt;
            }
            if (!setTop(args[++i])) return std::nullopt;
        } else if (arg.starts_with("--top=")) {
            if (!setTop(arg.substr(6))) return std::nullopt;
        } else if (arg == "--threads" || arg.starts_with("--threads=")) {
            std::string_view value;
            // "--threads" is 9 characters long, so anything longer has the "=" form and its value
            // starts at 10. "--threads=" gives an empty value, which count refuses.
            if (arg.size() > 9) {
                value = arg.substr(10);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                error = "--threads 后面要跟 N / --threads needs N";
                return std::nullopt;
            }
            std::uint64_t n = 0;
            if (!count("--threads", value, n, MostThreads)) return std::nullopt;
            options.Threads = static_cast<unsigned>(n);
        } else {
            error = "不认识的选项 / unknown option '" + std::string(arg) + "'";
            return std::nullopt;
        }
    }
    if (options.Files.empty()) options.Files.emplace_back("-");
    return options;
}

// The order is fixed: every input is read into the ranking, the passes' readings go into the
// cache, the ranking is finished, and only then is the list written. An input that fails does not
// stop the others; it only changes the result.
int RunRank(const TRankOptions &options, std::FILE *in, std::FILE *out, std::FILE *err) {
    const unsigned threads = options.Threads != 0 ? options.Threads : RankDefaultThreads();
    TReadingCache cache;
    std::unique_ptr<IRanking> ranking;
    if (options.Top) {
        ranking = std::make_unique<TTopRanking>(*options.Top);
    } else {
        auto full = std::make_unique<TFullRanking>();
        // Set while the type is still TFullRanking, before it is handled as an IRanking. Finish
        // uses at most one thread for each group left to collapse.
        full->SetFinishThreads(threads);
        ranking = std::move(full);
    }
    TRankRun run(*ranking, cache, err);
    // On one thread the input goes straight through one reader.
    std::unique_ptr<TBlockPasses> passes;
    if (threads > 1) passes = std::make_unique<TBlockPasses>(threads, options.BlockBytes);

    bool failed = false;
    std::vector<std::string> names;
    const auto block = std::make_unique<char[]>(BlockSize);
    for (const std::string &file : options.Files) {
        // Pushed before the file is opened, so names line up with options.Files even when an input
        // fails. If the first of two files is missing, the second still has index 1, which is the
        // File its rows carry into WriteRanking.
        names.push_back(DisplayName(file));
        const bool isStdin = file == "-";
        std::FILE *f = isStdin ? in : OpenInput(file);
        if (!f) {
            std::fprintf(err, "%s: 无法读取 / cannot read %s: %s\n", Program.data(),
                         names.back().c_str(), std::strerror(errno));
            failed = true;
            continue;
        }
        run.StartInput(names.size() - 1, names.back());
        if (passes) {
            passes->Read(f, run, cache);
        } else {
            // Built on the concrete TRankRun, not on IBlockSink, so the call to the inline
            // Candidate needs no virtual dispatch.
            TBasicCandidateReader<TRankRun> reader(run);
            std::size_t n;
            while ((n = std::fread(block.get(), 1, BlockSize, f)) > 0)
                reader.Feed({block.get(), n});
            reader.Finish();
        }
        // fread returns 0 both at the end and on an error, and only ferror tells them apart. It
        // must be asked before clearerr or fclose below.
        if (std::ferror(f)) {
            // What was read before the error still counts.
            std::fprintf(err, "%s: 无法读取 / cannot read %s: %s\n", Program.data(),
                         names.back().c_str(), std::strerror(errno));
            failed = true;
        }
        run.EndInput();
        // The caller owns in, so it is not closed. Clearing its end-of-file and error flags lets a
        // second "-" in the list try to read again.
        if (isStdin)
            std::clearerr(f);
        else
            std::fclose(f);
    }
    failed = failed || run.SawNotUtf8();
    if (passes) passes->AbsorbInto(cache);
    // TFullRanking finds repeats here, and its Spans throws if rows were added and Finish has not
    // run.
    ranking->Finish();

    bool written = true;
    if (options.Bom && options.Format == TOutputFormat::Csv) {
        constexpr std::string_view Bom = "\xEF\xBB\xBF";
        written = std::fwrite(Bom.data(), 1, Bom.size(), out) == Bom.size();
    }
    WriteRanking(
        *ranking, cache, names, options.Format,
        [&](std::string_view text) {
            // After one short write nothing more is sent, the byte-order mark included, so the
            // output never continues after a gap.
            if (written && std::fwrite(text.data(), 1, text.size(), out) != text.size())
                written = false;
        },
        TWriteThreads{threads, options.SpanRows});
    // stdio may hold the last bytes in its buffer, so a full disk may only show up at this flush.
    if (std::fflush(out) != 0) written = false;
    if (!written) {
        std::fprintf(err, "%s: 无法写出结果 / cannot write the list: %s\n", Program.data(),
                     std::strerror(errno));
        failed = true;
    }
    return failed ? RankInputFailed : RankOk;
}

int RankMain(int argc, char **argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    std::string error;
    const std::optional<TRankOptions> options = ParseRankArguments(args, error);
    if (!options) {
        std::fprintf(stderr, "%s: %s\n用 --help 看用法 / see --help\n", Program.data(),
                     error.c_str());
        return RankUsage;
    }
    // Help wins when --version is given too, and neither one opens any input.
    if (options->Help) {
        std::fwrite(HelpText.data(), 1, HelpText.size(), stdout);
        return RankOk;
    }
    if (options->Version) {
        std::printf("%s %s\n", Program.data(), HAOMA_VERSION);
        return RankOk;
    }
    return RunRank(*options, stdin, stdout, stderr);
}
