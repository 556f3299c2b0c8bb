// The rankings: order by group then input, duplicates counted in place, and the top K of a full
// ranking.
#include "tools/rank/PlainRanking.h"
#include "tools/rank/Ranking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

struct TRow {
    std::uint64_t Rank;
    std::string Number;
    std::uint64_t Count;
    std::uint16_t Id;
    std::size_t File;
    std::uint64_t Line;
    bool operator==(const TRow &) const = default;
};

std::ostream &operator<<(std::ostream &out, const TRow &row) {
    return out << row.Rank << ' ' << row.Number << " x" << row.Count << " id " << row.Id << " at "
               << row.File << ':' << row.Line;
}

std::vector<TRow> Rows(IRanking &ranking) {
    ranking.Finish();
    std::vector<TRow> rows;
    ranking.ForEach([&](const TRankedRow &r) {
        rows.push_back(TRow{r.Rank, std::string(r.Number), r.Count, r.ReadingId, r.File, r.Line});
    });
    return rows;
}

std::vector<std::string> Numbers(IRanking &ranking) {
    std::vector<std::string> numbers;
    for (const TRow &row : Rows(ranking))
        numbers.push_back(row.Number);
    return numbers;
}

struct TAdd {
    std::string Number;
    TRankGroup Group;
};

struct TRankingCase {
    const char *Name;
    std::unique_ptr<IRanking> (*Make)();
};

// What ctest lists for a case.
void PrintTo(const TRankingCase &c, std::ostream *out) {
    *out << c.Name;
}

class BothRankings : public testing::TestWithParam<TRankingCase> {
protected:
    std::unique_ptr<IRanking> FRanking = GetParam().Make();
    void Add(const std::vector<TAdd> &adds, std::size_t file = 0) {
        for (std::size_t i = 0; i < adds.size(); ++i)
            FRanking->Add(adds[i].Number, static_cast<std::uint16_t>(adds[i].Group), adds[i].Group,
                          i + 1, file);
    }
};

TEST_P(BothRankings, OrderByGroupThenInputOrder) {
    using enum TRankGroup;
    Add({{"13900000020", Xiong},
         {"abc", InputMessage},
         {"13900000073", Ji5},
         {"13900000027", XiongDaiJi},
         {"13900000001", Ji1},
         {"13888888888", Favoured},
         {"13900000040", JiDaiXiong},
         {"13900000041", Ji3},
         {"13900000000", InputMessage},
         {"13900000021", Ji2},
         {"13900000063", Ji4},
         {"1390000002", InputMessage},
         {"13900000153", Ji5}});
    EXPECT_EQ(Numbers(*FRanking),
              (std::vector<std::string>{"13888888888", "13900000073", "13900000153", "13900000063",
                                        "13900000041", "13900000021", "13900000001", "13900000040",
                                        "13900000027", "13900000020", "abc", "13900000000",
                                        "1390000002"}));
}

TEST_P(BothRankings, DuplicatesAreListedOnceWhereTheyFirstCame) {
    using enum TRankGroup;
    Add({{"13900000001", Ji1},
         {"13900000002", Ji1},
         {"13900000001", Ji1},
         {"x", InputMessage},
         {"13900000003", Ji1},
         {"x", InputMessage},
         {"13900000001", Ji1}});
    const std::vector<TRow> rows = Rows(*FRanking);
    const auto id = static_cast<std::uint16_t>(Ji1);
    const auto message = static_cast<std::uint16_t>(InputMessage);
    EXPECT_EQ(rows, (std::vector<TRow>{{1, "13900000001", 3, id, 0, 1},
                                       {2, "13900000002", 1, id, 0, 2},
                                       {3, "13900000003", 1, id, 0, 5},
                                       {4, "x", 2, message, 0, 4}}));
}

