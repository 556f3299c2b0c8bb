// Writes a file of candidate numbers for the haoma-rank benchmark, the way people write them:
// mostly plain numbers, some with hyphens or spaces, repeats, typos, full-width digits and pairs.
// Prints the number of lines and of candidates.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

/// The number of line i, the same every time it is asked for, so a repeat needs no memory.
std::string NumberOf(std::uint64_t i) {
    std::uint64_t x = i * 0x9E3779B97F4A7C15u + 0x632BE59BD9B4E019u;
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9u;
    x ^= x >> 29;
    std::string number = "1";
    number += static_cast<char>('3' + x % 7);
    x /= 7;
    for (int k = 0; k < 9; ++k, x /= 10)
        number += static_cast<char>('0' + x % 10);
    return number;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FILE LINES\n", argv[0]);
        return 2;
    }
    std::FILE *out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    const std::uint64_t lines = std::strtoull(argv[2], nullptr, 10);
    std::mt19937_64 random(20240601);
    std::uniform_int_distribution<int> percent(0, 999);
    std::uint64_t candidates = 0;
    std::string line;
    for (std::uint64_t i = 0; i < lines; ++i) {
        const int roll = percent(random);
        std::string number = NumberOf(i);
        line.clear();
        if (roll < 70 && i > 0) { // a repeat of an earlier line's number
            line = NumberOf(std::uniform_int_distribution<std::uint64_t>(0, i - 1)(random));
        } else if (roll < 170) {
            line = number.substr(0, 3) + "-" + number.substr(3, 4) + "-" + number.substr(7);
        } else if (roll < 270) {
            line = number.substr(0, 3) + " " + number.substr(3, 4) + " " + number.substr(7);
        } else if (roll < 280) {
            line = number.substr(0, 10); // a digit short
        } else if (roll < 285) {
            line = number + "7"; // a digit too many
        } else if (roll < 290) {
            line = number.substr(0, 6) + "o" + number.substr(7); // a letter for a digit
        } else if (roll < 295) {
            line = number.substr(0, 10) + "\xEF\xBC\x98"; // the last digit full width
        } else if (roll < 300) {
            line = number + ", " + NumberOf(i + lines); // two on a line
            ++candidates;
        } else if (roll < 301) {
            line = "13888888888";
        } else {
            line = number;
        }
        ++candidates;
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), out);
    }
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    std::printf("%llu %llu\n", static_cast<unsigned long long>(lines),
                static_cast<unsigned long long>(candidates));
    return 0;
}
