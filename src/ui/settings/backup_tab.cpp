/*
 * Turns a backup service's counts and records into one page of widgets, and passes clicks on to
 * the handlers it is given. build_backup_tab reads the two daily counts once and hands each result
 * to its meter and its buttons, so what is drawn and what can be clicked rest on the same number.
 * A count that cannot be read travels on as an empty optional, not as zero. The service is used
 * only while the page is built; later work happens in the handlers. copy_backup_file stands apart
 * and touches no widget.
 */
#include "ui/settings/backup_tab.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "core/config/app_config.h"
#include "core/config/language.h"
#include "ui/admin/backup_service.h"
#include "ui/host/screen_host.h"

namespace varnek::ui {
namespace {

namespace fs = std::filesystem;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Replaces each occurrence of field in a copy of the text. The search resumes behind the inserted
// value, so a value that itself contains the field is not replaced again. The field must not be
// empty: an empty one matches at every position and the loop would not end.
std::string replaced(std::string text, const std::string& field, const std::string& value) {
    for (std::size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + value.size()))
        text.replace(at, field.size(), value);
    return text;
}

std::string limit_tooltip(int limit) {
    // The literal is split before the f because a hex escape takes in every hex digit that
    // follows; joined, the f would become part of the escape.
    return "G\xC3\xBCnl\xC3\xBCk limit doldu (" + std::to_string(limit) + "/g\xC3\xBCn). Gece yar\xC4\xB1s\xC4\xB1 s\xC4\xB1" "f\xC4\xB1rlan\xC4\xB1r.";
}

// A button off once the day's count has reached its limit; a count that
// could not be read leaves it on.
void rule_by_limit(QPushButton& button, std::optional<int> used, int limit) {
    // With a limit of 3, a count of 2 leaves the button on, and 3 or more turns it off and adds
    // the tooltip.
    const bool full = used && *used >= limit;
    button.setEnabled(!full);
    if (full) button.setToolTip(q(limit_tooltip(limit)));
}

// Runs one count and turns a thrown std::exception into an empty optional plus a log line, so one
// failing count does not stop the page from being built.
std::optional<int> counted(const char* what, const std::function<int()>& count) {
    try {
        return count();
    } catch (const std::exception& e) {
        config::logger().warning(std::string(what) + " okunamadi: " + e.what());
        return std::nullopt;
    }
}

// A record's value as text, or the fallback when the key is absent.
std::string field(const Map& record, const char* key, const std::string& fallback) {
    // The test is for null, so a key that is present with a null value gets the fallback too.
    const Value& v = record.get(key);
    return v.is_null() ? fallback : v.to_text();
}

// Gives a cell's widget the whole cell. The column and the row are sized
// to the widget's own size hint, while the default delegate would shrink
// the widget by the theme's item padding and cut the buttons' texts.
class WholeCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Item views place cell widgets through the same hook as editors, so this override reaches the
    // buttons although the table allows no editing.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        editor->setGeometry(option.rect);
    }
};

