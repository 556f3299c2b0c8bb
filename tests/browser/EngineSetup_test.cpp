// The engine's start-up choices: OpenGL only where a GPU would draw it, the user's environment
// first, no shader cache on disk, the sandbox off only for root.
#include "platform/browser/EngineSetup.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Runs PrepareWebEngine once per row of a table of machines and user settings, then checks the
// environment and Qt attributes it leaves behind. Both are process-wide, so one case could leak
// into the next; the fixture clears these five variables and the two attributes before the call. A
// variable that a row sets or the tested function writes must be in this list, or later rows
// inherit it.
const char *const kVariables[] = {"QT_XCB_GL_INTEGRATION", "QT_QUICK_BACKEND",
                                  "QTWEBENGINE_CHROMIUM_FLAGS", "LIBGL_ALWAYS_SOFTWARE",
                                  "GALLIUM_DRIVER"};

struct TSetupCase {
    const char *Name;
    QStringList RenderNodes;
    std::vector<std::pair<const char *, const char *>> Environment; // what the user set
    bool Software;                                                  // the software path taken
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// struct. Failures then show the case name instead of raw bytes.
void PrintTo(const TSetupCase &c, std::ostream *os) {
    *os << c.Name;
}

class TEngineSetupTest : public testing::TestWithParam<TSetupCase> {
protected:
    void SetUp() override {
        for (const char *name : kVariables)
            qunsetenv(name);
        // Applied after the clearing, so a case sees its own settings and none inherited from the
        // shell that started the test.
        for (const auto &[name, value] : GetParam().Environment)
            qputenv(name, value);
        // Both start as false, so a true value seen later was set by this case's call.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, false);
        QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache, false);
    }
    void TearDown() override {
        for (const char *name : kVariables)
            qunsetenv(name);
    }
};

const QStringList kGpu{QStringLiteral("renderD128")};

TEST_P(TEngineSetupTest, TakesTheSoftwarePathOnlyWhereNoGpuWouldDrawAndTheUserHasNotChosen) {
    const TSetupCase &c = GetParam();
    // Read before the call, because PrepareWebEngine may write these same variables. An unset
    // variable reads as an empty array.
    const QByteArray userFlags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const QByteArray userIntegration = qgetenv("QT_XCB_GL_INTEGRATION");
    const QByteArray userBackend = qgetenv("QT_QUICK_BACKEND");
    PrepareWebEngine(c.RenderNodes);

    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // A user who picks the software backend gets software rendering without the rest of the
    // software path: that row has Software false, yet this expects true while --disable-gpu stays
    // absent.
    EXPECT_EQ(WebEngineRendersInSoftware(), c.Software || userBackend == "software");
    EXPECT_EQ(flags.contains("--disable-gpu"), c.Software || userFlags.contains("--disable-gpu"));
    if (c.Software) {
        EXPECT_EQ(qgetenv("QT_XCB_GL_INTEGRATION"), "none");
        EXPECT_EQ(qgetenv("QT_QUICK_BACKEND"), "software");
        EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
    } else {
        // Whatever the user set stays as it was; nothing of the software path is added.
        EXPECT_EQ(qgetenv("QT_XCB_GL_INTEGRATION"), userIntegration);
        EXPECT_EQ(qgetenv("QT_QUICK_BACKEND"), userBackend);
        EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
    }
    // The user's own flags are kept, in front of ours.
    EXPECT_TRUE(flags.startsWith(userFlags));
    EXPECT_TRUE(flags.contains("--disable-background-networking"));
    // Compares two booleans, so the flag must be present for root and absent for everyone else.
    EXPECT_EQ(flags.contains("--no-sandbox"), geteuid() == 0);
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_DisableShaderDiskCache));
}

// The paired rows show that values count, not mere presence: LIBGL_ALWAYS_SOFTWARE=1 forces
// software on a GPU, 0 does not.
INSTANTIATE_TEST_SUITE_P(
    Machines, TEngineSetupTest,
    testing::Values(
        TSetupCase{"NoRenderNode", {}, {}, true}, TSetupCase{"Gpu", kGpu, {}, false},
        TSetupCase{"GpuButSoftwareGlForced", kGpu, {{"LIBGL_ALWAYS_SOFTWARE", "1"}}, true},
        TSetupCase{"GpuWithSoftwareGlSwitchedOff", kGpu, {{"LIBGL_ALWAYS_SOFTWARE", "0"}}, false},
        TSetupCase{"GpuButLlvmpipe", kGpu, {{"GALLIUM_DRIVER", "llvmpipe"}}, true},
        TSetupCase{"GpuWithItsOwnGalliumDriver", kGpu, {{"GALLIUM_DRIVER", "radeonsi"}}, false},
        TSetupCase{"UserChoseTheGlIntegration", {}, {{"QT_XCB_GL_INTEGRATION", "xcb_egl"}}, false},
        TSetupCase{"UserChoseTheSceneGraph", {}, {{"QT_QUICK_BACKEND", "rhi"}}, false},
        TSetupCase{"UserChoseSoftwareSceneGraph", {}, {{"QT_QUICK_BACKEND", "software"}}, false},
        TSetupCase{
            "UserGaveEngineFlags", {}, {{"QTWEBENGINE_CHROMIUM_FLAGS", "--lang=zh-CN"}}, false},
        TSetupCase{
            "UserGaveFlagsOnAGpu", kGpu, {{"QTWEBENGINE_CHROMIUM_FLAGS", "--lang=zh-CN"}}, false}),
    [](const testing::TestParamInfo<TSetupCase> &info) { return std::string(info.param.Name); });

} // namespace
