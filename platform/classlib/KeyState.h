// GetKeyState: whether a key is down, telling left and right Ctrl and Alt apart.
#pragma once

#include <functional>

/// The high bit (the result is negative) is set while the key is down. Generic VK_SHIFT,
/// VK_CONTROL and VK_MENU are down when either side is. States come from the Qt key events the
/// application has seen (an application-wide filter, see InstallKeyStateTracker) and the
/// modifiers Qt reports.
short GetKeyState(int vk);

/// Installs the application-wide filter that tracks key states from native key codes. Idempotent;
/// needs a QCoreApplication.
void InstallKeyStateTracker();

/// Replaces the key states for tests; an empty function restores the real ones.
void SetKeyStateSourceForTesting(std::function<short(int vk)> source);

class QKeyEvent;
/// Records one key event's key and modifiers. The tracker's filter does this for every key event;
/// the key pre-processing calls it first so the states are current when controls ask.
void TrackKeyEvent(const QKeyEvent &event);
