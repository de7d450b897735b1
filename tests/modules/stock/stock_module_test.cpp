// The stock module's own pieces: the label feature flags and the look-up
// of a dialog's interface texts.

#include <gtest/gtest.h>

#include <QObject>
#include <QVariantMap>
#include <filesystem>

#include "core/config/app_config.h"
#include "modules/stock/stock_module.h"
#include "support/test_env.h"

namespace varnek::stock {
namespace {

// Checks two small helpers of the stock module: the flags that say whether label features can be
// offered, and the search for a dialog's interface texts. The flags are tested with made-up
// facilities and against a probe of the running machine. The text search tries the given object's
// lang property, then that of its main_app, and at last the language file on disk, which the
// fixture writes and removes.
TEST(LabelFeatures, AllFourFacilitiesAreNeeded) {
    EXPECT_TRUE(barcode_pdf_available({true, true, true, true}));
    EXPECT_FALSE(barcode_pdf_available({true, true, true, false}));  // Code128 without the document objects
    EXPECT_FALSE(barcode_pdf_available({false, true, true, true}));
    // Whatever is installed on the machine, the flag must agree with a fresh probe; no particular
    // result is demanded.
    EXPECT_EQ(HAS_BARCODE_PDF(), barcode_pdf_available(probe_label_facilities()));
    EXPECT_EQ(HAS_KEYBOARD_AUTOMATION(), probe_keyboard_automation());
}

// Provides the language file that the search falls back on, with a greeting that differs from
// those set on the objects, so each result shows its source.
class UiLang : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(config::paths().lang_dir);
        file_ = config::paths().lang_dir + "/TR.json";
        varnek::test::write_file(file_, R"({"greeting": "Merhaba"})");
        config::set_global_setting("language", "");
    }
    // Removes the file so that later tests do not find its texts.
    void TearDown() override { std::filesystem::remove(file_); }
    static QVariant table(const char* key, const char* text) { return QVariantMap{{key, text}}; }
    std::string file_;
};

TEST_F(UiLang, ParentThenMainAppThenTheActiveLanguage) {
    EXPECT_EQ(_get_ui_lang().text("greeting", ""), "Merhaba");  // no language set: TR

    QObject main_window;
    main_window.setProperty("lang", table("greeting", "Hello"));
    QObject empty_lang;
    empty_lang.setProperty("lang", QVariantMap{});
    // An empty table still counts as an answer: the search stops there and does not go on to the
    // language file.
    EXPECT_TRUE(_get_ui_lang(&empty_lang).empty());

    QObject controller;
    controller.setProperty("main_app", QVariant::fromValue(static_cast<QObject*>(&main_window)));
    EXPECT_EQ(_get_ui_lang(&controller).text("greeting", ""), "Hello");
    // A text is not a table, so it is passed over and main_app is asked as before.
    controller.setProperty("lang", "not a table");
    EXPECT_EQ(_get_ui_lang(&controller).text("greeting", ""), "Hello");

    // Neither a usable lang nor a main_app, which leaves only the active language.
    QObject lost;
    lost.setProperty("lang", 5);
    EXPECT_EQ(_get_ui_lang(&lost).text("greeting", ""), "Merhaba");

    // Only the parent and its main_app are asked, not the parents above.
    QObject dialog(&main_window);
    // The grandparent does have a greeting, Hello, and it must not be picked up.
    QObject child_dialog(&dialog);
    EXPECT_EQ(_get_ui_lang(&child_dialog).text("greeting", ""), "Merhaba");

    QObject typed;
    // A SafeLangDict held in the property is accepted just like a QVariantMap.
    typed.setProperty("lang", QVariant::fromValue(config::SafeLangDict(Map{{"greeting", "Selam"}})));
    EXPECT_EQ(_get_ui_lang(&typed).text("greeting", ""), "Selam");
}

}  // namespace
}  // namespace varnek::stock
