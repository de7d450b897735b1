/*
 * Lays out the staff list above a row of three buttons and leaves all behaviour to the given
 * actions. The list is filled once, during the build; later changes have to come through the
 * pointers in the returned struct.
 */
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/host/screen_host.h"
#include "ui/settings/account_tabs.h"

namespace varnek::ui {

PersonnelTab build_personnel_tab(Shell& shell, const StaffActions& actions) {
    const config::SafeLangDict& lang = shell.lang();
    PersonnelTab tab;
    tab.page = new QWidget();
    auto* layout = new QVBoxLayout(tab.page);
    tab.staff_group =
        new QGroupBox(QString::fromStdString(lang.text("staff_management", "Staff Management (Personnel)")), tab.page);
    auto* group_layout = new QVBoxLayout(tab.staff_group);
    tab.emp_list = new QListWidget(tab.staff_group);
    // Runs before the struct is returned, so the callback must use the list it is handed and
    // cannot look it up through the result.
    if (actions.refresh) actions.refresh(*tab.emp_list);
    group_layout->addWidget(tab.emp_list);

    auto* buttons = new QHBoxLayout();
    // Makes one button of the row, in call order from left to right. The action is copied into the
    // click handler, and an empty one makes the click do nothing.
    auto button = [&](const char* key, const char* fallback, const char* icon, const std::function<void()>& action) {
        auto* b = new QPushButton(QString::fromStdString(lang.text(key, fallback)), tab.staff_group);
        b->setIcon(shell._get_icon(icon));
        b->setAttribute(Qt::WA_AlwaysShowToolTips, true);
        QObject::connect(b, &QPushButton::clicked, tab.page, [action] {
            if (action) action();
        });
        buttons->addWidget(b);
        return b;
    };
    tab.add_staff_btn = button("add_staff", "Add Staff", "SP_FileDialogNewFolder", actions.add);
    tab.edit_staff_btn = button("edit", "Edit", "SP_FileDialogDetailedView", actions.edit);
    tab.del_staff_btn = button("delete", "Delete", "SP_TrashIcon", actions.remove);
    tab.del_staff_btn->setObjectName("dangerButton");
    group_layout->addLayout(buttons);
    layout->addWidget(tab.staff_group);
    layout->addStretch();
    return tab;
}

}  // namespace varnek::ui
