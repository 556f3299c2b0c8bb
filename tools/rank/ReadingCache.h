// The outcome of ReadNumber for each candidate, as an id, with its rank group and its output texts.
#pragma once

#include "tools/rank/AsciiDigits.h"

#include <array>
#include <cstdint>
#include <cstring>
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

#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
/// Whether the ten bytes after text[0] are ASCII digits, eight and two at once; head and tail get
/// those bytes.
inline bool TenDigitsAfterFirst(const char *text, std::uint64_t &head, std::uint16_t &tail) {
    std::memcpy(&head, text + 1, 8);
    std::memcpy(&tail, text + 9, 2);
    // The two bytes of the tail, above them six that are digits.
    const std::uint64_t padded = tail | (std::uint64_t{0x303030303030} << 16);
    return (NonDigitBytes(head) | NonDigitBytes(padded)) == 0;
}
#endif

/// For 11 ASCII digits that begin with "1": the value of the ten after the "1". False for any
/// other text. Nearly every candidate is such a number, so this is eight digits at a time.
inline bool ElevenDigitKey(std::string_view text, std::uint64_t &key) noexcept {
    if (text.size() != 11 || text[0] != '1') return false;
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::uint64_t head;
    std::uint16_t tail;
    if (!TenDigitsAfterFirst(text.data(), head, tail)) return false;
    constexpr std::uint64_t Threes = 0x3030303030303030u;
    // Pairs, then fours, then all eight; the first byte is the highest digit.
    std::uint64_t x = head - Threes;
    x = x * 10 + (x >> 8);
    x = ((x & 0x000000FF000000FFu) * (100 + (1000000ull << 32)) +
         ((x >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32))) >>
        32;
    key =
        x * 100 + static_cast<unsigned>(text[9] - '0') * 10 + static_cast<unsigned>(text[10] - '0');
    return true;
#else
    std::uint64_t value = 0;
    for (std::size_t i = 1; i < 11; ++i) {
        const auto digit = static_cast<unsigned>(text[i] - '0');
        if (digit > 9) return false;
        value = value * 10 + digit;
    }
    key = value;
    return true;
#endif
}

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

    static constexpr std::uint64_t NoKey = ~std::uint64_t{0};

    /// Reads the typed text (code page 936 bytes, as the window hands them over). When it is read
    /// by its last four digits, key gets the value from ElevenDigitKey, else NoKey.
    std::uint16_t Read(std::string_view typed, std::uint64_t &key) {
        if (ByLastFour(typed, key)) {
            const auto id = static_cast<std::uint16_t>(key % 10000);
            if (FGroups[id] == Unread) Remember(id, typed, id);
            return id;
        }
        key = NoKey;
        return ReadOther(typed);
    }
    std::uint16_t Read(std::string_view typed) {
        std::uint64_t key;
        return Read(typed, key);
    }

    /// Whether Read reads the typed text by its last four digits (its id is then key % 10000);
    /// key gets the value from ElevenDigitKey.
    bool ByLastFour(std::string_view typed, std::uint64_t &key) const noexcept {
        return ElevenDigitKey(typed, key) && key != FFavouredKeys[0] && key != FFavouredKeys[1];
    }

    /// A group that Read's for typed, which is ASCII digits alone, is no better than, known
    /// without reading it: its group when typed is read by its last four digits and that value
    /// has been read, else Favoured (the best). A caller that only wants groups up to some limit
    /// drops typed when this is past it.
    TRankGroup GroupAtLeastOfDigits(std::string_view typed) const noexcept {
        if (typed.size() != 11 || typed[0] != '1') return TRankGroup::Favoured;
        unsigned lastFour;
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // The last four digits as pairs, then both pairs.
        std::uint32_t x;
        std::memcpy(&x, typed.data() + 7, 4);
        x -= 0x30303030u;
        x = x * 10 + (x >> 8);
        lastFour = (x & 0xFF) * 100 + ((x >> 16) & 0xFF);
#else
        lastFour = static_cast<unsigned>(typed[7] - '0') * 1000 +
                   static_cast<unsigned>(typed[8] - '0') * 100 +
                   static_cast<unsigned>(typed[9] - '0') * 10 +
                   static_cast<unsigned>(typed[10] - '0');
#endif
        if (lastFour == FFavouredLastFour[0] || lastFour == FFavouredLastFour[1] ||
            FGroups[lastFour] == Unread)
            return TRankGroup::Favoured;
        return static_cast<TRankGroup>(FGroups[lastFour]);
    }

    /// Takes in the outcomes that another cache has read and this one has not, so that this one
    /// gives the texts of every id either returned.
    void Absorb(const TReadingCache &other);

    /// The group of an id that Read returned.
    TRankGroup Group(std::uint16_t id) const noexcept {
        return static_cast<TRankGroup>(FGroups[id]);
    }
    /// The texts of an id that Read returned.
    const TReadingView &View(std::uint16_t id) const {
        return FViews[FSlots[id]];
    }

private:
    static constexpr std::uint8_t Unread = 0xFF;

    std::uint16_t ReadOther(std::string_view typed);
    void Remember(std::uint16_t id, std::string_view typed, int lastFour);

    std::array<std::uint64_t, 2> FFavouredKeys{};
    std::array<unsigned, 2> FFavouredLastFour{}; // of the favoured numbers: read otherwise

    std::array<std::uint8_t, IdCount> FGroups;
    std::array<std::uint16_t, IdCount> FSlots;
    std::vector<TReadingView> FViews;
};
