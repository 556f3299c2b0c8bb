// The reading cache gives what ReadNumber gives, and ranks each outcome in its group.
#include "tools/rank/ReadingCache.h"
#include "tools/rank/Utf8Text.h"

#include "platform/text/AnsiString.h"
#include "reading/ReadNumber.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

void ExpectSameAsReadNumber(TReadingCache &cache, const std::string &typed) {
    const TReadingOutcome outcome = ReadNumber(typed);
    const TReadingView &view = cache.View(cache.Read(typed));
    EXPECT_EQ(view.Message, Utf16ToUtf8(FromAnsi(outcome.Message))) << typed;
    EXPECT_EQ(view.Nature, Utf16ToUtf8(outcome.Nature)) << typed;
    EXPECT_EQ(view.Verse1, Utf16ToUtf8(outcome.Verse1)) << typed;
    EXPECT_EQ(view.Verse2, Utf16ToUtf8(outcome.Verse2)) << typed;
    EXPECT_EQ(view.Stars, Utf16ToUtf8(outcome.Stars)) << typed;
}

// The cache reads each last-four value once: every number must still get its own outcome.
TEST(ReadingCache, EveryLastFourGivesWhatReadNumberGivesForEveryPrefix) {
    TReadingCache cache;
    for (const char *prefix : {"1380000", "1999999", "1012345"}) {
        for (int n = 0; n <= 9999; ++n) {
            char typed[16];
            std::snprintf(typed, sizeof typed, "%s%04d", prefix, n);
            ExpectSameAsReadNumber(cache, typed);
        }
    }
}

// Eight bytes are tested at once: a byte just outside '0' to '9', or one whose adding would carry
// into the next, must be found in every place, and the value must be that of the digits.
TEST(ReadingCache, ElevenDigitKeyTakesOnlyElevenDigitsThatBeginWithOne) {
    std::uint64_t key = 0;
    ASSERT_TRUE(ElevenDigitKey("13812345678", key));
    EXPECT_EQ(key, 3812345678u);
    ASSERT_TRUE(ElevenDigitKey("10000000000", key));
    EXPECT_EQ(key, 0u);
    ASSERT_TRUE(ElevenDigitKey("19999999999", key));
    EXPECT_EQ(key, 9999999999u);
    for (const char *text : {"", "1", "1381234567", "138123456789", "23812345678", "03812345678"})
        EXPECT_FALSE(ElevenDigitKey(text, key)) << text;
    for (std::size_t at = 1; at < 11; ++at)
        for (const char bad : {'/', ':', ' ', '\0', '\xFA', '\xFF', '\xC0', 'a'}) {
            std::string text = "19999999999";
            text[at] = bad;
            EXPECT_FALSE(ElevenDigitKey(text, key))
                << "byte " << int(static_cast<unsigned char>(bad)) << " at " << at;
        }
}

// A caller drops a candidate whose GroupAtLeastOfDigits is past what it takes, unread: so it may
// give only a group read before for the same last four digits, and the best group for any other
// digits.
TEST(ReadingCache, GroupAtLeastOfDigitsIsAGroupReadBeforeOrTheBest) {
    TReadingCache cache;
    EXPECT_EQ(cache.GroupAtLeastOfDigits("13900000073"), TRankGroup::Favoured) << "not read yet";
    for (int n = 0; n <= 9999; ++n) {
        char typed[16], other[16];
        std::snprintf(typed, sizeof typed, "1380000%04d", n);
        std::snprintf(other, sizeof other, "1999999%04d", n);
        const TRankGroup read = cache.Group(cache.Read(typed));
        // The last four digits of a favoured number could be that number: not known unread.
        const bool favouredValue =
            std::string_view(typed).ends_with(FavouredNumbers[0].substr(7)) ||
            std::string_view(typed).ends_with(FavouredNumbers[1].substr(7));
        const TRankGroup group = favouredValue ? TRankGroup::Favoured : read;
        EXPECT_EQ(cache.GroupAtLeastOfDigits(other), group) << other;
        EXPECT_EQ(cache.GroupAtLeastOfDigits(typed), group) << typed;
    }
    for (const std::string_view typed :
         {FavouredNumbers[0], FavouredNumbers[1], std::string_view(),
          std::string_view("1390000073"), std::string_view("139000000073"),
          std::string_view("23900000073"), std::string_view("03900000073"),
          std::string_view("99900000073")})
        EXPECT_EQ(cache.GroupAtLeastOfDigits(typed), TRankGroup::Favoured) << typed;
}