// Numbers kept as keys and other texts are kept apart: their order must still be the input's.
TEST_P(BothRankings, DigitsAndOtherTextsKeepInputOrderWithinAGroup) {
    std::vector<TAdd> adds;
    std::vector<std::string> expected;
    for (int i = 0; i < 60; ++i) {
        std::string number = i % 7 == 3 ? "t" + std::to_string(i) : std::to_string(13900000000 + i);
        if (i % 11 == 5) number = std::string(20, '1') + std::to_string(i); // too long to pack
        if (i % 13 == 7) number = "0" + std::to_string(i); // a leading zero is kept
        adds.push_back({number, TRankGroup::Ji3});
        expected.push_back(number);
    }
    Add(adds);
    Add(adds); // all again: counted, not listed
    EXPECT_EQ(Numbers(*FRanking), expected);
}

TEST_P(BothRankings, NumbersAreKeptExactly) {
    Add({{"0042", TRankGroup::Ji1},
         {"42", TRankGroup::Ji1},
         {"00000000000000", TRankGroup::Ji1},
         {"99999999999999", TRankGroup::Ji1},
         {"999999999999999", TRankGroup::Ji1}});
    EXPECT_EQ(Numbers(*FRanking), (std::vector<std::string>{"0042", "42", "00000000000000",
                                                            "99999999999999", "999999999999999"}));
}

TEST_P(BothRankings, EachRowNamesTheInputOfItsFirstOccurrence) {
    using enum TRankGroup;
    Add({{"13900000001", Ji1}, {"13900000002", Xiong}}, 0);
    Add({{"13900000002", Xiong}, {"13900000001", Ji1}}, 1); // only repeats
    Add({{"13900000003", Ji1}, {"y", InputMessage}, {"13900000002", Xiong}}, 2);
    const std::vector<TRow> rows = Rows(*FRanking);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].Number, "13900000001");
    EXPECT_EQ((std::pair{rows[0].File, rows[0].Count}),
              (std::pair<std::size_t, std::uint64_t>{0, 2}));
    EXPECT_EQ(rows[1].Number, "13900000003");
    EXPECT_EQ((std::pair{rows[1].File, rows[1].Line}),
              (std::pair<std::size_t, std::uint64_t>{2, 1}));
    EXPECT_EQ(rows[2].Number, "13900000002");
    EXPECT_EQ((std::pair{rows[2].File, rows[2].Count}),
              (std::pair<std::size_t, std::uint64_t>{0, 3}));
    EXPECT_EQ((std::pair{rows[3].File, rows[3].Line}),
              (std::pair<std::size_t, std::uint64_t>{2, 2}));
}

INSTANTIATE_TEST_SUITE_P(Ranking, BothRankings,
                         testing::Values(TRankingCase{"Full",
                                                      +[]() -> std::unique_ptr<IRanking> {
                                                          return std::make_unique<TFullRanking>();
                                                      }},
                                         TRankingCase{"TopWithRoomForAll",
                                                      +[]() -> std::unique_ptr<IRanking> {
                                                          return std::make_unique<TTopRanking>(
                                                              1000000);
                                                      }},
                                         TRankingCase{"Plain",
                                                      +[]() -> std::unique_ptr<IRanking> {
                                                          return std::make_unique<TPlainRanking>();
                                                      }}),
                         [](const testing::TestParamInfo<TRankingCase> &info) {
                             return std::string(info.param.Name);
                         });

