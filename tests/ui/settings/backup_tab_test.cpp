// The Backup sub-tab on the fake host with a scripted backup service: the
// meters and buttons for a table of today's counts, the stored-bundles
// table for a table of listings, Download copying a real file, and the
// texts of every restore outcome.

#include <fcntl.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>
#include <fstream>
#include <optional>

#include "settings_fixture.h"
#include "support/fake_save_dialog.h"
#include "ui/admin/backup_service.h"
#include "ui/settings/backup_tab.h"
#include "ui/theme/app_theme_manager.h"

namespace varnek::ui::test {
namespace {

namespace fs = std::filesystem;

using BackupTab = SettingsTest;

// The tab's parts: the two meters, the two buttons and the table.
struct Parts {
    // In the order the tab creates them: index 0 is the backup meter, index 1 the restore meter.
    // The usage labels below follow the same order.
    QList<QProgressBar*> bars;
    std::vector<QLabel*> usage;
    // This pointer and the two after it stay null when nothing matches, so the tests check them
    // where a missing part is possible.
    QPushButton* backup = nullptr;
    QPushButton* restore = nullptr;
    QTableWidget* table = nullptr;
};

// Collects the parts by widget type and caption from the tab as it stands now. The tests call it
// again after every build(), since the pointers belong to the page they were read from.
Parts parts_of(QWidget* tab) {
    Parts p;
    p.bars = tab->findChildren<QProgressBar*>();
    for (QProgressBar* bar : p.bars) {
        // The usage label is the last label of the bar's meter.
        p.usage.push_back(bar->parentWidget()->findChildren<QLabel*>().back());
    }
    for (auto* b : tab->findChildren<QPushButton*>()) {
        // The search also goes through the table's cells, so the full caption is needed to tell
        // the big restore button from the rows' own "Restore" buttons.
        if (b->text() == "Take Manual Backup & Download") p.backup = b;
        if (b->text() == "Select File & Restore") p.restore = b;
    }
    p.table = tab->findChild<QTableWidget*>();
    return p;
}

// Column 5 holds one cell widget with both buttons of the row. The result is null when the cell
// has no widget, as in the "No backups" row, or when no button has the caption.
QPushButton* row_button(QTableWidget& table, int row, const QString& caption) {
    QWidget* cell = table.cellWidget(row, 5);
    if (!cell) return nullptr;
    for (auto* b : cell->findChildren<QPushButton*>())
        if (b->text() == caption) return b;
    return nullptr;
}

// A complete listing entry. Without a path it gets one made from the name, such as
// "/yedek/a.varnek" for "a.varnek", and no file is created there; an entry that really lacks a
// path has to be written as a bare Map.
Map bundle(const std::string& name, const std::string& path = "") {
    return Map{{"file_name", name},         {"profile_names", "Merkez"}, {"profile_count", 1},
               {"backup_type", "manual"},   {"file_size_kb", 12.5},      {"created_at", "2026-12-19 10:15:00"},
               {"file_path", path.empty() ? "/yedek/" + name : path}};
}

// The one tooltip shared by the backup button, the restore button and the rows' Restore buttons
// when their limit is reached.
const char* kLimitTip = "Günlük limit doldu (3/gün). Gece yarısı sıfırlanır.";

TEST_F(BackupTab, MetersAndButtonsFollowTodaysCounts) {
    struct Case {
        // No value means that counting raises. Only the backup count uses this; the restore count
        // is read without a check and must be given.
        std::optional<int> backups, restores;
        const char* backup_text;
        const char* restore_text;
        int backup_value, restore_value;
        const char* backup_colour;
        const char* restore_colour;
    };
    // With 5 of 3 the text tells the true count while the bar stops at its maximum of 3. When the
    // count cannot be read, the text shows "-", the bar is empty and grey, and the button stays
    // enabled. Colours follow the share used: 1 of 3 is green, 2 of 3 orange, 3 of 3 red.
    const Case cases[] = {
        {0, 0, "0 / 3 used", "0 / 3 used", 0, 0, "#43a047", "#43a047"},
        {3, 0, "3 / 3 used", "0 / 3 used", 3, 0, "#e53935", "#43a047"},
        {5, 1, "5 / 3 used", "1 / 3 used", 3, 1, "#e53935", "#43a047"},
        {1, 3, "1 / 3 used", "3 / 3 used", 1, 3, "#43a047", "#e53935"},
        {std::nullopt, 2, "- / 3 used", "2 / 3 used", 0, 2, "#ddd", "#fb8c00"},
    };
    // Two bundles, so that the row buttons are checked on more than the first row.
    backups.listing = std::vector<Map>{bundle("a.varnek"), bundle("b.varnek")};
    for (const Case& c : cases) {
        const std::string name = (c.backups ? std::to_string(*c.backups) : std::string("raises")) + " and " +
                                 std::to_string(*c.restores);
        // The counts are read while the page is built, so they are set first and every case builds
        // again.
        backups.backup_count = c.backups;
        backups.restore_count = c.restores;
        build();
        const Parts p = parts_of(tabs().widget(5));
        ASSERT_EQ(p.bars.size(), 2) << name;
        ASSERT_TRUE(p.backup && p.restore && p.table) << name;
        EXPECT_EQ(p.usage[0]->text().toStdString(), c.backup_text) << name;
        EXPECT_EQ(p.usage[1]->text().toStdString(), c.restore_text) << name;
        EXPECT_EQ(p.bars[0]->value(), c.backup_value) << name;
        EXPECT_EQ(p.bars[1]->value(), c.restore_value) << name;
        EXPECT_EQ(p.bars[0]->maximum(), 3) << name;
        // The colour is looked for in the style sheet's chunk rule, as the progress bar has no
        // property for it.
        EXPECT_TRUE(p.bars[0]->styleSheet().contains(QString("chunk { background:") + c.backup_colour)) << name;
        EXPECT_TRUE(p.bars[1]->styleSheet().contains(QString("chunk { background:") + c.restore_colour)) << name;

        // An unknown count is not a full one, so the last case expects the backup button to be
        // enabled.
        const bool backup_full = c.backups && *c.backups >= 3;
        const bool restore_full = *c.restores >= 3;
        EXPECT_EQ(p.backup->isEnabled(), !backup_full) << name;
        EXPECT_EQ(p.backup->toolTip(), backup_full ? QString(kLimitTip) : QString()) << name;
        EXPECT_EQ(p.restore->isEnabled(), !restore_full) << name;
        EXPECT_EQ(p.restore->toolTip(), restore_full ? QString(kLimitTip) : QString()) << name;
        // Download does not use up the restore limit and stays enabled in every case; only Restore
        // follows it.
        for (int row = 0; row < 2; ++row) {
            ASSERT_TRUE(row_button(*p.table, row, "Download")) << name;
            EXPECT_TRUE(row_button(*p.table, row, "Download")->isEnabled()) << name;
            EXPECT_EQ(row_button(*p.table, row, "Restore")->isEnabled(), !restore_full) << name;
            EXPECT_EQ(row_button(*p.table, row, "Restore")->toolTip(), restore_full ? QString(kLimitTip) : QString());
        }
    }
}

TEST_F(BackupTab, TheBarColourIncludesBothBoundsAndATranslationPlacesTheFields) {
    // 33 of 50 is exactly 0.66 and already orange, so a bound of two thirds would fail here, while
    // 1 of 3 is still green. 3 of 3 is red and so is anything above it. A limit of 0 gives green
    // and must not end in a division by zero.
    const std::tuple<int, int, const char*> shares[] = {{0, 3, "#43a047"},   {1, 3, "#43a047"}, {2, 3, "#fb8c00"},
                                                        {33, 50, "#fb8c00"}, {3, 3, "#e53935"}, {5, 3, "#e53935"},
                                                        {0, 0, "#43a047"}};
    for (const auto& [used, limit, colour] : shares)
        EXPECT_EQ(quota_colour(used, limit), colour) << used << " of " << limit;

    // This translation names the limit before the count, so the fields must be filled by name and
    // not by position. The text also keeps the 5 although it is above the limit of 3.
    const config::SafeLangDict turkish(Map{{"quota_used", "{limit} hakkın {used} tanesi kullanıldı"}});
    // The meter is made without a parent, so the test owns it.
    std::unique_ptr<QWidget> meter(make_quota_widget(turkish, "Yedek", 5, 3));
    EXPECT_EQ(meter->findChildren<QLabel*>().back()->text(), "3 hakkın 5 tanesi kullanıldı");
}

TEST_F(BackupTab, TheStoredBundlesTableForEachListing) {
    // Expects a single message row across all six columns, without buttons. A failed ASSERT only
    // leaves this lambda, so the test goes on with the next listing.
    auto only_row = [&](const char* name) {
        build();
        QTableWidget& t = *parts_of(tabs().widget(5)).table;
        ASSERT_EQ(t.rowCount(), 1) << name;
        EXPECT_EQ(t.item(0, 0)->text(), "No backups found yet.") << name;
        EXPECT_EQ(t.item(0, 0)->textAlignment(), int(Qt::AlignCenter)) << name;
        EXPECT_EQ(t.columnSpan(0, 0), 6) << name;
        EXPECT_FALSE(t.cellWidget(0, 5)) << name;
    };
    backups.listing = std::vector<Map>{};
    only_row("none");
    backups.listing.reset();  // the listing raises
    only_row("raises");
    EXPECT_EQ(backups.listed_limit, 30);

    std::vector<Map> many;
    // One entry more than the 30 asked for: the table must end at "yedek_29" and keep the order of
    // the listing.
    for (int i = 0; i < 31; ++i) many.push_back(bundle("yedek_" + std::to_string(i) + ".varnek"));
    backups.listing = many;
    build();
    QTableWidget& t = *parts_of(tabs().widget(5)).table;
    ASSERT_EQ(t.rowCount(), 30);
    EXPECT_EQ(t.item(0, 0)->text(), "yedek_0.varnek");
    EXPECT_EQ(t.item(29, 0)->text(), "yedek_29.varnek");
    EXPECT_EQ(t.item(0, 1)->text(), "Merkez (1 profil)");
    EXPECT_EQ(t.item(0, 3)->text(), "12.5");
    EXPECT_EQ(t.editTriggers(), QAbstractItemView::NoEditTriggers);

    // The empty entry tests every fallback. The second one has a size of 0.0, which is a value and
    // is shown as "0.0", whereas a missing size is shown as "0".
    backups.listing = std::vector<Map>{Map{}, Map{{"file_size_kb", 0.0}, {"profile_names", "A, B"}, {"profile_count", 2}}};
    build();
    QTableWidget& bare = *parts_of(tabs().widget(5)).table;
    ASSERT_EQ(bare.rowCount(), 2);
    // One text for each of the columns 0 to 4. A missing profile count is taken as 1, which gives
    // "- (1 profil)".
    const char* fallbacks[] = {"-", "- (1 profil)", "-", "0", "-"};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(bare.item(0, c)->text().toStdString(), fallbacks[c]) << c;
    EXPECT_EQ(bare.item(1, 1)->text(), "A, B (2 profil)");
    EXPECT_EQ(bare.item(1, 3)->text(), "0.0");
    // A bundle without a path still has both buttons, and Download proposes
    // the home folder itself.
    ASSERT_TRUE(row_button(bare, 0, "Restore"));
    varnek::test::FakeSaveDialog save;
    // No answer is queued, so the dialog counts as cancelled and only its proposal is checked.
    row_button(bare, 0, "Download")->click();
    ASSERT_EQ(save.asked.size(), 1u);
    // Appending an empty path adds just a trailing separator, and path comparison takes that into
    // account, so the expected proposal is the home folder with its separator.
    EXPECT_EQ(fs::path(save.asked[0].suggested), fs::path(QDir::homePath().toStdString()) / "");
}

// The themes pad table cells and give buttons bold padded texts: a row's
// buttons still get all the room their texts ask for.
TEST_F(BackupTab, RowButtonsAreNotSqueezedByTheThemesCellPadding) {
    backups.listing = std::vector<Map>{bundle("a.varnek")};
    for (const std::string& theme : all_themes.names()) {
        settings().set_setting("theme_name", theme);
        // Applied before the page is built and shown, so that the sizes measured below come from
        // this theme.
        AppThemeManager(*host, settings(), all_themes).apply_theme();
        SettingsPage& p = build();
        tabs().setCurrentIndex(5);
        p.setParent(nullptr);  // a window of its own, so that it shows
        p.resize(1100, 720);
        p.show();
        // Layout and style changes arrive as posted events that can post more of their own, so a
        // single pass might measure the buttons too early.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        QTableWidget* table = parts_of(tabs().widget(5)).table;
        ASSERT_TRUE(table) << theme;
        for (const char* caption : {"Download", "Restore"}) {
            QPushButton* b = row_button(*table, 0, caption);
            ASSERT_TRUE(b) << theme;
            // The size hint is the room the text needs with the theme's font and padding; a
            // smaller button would cut its text off.
            EXPECT_GE(b->width(), b->sizeHint().width()) << theme << " " << caption;
            EXPECT_GE(b->height(), b->sizeHint().height()) << theme << " " << caption;
        }
        // Gives the page back to the host, since a page without a parent would not be deleted
        // along with it.
        p.setParent(host.get());
    }
    // The application's style sheet is shared by the whole process, and a theme left in it would
    // carry over into later tests.
    qApp->setStyleSheet(QString());
}

// A file of its own with a mode and times of its own.
std::string bundle_file(const std::string& dir, const std::string& name, const std::string& content) {
    const std::string path = dir + "/" + name;
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the mode and times are set. A later write would change the modification time again.
    std::ofstream(path) << content;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The access time comes first, the modification time second. They are 100 seconds apart, so a
    // copy that swaps them or sets only one is noticed.
    const struct timespec times[2] = {{1600000000, 0}, {1600000100, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    return path;
}

TEST_F(BackupTab, DownloadCopiesItsOwnRowsFileWithItsModeAndTimes) {
    const std::string dir = varnek::test::make_temp_dir("bundles");
    std::vector<Map> listing;
    // Each file contains its own name, so the copy's content tells which row it came from.
    for (const char* name : {"bir.varnek", "iki.varnek", "uc.varnek"})
        listing.push_back(bundle(name, bundle_file(dir, name, std::string("icerik ") + name)));
    backups.listing = listing;
    build();
    QTableWidget& t = *parts_of(tabs().widget(5)).table;
    // Row 0 is selected while the button of row 2 is clicked: a handler that went by the selection
    // would copy the wrong file.
    t.selectRow(0);

    varnek::test::FakeSaveDialog save;
    const std::string target = dir + "/indirilen.varnek";
    // The target already exists with other content, so the copy has to replace it.
    std::ofstream(target) << "eski";
    save.answers.push_back(target);
    row_button(t, 2, "Download")->click();
    ASSERT_EQ(save.asked.size(), 1u);
    EXPECT_EQ(save.asked[0].caption, "Yedeği Kaydet");
    EXPECT_EQ(save.asked[0].filter, "Varnek Yedek (*.varnek)");
    EXPECT_EQ(fs::path(save.asked[0].suggested).filename(), "uc.varnek");
    // The times before reading the copy, which may touch its access time.
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mask leaves only the permission bits, and 0640 is the mode that bundle_file gives: read
    // and write for the owner, read for the group.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1600000100);
    EXPECT_EQ(st.st_atim.tv_sec, 1600000000);
    std::ifstream copied(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "icerik uc.varnek");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "Başarılı");
    EXPECT_EQ(prompter.shown[0].text, "Yedek kopyalandı:\n" + target);

    // Cancelled: nothing; onto itself or from a missing file: the failure.
    prompter.shown.clear();
    // The only queued answer is used up, so this dialog is cancelled.
    row_button(t, 0, "Download")->click();
    EXPECT_TRUE(prompter.shown.empty());
    // The source file is chosen as its own target.
    save.answers.push_back(listing[0].get("file_path").to_text());
    row_button(t, 0, "Download")->click();
    // Removed only after the table is filled, so row 1 still has its button and a path that no
    // longer leads anywhere.
    fs::remove(listing[1].get("file_path").to_text());
    save.answers.push_back(dir + "/baska.varnek");
    row_button(t, 1, "Download")->click();
    ASSERT_EQ(prompter.shown.size(), 2u);
    for (const auto& box : prompter.shown) {
        EXPECT_EQ(box.kind, "critical");
        // rfind with position 0 tests for a prefix; the reason after it is left open.
        EXPECT_EQ(box.text.rfind("Dosya kopyalanamadı: ", 0), 0u) << box.text;
    }
    // Copying a file onto itself must fail before the target is emptied, or the user's only bundle
    // would be lost.
    std::ifstream kept(listing[0].get("file_path").to_text());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "icerik bir.varnek");
}

TEST_F(BackupTab, EveryRestoreOutcomeHasItsText) {
    backups.listing = std::vector<Map>{bundle("a.varnek")};
    build();
    QPushButton* restore = row_button(*parts_of(tabs().widget(5)).table, 0, "Restore");
    ASSERT_TRUE(restore);
    const std::string restart = "\n\nYeni profiller için uygulamayı yeniden başlatmanız gerekebilir.";
    // With unavailable set, the error text is shown as a warning under its own title; otherwise an
    // error gives a critical box with a prefix before the text.
    struct Case {
        const char* name;
        Map result;
        std::string error;
        bool unavailable;
        std::string kind, title, text;
    };
    // The first name loses its outer spaces, the empty name is replaced by the id "p2", and the
    // text entry and the entry with neither name nor id are left out. Four entries therefore give
    // two lines.
    List restored{Value(Map{{"profile_name", " Merkez (Geri) "}, {"profile_id", "p1"}}),
                  Value(Map{{"profile_name", ""}, {"profile_id", "p2"}}), Value("bozuk"),
                  Value(Map{{"profile_name", ""}})};
    // When no entry yields a name, as in the second case, the "Eklenen Profiller" heading is
    // dropped as well. The message of a result that is not ok is shown unchanged.
    const Case cases[] = {
        {"two names", Map{{"ok", true}, {"restored_profiles", restored}}, "", false, "information", "Başarılı",
         "Yedek geri yükleme tamamlandı.\n\nEklenen Profiller:\nMerkez (Geri)\np2" + restart},
        {"no names", Map{{"ok", true}, {"restored_profiles", List{Value(Map{})}}}, "", false, "information",
         "Başarılı", "Yedek geri yükleme tamamlandı." + restart},
        {"at the limit", Map{{"ok", false}, {"message", "Günlük geri yükleme limitine ulaşıldı (3/gün)."}}, "", false,
         "warning", "Uyari", "Günlük geri yükleme limitine ulaşıldı (3/gün)."},
        {"raises", {}, "Backup checksum mismatch.", false, "critical", "Hata",
         "Yedek geri yüklenemedi: Backup checksum mismatch."},
        {"no restore here", {}, "Yedekleme ve geri yükleme bu sürümde henüz yok.", true, "warning", "Kullanılamıyor",
         "Yedekleme ve geri yükleme bu sürümde henüz yok."},
    };
    for (const Case& c : cases) {
        backups.restore_result = c.result;
        backups.restore_error = c.error;
        backups.unavailable = c.unavailable;
        prompter.shown.clear();
        // One Yes for each case, because every click first asks. That makes two boxes: the
        // question and then the outcome.
        prompter.answers.push_back(true);
        restore->click();
        ASSERT_EQ(prompter.shown.size(), 2u) << c.name;
        EXPECT_EQ(prompter.shown[0].title, "Onay");
        EXPECT_EQ(prompter.shown[0].text, "Seçili yedek yeni profil(ler) olarak geri yüklensin mi?\nMevcut profiller etkilenmez.");
        EXPECT_EQ(prompter.shown[1].kind, c.kind) << c.name;
        EXPECT_EQ(prompter.shown[1].title, c.title) << c.name;
        EXPECT_EQ(prompter.shown[1].text, c.text) << c.name;
    }
    // All five cases reached the service with the path of the row, including those that failed.
    EXPECT_EQ(backups.restored_paths, std::vector<std::string>(5, "/yedek/a.varnek"));

    prompter.shown.clear();
    restore->click();  // the question answered No
    // Only the question appears, and the service is not called a sixth time.
    EXPECT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(backups.restored_paths.size(), 5u);
}

TEST_F(BackupTab, TheTwoButtonsRunTheAdministrationActions) {
    build();
    const Parts p = parts_of(tabs().widget(5));
    p.backup->click();
    p.restore->click();
    // The two big buttons only run the window's steps, in click order, unlike a row's Restore,
    // which goes to the backup service with its own path.
    EXPECT_EQ(steps, (std::vector<std::string>{"_backup_manual_download", "_restore_backup_from_file"}));
}

}  // namespace
}  // namespace varnek::ui::test
