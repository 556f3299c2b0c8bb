// The program's set-up on its application object.
#include "app/Program.h"

#include "platform/classlib/Application.h"
#include "platform/skin/SkinData.h"
#include "webhost/WebBrowseEx.h"

#include "ProgramTitle.h"

#include <QGuiApplication>

#ifndef HAOMA_APP_ID
#error "HAOMA_APP_ID is set by the build"
#endif

void SetUpProgram() {
    RegisterSkinClasses(); // the skin pack's module, before the program's own
    RegisterWebHostClasses();
    Application->SetTitle(QString::fromUtf8(ProgramTitle));
    // The desktop entry's name: on Wayland it is the window's app id, by which the shell and the
    // portals find the entry and its icon (on X11 the entry names the window's class instead).
    QGuiApplication::setDesktopFileName(QStringLiteral(HAOMA_APP_ID));
}