TEST(ReadingCache, TextsOutsideTheCacheAreReadEachTime) {
    TReadingCache cache;
    for (const std::string &typed :
         {std::string(FavouredNumbers[0]), std::string(FavouredNumbers[1]), std::string(),
          std::string("1"), std::string("23800005678"), std::string("1380000567a"),
          std::string("138000056789"), "1" + std::string(8, '0') + ToAnsi(u"１"),
          "1" + std::string(9, '0') + ToAnsi(u"１"), ToAnsi(u"１３８００００５６７８")})
        ExpectSameAsReadNumber(cache, typed);
}

TEST(ReadingCache, MessagesHaveTheirIds) {
    TReadingCache cache;
    EXPECT_EQ(cache.Read(FavouredNumbers[0]), TReadingCache::FavouredId);
    EXPECT_EQ(cache.Read(FavouredNumbers[1]), TReadingCache::FavouredId);
    EXPECT_EQ(cache.Read("1380000567"), TReadingCache::WrongFormatId);
    EXPECT_EQ(cache.Read("1380000567x"), TReadingCache::NotDigitsId);
    // Index zero is worked out from the last four digits, so it keeps them for the working.
    const std::uint16_t zero = cache.Read("13800000080");
    EXPECT_EQ(cache.View(zero).Message, "此号无法识别!");
    EXPECT_EQ(cache.View(zero).LastFour, 80);
    EXPECT_EQ(cache.View(zero).Index, 0);
    EXPECT_EQ(cache.Group(zero), TRankGroup::InputMessage);
    EXPECT_TRUE(cache.View(TReadingCache::FavouredId).Favoured);
    EXPECT_EQ(cache.View(TReadingCache::FavouredId).LastFour, -1);
}

struct TGroupCase {
    const char *LastFour;
    TRankGroup Group;
    int Stars;
};

// What ctest lists for a case.
void PrintTo(const TGroupCase &c, std::ostream *out) {
    *out << "1390000" << c.LastFour << " in group " << static_cast<int>(c.Group) << " with "
         << c.Stars << " stars";
}

class GroupCases : public testing::TestWithParam<TGroupCase> {};

TEST_P(GroupCases, RankByNatureThenStars) {
    TReadingCache cache;
    const std::uint16_t id = cache.Read(std::string("1390000") + GetParam().LastFour);
    EXPECT_EQ(cache.Group(id), GetParam().Group);
    EXPECT_EQ(cache.View(id).StarCount, GetParam().Stars);
    EXPECT_EQ(cache.View(id).LastFour, std::stoi(GetParam().LastFour));
}

// Rows of the reading's own table of readings.
INSTANTIATE_TEST_SUITE_P(ReadingCache, GroupCases,
                         testing::Values(TGroupCase{"0073", TRankGroup::Ji5, 5},
                                         TGroupCase{"0063", TRankGroup::Ji4, 4},
                                         TGroupCase{"0041", TRankGroup::Ji3, 3},
                                         TGroupCase{"0021", TRankGroup::Ji2, 2},
                                         TGroupCase{"0001", TRankGroup::Ji1, 1},
                                         TGroupCase{"0040", TRankGroup::JiDaiXiong, 2},
                                         TGroupCase{"5678", TRankGroup::JiDaiXiong, 2},
                                         TGroupCase{"0027", TRankGroup::XiongDaiJi, 1},
                                         TGroupCase{"0020", TRankGroup::Xiong, 1},
                                         TGroupCase{"9999", TRankGroup::Xiong, 1},
                                         TGroupCase{"0000", TRankGroup::InputMessage, 0}),
                         [](const testing::TestParamInfo<TGroupCase> &info) {
                             return std::string("LastFour") + info.param.LastFour;
                         });

} // namespace
