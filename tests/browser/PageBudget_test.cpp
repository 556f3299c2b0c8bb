// The advert page's CPU budget and its bound on its own navigations, on samples and times given
// by the test.
#include "platform/browser/PageBudget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

namespace {

constexpr std::int64_t kSecond = 1000;
// The budget a second, and over the whole window.
constexpr double kBudget = TPageBudget::CpuPerSecond;
constexpr double kWindowBudget = kBudget * TPageBudget::WindowMs / kSecond;

// Feeds one sample a second from a start, each adding the given CPU-seconds to its renderer, the
// engine's threads and the main thread; the index of the sample that stopped the page, or -1.
struct TLoad {
    double Renderer = 0;
    double Engine = 0;
    double MainThread = 0;
    bool PersonActs = false;
};

class TFeeder {
public:
    TPageBudget Budget;
    TCpuSample Now{0, 100, 0.3, 0.5, 2.0, false}; // a renderer that has started, a main thread
                                                  // that has shown the window

    TFeeder() { Budget.Sample(Now); }

    int Run(const TLoad &load, int seconds) {
        for (int i = 0; i < seconds; ++i) {
            Now.At += kSecond;
            Now.RendererSeconds += load.Renderer;
            Now.EngineSeconds += load.Engine;
            Now.MainThreadSeconds += load.MainThread;
            Now.PersonActed = load.PersonActs;
            if (Budget.Sample(Now)) return i;
        }
        return -1;
    }
};

struct TBudgetCase {
    const char *Name;
    TLoad Load;
    int StoppedAfter; // samples until the stop, or -1 for none in a minute
};

void PrintTo(const TBudgetCase &c, std::ostream *out) {
    *out << c.Name;
}

class PageBudgetCases : public testing::TestWithParam<TBudgetCase> {};

TEST_P(PageBudgetCases, StopsOnlyAPageThatSpendsPastItsBudgetOverTheWindow) {
    TFeeder feeder;
    EXPECT_EQ(feeder.Run(GetParam().Load, 60), GetParam().StoppedAfter);
}

// Loads in multiples of the budget; a sample a second, ten in the window.
INSTANTIATE_TEST_SUITE_P(
    Loads, PageBudgetCases,
    testing::Values(
        TBudgetCase{"Idle", {0.0, 0.0, 0.0, false}, -1},
        TBudgetCase{"JustUnderInTheRenderer", {0.96 * kBudget, 0.0, 0.0, false}, -1},
        TBudgetCase{
            "JustUnderSpreadOverAll", {0.32 * kBudget, 0.32 * kBudget, 0.32 * kBudget, false}, -1},
        // 1.2 times the budget passes the window's on the ninth sample.
        TBudgetCase{"JustOverInTheRenderer", {1.2 * kBudget, 0.0, 0.0, false}, 8},
        TBudgetCase{"JustOverInTheEngine", {0.0, 1.2 * kBudget, 0.0, false}, 8},
        TBudgetCase{"JustOverInTheMainThread", {0.0, 0.0, 1.2 * kBudget, false}, 8},
        TBudgetCase{
            "JustOverSpreadOverAll", {0.4 * kBudget, 0.4 * kBudget, 0.4 * kBudget, false}, 8},
        // Twice, on the sixth; eight times, on the second.
        TBudgetCase{"TwiceTheBudget", {2 * kBudget, 0.0, 0.0, false}, 5},
        TBudgetCase{"EightTimesTheBudget", {8 * kBudget, 0.0, 0.0, false}, 1},
        // While the person types, the main thread is the person's; the rest still counts.
        TBudgetCase{"PersonTypingMainThreadBusy", {0.0, 0.0, 2 * kBudget, true}, -1},
        TBudgetCase{"PersonTypingRendererBusy", {2 * kBudget, 0.0, 2 * kBudget, true}, 5}),
    [](const testing::TestParamInfo<TBudgetCase> &info) { return info.param.Name; });

TEST(PageBudget, AShortBurstAtTheStartIsAveragedOverTheWindow) {
    TFeeder feeder;
    // Two seconds of a full core (a page that lays itself out and decodes its images), then
    // quiet: 2 CPU-seconds in any ten, under the budget.
    ASSERT_LT(2.0, kWindowBudget);
    EXPECT_EQ(feeder.Run({1.0, 0.0, 0.0, false}, 2), -1);
    EXPECT_EQ(feeder.Run({0.02, 0.0, 0.0, false}, 60), -1);
    EXPECT_LT(feeder.Budget.SpentInWindow(), 0.25);
}

TEST(PageBudget, BurstsFurtherApartThanTheWindowNeverAddUp) {
    TFeeder feeder;
    // Each burst is most of the window's budget in one second.
    const TLoad burst{0.6 * kWindowBudget, 0.0, 0.0, false};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(feeder.Run(burst, 1), -1);
        EXPECT_EQ(feeder.Run({0.0, 0.0, 0.0, false}, 10), -1);
    }
    // The same bursts closer together are past the budget.
    EXPECT_EQ(feeder.Run(burst, 1), -1);
    EXPECT_EQ(feeder.Run({0.0, 0.0, 0.0, false}, 3), -1);
    EXPECT_EQ(feeder.Run(burst, 1), 0);
}

