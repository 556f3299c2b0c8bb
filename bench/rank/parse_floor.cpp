// The parse floor of the haoma-rank benchmark: splits a file into numbers and sums their last four
// digits on one core, the least any ranking of the file has to do. Prints the sum.
#include <cstdint>
#include <cstdio>
#include <memory>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    std::FILE *in = std::fopen(argv[1], "rb");
    if (!in) {
        std::perror(argv[1]);
        return 1;
    }
    constexpr std::size_t BlockSize = 1 << 20;
    const auto block = std::make_unique<unsigned char[]>(BlockSize);
    std::uint64_t sum = 0, numbers = 0;
    std::uint64_t value = 0; // the digits so far; only its last four count
    bool inNumber = false;
    for (std::size_t n; (n = std::fread(block.get(), 1, BlockSize, in)) > 0;) {
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned char c = block[i];
            const unsigned digit = c - unsigned{'0'};
            if (digit < 10) {
                value = value * 10 + digit;
                if (value >= 1'000'000'000'000'000) value %= 10000; // long runs stay exact
                inNumber = true;
            } else if (c != '-' && inNumber) {
                // Anything but a digit or a hyphen ends a number.
                sum += value % 10000;
                ++numbers;
                value = 0;
                inNumber = false;
            }
        }
    }
    if (inNumber) {
        sum += value % 10000;
        ++numbers;
    }
    std::fclose(in);
    std::printf("%llu numbers, their last four digits sum to %llu\n",
                static_cast<unsigned long long>(numbers), static_cast<unsigned long long>(sum));
    return 0;
}