// Builds the list with one row per record, in the order given. The table has no parent yet; the
// layout the caller adds it to takes it over.
QTableWidget* stored_backups_table(Shell& shell, const std::vector<Map>& records, std::optional<int> restore_used,
                                   const BackupTabActions& actions) {
    const config::SafeLangDict& lang = shell.lang();
    auto* table = new QTableWidget();
    table->setColumnCount(6);
    table->setHorizontalHeaderLabels({q(lang.text("file_name", "File Name")), q(lang.text("profiles", "Profiles")),
                                      q(lang.text("type", "Type")), q(lang.text("size_kb", "Size (KB)")),
                                      q(lang.text("created_at", "Created At")), q(lang.text("action", "Action"))});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->setVisible(false);
    // Each row as tall as its buttons under any theme, so their texts show
    // whole.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The file name column takes the spare width. Stretching the last section is turned off so
    // that the action column keeps the width of its buttons.
    QHeaderView* header = table->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 6; ++c) header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    // The table does not take ownership of a column delegate, so the delegate is made its child to
    // be deleted with it.
    table->setItemDelegateForColumn(5, new WholeCellDelegate(table));

    // The rows must exist before they are filled, since setItem and setCellWidget do not add any.
    table->setRowCount(int(records.size()));
    for (int row = 0; row < int(records.size()); ++row) {
        const Map& r = records[std::size_t(row)];
        // The order follows the first five headers, and the loop below counts on exactly five
        // entries. A record with the names "A, B" and a count of 2 reads "A, B (2 profil)"; one
        // with neither key reads "- (1 profil)".
        const std::string cells[] = {
            field(r, "file_name", "-"),
            field(r, "profile_names", "-") + " (" + field(r, "profile_count", "1") + " profil)",
            field(r, "backup_type", "-"),
            field(r, "file_size_kb", "0"),
            field(r, "created_at", "-"),
        };
        for (int c = 0; c < 5; ++c) table->setItem(row, c, new QTableWidgetItem(q(cells[c])));

        auto* buttons = new QWidget();
        auto* layout = new QHBoxLayout(buttons);
        layout->setContentsMargins(4, 2, 4, 2);
        layout->setSpacing(6);
        const std::string path = field(r, "file_path", "");
        auto* download = new QPushButton(shell._get_icon("SP_DialogSaveButton"), q(lang.text("download", "Download")));
        // make_download runs here, once for each row, and what it returns becomes the click
        // handler. The path is therefore fixed at build time, and both factories must hold a
        // callable as soon as there is a record.
        QObject::connect(download, &QPushButton::clicked, download, actions.make_download(path));
        layout->addWidget(download);
        auto* restore = new QPushButton(shell._get_icon("SP_DialogOpenButton"), q(lang.text("restore", "Restore")));
        // Every row gets the same count, so the restore buttons are all on or all off. Downloads
        // have no daily limit here.
        rule_by_limit(*restore, restore_used, BackupService::MANUAL_RESTORE_DAILY_LIMIT);
        QObject::connect(restore, &QPushButton::clicked, restore, actions.make_restore(path));
        layout->addWidget(restore);
        table->setCellWidget(row, 5, buttons);
    }
    if (records.empty()) {
        // The notice needs a row of its own, which is then spanned over all six columns.
        table->setRowCount(1);
        auto* item = new QTableWidgetItem(q(lang.text("no_backups_found", "No backups found yet.")));
        item->setTextAlignment(Qt::AlignCenter);
        table->setItem(0, 0, item);
        table->setSpan(0, 0, 1, 6);
    }
    return table;
}

}  // namespace

std::string quota_colour(int used, int limit) {
    // The zero test avoids a division by zero. With a limit of 3, one use gives 0.33 and green,
    // two give 0.667 and orange, three give 1.0 and red.
    const double ratio = limit != 0 ? double(used) / double(limit) : 0.0;
    if (ratio >= 1.0) return "#e53935";
    if (ratio >= 0.66) return "#fb8c00";
    return "#43a047";
}

QWidget* make_quota_widget(const config::SafeLangDict& lang, const std::string& label_text, std::optional<int> used,
                           int limit) {
    auto* meter = new QWidget();
    auto* layout = new QVBoxLayout(meter);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(4);
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(q(label_text)));
    row->addStretch();
    // The inner call fills in the used count first, the outer one the limit: 2 of 3 turns the
    // default text into "2 / 3 used". A translation may place the two fields in either order.
    const std::string usage = replaced(replaced(lang.text("quota_used", "{used} / {limit} used"), "{used}",
                                                used ? std::to_string(*used) : std::string("-")),
                                       "{limit}", std::to_string(limit));
    row->addWidget(new QLabel(q(usage)));
    layout->addLayout(row);
    auto* bar = new QProgressBar();
    bar->setRange(0, limit);
    // QProgressBar ignores a value outside its range, so a count above the limit is cut down to
    // it: 5 of 3 shows as a full bar. The range has to be set first for the same reason.
    bar->setValue(used ? std::min(*used, limit) : 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    // Without a count the bar is an empty grey track.
    const std::string colour = used ? quota_colour(*used, limit) : std::string("#ddd");
    bar->setStyleSheet(q("QProgressBar { background:#ddd; border-radius:4px; }QProgressBar::chunk { background:" +
                         colour + "; border-radius:4px; }"));
    layout->addWidget(bar);
    return meter;
}

