// The form description parser and the streaming that builds components from it.
#include "platform/classlib/FormReader.h"
#include "platform/classlib/Graphics.h"
#include "platform/classlib/Properties.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Probes and the form append to this one list, so the order of steps taken on different objects
// can be compared. It outlives each test and has to be cleared between them.
std::vector<std::string> Log;

// A component with one property of every kind, logging each step the reader takes.
class TProbe : public TComponent {
public:
    // The entry carries no name because the component has none yet while it is being constructed;
    // the reader names it before it sets the parent, as the later entries show.
    explicit TProbe(TComponent *owner) : TComponent(owner) { Log.push_back("create"); }

    std::vector<std::string> Assigned;
    TComponent *ParentComponent = nullptr;
    std::int64_t Number = 0;
    std::string Text;
    std::string Ident;
    std::vector<std::string> Options;
    std::vector<std::uint8_t> Data;
    std::vector<std::string> Items;
    TFont Font;
    TNotifyEvent OnPing;

    std::string_view ClassName() const override { return "TProbe"; }
    void SetParentComponent(TComponent *parent) override {
        // The parent's name goes into the log, so parent must not be null here.
        ParentComponent = parent;
        Log.push_back(Name() + ".parent=" + parent->Name());
    }
    void Loaded() override {
        TComponent::Loaded();
        Log.push_back(Name() + ".Loaded");
    }
    // Every assignment is logged, the inherited ones too.
    void Note(const std::string &key) {
        Assigned.push_back(key);
        // The suffix records whether the assignment came while the component was still loading,
        // that is, before its Loaded step. A property set afterwards would be logged without it.
        Log.push_back(Name() + "." + key + (IsLoading() ? " (loading)" : ""));
    }
    const TComponentProperties &Properties() const override {
        using P = TPublish<TProbe>;
        // Wraps a setter so that the property is noted only after the setter returns; a value of
        // the wrong kind throws first and leaves no entry. The name and setter are captured by
        // value because the closures live on in the static table, long after this call's locals
        // are gone.
        const auto logged = [](std::string_view name, P::Setter set) {
            return P::Of(name, [key = std::string(name), set](TProbe &self, const TFormValue &value,
                                                              TFormReader &reader) {
                set(self, value, reader);
                self.Note(key);
            });
        };
        // No base table is given here. Inherited properties go through the last entry instead,
        // since a plain base lookup would bypass Note and they would be missing from the log.
        static const TComponentProperties table(
            nullptr, {logged("Number", [](TProbe &self, const TFormValue &value,
                                          TFormReader &) { self.Number = value.AsInt64(); }),
                      logged("Text", [](TProbe &self, const TFormValue &value,
                                        TFormReader &) { self.Text = value.AsString(); }),
                      logged("Kind", [](TProbe &self, const TFormValue &value,
                                        TFormReader &) { self.Ident = value.AsIdent(); }),
                      logged("Options", [](TProbe &self, const TFormValue &value,
                                           TFormReader &) { self.Options = value.AsSet(); }),
                      logged("Data", [](TProbe &self, const TFormValue &value,
                                        TFormReader &) { self.Data = value.AsBinary(); }),
                      logged("Items.Strings",
                             [](TProbe &self, const TFormValue &value, TFormReader &) {
                                 // Items are appended to what is already there, so a second
                                 // assignment would extend the list and not replace it.
                                 for (const TFormValue &item : value.AsList())
                                     self.Items.push_back(item.AsString());
                             }),
                      logged("OnPing",
                             [](TProbe &self, const TFormValue &value, TFormReader &reader) {
                                 // The value holds just a method name. The reader looks it up
                                 // among the root's published methods and gives back an event
                                 // bound to the root, or throws when the name or the signature
                                 // does not fit.
                                 self.OnPing = reader.Handler<TNotifyEvent>(value);
                             }),
                      P::Nested("Font.",
                                [](TProbe &self, std::string_view rest, const TFormValue &value,
                                   TFormReader &reader) {
                                    // rest is the part after the prefix: for Font.Color it is
                                    // "Color". A false result passes the refusal on, which is how
                                    // Font.Weight becomes an error naming the whole property.
                                    const bool known = self.Font.SetProperty(rest, value, reader);
                                    if (known) self.Note("Font." + std::string(rest));
                                    return known;
                                }),
                      P::Nested("", [](TProbe &self, std::string_view name, const TFormValue &value,
                                       TFormReader &reader) {
                          // Tag has no entry of its own and is set through the inherited table
                          // here. The call is qualified with TComponent because a plain virtual
                          // call would return this same table and recurse. Only names the base
                          // accepts are noted; for Colour the answer is false and the reader
                          // reports an unknown property.
                          const bool known =
                              self.TComponent::Properties().Set(self, name, value, reader);
                          if (known) self.Note(std::string(name));
                          return known;
                      })});
        return table;
    }
};

