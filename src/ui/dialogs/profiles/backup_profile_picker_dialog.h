#pragma once
// The choice of store profiles that go into one manual backup bundle:
// every profile that is not deleted, one box each by name, the current
// profile ticked. OK needs at least one box ticked. The dialog reads the
// profile list once, when it is built, and writes nothing; a failed read
// leaves the constructor for the opener to report.

#include <QDialog>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;

namespace varnek::db {
class BaseDBAdapter;
}

namespace varnek::ui {

class BackupProfilePickerDialog : public QDialog {
    Q_OBJECT
public:
    explicit BackupProfilePickerDialog(db::BaseDBAdapter& db, const std::string& current_profile_id = "",
                                       QWidget* parent = nullptr);

    // The ids of the ticked boxes, in list order (by name), whatever order
    // they were ticked in.
    std::vector<std::string> selected_profile_ids() const;
    // The OK button: refuses an empty choice and stays open.
    void _on_accept();

    db::BaseDBAdapter& db;
    std::string current_profile_id;
    std::vector<std::pair<std::string, QCheckBox*>> _checks;
};

}  // namespace varnek::ui
