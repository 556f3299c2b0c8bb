// The skin's setting names and the lookup of a control's kind by class name (Skin3rd).
#include "platform/skin/SkinSettings.h"

#include <gtest/gtest.h>

namespace {

// Relies on the kinds being numbered from 0 without gaps. A name shared by two kinds would fail
// too, since reading it back can give only one of them.
TEST(SkinSettings, EveryControlKindHasANameThatReadsBack) {
    for (int i = 0; i < SkinControlCount; ++i) {
        const auto kind = static_cast<TSkinControl>(i);
        const std::string_view name = SkinControlName(kind);
        ASSERT_FALSE(name.empty()) << i;
        EXPECT_EQ(SkinControlFromName(name), kind) << name;
    }
    // Pins the number of kinds, so adding one means changing this line as well.
    EXPECT_EQ(SkinControlCount, 22);
    // Unlike the class names and kinds in Skin3rd rows, where the cases below ignore case.
    EXPECT_FALSE(SkinControlFromName("xcedit")); // names in the layout are exact
    EXPECT_FALSE(SkinControlFromName("xcLabel"));
}

TEST(SkinSettings, DefaultsHaveTheSystemMenuAndTheCaptionButtonHint) {
    const TSkinControls controls = DefaultSkinControls();
    EXPECT_TRUE(controls[xcSystemMenu]);
    EXPECT_TRUE(controls[xcEdit]);
    EXPECT_FALSE(controls[xcMenuItem]);
    EXPECT_FALSE(controls[xcFastReport]);
    EXPECT_TRUE(DefaultSkinOptions()[xoCaptionButtonHint]);
}

struct TLookupCase {
    const char *Name;
    std::vector<std::string> Rows;
    std::string_view ClassName;
    // There are three outcomes: nullopt when no row names the class, NotSkinned when a row names
    // it with nil or an unknown kind, and As(kind) otherwise.
    std::optional<TSkinKind> Expected;
};

void PrintTo(const TLookupCase &c, std::ostream *os) {
    *os << c.Name;
}

const TSkinKind NotSkinned{};
constexpr TSkinKind As(TSkinControl kind) {
    return TSkinKind{true, kind};
}

class Skin3rdLookup : public testing::TestWithParam<TLookupCase> {};

TEST_P(Skin3rdLookup, FindsTheFirstRowNamingTheClass) {
    EXPECT_EQ(FindSkin3rd(GetParam().Rows, GetParam().ClassName), GetParam().Expected);
}

// The first row that names the class decides, even when it says nil: "TMyEdit=nil" before
// "TMyEdit=edit" gives NotSkinned. A row without an equals sign names nothing, so for "TMyEdit"
// followed by "TMyEdit=spin" the second one counts. Names have to match in full, apart from case
// and surrounding spaces.
INSTANTIATE_TEST_SUITE_P(
    Skin, Skin3rdLookup,
    testing::Values(
        TLookupCase{"Exact", {"TMyEdit=edit"}, "TMyEdit", As(xcEdit)},
        TLookupCase{"CaseIgnoredInName", {"tmyedit=edit"}, "TMyEdit", As(xcEdit)},
        TLookupCase{"CaseIgnoredInKind", {"TMyButton=BUTTON"}, "TMyButton", As(xcButton)},
        TLookupCase{"SpacesAroundEquals", {" TMyPanel = panel "}, "TMyPanel", As(xcPanel)},
        TLookupCase{"NilIsNotSkinned", {"TMyEdit=nil"}, "TMyEdit", NotSkinned},
        TLookupCase{"UnknownKindIsNotSkinned", {"TMyEdit=hologram"}, "TMyEdit", NotSkinned},
        TLookupCase{"FirstRowCounts", {"TMyEdit=nil", "TMyEdit=edit"}, "TMyEdit", NotSkinned},
        TLookupCase{"FirstRowCountsAcrossCase",
                    {"TMYEDIT=button", "TMyEdit=edit"},
                    "TMyEdit",
                    As(xcButton)},
        TLookupCase{"LaterRowWhenEarlierNamesAnother",
                    {"TOther=nil", "TMyEdit=edit"},
                    "TMyEdit",
                    As(xcEdit)},
        TLookupCase{"NamePrefixDoesNotMatch", {"TMyEditor=edit"}, "TMyEdit", std::nullopt},
        TLookupCase{"LongerNameDoesNotMatch", {"TMy=edit"}, "TMyEdit", std::nullopt},
        TLookupCase{
            "RowWithoutEqualsIsSkipped", {"TMyEdit", "TMyEdit=spin"}, "TMyEdit", As(xcSpin)},
        TLookupCase{"KindAliases", {"TMyGroup=radiogroup"}, "TMyGroup", As(xcGroupBox)},
        TLookupCase{"NoRows", {}, "TMyEdit", std::nullopt}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(SkinSettings, OwnClassesGoByNameAndOthersBySkin3rd) {
    // The row for TEdit is there to be overruled: the class is known by name, so its nil has no
    // effect.
    const std::vector<std::string> rows = {"TMyEdit=edit", "TEdit=nil"};
    EXPECT_EQ(SkinKindOf("TEdit", rows), As(xcEdit)); // our own classes are known by name
    EXPECT_EQ(SkinKindOf("TButton", rows), As(xcButton));
    EXPECT_EQ(SkinKindOf("TGroupBox", rows), As(xcGroupBox));
    EXPECT_EQ(SkinKindOf("TPanel", rows), As(xcPanel));
    EXPECT_EQ(SkinKindOf("TMyEdit", rows), As(xcEdit));
    // No row names this class, and the answer is NotSkinned, not the empty result that FindSkin3rd
    // gives.
    EXPECT_EQ(SkinKindOf("TLabel", rows), NotSkinned);
    EXPECT_EQ(SkinKindOf("TWebBrowser", rows), NotSkinned);
}

TEST(SkinSettings, DefaultSkin3rdRowsAreWellFormedAndNameNoOwnClass) {
    for (const std::string &row : DefaultSkin3rd()) {
        const std::size_t eq = row.find('=');
        ASSERT_NE(eq, std::string::npos) << row;
        const std::string name = row.substr(0, eq);
        // Looks the name up in a list of this one row, so an earlier row for the same class can't
        // answer in its place.
        const auto found = FindSkin3rd({row}, name);
        ASSERT_TRUE(found) << row;
        EXPECT_TRUE(found->Skinned) << row << ": its kind is not known";
        // A row for an own class would have no effect, as the test above shows with TEdit.
        EXPECT_FALSE(BuiltInSkinKind(name)) << row;
        // Needs a check of its own, because TLabel has no kind by name and the line above would
        // let it through.
        EXPECT_NE(name, "TLabel");
    }
}

} // namespace
