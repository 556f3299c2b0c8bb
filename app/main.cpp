// The program entry: the application object, its title, the main window, the message loop.
#include "app/unitMain.h"
#include "platform/classlib/Application.h"
#include "platform/browser/EngineSetup.h"
#include "platform/skin/SkinData.h"
#include "webhost/WebBrowseEx.h"

int main(int argc, char *argv[]) {
    PrepareWebEngine(); // the engine reads its start-up settings before the application object exists
    TApplication application(argc, argv);
    RegisterSkinClasses(); // the skin pack's module, before the program's own
    RegisterWebHostClasses();
    return Application->Execute([] {
        Application->Initialize();
        Application->SetTitle(QStringLiteral("手机号码吉凶测试"));
        Application->CreateForm(Form1);
        Application->Run();
    });
}
