// The reading cache: each outcome read once by ReadNumber, turned into its group and UTF-8 texts.
#include "tools/rank/ReadingCache.h"

#include "platform/text/AnsiString.h"
#include "reading/ReadNumber.h"
#include "tools/rank/Utf8Text.h"

#include <stdexcept>

namespace {

// The message is tested before the nature, since a favoured number and unreadable input both carry
// one. A nature that matches neither 吉 nor the two mixed forms ends as Xiong.
TRankGroup GroupOf(const TReadingOutcome &outcome) {
    if (outcome.Message == ReadingMessages::Favoured) return TRankGroup::Favoured;
    if (!outcome.Message.empty()) return TRankGroup::InputMessage;
    if (outcome.Nature == u"吉") {
        // Counts UTF-16 units, one per ★. The groups run from best to worst, so more stars means a
        // smaller value: three stars give 5 - 2 = 3, which is Ji3. The result stays within the Ji
        // groups only for 1 to 5 stars.
        const auto stars = static_cast<int>(outcome.Stars.size());
        return static_cast<TRankGroup>(static_cast<int>(TRankGroup::Ji1) - (stars - 1));
    }
    if (outcome.Nature == u"吉带凶") return TRankGroup::JiDaiXiong;
    if (outcome.Nature == u"凶带吉") return TRankGroup::XiongDaiJi;
    return TRankGroup::Xiong;
}

std::uint16_t MessageId(std::string_view message) {
    if (message == ReadingMessages::Favoured) return TReadingCache::FavouredId;
    if (message == ReadingMessages::WrongFormat) return TReadingCache::WrongFormatId;
    if (message == ReadingMessages::NotDigits) return TReadingCache::NotDigitsId;
    if (message == ReadingMessages::IndexZero) return TReadingCache::IndexZeroId;
    throw std::logic_error("ReadNumber gave a message the ranking does not know");
}

} // namespace

TReadingCache::TReadingCache() {
    // Unread (0xFF) lies outside the group values 0 to 9. A slot means nothing while its group is
    // Unread, so the zeros below are mere filler.
    FGroups.fill(Unread);
    FSlots.fill(0);
    for (std::size_t i = 0; i < FavouredNumbers.size(); ++i)
        if (!ElevenDigitKey(FavouredNumbers[i], FFavouredKeys[i]))
            throw std::logic_error("a favoured number is not 11 digits that begin with 1");
        else
            FFavouredLastFour[i] = static_cast<unsigned>(FFavouredKeys[i] % 10000);
}

std::uint16_t TReadingCache::ReadOther(std::string_view typed) {
    const TReadingOutcome outcome = ReadNumber(typed);
    if (outcome.Message.empty())
        throw std::logic_error("ReadNumber read a number the ranking would not");
    const std::uint16_t id = MessageId(outcome.Message);
    // Each call reads the text, but only the first text per message id is kept. The -1 leaves
    // LastFour and Index unset.
    if (FGroups[id] == Unread) Remember(id, typed, -1);
    return id;
}

// Call this only for an unread id, or a second view is added. Adding a view may move FViews, so a
// reference from View may not outlive a later Read or Absorb.
void TReadingCache::Remember(std::uint16_t id, std::string_view typed, int lastFour) {
    const TReadingOutcome outcome = ReadNumber(typed);
    TReadingView view;
    view.Group = GroupOf(outcome);
    view.Favoured = view.Group == TRankGroup::Favoured;
    view.Message = Utf16ToUtf8(FromAnsi(outcome.Message));
    view.Nature = Utf16ToUtf8(outcome.Nature);
    view.Verse1 = Utf16ToUtf8(outcome.Verse1);
    view.Verse2 = Utf16ToUtf8(outcome.Verse2);
    view.Stars = Utf16ToUtf8(outcome.Stars);
    view.StarCount = static_cast<int>(outcome.Stars.size());
    // Zero counts as a value here: it stands for the digits 0000.
    if (lastFour >= 0) {
        view.LastFour = lastFour;
        view.Index = ReadingIndex(lastFour);
    }
    FGroups[id] = static_cast<std::uint8_t>(view.Group);
    // The slot is the size before the push, hence the index of the new view.
    FSlots[id] = static_cast<std::uint16_t>(FViews.size());
    FViews.push_back(std::move(view));
}

void TReadingCache::Absorb(const TReadingCache &other) {
    for (std::size_t id = 0; id < IdCount; ++id) {
        if (FGroups[id] != Unread || other.FGroups[id] == Unread) continue;
        FGroups[id] = other.FGroups[id];
        // Ids mean the same in both caches but slots follow the order of reading, so the view is
        // copied and gets a new slot here.
        FSlots[id] = static_cast<std::uint16_t>(FViews.size());
        FViews.push_back(other.View(static_cast<std::uint16_t>(id)));
    }
}