// Groups of hundreds of thousands: numbers kept as keys fill more than one chunk of a group, also
// after a collapse has dropped repeats part of the way through, and texts fill more than the first
// table of texts. Everything must still be found, counted and in order.
TEST(FullRanking, GrowsWithoutLosingOrCountingWrong) {
    constexpr int Count = 900000;
    for (const auto &[collapseAt, threads] : std::vector<std::pair<std::uint64_t, unsigned>>{
             {500000, 1}, {std::uint64_t{1} << 26, 1}, {std::uint64_t{1} << 26, 2}}) {
        TFullRanking ranking(collapseAt);
        ranking.SetFinishThreads(threads);
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < Count; ++i)
                if (pass == 0 || i % 3 == 0) {
                    const long long number = 13000000000 + 7919LL * i;
                    // Even ones by their last four digits, odd ones as texts.
                    const auto id = static_cast<std::uint16_t>(i % 2 == 0 ? number % 10000 : 10001);
                    ranking.Add(std::to_string(number), id,
                                i % 2 == 0 ? TRankGroup::Ji5 : TRankGroup::Xiong, i + 1, 0);
                }
        ranking.Finish();
        EXPECT_EQ(ranking.Size(), static_cast<std::uint64_t>(Count)) << threads << " threads";
        std::uint64_t total = 0, last = 0, rows = 0;
        int previousGroup = -1;
        ranking.ForEach([&](const TRankedRow &row) {
            const long long i = (std::stoll(std::string(row.Number)) - 13000000000) / 7919;
            EXPECT_EQ(row.Count, i % 3 == 0 ? 2u : 1u) << row.Number;
            EXPECT_EQ(row.Line, static_cast<std::uint64_t>(i + 1));
            EXPECT_EQ(row.Rank, ++rows);
            const int group = static_cast<int>(i % 2);
            if (group == previousGroup) {
                EXPECT_GT(row.Line, last);
            }
            EXPECT_GE(group, previousGroup);
            previousGroup = group;
            last = row.Line;
            total += row.Count;
        });
        EXPECT_EQ(total, Count + (Count + 2) / 3);
    }
}

// On many threads the groups are collapsed at once within a bound on their scratch: a large group
// then takes several passes over its words, a stretch of its partitions each. The rows must be
// those of one thread's single pass, repeats and counts included.
TEST(FullRanking, CollapsingInPassesGivesTheSameRows) {
    std::mt19937_64 random(3);
    const auto fill = [&](TFullRanking &ranking) {
        random.seed(3);
        for (std::uint64_t i = 0; i < 400000; ++i) {
            // One group of most of the words, and nine small ones; a third of the words repeat.
            const std::uint64_t n = random() % 300000;
            const auto group = static_cast<TRankGroup>(i % 8 == 0 ? 1 + n % 9 : 0);
            const std::uint64_t key = 3000000000 + n * 7919 % 1000000000;
            ranking.AddNumber("1" + std::to_string(key), key, group, i + 1, 0);
        }
        ranking.Finish();
    };
    TFullRanking one;
    fill(one);
    const std::vector<TRow> expected = Rows(one);
    ASSERT_GT(expected.size(), 200000u);
    for (const unsigned threads : {3u, 10u}) {
        TFullRanking many;
        many.SetFinishThreads(threads);
        fill(many);
        EXPECT_EQ(Rows(many), expected) << threads << " threads";
        EXPECT_EQ(many.Size(), one.Size()) << threads << " threads";
    }
}