TEST(PageBudget, ARendererThatReplacesAnotherCountsFromItsStart) {
    TFeeder feeder;
    // Each second a new renderer that has spent twice the budget's second; its count is not the
    // difference from the one before (which would be nothing).
    int stoppedAt = -1;
    for (int i = 0; i < 20 && stoppedAt < 0; ++i) {
        feeder.Now.At += kSecond;
        feeder.Now.Renderer += 1;
        feeder.Now.RendererSeconds = 2 * kBudget;
        if (feeder.Budget.Sample(feeder.Now)) stoppedAt = i;
    }
    EXPECT_EQ(stoppedAt, 5);
}

TEST(PageBudget, ASampleThatComesLateCountsAllItsCpu) {
    TFeeder feeder;
    // The sampler was held up for five seconds while the renderer spun on more than one core.
    feeder.Now.At += 5 * kSecond;
    feeder.Now.RendererSeconds += 1.2 * kWindowBudget;
    EXPECT_TRUE(feeder.Budget.Sample(feeder.Now));
}

TEST(PageBudget, AShorterWindowKeepsTheBudgetASecond) {
    // A fifth of the window, sampled five times as often: the same loads stop on the same
    // sample as in the real window (JustUnderInTheRenderer, JustOverInTheRenderer above).
    constexpr std::int64_t window = TPageBudget::WindowMs / 5, every = kSecond / 5;
    auto stoppedAt = [](double cpuPerSecond) {
        TPageBudget budget(window);
        TCpuSample now{0, 100, 0.3, 0.5, 2.0, false};
        budget.Sample(now);
        for (int i = 0; i < 300; ++i) {
            now.At += every;
            now.RendererSeconds += cpuPerSecond * every / kSecond;
            if (budget.Sample(now)) return i;
        }
        return -1;
    };
    EXPECT_EQ(stoppedAt(0.96 * kBudget), -1);
    EXPECT_EQ(stoppedAt(1.2 * kBudget), 8);
}

TEST(PageBudget, TheFirstSampleIsOnlyWhereCountingStarts) {
    // What the processes spent before the page's budget began (starting the engine) is not the
    // page's.
    TPageBudget budget;
    EXPECT_FALSE(budget.Sample({0, 100, 50.0, 50.0, 50.0, false}));
    EXPECT_FALSE(budget.Sample({kSecond, 100, 50.0, 50.0, 50.0, false}));
    EXPECT_EQ(budget.SpentInWindow(), 0.0);
}

TEST(SelfNavigationBound, AFewInTenSecondsThenNone) {
    TSelfNavigationBound bound;
    std::int64_t now = 1000;
    for (int i = 0; i < TSelfNavigationBound::MaxNavigations; ++i)
        EXPECT_TRUE(bound.Admit(now += 10)) << i;
    EXPECT_FALSE(bound.Admit(now += 10));
}

TEST(SelfNavigationBound, ARefreshEveryFewSecondsGoesOnForEver) {
    TSelfNavigationBound bound;
    const std::int64_t every =
        TSelfNavigationBound::WindowMs / TSelfNavigationBound::MaxNavigations;
    for (std::int64_t now = 0; now < 3600 * kSecond; now += every)
        ASSERT_TRUE(bound.Admit(now)) << now;
    // A little faster is past the bound within a window.
    TSelfNavigationBound faster;
    bool refused = false;
    for (std::int64_t now = 0; now < TSelfNavigationBound::WindowMs && !refused; now += every - 100)
        refused = !faster.Admit(now);
    EXPECT_TRUE(refused);
}

TEST(SelfNavigationBound, AShorterWindowHoldsAsMany) {
    constexpr std::int64_t window = TSelfNavigationBound::WindowMs / 5;
    TSelfNavigationBound bound(window);
    std::int64_t now = 1000;
    for (int i = 0; i < TSelfNavigationBound::MaxNavigations; ++i)
        EXPECT_TRUE(bound.Admit(now += 10)) << i;
    EXPECT_FALSE(bound.Admit(now += 10));
    // Past the shorter window, the page's navigations are admitted again.
    EXPECT_TRUE(bound.Admit(now += window));
}

TEST(SelfNavigationBound, NavigationsSoonAfterThePersonsInputAreThePersons) {
    TSelfNavigationBound bound;
    std::int64_t now = 1000;
    bound.Gesture(now);
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(bound.Admit(now += 10));
    // Once the input is old, the page's own navigations are counted again.
    now += TSelfNavigationBound::GestureLifetimeMs;
    for (int i = 0; i < TSelfNavigationBound::MaxNavigations; ++i)
        EXPECT_TRUE(bound.Admit(now += 10)) << i;
    EXPECT_FALSE(bound.Admit(now += 10));
}

} // namespace
