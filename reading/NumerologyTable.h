// The fixed 81-entry numerology table behind the reading.
#pragma once

#include <array>
#include <string_view>

/// Entries numbered 1 to 81, as the reading index numbers them.
class TNumerologyTable {
public:
    static constexpr int Count = 81;

    /// Entry k, 1 <= k <= Count, unchanged.
    std::u16string_view operator[](int k) const noexcept {
        return FEntries[static_cast<std::size_t>(k - 1)];
    }

    const std::array<std::u16string_view, Count> &Entries() const noexcept { return FEntries; }

    std::array<std::u16string_view, Count> FEntries;
};

extern const TNumerologyTable NumerologyTable;
