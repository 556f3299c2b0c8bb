// The one place that prepares Qt WebEngine for this process; call it before the application object.
#pragma once

/// Sets what the engine reads at its start: its sandbox is off only when the process runs as root
/// (the engine refuses to run as root otherwise), it fetches nothing on its own in the background,
/// and the OpenGL contexts are shared as the engine requires.
void PrepareWebEngine();
