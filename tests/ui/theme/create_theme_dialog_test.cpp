// The theme dialog as a user meets it, with a scripted colour picker.

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <deque>

#include "support/fake_prompter.h"
#include "ui/theme/colour_picker.h"
#include "ui/theme/create_theme_dialog.h"

namespace varnek::ui::test {
namespace {

// Answers colour choices from a queue (cancelled when it is empty) and
// records the colour each choice started from.
class ScriptedPicker : public ColourPicker {
public:
    // Makes itself the application's picker for as long as it lives, so the dialog's colour
    // buttons reach this object and no real colour window opens.
    ScriptedPicker() { set_app_colour_picker(this); }
    // Takes the pointer back so that later code cannot call a destroyed picker. A picker set
    // before this one is not restored.
    ~ScriptedPicker() override { set_app_colour_picker(nullptr); }
    // Start colour and parent are noted before the queue is looked at, so a cancelled choice is
    // recorded as well. An empty queue gives an invalid QColor, which the dialog treats as
    // cancelled.
    QColor get_color(const QColor& initial, QWidget* parent) override {
        started_from.push_back(initial);
        parents.push_back(parent);
        if (answers.empty()) return {};
        QColor c = answers.front();
        answers.pop_front();
        return c;
    }
    // Taken from the front, one for each choice. An invalid QColor placed here also acts as a
    // cancel.
    std::deque<QColor> answers;
    // Grows in step with parents, so back() on both describes the latest choice.
    std::vector<QColor> started_from;
    std::vector<QWidget*> parents;
};

// Holds what the dialogs depend on. The members are built before the test body and destroyed after
// it, so the picker and the prompter outlive the dialogs made in a test.
class ThemeDialog : public ::testing::Test {
protected:
    // This order is the one the expected lists rely on, and it matches the order of the keys in
    // the theme data, from primary to warning.
    std::vector<QPushButton*> colour_buttons(CreateThemeDialog& d) {
        return {d.primary_btn, d.secondary_btn, d.background_btn, d.text_dark_btn,
                d.text_light_btn, d.danger_btn, d.warning_btn};
    }
    std::vector<std::string> captions(CreateThemeDialog& d) {
        std::vector<std::string> out;
        for (QPushButton* b : colour_buttons(d)) out.push_back(b->text().toStdString());
        return out;
    }
    // Looks at the end of the style sheet, so the dialog must write the caption colour last and in
    // exactly this form; otherwise "?" makes the comparison fail.
    static std::string caption_colour(QPushButton* b) {
        const QString s = b->styleSheet();
        return s.endsWith("color: black;") ? "black" : s.endsWith("color: white;") ? "white" : "?";
    }
    config::SafeLangDict lang{Map{{"new_theme_creator", "Yeni Tema"}, {"theme_name", "Tema Adı"},
                                  {"warning", "Uyarı"}, {"missing_info", "Eksik bilgi"}}};
    ScriptedPicker picker;
    varnek::test::FakePrompter prompter;
};

TEST_F(ThemeDialog, ANewThemeShowsTheDefaultColoursInOrder) {
    CreateThemeDialog d(lang);
    EXPECT_EQ(d.windowTitle(), "Yeni Tema");
    EXPECT_GE(d.minimumWidth(), 400);
    EXPECT_EQ(captions(d), (std::vector<std::string>{"#285430", "#5F8D4E", "#F1F8E9", "#000000", "#FFFFFF",
                                                     "#D32F2F", "#FFC107"}));
    std::vector<std::string> caption_colours;
    for (QPushButton* b : colour_buttons(d)) caption_colours.push_back(caption_colour(b));
    // Dark colours get a white caption and light ones a black one, by the rule worked through in
    // CaptionColourFollowsLightnessAtStart.
    EXPECT_EQ(caption_colours,
              (std::vector<std::string>{"white", "white", "black", "white", "black", "black", "black"}));
    EXPECT_EQ(d.primary_btn->styleSheet(), "background-color: #285430; color: white;");

    // Labels: the language text by key, a missing key shown as itself.
    auto* form = qobject_cast<QFormLayout*>(d.layout());
    // The cast gives null for another kind of layout, so the test stops here before the loop uses
    // it.
    ASSERT_TRUE(form);
    std::vector<std::string> labels;
    // A row without a label item is skipped, so the list can be shorter than the row count.
    for (int row = 0; row < form->rowCount(); ++row)
        if (auto* item = form->itemAt(row, QFormLayout::LabelRole))
            labels.push_back(qobject_cast<QLabel*>(item->widget())->text().toStdString());
    EXPECT_EQ(labels, (std::vector<std::string>{"Tema Adı:", "primary_color:", "secondary_color:",
                                                "background_color:", "text_color_dark:", "text_color_light:",
                                                "danger_color:", "warning_color:"}));
    QPushButton* ok = d.buttons->button(QDialogButtonBox::Ok);
    // In a QDialog, Return clicks the default button, so this keeps the keyboard path leading to
    // OK.
    EXPECT_TRUE(ok->isDefault());
    EXPECT_TRUE(ok->autoDefault());

    d.theme_name_edit->setText("  Orman  ");
    const auto data = d.get_theme_data();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->get("name"), Value("Orman"));
    // The buttons show the defaults in upper case, but the data carries the lower case form:
    // "#5F8D4E" is given as "#5f8d4e". The name is trimmed on the way out too.
    EXPECT_EQ(data->get("theme"), Value(Map{{"primary", "#285430"}, {"secondary", "#5f8d4e"},
                                            {"background", "#f1f8e9"}, {"text_dark", "#000000"},
                                            {"text_light", "#ffffff"}, {"danger", "#d32f2f"},
                                            {"warning", "#ffc107"}}));
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ThemeDialog, AnEditedThemeShowsItsColoursAsStoredAndDropsOtherKeys) {
    // Two known keys replace the defaults for their rows and the other five rows keep theirs.
    // "tertiary" has no row, so it is missing from the result.
    CreateThemeDialog d(lang, nullptr, "Gece",
                        Map{{"primary", "#ABCDEF"}, {"danger", "red"}, {"tertiary", "#010101"}});
    EXPECT_EQ(d.theme_name_edit->text(), "Gece");
    // The stored text is shown unchanged, even a colour name such as "red". Conversion takes place
    // in get_theme_data(), where "red" becomes "#ff0000".
    EXPECT_EQ(captions(d), (std::vector<std::string>{"#ABCDEF", "#5F8D4E", "#F1F8E9", "#000000", "#FFFFFF",
                                                     "red", "#FFC107"}));
    const auto data = d.get_theme_data();
    ASSERT_TRUE(data);
    const Map& theme = data->get("theme").as_map();
    EXPECT_EQ(theme.keys(), (std::vector<std::string>{"primary", "secondary", "background", "text_dark",
                                                      "text_light", "danger", "warning"}));
    EXPECT_EQ(theme.get("primary"), Value("#abcdef"));
    EXPECT_EQ(theme.get("danger"), Value("#ff0000"));
}

TEST_F(ThemeDialog, ABlankNameIsRefusedWithTheWarning) {
    for (const char* name : {"", "   "}) {
        SCOPED_TRACE(name);
        // The prompter lives for the whole test, so without this the second pass would find two
        // messages instead of one.
        prompter.shown.clear();
        CreateThemeDialog d(lang, nullptr, name);
        // A name of blanks is trimmed to nothing and treated like an empty one: no data and one
        // warning.
        EXPECT_FALSE(d.get_theme_data());
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].kind, "warning");
        EXPECT_EQ(prompter.shown[0].title, "Uyarı");
        EXPECT_EQ(prompter.shown[0].text, "Eksik bilgi");
    }
}