// A registered class that can be created but does not fit a TProbe member, which the
// MemberOfAnotherClass case relies on.
class TOther : public TComponent {
public:
    using TComponent::TComponent;
    std::string_view ClassName() const override { return "TOther"; }
};

// The root that layouts are read into. It exists before reading starts, so it is not registered;
// the reader takes its members and handlers from Published and its own properties from Properties.
class TProbeForm : public TComponent {
public:
    TProbeForm() : TComponent(nullptr) {}

    // The reader fills these by name. They do not own the parts, which belong to the form as their
    // owner, and one stays null when the layout has no part of that name.
    TProbe *First = nullptr;
    TProbe *Second = nullptr;
    TProbe *Inner = nullptr;
    std::vector<std::string> Pings;

    // The sender has to be a TComponent, since the result of the cast is used without a test.
    void FirstPing(TObject *sender) { Pings.push_back(dynamic_cast<TComponent *>(sender)->Name()); }
    // The extra int makes this unusable as a TNotifyEvent although the name is published.
    void WrongShape(TObject *, int) {}

    std::string_view ClassName() const override { return "TProbeForm"; }
    void Loaded() override {
        TComponent::Loaded();
        Log.push_back(Name() + ".Loaded");
    }
    const TComponentProperties &Properties() const override {
        static const TComponentProperties table(
            &TComponent::Properties(),
            {TPublish<TProbeForm>::Of("Caption",
                                      [](TProbeForm &self, const TFormValue &, TFormReader &) {
                                          // The value is ignored; only the moment matters. The
                                          // logged name shows that the root is named before its
                                          // properties are assigned.
                                          Log.push_back(self.Name() + ".Caption");
                                      })});
        return table;
    }

    static const TPublishedTable &Published() {
        // The result of the chained calls is dropped, so they have to change t itself; the lambda
        // then returns the finished table as the initial value of the static.
        static const TPublishedTable table = [] {
            TPublishedTable t("TProbeForm");
            t.Field("First", &TProbeForm::First)
                .Field("Second", &TProbeForm::Second)
                .Field("Inner", &TProbeForm::Inner)
                .Method("FirstPing", &TProbeForm::FirstPing)
                .Method("WrongShape", &TProbeForm::WrongShape);
            return t;
        }();
        return table;
    }
};

class FormReader : public ::testing::Test {
protected:
    // FormValues and FormErrors inherit this, so in one run of the program it is called again for
    // each suite, and registering the same class twice has to be accepted.
    static void SetUpTestSuite() {
        RegisterComponentClass<TProbe>("TProbe");
        RegisterComponentClass<TOther>("TOther");
    }
    void SetUp() override { Log.clear(); }

    // The source name given here is the one that error messages start with; FormErrors looks for
    // it in the text.
    void Read(const std::string &text) {
        ReadComponentFromText(Form, &TProbeForm::Published(), text, "probe.form");
    }

    // Each test gets a new fixture and with it an empty form. The form deletes the parts it owns
    // when the fixture goes.
    TProbeForm Form;
};