// Builds the three groups from top to bottom. The two plain actions are copied into their buttons
// and the two factories are called during the build, so the actions struct need not outlive this
// call.
QWidget* build_backup_tab(Shell& shell, BackupService& service, const BackupTabActions& actions) {
    const config::SafeLangDict& lang = shell.lang();
    auto* tab = new QWidget();
    auto* tab_layout = new QVBoxLayout(tab);

    auto* backup_group = new QGroupBox(q(lang.text("manual_backup", "Take Manual Backup & Download")));
    auto* backup_layout = new QVBoxLayout(backup_group);
    backup_layout->addWidget(new QLabel(q(lang.text(
        "backup_info_text", "Otomatik ve manuel yedekleme ozellikleri kullaniminiza aciktir.\n"
                            "Dilediginiz profilleri secip verilerinizi (.varnek) formatinda indirebilirsiniz."))));
    const int backup_limit = BackupService::MANUAL_BACKUP_DAILY_LIMIT;
    const int restore_limit = BackupService::MANUAL_RESTORE_DAILY_LIMIT;
    // Both counts are taken before any meter or button is made, because each is used more than
    // once below.
    const std::optional<int> backup_used =
        counted("Gunluk yedek sayisi", [&] { return service.manual_backup_daily_count(); });
    const std::optional<int> restore_used =
        counted("Gunluk geri yukleme sayisi", [&] { return service.manual_restore_daily_count(); });
    backup_layout->addWidget(make_quota_widget(lang, lang.text("backup_quota", "Backup Quota"), backup_used, backup_limit));
    backup_layout->addWidget(
        make_quota_widget(lang, lang.text("restore_quota", "Restore Quota"), restore_used, restore_limit));
    auto* backup_row = new QHBoxLayout();
    auto* backup_btn = new QPushButton(shell._get_icon("SP_DialogSaveButton"),
                                       q(lang.text("manual_backup", "Take Manual Backup & Download")));
    // The lambda holds its own copy of the action and drops the checked flag that clicked sends
    // along.
    QObject::connect(backup_btn, &QPushButton::clicked, backup_btn, [run = actions.manual_backup] { run(); });
    rule_by_limit(*backup_btn, backup_used, backup_limit);
    backup_row->addWidget(backup_btn);
    backup_row->addStretch();
    backup_layout->addLayout(backup_row);
    tab_layout->addWidget(backup_group);

    auto* restore_group = new QGroupBox(q(lang.text("restore_from_file", "Restore from File")));
    auto* restore_layout = new QVBoxLayout(restore_group);
    restore_layout->addWidget(new QLabel(q(lang.text(
        "restore_info_text", "You can restore your data by selecting a previously downloaded .varnek file."))));
    auto* restore_row = new QHBoxLayout();
    auto* restore_btn = new QPushButton(shell._get_icon("SP_DialogOpenButton"),
                                        q(lang.text("select_file_restore", "Select File & Restore")));
    QObject::connect(restore_btn, &QPushButton::clicked, restore_btn, [run = actions.restore_from_file] { run(); });
    // This button and the restore buttons of the stored rows share one count, so they reach the
    // limit together.
    rule_by_limit(*restore_btn, restore_used, restore_limit);
    restore_row->addWidget(restore_btn);
    restore_row->addStretch();
    restore_layout->addLayout(restore_row);
    tab_layout->addWidget(restore_group);

    auto* history_group = new QGroupBox(q(lang.text("my_old_backups", "My Old Backups")));
    auto* history_layout = new QVBoxLayout(history_group);
    std::vector<Map> records;
    try {
        records = service.list_all_backups(30);
    } catch (const std::exception&) {
        records.clear();  // shown as no stored bundles
    }
    // Keeps the cap even if the service returns more than it was asked for; the surplus is dropped
    // from the end of the list.
    if (records.size() > 30) records.resize(30);
    history_layout->addWidget(stored_backups_table(shell, records, restore_used, actions));
    tab_layout->addWidget(history_group);
    tab_layout->addStretch();
    return tab;
}

// Works in a fixed order: rule out the same file, read the source's metadata, copy the content,
// then set mode and times on the destination. An error in the last two steps throws with the
// copied file already in place.
void copy_backup_file(const std::string& from, const std::string& to) {
    std::error_code ec;
    // Compares the files themselves, not the path texts, so a link or another spelling of the same
    // path is caught as well. If the comparison fails, it counts as different and the steps below
    // report the problem.
    if (fs::exists(to, ec) && fs::equivalent(from, to, ec))
        throw std::runtime_error("'" + from + "' ve '" + to + "' ayni dosya");
    // The source's times before the copy reads it and moves its access time.
    struct stat source {};
    if (::stat(from.c_str(), &source) != 0) throw std::runtime_error(from + ": " + std::strerror(errno));
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    // The mask removes the file type from st_mode, so a regular file's 0100640 becomes 0640.
    fs::permissions(to, fs::perms(source.st_mode) & fs::perms::mask);
    // utimensat expects the access time first and the modification time second. This has to come
    // after the copy, since writing the content sets a new modification time.
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    if (::utimensat(AT_FDCWD, to.c_str(), times, 0) != 0) throw std::runtime_error(std::strerror(errno));
}

}  // namespace varnek::ui
