/*
 * Builds a scrolling column with one check box per undeleted profile and tells which of them are
 * ticked. The constructor fills _checks, pairing each trimmed id with its box.
 * selected_profile_ids walks those pairs afresh on every call, and _on_accept relies on the same
 * walk to decide whether OK may close the dialog. The boxes belong to the widget tree, so the
 * pairs hold plain pointers that stay valid while the dialog lives.
 */
#include "ui/dialogs/profiles/backup_profile_picker_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/profile_sync_service.h"
#include "core/text.h"
#include "ui/prompter.h"

namespace varnek::ui {

BackupProfilePickerDialog::BackupProfilePickerDialog(db::BaseDBAdapter& adapter, const std::string& current,
                                                     QWidget* parent)
    : QDialog(parent), db(adapter), current_profile_id(text::strip(current)) {
    setWindowTitle(QString::fromUtf8("Yedeklenecek Profiller"));
    setMinimumSize(420, 380);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromUtf8("Yedeklenecek profilleri se\xC3\xA7in:"), this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* content = new QFrame(scroll);
    auto* rows = new QVBoxLayout(content);

    const std::vector<sync::ProfileEntry> profiles = sync::ProfileSyncService(db).list_undeleted_profiles();
    if (profiles.empty()) rows->addWidget(new QLabel(QString::fromUtf8("Profil bulunamad\xC4\xB1."), content));
    for (const sync::ProfileEntry& p : profiles) {
        const std::string id = text::strip(p.id);
        // An id that is blank after trimming gets no box, since ticking it would hand back nothing
        // usable.
        if (id.empty()) continue;
        // The id stands in for a missing name before the trimming, so a
        // name of blanks alone shows as an empty box text.
        const std::string label = text::strip(p.name.empty() ? p.id : p.name);
        auto* box = new QCheckBox(QString::fromStdString(label), content);
        // Both sides are already trimmed, so a current id passed as " p1 " still ticks the box of
        // "p1". An empty or unlisted current id leaves every box unticked.
        box->setChecked(id == current_profile_id);
        rows->addWidget(box);
        _checks.emplace_back(id, box);
    }
    // The stretch comes last and takes the spare height, which keeps a short list at the top.
    rows->addStretch();
    scroll->setWidget(content);
    layout->addWidget(scroll);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { _on_accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

std::vector<std::string> BackupProfilePickerDialog::selected_profile_ids() const {
    std::vector<std::string> out;
    for (const auto& [id, box] : _checks)
        if (box->isChecked()) out.push_back(id);
    return out;
}

void BackupProfilePickerDialog::_on_accept() {
    if (selected_profile_ids().empty()) {
        app_prompter().warning(this, "Uyar\xC4\xB1", "En az bir profil se\xC3\xA7melisiniz.");
        return;
    }
    accept();
}

}  // namespace varnek::ui
