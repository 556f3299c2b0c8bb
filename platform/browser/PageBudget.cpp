// The advert page's CPU budget and its bound on navigations of its own.
#include "platform/browser/PageBudget.h"

#include <algorithm>

bool TPageBudget::Sample(const TCpuSample &sample) {
    if (FLast) {
        const TCpuSample &last = *FLast;
        // A renderer that replaced the last one is counted from its start.
        double spent = sample.Renderer == last.Renderer
                           ? sample.RendererSeconds - last.RendererSeconds
                           : sample.RendererSeconds;
        spent = std::max(spent, 0.0) + std::max(sample.EngineSeconds - last.EngineSeconds, 0.0);
        if (!sample.PersonActed)
            spent += std::max(sample.MainThreadSeconds - last.MainThreadSeconds, 0.0);
        FSpent.push_back({sample.At, spent});
        FInWindow += spent;
    }
    FLast = sample;
    while (!FSpent.empty() && FSpent.front().At <= sample.At - FWindowMs) {
        FInWindow -= FSpent.front().Seconds;
        FSpent.pop_front();
    }
    // The sum is kept, not summed again: a rounding error below zero is no spending.
    FInWindow = std::max(FInWindow, 0.0);
    return FInWindow > CpuPerSecond * FWindowMs / 1000.0;
}

bool TSelfNavigationBound::Admit(std::int64_t now) {
    if (FGestureAt && now - *FGestureAt <= GestureLifetimeMs) return true;
    while (!FTimes.empty() && FTimes.front() <= now - FWindowMs)
        FTimes.pop_front();
    if (FTimes.size() >= std::size_t(MaxNavigations)) return false;
    FTimes.push_back(now);
    return true;
}