// Numbers read by their last four digits are keys of their own; anything else is kept as text.
// However the two mix and however early a group is collapsed, the rows must be those of the plain
// ranking.
TEST(FullRanking, EqualsAPlainMapWhateverIsCollapsedWhen) {
    std::mt19937_64 random(11);
    std::vector<std::string> pool;
    for (int i = 0; i < 1000; ++i) {
        const std::uint64_t n = 10000000000 + random() % 10000000000;
        const std::string digits = std::to_string(n);
        if (i % 10 == 7)
            pool.push_back(digits.substr(0, 10)); // a digit short
        else if (i % 10 == 8)
            pool.push_back("2" + digits.substr(1)); // not a "1"
        else if (i % 10 == 9)
            pool.push_back("13x" + std::to_string(i));
        else
            pool.push_back(digits);
    }
    pool.push_back("13888888888"); // a favoured number: its id is not its last four digits
    struct TGiven {
        std::string Number;
        std::uint16_t Id;
        TRankGroup Group;
        std::uint64_t Line;
        std::size_t File;
    };
    std::vector<TGiven> given;
    std::uint64_t line = 1;
    std::size_t file = 0;
    for (int i = 0; i < 5000; ++i) {
        // New numbers at first, on lines past 32 bits and in the third input; else mostly repeats,
        // as in the second input.
        const bool fresh = i < 1000 || (i >= 2000 && i < 2500) || i >= 4000;
        const std::size_t n = i == 5 ? pool.size() - 1 : random() % (fresh ? pool.size() : 100);
        const std::string &number = pool[n];
        std::uint64_t key = 0;
        const bool byLastFour = number.size() == 11 && number[0] == '1' &&
                                number != "13888888888" && number.find('x') == std::string::npos;
        if (byLastFour) key = std::stoull(number.substr(7));
        const auto id = static_cast<std::uint16_t>(byLastFour ? key : 10001 + n % 3);
        given.push_back(
            {number, id, static_cast<TRankGroup>(byLastFour ? key % 9 : 9), line, file});
        line += random() % 3;
        if (i == 2000) line = (std::uint64_t{1} << 32) - 3;
        if (i == 2999 || i == 3999) {
            ++file;
            line = 1;
        }
    }

    TPlainRanking plain;
    for (const TGiven &g : given)
        plain.Add(g.Number, g.Id, g.Group, g.Line, g.File);
    const std::vector<TRow> expected = Rows(plain);
    ASSERT_GT(expected.size(), 900u);

    // Counts kept aside from 2 or 3 on: every repeated number's count is.
    const std::uint64_t inWords = TFullRanking::MaxPlaces - 1;
    for (const auto &[collapseAt, countAside] :
         std::vector<std::pair<std::uint64_t, std::uint64_t>>{{1, 2},
                                                              {2, 3},
                                                              {5, inWords},
                                                              {64, 2},
                                                              {1000, 5},
                                                              {1u << 26, 2},
                                                              {1u << 26, inWords}}) {
        TFullRanking ranking(collapseAt, countAside);
        // Numbers read by their last four digits come both ways, as the command gives them or not.
        for (std::size_t i = 0; i < given.size(); ++i) {
            const TGiven &g = given[i];
            std::uint64_t key;
            if (i % 2 == 1 && ElevenDigitKey(g.Number, key) && key % 10000 == g.Id)
                ranking.AddNumber(g.Number, key, g.Group, g.Line, g.File);
            else
                ranking.Add(g.Number, g.Id, g.Group, g.Line, g.File);
        }
        EXPECT_EQ(Rows(ranking), expected)
            << "collapsed at " << collapseAt << ", counts aside from " << countAside;
        EXPECT_EQ(ranking.Size(), expected.size());
        // Span by span, as threads write them: the same rows, whatever the spans' size.
        for (const std::uint64_t spanRows : {1u, 3u, 64u, 100000u}) {
            std::vector<TRow> walked;
            const std::vector<TRowSpan> spans = ranking.Spans(spanRows);
            EXPECT_GE(spans.size(), std::min<std::size_t>(expected.size() / spanRows, 10))
                << spanRows;
            for (const TRowSpan &span : spans)
                ranking.ForEachIn(span, [&](const TRankedRow &r) {
                    walked.push_back(
                        TRow{r.Rank, std::string(r.Number), r.Count, r.ReadingId, r.File, r.Line});
                });
            EXPECT_EQ(walked, expected)
                << "spans of " << spanRows << ", collapsed at " << collapseAt;
        }
    }
}

// A number kept as its key is written back digit for digit, every digit in every place.
TEST(FullRanking, NumbersComeBackDigitForDigit) {
    std::vector<std::string> numbers = {"10000000000", "19999999999", "10000000001", "10000010000",
                                        "10099999999", "19900000000", "10909090909", "11234567890"};
    std::mt19937_64 random(13);
    for (int i = 0; i < 2000; ++i) {
        std::string number = "1";
        for (int d = 0; d < 10; ++d)
            number +=
                static_cast<char>('0' + random() % (i % 3 == 0 ? 2 : 10) * (i % 3 == 0 ? 9 : 1));
        numbers.push_back(number);
    }
    TFullRanking ranking;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        ranking.Add(numbers[i], static_cast<std::uint16_t>(std::stoi(numbers[i].substr(7))),
                    TRankGroup::Ji1, i + 1, 0);
    std::vector<std::string> expected;
    for (const std::string &number : numbers)
        if (std::find(expected.begin(), expected.end(), number) == expected.end())
            expected.push_back(number);
    EXPECT_EQ(Numbers(ranking), expected);
}