// First stores Text before Number and Second the other way round, so an order taken from the
// property table could not pass. Inner comes after First's own properties and before Second is
// created. The Loaded steps wait until the whole tree exists, then run from the root in order of
// creation, so a component may look at any other part by then.
TEST_F(FormReader, CreatesInStoredOrderAndAssignsPropertiesInStoredOrderThenLoadsAll) {
    Read(R"(object Form1: TProbeForm
  Caption = 'x'
  object First: TProbe
    Text = 'a'
    Number = 3
    Tag = 7
    object Inner: TProbe
      Number = 1
    end
  end
  object Second: TProbe
    Number = 2
    Text = 'b'
  end
end
)");
    const std::vector<std::string> expected = {"Form1.Caption",
                                               "create",
                                               "First.parent=Form1",
                                               "First.Text (loading)",
                                               "First.Number (loading)",
                                               "First.Tag (loading)",
                                               "create",
                                               "Inner.parent=First",
                                               "Inner.Number (loading)",
                                               "create",
                                               "Second.parent=Form1",
                                               "Second.Number (loading)",
                                               "Second.Text (loading)",
                                               "Form1.Loaded",
                                               "First.Loaded",
                                               "Inner.Loaded",
                                               "Second.Loaded"};
    EXPECT_EQ(Log, expected);
    EXPECT_EQ(Form.Name(), "Form1");
    ASSERT_EQ(Form.ComponentCount(), 3);
    // The root owns every part, nested ones included; the nesting gives the parent.
    EXPECT_EQ(Form.Components()[1], Form.Inner);
    EXPECT_EQ(Form.Inner->ParentComponent, Form.First);
    // Tag is declared by TComponent, so this checks that the value really reached the inherited
    // property.
    EXPECT_EQ(Form.First->Tag(), 7);
    // The lookup ignores case: "second" finds the part stored as Second.
    EXPECT_EQ(Form.FindComponent("second"), Form.Second);
    EXPECT_FALSE(Form.Second->IsLoading());
    EXPECT_EQ(Form.Second->Assigned, (std::vector<std::string>{"Number", "Text"}));
}

// One stored value and the check of what the probe received. Check is a plain function pointer, so
// the lambdas in the table cannot capture anything and see only the probe.
struct TValueCase {
    const char *Name;
    // It may run over several lines, as the Font case does, but has to stay within the body of
    // First.
    const char *Line; // one property line of First
    void (*Check)(const TProbe &);
};

