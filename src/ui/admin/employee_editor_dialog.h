#pragma once
// The staff editor: a staff member's display name, a password, the
// sub-tabs of the main window they may open (a tree of permission keys by
// category) and the depots, cash accounts and card accounts they may work
// with. New mode (no staff data): no permission checked, every depot and
// account checked. Edit mode: exactly the stored keys and ids checked; a
// stored key or id the dialog does not list has no row and is dropped.
//
// The dialog stores nothing and checks no entry; the staff actions read
// get_data() after an accepted exec().

#include <QDialog>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/config/language.h"
#include "core/value.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QTreeWidget;

namespace varnek::db {
class BaseManager;
}

namespace varnek::ui {

class EmployeeEditorDialog : public QDialog {
    Q_OBJECT
public:
    // The three managers are read once, here.
    EmployeeEditorDialog(const config::SafeLangDict& lang, db::BaseManager& depot_manager,
                         db::BaseManager& cash_account_manager, db::BaseManager& card_account_manager,
                         std::optional<Map> employee_data = std::nullopt, QWidget* parent = nullptr);

    // name (trimmed), password (as typed), permissions (checked keys in
    // tree order, then "dashboard"), allowed_depots, allowed_cash_accounts,
    // allowed_card_accounts (checked ids in the managers' order).
    Map get_data() const;

    bool edit_mode() const { return edit_mode_; }

    using ScopeChecks = std::vector<std::pair<std::string, QCheckBox*>>;
    QLineEdit* name_edit = nullptr;
    QLineEdit* pass_edit = nullptr;
    QTreeWidget* tree = nullptr;
    ScopeChecks depot_checks, cash_checks, card_checks;

private:
    QGroupBox* create_scope_group(const std::string& title, db::BaseManager& manager, const char* key,
                                  ScopeChecks& checks);

    config::SafeLangDict lang_;
    Map employee_data_;
    bool edit_mode_ = false;
};

}  // namespace varnek::ui
