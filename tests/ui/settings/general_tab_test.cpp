// The General and Shop Information sub-tabs on the fake host: the logo
// preview, the document prefix, what the four selectors show for stored
// values, and the shop and company fields with their fallbacks.

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <filesystem>

#include "settings_fixture.h"

namespace varnek::ui::test {
namespace {

using General = SettingsTest;

// Each test writes settings or host values first, then calls build(), because the page takes them
// over while it is built, and finally reads the widgets. A build deletes the page before it, so a
// widget pointer is good only until the next build and is fetched anew for each case. What a test
// stores stays for its later builds, which makes the order of cases part of several tests.
// LogoFile writes nothing itself; it holds the logo's path and removes whatever lies there when
// its scope ends, also when an ASSERT leaves the test early.
class LogoFile {
public:
    explicit LogoFile(const std::string& path) : path_(path) {}
    ~LogoFile() { std::filesystem::remove(path_); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

TEST_F(General, LogoPreviewForAMissingAValidAndAnUnreadableFile) {
    {
        // Built before any logo is written, so this is the missing-file case.
        QLabel* preview = build().logo_preview_label;
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->size(), QSize(100, 100));
        EXPECT_TRUE(preview->hasScaledContents());
        EXPECT_EQ(preview->styleSheet(), "border: 1px solid gray; background-color: #eee;");
        EXPECT_EQ(preview->text(), "Logo Yok");
        EXPECT_EQ(preview->alignment(), Qt::AlignCenter);
    }
    LogoFile logo(resource("varnek.png"));
    // The image is 40 by 20 while the label is 100 by 100, so the pixmap's size tells an untouched
    // image from one scaled before it was set.
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(logo.path())));
    {
        QLabel* preview = build().logo_preview_label;
        EXPECT_TRUE(preview->text().isEmpty());
        EXPECT_EQ(preview->pixmap().size(), QSize(40, 20)) << "set unscaled; the label stretches it";
    }
    // Overwrites the picture with plain text: the file now exists but cannot be decoded, which
    // must give neither a pixmap nor the missing-file text.
    varnek::test::write_file(logo.path(), "no image here");
    {
        QLabel* preview = build().logo_preview_label;
        EXPECT_TRUE(preview->text().isEmpty()) << "only a missing file says Logo Yok";
        EXPECT_TRUE(preview->pixmap().isNull());
    }
}

TEST_F(General, DocumentPrefixShowsTheStoredValue) {
    // Has to come before the first set_setting, since afterwards the profile holds a value of its
    // own.
    EXPECT_EQ(build().document_prefix_edit->text(), "DOC") << "the store's own default";
    // A stored empty text counts as a value: the field stays empty and shows its placeholder, and
    // "DOC" does not come back.
    settings().set_setting("document_prefix", "");
    QLineEdit* prefix = build().document_prefix_edit;
    EXPECT_EQ(prefix->text(), "");
    EXPECT_EQ(prefix->placeholderText(), "Örn: INV");
    // The spaces around INV must survive, so the page shows the stored text untrimmed.
    settings().set_setting("document_prefix", " INV ");
    EXPECT_EQ(build().document_prefix_edit->text(), " INV ");
}

TEST_F(General, TabPositionForStoredValues) {
    struct Case {
        // The case with nothing stored has to stay first, because the loop only ever sets the
        // position and never removes it.
        std::optional<std::string> stored;
        // The entry's text is what the user sees, its data the Turkish word that is stored. An
        // unknown word such as "Oben" falls to the first entry, Top, while no stored value gives
        // Left. "sol" also ends at Top, so the match with "Sol" is case-sensitive.
        std::string shown, data;
    } cases[] = {{std::nullopt, "Left", "Sol"}, {"Üst", "Top", "Üst"},    {"Sağ", "Right", "Sağ"},
                 {"Alt", "Bottom", "Alt"},      {"Oben", "Top", "Üst"}, {"sol", "Top", "Üst"}};
    for (const Case& c : cases) {
        if (c.stored) settings().set_setting("tab_position", *c.stored);
        QComboBox* combo = build().tab_position_combo;
        EXPECT_EQ(items(*combo), (std::vector<std::string>{"Top", "Left", "Right", "Bottom"}));
        EXPECT_EQ(combo->currentText().toStdString(), c.shown) << c.stored.value_or("none");
        EXPECT_EQ(combo->currentData().toString().toStdString(), c.data);
    }
}

TEST_F(General, DisplayCurrencyShowsTheWindowsCurrencyWhenListed) {
    for (const auto& [current, shown] : std::vector<std::pair<std::string, std::string>>{
             {"TRY", "TRY"}, {"EUR", "EUR"}, {"GBP", "GBP"}, {"CHF", "TRY"}, {"usd", "TRY"}}) {
        // The current currency comes from the host, not from the settings. CHF is not in the list
        // and "usd" differs from USD in case, so both show the first entry, TRY.
        host->display_currency_ = current;
        QComboBox* combo = build().display_currency_combo;
        EXPECT_EQ(items(*combo), (std::vector<std::string>{"TRY", "USD", "EUR", "GBP"}));
        EXPECT_EQ(combo->currentText().toStdString(), shown) << current;
    }
}

TEST_F(General, LanguageSelectorListsTheTranslationFiles) {
    const std::string dir = config::paths().lang_dir;
    // Empties the folder so that the list depends only on the files written below.
    for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e.path());
    {
        QComboBox* combo = build("EN").language_combo;
        // TR is offered even without a file, and the page built for EN then has to show it.
        EXPECT_EQ(items(*combo), std::vector<std::string>{"TR"}) << "no translation file";
        EXPECT_EQ(combo->currentText(), "TR");
    }
    // Written as TR, EN, DE but expected as DE, EN, TR, so the list is sorted. The text file
    // beside them must not become an entry.
    for (const char* code : {"TR", "EN", "DE"}) varnek::test::write_file(dir + "/" + code + ".json", "{}");
    varnek::test::write_file(dir + "/notes.txt", "");
    struct Case {
        // "tr" and "FR" match no entry exactly, so the first one, DE, is shown; TR is not a
        // special fallback once files exist.
        std::string current, shown;
    } cases[] = {{"EN", "EN"}, {"TR", "TR"}, {"tr", "DE"}, {"FR", "DE"}};
    for (const Case& c : cases) {
        QComboBox* combo = build(c.current).language_combo;
        EXPECT_EQ(items(*combo), (std::vector<std::string>{"DE", "EN", "TR"}));
        EXPECT_EQ(combo->currentText().toStdString(), c.shown) << c.current;
    }
    for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e.path());
}

