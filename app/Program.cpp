// The program's set-up on its application object.
#include "app/Program.h"

#include "platform/classlib/Application.h"
#include "platform/skin/SkinData.h"
#include "webhost/WebBrowseEx.h"

#include "ProgramTitle.h"

void SetUpProgram() {
    RegisterSkinClasses(); // the skin pack's module, before the program's own
    RegisterWebHostClasses();
    Application->SetTitle(QString::fromUtf8(ProgramTitle));
}
