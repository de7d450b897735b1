#pragma once
// The contacts management page: a form over one person above a filterable
// list of every person. It builds its widgets into the customer page's
// typed members and wires them to the window's person controller, which
// does every check, write and refill.

class QTabWidget;
class QWidget;

namespace varnek::ui {
class Shell;
}

namespace varnek::crm {

QWidget* create_contacts_manage_subtab(ui::Shell& app);
// The same page alone in a tab set of its own, under the text of
// `customer_management`.
QTabWidget* create_contacts_tab(ui::Shell& app);

}  // namespace varnek::crm
