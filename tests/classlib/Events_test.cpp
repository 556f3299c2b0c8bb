// Events that answer with a value: raising, and binding by name from a stored layout.
#include "platform/classlib/FormReader.h"
#include "platform/classlib/Properties.h"

#include <gtest/gtest.h>

namespace {

using TAnswerEvent = TEvent<int(TObject *, int, int &)>;

// Its one published event returns an int and also writes through an int reference, so a test can
// see both ways an answer comes back to the caller.
class TAsker : public TComponent {
public:
    using TComponent::TComponent;
    TAnswerEvent OnAsk;
    std::string_view ClassName() const override { return "TAsker"; }
    const TComponentProperties &Properties() const override {
        // The inherited table is the base of this one, so a layout can set those properties as
        // well. The table is built on the first call and shared by all instances.
        static const TComponentProperties table(&TComponent::Properties(),
                                                {TPublish<TAsker>::Of("OnAsk", &TAsker::OnAsk)});
        return table;
    }
};

class TAskForm : public TComponent {
public:
    using TComponent::TComponent;
    TAsker *Asker = nullptr;
    int Asked = 0;
    // The two answers differ on purpose: question 3 returns 4 and leaves 6 in note, so a mix-up of
    // the result and the reference would show.
    int AskerAsk(TObject *, int question, int &note) {
        ++Asked;
        note = question * 2;
        return question + 1;
    }
    // Published like AskerAsk, but without the int parameters and the result, so OnAsk cannot take
    // it.
    void Ping(TObject *) {}
    std::string_view ClassName() const override { return "TAskForm"; }
    static const TPublishedTable &Published() {
        static const TPublishedTable table = TPublishedTable("TAskForm")
                                                 .Field("Asker", &TAskForm::Asker)
                                                 .Method("AskerAsk", &TAskForm::AskerAsk)
                                                 .Method("Ping", &TAskForm::Ping);
        return table;
    }
};

TEST(ResultEvents, EmptyEventGivesTheDefaultAndABoundOneTheHandlersAnswer) {
    TAnswerEvent event;
    // 7 is neither the default 0 nor the handler's 6, so it shows that an empty event leaves the
    // reference alone.
    int note = 7;
    EXPECT_EQ(event(nullptr, 3, note), 0);
    EXPECT_EQ(note, 7);
    TAskForm form;
    event.Bind(&form, &TAskForm::AskerAsk);
    EXPECT_EQ(event.Target(), &form);
    EXPECT_EQ(event(nullptr, 3, note), 4);
    EXPECT_EQ(note, 6);
}

TEST(ResultEvents, BindByNameAndRefuseAHandlerOfAnotherShape) {
    // Registration comes before reading, because the reader has only the class name in the text to
    // create the part from.
    RegisterComponentClass<TAsker>("TAsker");
    TAskForm form;
    ReadComponentFromText(form, &TAskForm::Published(),
                          "object Form1: TAskForm\n  object Asker: TAsker\n    OnAsk = AskerAsk\n"
                          "  end\nend\n",
                          "test");
    ASSERT_NE(form.Asker, nullptr);
    int note = 0;
    EXPECT_EQ(form.Asker->OnAsk(form.Asker, 10, note), 11);
    EXPECT_EQ(note, 20);
    EXPECT_EQ(form.Asked, 1);

    TAskForm other;
    // The name Ping is found in the table; what is refused is its signature.
    EXPECT_THROW(ReadComponentFromText(other, &TAskForm::Published(),
                                       "object Form1: TAskForm\n  object Asker: TAsker\n"
                                       "    OnAsk = Ping\n  end\nend\n",
                                       "test"),
                 EFormError);
}

} // namespace