TEST_F(General, AStoredThemeThatNoLongerExistsFallsBackAndIsStored) {
    settings().set_setting("theme_name", "Eski Tema");
    QComboBox* combo = build().theme_combo;
    EXPECT_EQ(combo->currentText(), "Green Harmony");
    // The replacement is written back during the build, so the old name is gone from the store
    // too.
    EXPECT_EQ(settings().get_setting("theme_name").to_text(), "Green Harmony");
    EXPECT_EQ(applied, 0) << "building the page applies no theme";
    // Reads the table itself: exactly one row for this profile shows that the old value was
    // replaced, not joined by a second row. The name is searched inside the value, so the check
    // does not depend on how the text is encoded there.
    const auto rows = db().fetch_all(
        "SELECT setting_value FROM app_settings WHERE profile_id=%s AND setting_key='theme_name'", {profile_});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].get("setting_value").to_text().find("Green Harmony"), std::string::npos);
}

TEST_F(General, ShopAndCompanyFieldsWithTheirFallbacks) {
    struct Case {
        const char* what;
        // Values pile up from case to case, since nothing is reset between builds. The last case
        // therefore has to empty the tax office, tax number and e-mail that the third one stored.
        // The address is never stored and stays empty throughout.
        Map stored;
        std::vector<std::string> shown;  // shop name, shop phone, title, address, office, number, phone, e-mail
    } cases[] = {
        {"new profile", {}, {"VARNEK KUYUMCU MUHASEBE PROGRAMI", "", "VARNEK KUYUMCU MUHASEBE PROGRAMI", "", "", "", "", ""}},
        {"empty title and phone take the shop's",
         {{"shop_name", "Altın Evi"}, {"shop_phone", "0212 555"}, {"company_name", ""}, {"company_phone", ""}},
         {"Altın Evi", "0212 555", "Altın Evi", "", "", "", "0212 555", ""}},
        {"own title and phone are kept",
         {{"shop_name", "Altın Evi"}, {"shop_phone", "0212 555"}, {"company_name", "Altın Evi Ltd."},
          {"company_phone", "0216 444"}, {"tax_office", "Kadıköy"}, {"tax_number", "123"}, {"company_email", "a@b.tr"}},
         {"Altın Evi", "0212 555", "Altın Evi Ltd.", "", "Kadıköy", "123", "0216 444", "a@b.tr"}},
        {"an empty shop name leaves the title empty",
         {{"shop_name", ""}, {"shop_phone", ""}, {"company_name", ""}, {"company_phone", ""}, {"tax_office", ""},
          {"tax_number", ""}, {"company_email", ""}},
         {"", "", "", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        for (const auto& [key, value] : c.stored) settings().set_setting(key, value);
        SettingsPage& p = build();
        // The order must match the expected list in Case, as the two are compared position by
        // position.
        const std::vector<std::string> shown{
            p.shop_name_edit->text().toStdString(),        p.shop_phone_edit->text().toStdString(),
            p.company_name_edit->text().toStdString(),     p.company_address_edit->toPlainText().toStdString(),
            p.tax_office_edit->text().toStdString(),       p.tax_number_edit->text().toStdString(),
            p.company_phone_edit->text().toStdString(),    p.company_email_edit->text().toStdString()};
        EXPECT_EQ(shown, c.shown) << c.what;
    }
    SettingsPage& p = *host->page_set.settings;
    EXPECT_EQ(p.shop_name_edit->placeholderText(), "e.g., VARNEK JEWELER");
    EXPECT_EQ(p.company_address_edit->placeholderText(), "Address");
    EXPECT_EQ(p.company_email_edit->placeholderText(), "E-mail");
}

TEST_F(General, AMultiLineAddressKeepsItsLinesInTheSixtyPixelBox) {
    settings().set_setting("company_address", "Kapalıçarşı\nKalpakçılar Cd. 12\nFatih / İstanbul\nTürkiye");
    SettingsPage& p = build();
    QTextEdit* address = p.company_address_edit;
    EXPECT_EQ(address->toPlainText(), "Kapalıçarşı\nKalpakçılar Cd. 12\nFatih / İstanbul\nTürkiye");
    // Three line breaks make four blocks, so no line was merged or dropped.
    EXPECT_EQ(address->document()->blockCount(), 4);
    // Equal minimum and maximum fix the height, so a long address cannot push the fields below it
    // down.
    EXPECT_EQ(address->minimumHeight(), 60);
    EXPECT_EQ(address->maximumHeight(), 60);
}

}  // namespace
}  // namespace varnek::ui::test
