// The shell's "open": web addresses reach the default browser once each; nothing else is opened.
#include "platform/classlib/Shell.h"
#include "platform/text/AnsiString.h"
#include "tests/support/UrlRecorder.h"

#include <QGuiApplication>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// The recorder takes over the refused schemes as well as the web ones, so a file or mail address
// let through by mistake would appear in Opened.
class Shell : public testing::Test {
protected:
    TUrlRecorder Sink{{"http", "https", "file", "ftp", "mailto"}};
};

TEST_F(Shell, OpensAWebAddressOncePerRequest) {
    // As with the Windows call, a result above 32 means success and anything up to 32 is an error.
    EXPECT_GT(ShellExecuteA(0, "open", "http://127.0.0.1:8080/201072121.html", nullptr, nullptr,
                            SW_SHOWNORMAL),
              32);
    EXPECT_GT(ShellExecuteA(0, "open", "http://127.0.0.1:8080/201072121.html", nullptr, nullptr,
                            SW_SHOWNORMAL),
              32);
    // A null verb means the default action, which here is the same as "open".
    EXPECT_GT(
        ShellExecuteA(0, nullptr, "https://example.invalid/a", nullptr, nullptr, SW_SHOWNORMAL),
        32);
    ASSERT_EQ(Sink.Opened.size(), 3);
    EXPECT_EQ(Sink.Opened[0], QUrl(QStringLiteral("http://127.0.0.1:8080/201072121.html")));
    // The repeated address is passed on again; equal requests are not merged.
    EXPECT_EQ(Sink.Opened[1], Sink.Opened[0]);
    EXPECT_EQ(Sink.Opened[2].scheme(), QStringLiteral("https"));
}

TEST_F(Shell, RefusesWhatIsNotAWebAddress) {
    // Kept in a named string because the list below holds only a pointer into it.
    const std::string chinesePath = ToAnsi(u"/tmp/吉.txt");
    for (const char *file :
         {"/etc/passwd", "file:///etc/passwd", "ftp://host/x", "mailto:a@b.c", "http://",
          "relative.html", "javascript:alert(1)", "", chinesePath.c_str()}) {
        SCOPED_TRACE(file);
        EXPECT_LE(ShellExecuteA(0, "open", file, nullptr, nullptr, SW_SHOWNORMAL), 32);
    }
    EXPECT_LE(ShellExecuteA(0, "open", nullptr, nullptr, nullptr, SW_SHOWNORMAL), 32);
    // The address itself is acceptable here, so the refusal must come from the verb; in the next
    // call it comes from the parameters.
    EXPECT_LE(ShellExecuteA(0, "runas", "http://127.0.0.1/", nullptr, nullptr, SW_SHOWNORMAL), 32);
    EXPECT_LE(ShellExecuteA(0, "open", "http://127.0.0.1/", "--flag", nullptr, SW_SHOWNORMAL), 32);
    // The codes alone would not show that nothing was passed on before the refusal.
    EXPECT_TRUE(Sink.Opened.isEmpty());
}

} // namespace

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (test discovery at build time) needs no display.
    if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    // Created after GoogleTest has taken its own options out of argv, and kept alive until the
    // tests have finished.
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
