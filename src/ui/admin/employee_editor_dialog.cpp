/*
 * Builds a form from a staff map and the records of three managers, and turns the widgets' state
 * back into a map. The constructor settles the mode first, since every later step consults it to
 * choose the initial checks. Permission keys live in the tree items and scope ids beside their
 * check boxes, so get_data() reads identifiers and not translated labels. Qt's parent links own
 * the widgets; the public pointers and the check lists only refer to them and are valid as long as
 * the dialog.
 */
#include "ui/admin/employee_editor_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollArea>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/config/constants.h"
#include "core/db/base_manager.h"
#include "core/db/record.h"

namespace varnek::ui {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The texts of a list member of the staff map (absent: empty).
std::vector<std::string> texts_of(const Map& data, const char* key) {
    std::vector<std::string> out;
    // A value that is not a list counts as no entries. Items are turned into text, so an id stored
    // as the number 7 matches a record whose id reads "7".
    const Value& v = data.get(key);
    if (!v.is_list()) return out;
    for (const Value& item : v.as_list()) out.push_back(item.to_text());
    return out;
}

bool contains(const std::vector<std::string>& items, const std::string& item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

// The record's field, or its text form when the record lacks the field.
std::string field_text(const db::Record& record, const char* field) {
    return record.has_field(field) ? record.text(field) : record.fields().get(field).to_text();
}

// Ids come back as text values, whatever type the record held them in.
List checked_ids(const EmployeeEditorDialog::ScopeChecks& checks) {
    List out;
    for (const auto& [id, box] : checks)
        if (box->isChecked()) out.push_back(Value(id));
    return out;
}

}  // namespace

EmployeeEditorDialog::EmployeeEditorDialog(const config::SafeLangDict& lang, db::BaseManager& depot_manager,
                                           db::BaseManager& cash_account_manager,
                                           db::BaseManager& card_account_manager, std::optional<Map> employee_data,
                                           QWidget* parent)
    : QDialog(parent), lang_(lang) {
    // An empty map is treated like no map at all, so it opens the dialog in new mode. The data is
    // moved in before any widget is built because the fields, the tree and the scope groups read
    // it.
    if (employee_data && !employee_data->empty()) {
        edit_mode_ = true;
        employee_data_ = std::move(*employee_data);
    }
    setWindowTitle(qs(lang_.text("emp_management_title", "Staff Management")));
    setMinimumSize(800, 600);
    auto* main_layout = new QVBoxLayout(this);

    auto* personal = new QGroupBox(qs(lang_.text("emp_personal_info", "Personal Information")), this);
    auto* form = new QFormLayout(personal);
    name_edit = new QLineEdit(edit_mode_ ? qs(employee_data_.get("full_name").to_text()) : QString(), personal);
    pass_edit = new QLineEdit(personal);
    pass_edit->setEchoMode(QLineEdit::Password);
    // The stored password is not filled in. In edit mode an untouched field therefore yields an
    // empty password from get_data(), which the reader of the map must tell apart from a new one.
    pass_edit->setPlaceholderText(edit_mode_ ? qs(lang_.text("emp_password_edit_ph", "Type to change"))
                                             : qs(lang_.text("emp_password_ph", "Password")));
    form->addRow(qs(lang_.text("emp_name", "Staff Name:")), name_edit);
    form->addRow(qs(lang_.text("emp_password", "Password:")), pass_edit);
    main_layout->addWidget(personal);

    auto* access_row = new QHBoxLayout();
    auto* tabs_group = new QGroupBox(qs(lang_.text("emp_accessible_tabs", "Accessible Sub-Tabs")), this);
    auto* tabs_layout = new QVBoxLayout(tabs_group);
    tree = new QTreeWidget(tabs_group);
    tree->setColumnCount(1);
    tree->setHeaderLabels({qs(lang_.text("tabs_header", "Tabs"))});
    const std::vector<std::string> existing = edit_mode_ ? texts_of(employee_data_, "permissions")
                                                         : std::vector<std::string>{};
    for (const config::PermissionCategory& category : config::SUB_TAB_PERMISSIONS()) {
        auto* top = new QTreeWidgetItem(tree);
        top->setText(0, qs(lang_.text(category.key, category.key)));
        // Auto-tristate makes the category follow its children: with one of three checked it shows
        // as partly checked, and clicking it sets all of them.
        top->setFlags(top->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        // Set while the category still has no children, because on an auto-tristate item a later
        // call would push this state down to each of them.
        top->setCheckState(0, Qt::Unchecked);
        top->setExpanded(true);
        for (const config::PermissionEntry& permission : category.permissions) {
            auto* child = new QTreeWidgetItem(top);
            child->setText(0, qs(lang_.text(permission.key, permission.label)));
            // The key is kept apart from the visible text, which changes with the language;
            // get_data() relies on this role to find it.
            child->setData(0, Qt::UserRole, qs(permission.key));
            child->setFlags(child->flags() | Qt::ItemIsUserCheckable);
            child->setCheckState(0, contains(existing, permission.key) ? Qt::Checked : Qt::Unchecked);
        }
    }
    tabs_layout->addWidget(tree);
    access_row->addWidget(tabs_group, 1);

    auto* scroll = new QScrollArea(this);
    // Lets the content follow the width of the scroll area, so long lists of depots and accounts
    // scroll instead of stretching the dialog.
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    auto* content_layout = new QVBoxLayout(content);
    // The key given to each group must be the one get_data() writes for the same check list, or
    // stored choices would not be shown again on editing.
    content_layout->addWidget(
        create_scope_group(lang_.text("emp_depot_access", "Depot Access"), depot_manager, "allowed_depots", depot_checks));
    content_layout->addWidget(create_scope_group(lang_.text("emp_cash_access", "Cash Account Access"),
                                                 cash_account_manager, "allowed_cash_accounts", cash_checks));
    content_layout->addWidget(create_scope_group(lang_.text("emp_card_access", "Bank/Card Access"),
                                                 card_account_manager, "allowed_card_accounts", card_checks));
    content_layout->addStretch();
    scroll->setWidget(content);
    access_row->addWidget(scroll, 1);
    main_layout->addLayout(access_row);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    main_layout->addWidget(buttons);
}

// Makes one check box per record and notes it with its id in the caller's list. It must run after
// the mode and staff data are set. In edit mode a staff map without this key leaves all boxes
// unchecked, while in new mode all start checked.
QGroupBox* EmployeeEditorDialog::create_scope_group(const std::string& title, db::BaseManager& manager,
                                                    const char* key, ScopeChecks& checks) {
    auto* group = new QGroupBox(qs(title), this);
    auto* layout = new QVBoxLayout(group);
    const std::vector<std::string> existing = edit_mode_ ? texts_of(employee_data_, key) : std::vector<std::string>{};
    for (const db::Record& record : manager.get_all()) {
        const std::string id = field_text(record, "id");
        auto* box = new QCheckBox(qs(field_text(record, "name")), group);
        box->setChecked(!edit_mode_ || contains(existing, id));
        // The list holds a plain pointer; the group owns the box, and the dialog owns the group.
        checks.emplace_back(id, box);
        layout->addWidget(box);
    }
    return group;
}

Map EmployeeEditorDialog::get_data() const {
    List permissions;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        // Only the children are read. A category's own check mark is a summary of them and has no
        // key, so it adds nothing to the result.
        const QTreeWidgetItem* category = tree->topLevelItem(i);
        for (int j = 0; j < category->childCount(); ++j) {
            const QTreeWidgetItem* item = category->child(j);
            if (item->checkState(0) != Qt::Checked) continue;
            const QString key = item->data(0, Qt::UserRole).toString();
            if (!key.isEmpty()) permissions.push_back(Value(key.toStdString()));
        }
    }
    // Added whatever is checked, so the list is not empty even when the whole tree is unchecked:
    // "a" and "b" checked gives "a", "b", "dashboard".
    permissions.push_back(Value("dashboard"));
    Map data;
    // The result is not shaped like the input: the name is read from "full_name" but returned as
    // "name". The password below is not trimmed, since blanks may be part of it.
    data.set("name", name_edit->text().trimmed().toStdString());
    data.set("password", pass_edit->text().toStdString());
    data.set("permissions", Value(std::move(permissions)));
    data.set("allowed_depots", Value(checked_ids(depot_checks)));
    data.set("allowed_cash_accounts", Value(checked_ids(cash_checks)));
    data.set("allowed_card_accounts", Value(checked_ids(card_checks)));
    return data;
}

}  // namespace varnek::ui
