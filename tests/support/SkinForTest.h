// Tests: a skin file read whole, as the skin component stores it, and the skinned frame a window
// holds.
#pragma once

#include "platform/classlib/Forms.h"
#include "platform/skin/SkinData.h"
#include "platform/skin/SkinFormat.h"
#include "platform/skin/SkinFrame.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

/// The bytes of the file at `path`; empty when it cannot be read.
inline std::string ReadWholeFile(const char *path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The skin file at `path` as the stream a skin component stores and loads.
inline std::vector<std::uint8_t> SkinFileStream(const char *path) {
    return MakeSkinStream(ReadWholeFile(path));
}

/// How many skinned frames `window` holds as its direct children.
inline int FrameCount(const QWidget *window) {
    int count = 0;
    for (const QObject *child : window->children())
        count += dynamic_cast<const TSkinFrame *>(child) != nullptr;
    return count;
}

/// The one skinned frame of `window`; null when it has none or more than one.
inline TSkinFrame *FrameOf(const QWidget *window) {
    TSkinFrame *found = nullptr;
    for (QObject *child : window->children())
        if (auto *frame = dynamic_cast<TSkinFrame *>(child)) {
            if (found) return nullptr; // more than one frame
            found = frame;
        }
    return found;
}

/// Asks `widget` for its context menu as a right click at `at` does; the menu that popped up, or
/// null.
inline QMenu *OpenContextMenu(QWidget *widget, QPoint at) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

/// Once the event loop runs (in the modal message box that `context`'s test opens next), waits for
/// the box to come up skinned and hands it to `look`. Whatever is seen, the box is closed in the
/// end, so that the call that showed it returns.
template <typename TLook> void OnSkinnedMessageBox(QObject *context, TLook look) {
    QTimer::singleShot(0, context, [look] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        auto *box = dynamic_cast<TForm *>(QApplication::activeModalWidget());
        const auto closeBox = qScopeGuard([box] {
            if (box && box->isVisible()) box->close();
        });
        QVERIFY(box);
        QTRY_VERIFY(TSkinData::IsSkinned(box));
        look(box);
    });
}
