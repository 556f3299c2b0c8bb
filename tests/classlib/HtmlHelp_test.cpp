// HTML Help reaches the desktop services with the help file, or with nothing.
#include "platform/classlib/HtmlHelp.h"
#include "tests/support/UrlRecorder.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace {

TEST(HtmlHelp, OpensAnExistingFileWithoutItsTopicAndNothingElse) {
    TUrlRecorder desktop({QStringLiteral("file")}); // what would go to the viewer
    QTemporaryDir dir;
    const QString path = dir.filePath("help.chm");
    std::ofstream(path.toStdString()) << "help";
    HtmlHelpA(0, (path + "::/index.htm>main").toLocal8Bit().constData(), 0, 0);
    ASSERT_EQ(desktop.Opened.size(), 1);
    EXPECT_EQ(desktop.Opened[0], QUrl::fromLocalFile(path));
    HtmlHelpA(0, dir.filePath("missing.chm").toLocal8Bit().constData(), 0, 0);
    HtmlHelpA(0, "", 0, 0);
    HtmlHelpA(0, nullptr, 0, 0);
    EXPECT_EQ(desktop.Opened.size(), 1);
}

} // namespace

// The desktop services need an application; made when tests run, not while they are listed.
class TGuiEnvironment : public testing::Environment {
public:
    void SetUp() override { FApp = std::make_unique<QGuiApplication>(FArgc, FArgv); }
    void TearDown() override { FApp.reset(); }

private:
    int FArgc = 1;
    char FName[16] = "htmlhelp_test";
    char *FArgv[2] = {FName, nullptr};
    std::unique_ptr<QGuiApplication> FApp;
};

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new TGuiEnvironment);
    return RUN_ALL_TESTS();
}