// Inside quotes a doubled quote stands for one, so 'it''s' gives it's. Codes after # are
// characters joined to their neighbours without a plus sign: 'a'#39'b'#21513 gives a, an
// apostrophe, b and the character U+5409. A plus sign joins strings across line ends. A leading $
// marks a hexadecimal number.
const TValueCase ValueCases[] = {
    {"QuotedQuote", "Text = 'it''s'", [](const TProbe &p) { EXPECT_EQ(p.Text, "it's"); }},
    {"Chinese", "Text = '请输入您想要预测的号码：'",
     [](const TProbe &p) { EXPECT_EQ(p.Text, "请输入您想要预测的号码："); }},
    {"Spaces", "Text = '号    码：'", [](const TProbe &p) { EXPECT_EQ(p.Text, "号    码："); }},
    {"Empty", "Text = ''", [](const TProbe &p) { EXPECT_EQ(p.Text, ""); }},
    {"CharCodes", "Text = 'a'#39'b'#21513", [](const TProbe &p) { EXPECT_EQ(p.Text, "a'b吉"); }},
    {"Concatenated", "Text = '139' +\n      '********' + ''''",
     [](const TProbe &p) { EXPECT_EQ(p.Text, "139********'"); }},
    {"Negative", "Number = -12", [](const TProbe &p) { EXPECT_EQ(p.Number, -12); }},
    {"Hex", "Number = $7FFFFFFF", [](const TProbe &p) { EXPECT_EQ(p.Number, 0x7FFFFFFF); }},
    {"Ident", "Kind = alBottom", [](const TProbe &p) { EXPECT_EQ(p.Ident, "alBottom"); }},
    {"Set", "Options = [biSystemMenu, biMinimize]",
     [](const TProbe &p) {
         EXPECT_EQ(p.Options, (std::vector<std::string>{"biSystemMenu", "biMinimize"}));
     }},
    {"EmptySet", "Options = []", [](const TProbe &p) { EXPECT_TRUE(p.Options.empty()); }},
    {"Binary", "Data = {\n      00FF10\n      a0 0b}",
     [](const TProbe &p) {
         // Digits are paired across blanks and line ends and in either case: 00FF10 and a0 0b make
         // five bytes.
         EXPECT_EQ(p.Data, (std::vector<std::uint8_t>{0x00, 0xFF, 0x10, 0xA0, 0x0B}));
     }},
    {"EmptyBinary", "Data = {}", [](const TProbe &p) { EXPECT_TRUE(p.Data.empty()); }},
    {"ItemList", "Items.Strings = (\n      'TEdit=edit'\n      '吉=凶'\n      'x''y')",
     [](const TProbe &p) {
         // Items are separated by white space alone, and an equals sign within the quotes is
         // ordinary text.
         EXPECT_EQ(p.Items, (std::vector<std::string>{"TEdit=edit", "吉=凶", "x'y"}));
     }},
    {"EmptyItemList", "Items.Strings = ()", [](const TProbe &p) { EXPECT_TRUE(p.Items.empty()); }},
    {"Font",
     "Font.Charset = DEFAULT_CHARSET\n    Font.Color = clBlue\n    Font.Height = -14\n"
     "    Font.Name = '宋体'\n    Font.Style = [fsBold, fsUnderline]",
     [](const TProbe &p) {
         EXPECT_EQ(p.Font.Charset(), DEFAULT_CHARSET);
         EXPECT_EQ(p.Font.Color(), clBlue);
         EXPECT_EQ(p.Font.Height(), -14);
         EXPECT_EQ(p.Font.Name(), QStringLiteral("宋体"));
         // The stored set of two names becomes one style value with both flags combined.
         EXPECT_EQ(p.Font.Style(), fsBold | fsUnderline);
         // The full names in stored order show that each line went through the Font. entry and was
         // accepted there.
         EXPECT_EQ(p.Assigned,
                   (std::vector<std::string>{"Font.Charset", "Font.Color", "Font.Height",
                                             "Font.Name", "Font.Style"}));
     }},
    {"Comment", "// the designer's note\n    Number = 5 // five",
     [](const TProbe &p) { EXPECT_EQ(p.Number, 5); }},
};

// GoogleTest finds this by argument-dependent lookup and prints the name where it would otherwise
// dump the bytes of the struct.
void PrintTo(const TValueCase &c, std::ostream *os) {
    *os << c.Name;
}

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class FormValues : public FormReader, public ::testing::WithParamInterface<TValueCase> {};