TEST_F(ThemeDialog, PickingAColourChangesOneRowAndCancellingChangesNothing) {
    CreateThemeDialog d(lang, nullptr, "Gece");
    // The first answer serves the secondary button and the invalid second one cancels the
    // background button.
    picker.answers = {QColor("#7F7F7F"), QColor()};
    d.secondary_btn->click();  // lightness 127: white caption
    EXPECT_EQ(picker.started_from.back(), QColor("#5F8D4E"));
    EXPECT_EQ(picker.parents.back(), &d);
    // After a pick the caption is the lower case form of the colour, unlike the untouched rows,
    // which keep their upper case defaults.
    EXPECT_EQ(d.secondary_btn->text(), "#7f7f7f");
    EXPECT_EQ(d.secondary_btn->styleSheet(), "background-color: #7f7f7f; color: white;");

    d.background_btn->click();  // cancelled
    // The text still has its upper case letters, which shows that the cancelled choice did not
    // rewrite the button.
    EXPECT_EQ(d.background_btn->text(), "#F1F8E9");
    EXPECT_EQ(d.background_btn->styleSheet(), "background-color: #f1f8e9; color: black;");

    picker.answers = {QColor("#808080")};
    d.secondary_btn->click();  // lightness 128: black caption, started from the last pick
    EXPECT_EQ(picker.started_from.back(), QColor("#7F7F7F"));
    EXPECT_EQ(caption_colour(d.secondary_btn), "black");

    // The optional is used without a check, which holds because the dialog was given the name
    // "Gece".
    const Map theme = d.get_theme_data()->get("theme").as_map();
    EXPECT_EQ(theme.get("secondary"), Value("#808080"));
    EXPECT_EQ(theme.get("background"), Value("#f1f8e9"));
}

TEST_F(ThemeDialog, CaptionColourFollowsLightnessAtStart) {
    // Lightness is the mean of the largest and the smallest channel, and black starts at 128.
    // "#D32F2F" has 211 and 47, mean 129, so black; "#5F8D4E" has 141 and 78, mean about 109, so
    // white, although its green channel alone is above 128.
    const struct {
        const char* colour;
        const char* caption;
    } cases[] = {{"#7F7F7F", "white"}, {"#808080", "black"}, {"#D32F2F", "black"}, {"#5F8D4E", "white"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour);
        CreateThemeDialog d(lang, nullptr, "x", Map{{"warning", c.colour}});
        EXPECT_EQ(caption_colour(d.warning_btn), c.caption);
    }
}

TEST_F(ThemeDialog, ReturnInTheNameAcceptsAndCancelRejects) {
    CreateThemeDialog d(lang);
    d.show();
    // Raises the line edit's signal by name, so no key event or focus is needed. No name was
    // typed, yet the dialog accepts: closing it does not depend on the name, which
    // get_theme_data() checks.
    QMetaObject::invokeMethod(d.theme_name_edit, "returnPressed");
    EXPECT_EQ(d.result(), QDialog::Accepted);
    CreateThemeDialog e(lang);
    e.show();
    e.buttons->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(e.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace varnek::ui::test
