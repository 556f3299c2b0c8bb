// The one place that prepares Qt WebEngine for this process; call it before the application object.
#pragma once

#include <QStringList>

/// Sets what the engine reads at its start: its sandbox is off only when the process runs as root
/// (the engine refuses to run as root otherwise), it fetches nothing on its own in the background,
/// the toolkit keeps no shader cache on disk, and OpenGL is used only where a GPU would draw it
/// (otherwise the toolkit starts without GL and the engine composites in software), unless the
/// user's environment already chose (QT_XCB_GL_INTEGRATION, QT_QUICK_BACKEND,
/// QTWEBENGINE_CHROMIUM_FLAGS).
void PrepareWebEngine();
/// The same with the GPU render nodes given (names as in /dev/dri), for tests.
void PrepareWebEngine(const QStringList &renderNodes);

/// The machine's GPU render nodes (renderD* in /dev/dri).
QStringList GpuRenderNodes();
/// Whether OpenGL would be drawn by software only: no render node, or software GL forced.
bool OnlySoftwareWouldRenderGL(const QStringList &renderNodes);
/// Whether the engine's view draws through the software scene graph (then it needs no GL surface,
/// and it can join a window that is already on screen without that window being re-created).
bool WebEngineRendersInSoftware();