// Past a few thousand words a group is split by a hash into partitions. Keys that share most of
// their bits, or that are all one, must still be told apart and counted.
TEST(FullRanking, SortsLargeGroupsByEveryDigitOfTheKey) {
    std::mt19937 random(3);
    std::vector<std::vector<std::uint64_t>> cases(4);
    for (int i = 0; i < 6000; ++i)
        cases[0].push_back(random() % 2000 * 487);
    for (int i = 0; i < 5000; ++i)
        cases[1].push_back(i % 244 * 4096); // the same lowest 12 bits of the key
    for (int i = 0; i < 5000; ++i)
        cases[2].push_back(random() % 2 * 524288); // the same lowest 23 bits
    cases[3].assign(5000, 777);
    for (const std::vector<std::uint64_t> &prefixes : cases)
        for (std::uint64_t collapseAt : {4096u, 1u << 26}) {
            // Last four digits 1234 for all, so that all are keys with reading id 1234.
            TFullRanking ranking(collapseAt);
            std::map<std::uint64_t, std::uint64_t> counts;
            std::vector<std::uint64_t> firstOrder;
            for (std::size_t i = 0; i < prefixes.size(); ++i) {
                if (counts[prefixes[i]]++ == 0) firstOrder.push_back(prefixes[i]);
                ranking.Add(std::to_string(10000000000 + prefixes[i] * 10000 + 1234), 1234,
                            TRankGroup::Ji3, i + 1, 0);
            }
            const std::vector<TRow> rows = Rows(ranking);
            ASSERT_EQ(rows.size(), firstOrder.size());
            for (std::size_t i = 0; i < rows.size(); ++i) {
                EXPECT_EQ(rows[i].Number,
                          std::to_string(10000000000 + firstOrder[i] * 10000 + 1234));
                EXPECT_EQ(rows[i].Count, counts[firstOrder[i]]);
                EXPECT_EQ(rows[i].Id, 1234);
            }
        }
}

// The bounded ranking must list exactly what the full one lists first, counts and places
// included, however the good and the bad numbers and the repeats fall.
TEST(TopRanking, EqualsTheFirstKOfAFullRanking) {
    std::mt19937 random(7);
    for (int trial = 0; trial < 40; ++trial) {
        const int pool = 5 + trial * 7;
        std::vector<TAdd> adds;
        std::vector<TRankGroup> groupOf(static_cast<std::size_t>(pool));
        for (TRankGroup &g : groupOf)
            g = static_cast<TRankGroup>(random() % RankGroupCount);
        for (int i = 0; i < 400; ++i) {
            // Later numbers lean to better groups, so entries keep falling out of the top.
            const int n = static_cast<int>(random() % static_cast<unsigned>(pool));
            const std::string number =
                n % 9 == 4 ? "text" + std::to_string(n) : std::to_string(13900000000 + n);
            adds.push_back({number, groupOf[static_cast<std::size_t>(n)]});
        }
        std::vector<std::size_t> files(adds.size());
        for (std::size_t i = 0; i < adds.size(); ++i)
            files[i] = i * 3 / adds.size();
        TFullRanking full;
        for (std::size_t i = 0; i < adds.size(); ++i)
            full.Add(adds[i].Number, static_cast<std::uint16_t>(adds[i].Group), adds[i].Group,
                     i + 1, files[i]);
        const std::vector<TRow> all = Rows(full);
        for (std::uint64_t k : {1u, 2u, 3u, 5u, 8u, 20u, 100u, 1000u}) {
            TTopRanking top(k);
            for (std::size_t i = 0; i < adds.size(); ++i)
                top.Add(adds[i].Number, static_cast<std::uint16_t>(adds[i].Group), adds[i].Group,
                        i + 1, files[i]);
            const std::vector<TRow> first(
                all.begin(),
                all.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(k, all.size())));
            ASSERT_EQ(Rows(top), first) << "trial " << trial << ", K = " << k;
        }
    }
}

} // namespace
