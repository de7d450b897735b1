// Pictures of a window with the common widgets and of the theme dialog in
// each built-in theme and in a custom one, for a look at the colours under
// a real X server. Runs only when VARNEK_SCREENSHOT_DIR names a folder
// (outside the repository), e.g. with VARNEK_SCREENSHOT_DIR=/tmp/shots and
// QT_QPA_PLATFORM=xcb under xvfb-run -a, filtered to ThemeScreenshots*.

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/config/app_config.h"
#include "core/text.h"
#include "support/screenshots.h"
#include "theme_profile_fixture.h"
#include "ui/theme/app_theme_manager.h"
#include "ui/theme/create_theme_dialog.h"
#include "ui/theme/theme_map.h"
#include "ui/theme/theme_resources.h"

namespace varnek::ui::test {
namespace {

// Saves pictures of a filled window and of the theme dialog, one pair for each theme in the map.
// SetUp finds the target folder and prepares the profile and the tick image, or skips the test.
// The test then stores each theme's name as the setting, builds a new window round sample_page,
// applies the theme and saves both pictures. sample_page puts widgets into states that have rules
// of their own, such as checked, disabled and selected.
QWidget* sample_page(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QHBoxLayout(page);
    auto* form = new QGroupBox("Satış", page);
    auto* f = new QVBoxLayout(form);
    f->addWidget(new QLabel("Müşteri", form));
    auto* combo = new QComboBox(form);
    combo->addItems({"Ayşe Demir", "Mehmet Yılmaz"});
    f->addWidget(combo);
    auto* edit = new QLineEdit("1.250,00", form);
    f->addWidget(edit);
    auto* check = new QCheckBox("Veresiye", form);
    check->setChecked(true);
    f->addWidget(check);
    f->addWidget(new QCheckBox("Fatura kes", form));
    auto* radio = new QRadioButton("Nakit", form);
    radio->setChecked(true);
    f->addWidget(radio);
    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton("Kaydet", form);
    // The sheet picks out this button and the next by object name, with QPushButton#primaryButton
    // and QPushButton#dangerButton; under another name they would get the plain button look.
    save->setObjectName("primaryButton");
    auto* remove = new QPushButton("Sil", form);
    remove->setObjectName("dangerButton");
    auto* plain = new QPushButton("Temizle", form);
    auto* off = new QPushButton("Yazdır", form);
    // Brings the QPushButton:disabled rule into the picture.
    off->setEnabled(false);
    for (QPushButton* b : {save, remove, plain, off}) buttons->addWidget(b);
    f->addLayout(buttons);
    layout->addWidget(form);

    auto* table = new QTableWidget(4, 3, page);
    table->setHorizontalHeaderLabels({"Ürün", "Gram", "Tutar"});
    table->setAlternatingRowColors(true);
    const char* rows[][3] = {{"Bilezik 22", "10,25", "25.000"}, {"Çeyrek", "1,75", "4.300"},
                             {"Yüzük 14", "3,10", "5.100"}, {"Hurda", "7,00", "12.600"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) table->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    // A selected row shows the tertiary colour with its contrast text.
    table->selectRow(1);
    layout->addWidget(table);
    layout->addWidget(new QCalendarWidget(page));
    return page;
}

class ThemeScreenshots : public ThemeProfileTest {
protected:
    void SetUp() override {
        const auto dir = varnek::test::screenshot_folder();
        // The skip leaves SetUp at once, so no profile is made, and the test body does not run.
        if (!dir) GTEST_SKIP() << "VARNEK_SCREENSHOT_DIR is not set";
        folder = *dir;
        ThemeProfileTest::SetUp();
        // The sheet points the checked box at check.png in the resources folder, so the file has
        // to be there before a picture is taken.
        install_theme_resources();
    }
    void TearDown() override { qApp->setStyleSheet(""); }
    // A failed assertion here returns from save and not from the test, so the remaining pictures
    // are still tried.
    void save(QWidget& w, const std::string& name) { ASSERT_TRUE(varnek::test::save_screenshot(w, folder, name)); }
    std::string folder;
};

TEST_F(ThemeScreenshots, SampleWindowAndThemeDialogInEveryTheme) {
    Map custom;
    custom.set("Gece Mavisi", Map{{"primary", "#0b1d3a"}, {"secondary", "#23406e"}, {"background", "#101820"},
                                  {"text_dark", "#e8eef7"}, {"text_light", "#ffffff"}, {"danger", "#c62828"},
                                  {"warning", "#ffb300"}});
    const ThemeMap all = build_all_themes(custom);
    for (const config::Theme& theme : all) {
        SCOPED_TRACE(theme.name);
        settings->set_setting("theme_name", theme.name);
        QMainWindow window;
        window.resize(1200, 520);
        auto* tabs = new QTabWidget(&window);
        tabs->addTab(sample_page(tabs), "Satış");
        // Empty pages are enough here: the first tab added stays current, so these two show the
        // unselected look.
        tabs->addTab(new QWidget(tabs), "Stok");
        tabs->addTab(new QWidget(tabs), "Finans");
        window.setCentralWidget(tabs);
        window.statusBar()->showMessage(QString::fromStdString("Tema: " + theme.name));
        AppThemeManager(window, *settings, all).apply_theme();
        // "Ocean Blue" gives window_ocean_blue.png and theme_dialog_ocean_blue.png.
        const std::string file = text::replace_all(text::lower_ascii(theme.name), " ", "_");
        save(window, "window_" + file + ".png");

        config::SafeLangDict lang(Map{{"new_theme_creator", "Yeni Tema Oluştur"}, {"theme_name", "Tema Adı"}});
        // Made after the theme is applied and with the window as parent, so it takes on the same
        // sheet.
        CreateThemeDialog dialog(lang, &window, theme.name);
        save(dialog, "theme_dialog_" + file + ".png");
    }
}

}  // namespace
}  // namespace varnek::ui::test