TEST_P(FormValues, AreReadAsStored) {
    // The line is placed in a minimal layout around First. The newline after it is needed so that
    // a case ending in a comment does not swallow the closing end.
    Read(std::string("object Form1: TProbeForm\n  object First: TProbe\n    ") + GetParam().Line +
         "\n  end\nend\n");
    ASSERT_NE(Form.First, nullptr);
    GetParam().Check(*Form.First);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FormValues, ::testing::ValuesIn(ValueCases),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(FormReader, BindsPartsToMembersAndHandlersToMethodsByName) {
    Read("object Form1: TProbeForm\n  object First: TProbe\n    OnPing = FirstPing\n  end\nend\n");
    ASSERT_NE(Form.First, nullptr);
    // A published member without a part in the layout is no error and keeps its null; the reverse,
    // a part without a member, is refused.
    EXPECT_EQ(Form.Second, nullptr);
    ASSERT_TRUE(Form.First->OnPing.Assigned());
    // The target is the form and not First, because handler names refer to methods of the root.
    EXPECT_EQ(Form.First->OnPing.Target(), &Form);
    Form.First->OnPing(Form.First);
    EXPECT_EQ(Form.Pings, std::vector<std::string>{"First"});
}

// A layout that must be refused, with the place and the words the error has to give.
struct TErrorCase {
    const char *Name;
    const char *Text;
    // Counted from 1, blank lines included.
    int Line;
    // A piece of the message, enough to tell this error from another one on the same line.
    const char *Mentions;
};

const TErrorCase ErrorCases[] = {
    {"UnknownClass", "object Form1: TProbeForm\n  object First: TNoSuch\n  end\nend\n", 2,
     "TNoSuch"},
    {"UnknownProperty",
     "object Form1: TProbeForm\n  object First: TProbe\n    Number = 1\n    Colour = 3\n  "
     "end\nend\n",
     4, "Colour"},
    {"UnknownFontProperty",
     "object Form1: TProbeForm\n  object First: TProbe\n    Font.Weight = 3\n  end\nend\n", 3,
     "Font.Weight"},
    {"UnknownHandler",
     "object Form1: TProbeForm\n  object First: TProbe\n\n    OnPing = FirstPong\n  end\nend\n", 4,
     "FirstPong"},
    {"HandlerOfAnotherShape",
     "object Form1: TProbeForm\n  object First: TProbe\n    OnPing = WrongShape\n  end\nend\n", 3,
     "WrongShape"},
    {"HandlerNotAName",
     "object Form1: TProbeForm\n  object First: TProbe\n    OnPing = 'FirstPing'\n  end\nend\n", 3,
     "handler name"},
    {"UnboundPart",
     "object Form1: TProbeForm\n  object First: TProbe\n  end\n  object Loose: "
     "TProbe\n  end\nend\n",
     4, "'Loose'"},
    {"UnboundInnerPart",
     "object Form1: TProbeForm\n  object First: TProbe\n    object Frist: TProbe\n    end\n  "
     "end\nend\n",
     3, "'Frist'"},
    {"MemberOfAnotherClass", "object Form1: TProbeForm\n  object First: TOther\n  end\nend\n", 2,
     "First"},
    {"WrongKind",
     "object Form1: TProbeForm\n  object First: TProbe\n    Number = 'one'\n  end\nend\n", 3,
     "integer"},
    {"UnknownFontStyle",
     "object Form1: TProbeForm\n  object First: TProbe\n    Font.Style = [fsBlink]\n  end\nend\n",
     3, "fsBlink"},
    {"RootOfAnotherClass", "object Form1: TForm2\nend\n", 1, "TForm2"},
    {"DuplicateName",
     "object Form1: TProbeForm\n  object First: TProbe\n  end\n  object First: TProbe\n  "
     "end\nend\n",
     4, "First"},
    {"UnterminatedString", "object Form1: TProbeForm\n  Caption = 'abc\nend\n", 2,
     "unterminated string"},
    {"OddHex",
     "object Form1: TProbeForm\n  object First: TProbe\n    Data = {\n    ABC}\n  end\nend\n", 4,
     "odd"},
    {"BadHex", "object Form1: TProbeForm\n  object First: TProbe\n    Data = {0G}\n  end\nend\n", 3,
     "'G'"},
    {"MissingEnd", "object Form1: TProbeForm\n  object First: TProbe\n  end\n", 4,
     "end of the text"},
    {"MissingEquals", "object Form1: TProbeForm\n  Caption 'x'\nend\n", 2, "'='"},
    {"TextAfterEnd", "object Form1: TProbeForm\nend\nobject X: TProbe\nend\n", 3,
     "after the final"},
};

void PrintTo(const TErrorCase &c, std::ostream *os) {
    *os << c.Name;
}

class FormErrors : public FormReader, public ::testing::WithParamInterface<TErrorCase> {};

TEST_P(FormErrors, AreRefusedNamingTheLineAndTheName) {
    try {
        Read(GetParam().Text);
        // FAIL records the failure and returns from the test, so a layout that is accepted never
        // reaches the checks in the handler.
        FAIL() << "no error";
    } catch (const EFormError &error) {
        EXPECT_EQ(error.Line(), GetParam().Line) << error.what();
        const std::string what = error.what();
        EXPECT_NE(what.find("probe.form line " + std::to_string(GetParam().Line) + ": "),
                  std::string::npos)
            << what;
        EXPECT_NE(what.find(GetParam().Mentions), std::string::npos) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, FormErrors, ::testing::ValuesIn(ErrorCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// ParseForm builds only the model, so TX, TY and TZ need not be registered and no component is
// created. P2 is stored before P1, which a sorted container would turn round.
TEST(FormModel, KeepsLinesAndStoredOrder) {
    const TFormObject root =
        ParseForm("object A: TX\n  P2 = 1\n  P1 = 2\n  object B: TY\n    Q = [a]\n  end\n"
                  "  object C: TZ\n  end\nend\n");
    EXPECT_EQ(root.Name, "A");
    EXPECT_EQ(root.ClassName, "TX");
    ASSERT_EQ(root.Properties.size(), 2u);
    EXPECT_EQ(root.Properties[0].Name, "P2");
    EXPECT_EQ(root.Properties[1].Name, "P1");
    EXPECT_EQ(root.Properties[1].Line, 3);
    ASSERT_EQ(root.Children.size(), 2u);
    EXPECT_EQ(root.Children[0].Line, 4);
    EXPECT_EQ(root.Children[0].Properties[0].Value.Kind(), TFormValueKind::Set);
    EXPECT_EQ(root.Children[1].Name, "C");
}

// A value keeps its line and source name from parsing, so a mismatch noticed later, when the value
// is used, can still point to its place in the text.
TEST(FormModel, WrongKindNamesTheValuesLine) {
    const TFormObject root = ParseForm("object A: TX\n\n  P = 'text'\nend\n", "a.form");
    const TFormValue &value = root.Properties[0].Value;
    EXPECT_EQ(value.AsString(), "text");
    try {
        value.AsInt();
        FAIL();
    } catch (const EFormError &error) {
        EXPECT_EQ(error.Line(), 3);
        EXPECT_STREQ(error.what(), "a.form line 3: expected an integer, found a string");
    }
    // The accessors do not convert: a string is refused as a set, binary data, a list or a
    // Boolean.
    EXPECT_THROW(value.AsSet(), EFormError);
    EXPECT_THROW(value.AsBinary(), EFormError);
    EXPECT_THROW(value.AsList(), EFormError);
    EXPECT_THROW(value.AsBool(), EFormError);
}

TEST(Events, EmptyEventDoesNothingAndBoundEventCallsItsTarget) {
    TEvent<TObject *, int &> event;
    EXPECT_FALSE(event.Assigned());
    int result = 5;
    event(nullptr, result);
    EXPECT_EQ(result, 5);

    // THost derives from nothing, so the target of an event can be an object of any class with a
    // matching method.
    struct THost {
        int Calls = 0;
        void Handle(TObject *, int &r) {
            ++Calls;
            r = 0;
        }
    } host;
    event.Bind(&host, &THost::Handle);
    EXPECT_EQ(event.Target(), &host);
    event(nullptr, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(host.Calls, 1);
    // Assigning nullptr unbinds the event and puts it back to its empty state.
    event = nullptr;
    EXPECT_FALSE(event.Assigned());
}

TEST(Components, OwnerDeletesItsComponentsLastFirst) {
    // Declared outside the inner block because the destructors still write to it while the owner
    // is being destroyed.
    std::vector<std::string> deleted;
    struct TTracked : TComponent {
        TTracked(TComponent *owner, std::vector<std::string> &log, std::string name)
            : TComponent(owner), Log(log) {
            SetName(std::move(name));
        }
        // The derived destructor runs before that of TComponent, so the name can still be read.
        ~TTracked() override { Log.push_back(Name()); }
        std::vector<std::string> &Log;
    };
    {
        TComponent owner(nullptr);
        // The owner takes over the new object, so the pointer need not be kept.
        new TTracked(&owner, deleted, "a");
        auto *b = new TTracked(&owner, deleted, "b");
        new TTracked(&owner, deleted, "c");
        delete b; // leaves its owner's list
        EXPECT_EQ(owner.ComponentCount(), 2);
    }
    // b was deleted by hand and is not deleted again. The closing brace then destroys the owner,
    // which takes the remaining two from the end: c, then a.
    EXPECT_EQ(deleted, (std::vector<std::string>{"b", "c", "a"}));
}

} // namespace
