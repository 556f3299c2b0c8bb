// The advert page's CPU budget and its bound on navigations of its own: plain rules on samples
// and times, free of the engine, so that each can be tested alone.
//
// The advert is a page the person never chose, so it may not keep a core (or four) busy for as
// long as the window is open. What it costs is the CPU of its renderer process and the work the
// engine's browser side does for it in our own process. Of our process, the engine's threads
// count always; the main thread runs the engine's browser side and paints the page's frames, but
// it also runs the window, so it counts only in the moments when the person gave the program no
// input: someone typing in the window never spends the advert's budget.
//
// Measured under Xvfb, each page alone in a 300x197 view, CPU-seconds a minute, renderer + main
// process, composited in software (where there is no GPU) and through OpenGL on Mesa's software
// rasteriser (the dearest way the engine has to composite):
//                                                   software      OpenGL on llvmpipe
//   468x60 GIF banner at 10 frames a second         0.7 +  0.9    0.8 +  2.9
//   small CSS animation (a pulsing 40 px badge)     1.1 +  1.9    1.2 + 13.0
//   an idle page                                    0.0 +  0.2    0.1 +  0.3
//   heavy CSS animation (60 blurred spinning boxes) 0.9 + 56.6    1.0 + 57.5
//   busy animation frames                            53 +  1.9     54 + 12.3
//   spin loop                                        60 +  0.7
//   four spinning workers                           239 +  0.2
// The budget, half a core (30 CPU-seconds a minute) averaged over ten seconds, is twice what the
// small animation costs on the dearest way and ten times what it costs in software, and half
// the cheapest hostile page: a spin loop is stopped within about five seconds, four workers
// within two.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

/// What the page has cost so far at one moment, as the engine's sampler reads it: CPU-seconds
/// since each process or thread started.
struct TCpuSample {
    std::int64_t At = 0;          ///< milliseconds on a steady clock
    std::int64_t Renderer = 0;    ///< the page's renderer process (0 while it has none)
    double RendererSeconds = 0;   ///< that renderer's CPU
    double EngineSeconds = 0;     ///< our process less its main thread: the engine's threads
    double MainThreadSeconds = 0; ///< our main thread
    bool PersonActed = false;     ///< the person gave the program input since the last sample
};

/// The page's CPU, averaged over a window of time, against its budget.
class TPageBudget {
public:
    /// The window the CPU is averaged over.
    static constexpr std::int64_t WindowMs = 10000;
    /// CPU-seconds a second the page may spend, on average over the window.
    static constexpr double CpuPerSecond = 0.5;

    /// A window other than WindowMs is for tests that cannot wait for the real one.
    explicit TPageBudget(std::int64_t windowMs = WindowMs) : FWindowMs(windowMs) {}

    /// Takes a sample (in the order taken); true once the CPU the page spent in the last window
    /// is past its budget.
    bool Sample(const TCpuSample &sample);
    /// CPU-seconds spent in the last window, as of the last sample.
    double SpentInWindow() const { return FInWindow; }

private:
    struct TSpent {
        std::int64_t At;
        double Seconds;
    };
    std::int64_t FWindowMs;
    std::optional<TCpuSample> FLast;
    std::deque<TSpent> FSpent;
    double FInWindow = 0;
};

/// Navigations the page starts itself (a refresh, a reload, a script that sets its address) with
/// no input from the person before them: a few in any ten seconds, and past that, none.
class TSelfNavigationBound {
public:
    static constexpr int MaxNavigations = 5;
    static constexpr std::int64_t WindowMs = 10000;
    /// How long after the person's input a navigation is the person's doing.
    static constexpr std::int64_t GestureLifetimeMs = 5000;

    /// A window other than WindowMs is for tests that cannot wait for the real one.
    explicit TSelfNavigationBound(std::int64_t windowMs = WindowMs) : FWindowMs(windowMs) {}

    /// A mouse button or key went down on the page.
    void Gesture(std::int64_t now) { FGestureAt = now; }
    /// A navigation of the page's own at now; false once it is past the bound.
    bool Admit(std::int64_t now);

private:
    std::int64_t FWindowMs;
    std::optional<std::int64_t> FGestureAt;
    std::deque<std::int64_t> FTimes;
};
