// The outcome of ReadNumber for each candidate, as an id, with its rank group and its output texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// Where an outcome ranks, best first.
enum class TRankGroup : std::uint8_t {
    Favoured,     ///< one of the built-in favoured numbers
    Ji5,          ///< 吉 ★★★★★
    Ji4,          ///< 吉 ★★★★
    Ji3,          ///< 吉 ★★★
    Ji2,          ///< 吉 ★★
    Ji1,          ///< 吉 ★
    JiDaiXiong,   ///< 吉带凶
    XiongDaiJi,   ///< 凶带吉
    Xiong,        ///< 凶
    InputMessage, ///< one of the three messages for input that cannot be read
};
inline constexpr std::size_t RankGroupCount = 10;

/// What an outcome id stands for, in UTF-8, ready for output.
struct TReadingView {
    TRankGroup Group = TRankGroup::InputMessage;
    bool Favoured = false;
    std::string Message; ///< empty for a reading
    std::string Nature, Verse1, Verse2, Stars;
    int StarCount = 0;
    int LastFour = -1; ///< value of the last four digits when the index was worked out, else -1
    int Index = -1;    ///< the reading index worked out from LastFour, else -1
};

/// Runs the reading and remembers its outcomes.
///
/// ReadNumber is a function of the typed bytes alone, and for 11 ASCII digits that begin with "1"
/// and are not a favoured number its outcome (less the number itself) depends only on the last
/// four digits. So such a number is read once per value of its last four digits, and every other
/// text is read each time: that keeps a list of millions of numbers fast without a second
/// reading of our own. The outcome id is that value (0 to 9999) or one of the message ids.
class TReadingCache {
public:
    static constexpr std::uint16_t FavouredId = 10000;
    static constexpr std::uint16_t WrongFormatId = 10001;
    static constexpr std::uint16_t NotDigitsId = 10002;
    static constexpr std::uint16_t IndexZeroId = 10003;
    static constexpr std::size_t IdCount = 10004;

    TReadingCache();

    /// Reads the typed text (code page 936 bytes, as the window hands them over).
    std::uint16_t Read(std::string_view typed);

    /// The group of an id that Read returned.
    TRankGroup Group(std::uint16_t id) const noexcept { return static_cast<TRankGroup>(FGroups[id]); }
    /// The texts of an id that Read returned.
    const TReadingView &View(std::uint16_t id) const { return FViews[FSlots[id]]; }

private:
    static constexpr std::uint8_t Unread = 0xFF;

    void Remember(std::uint16_t id, std::string_view typed, int lastFour);

    std::array<std::uint8_t, IdCount> FGroups;
    std::array<std::uint16_t, IdCount> FSlots;
    std::vector<TReadingView> FViews;
};
