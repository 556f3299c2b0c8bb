// The program entry: the application object, its title, the main window, the message loop.
#include "app/unitMain.h"

int main(int argc, char *argv[]) {
    TApplication application(argc, argv);
    return Application->Execute([] {
        Application->Initialize();
        Application->SetTitle(QStringLiteral("手机号码吉凶测试"));
        Application->CreateForm(Form1);
        Application->Run();
    });
}
