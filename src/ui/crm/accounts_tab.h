#pragma once
// The customer account page: the person chooser with previous, next and
// the two exports, the cash switch, the six quick postings with their
// keys, the person's contact and balances, the statement table and the
// edit and delete buttons of a line. The page holds no logic: it stores
// its widgets on the customer page under the names the statement code
// reads and wires every control to an action (the customer controller's
// methods in the window).

#include <QWidget>
#include <functional>

namespace varnek::db {
class SettingsManager;
}
namespace varnek::crm {
class CRMManager;
}

namespace varnek::ui {

class Shell;

// What the page's controls call; each is run with no argument inside a
// guard that logs and shows an error instead of passing it on.
struct AccountsTabActions {
    std::function<void()> update_view;  // the chosen person changed
    std::function<void()> previous_person, next_person;
    std::function<void()> export_pdf, export_excel;
    std::function<void()> cash, product, ziynet, scrap, exchange, virman;
    std::function<void()> update_buttons;  // the table's selection changed
    std::function<void()> edit_line, delete_line;
};

// The controller's methods.
AccountsTabActions accounts_tab_actions(crm::CRMManager& crm);

// Builds the page; the person list comes from the profile's persons, the
// switch from the setting affect_cash_in_accounts (default on), both set
// before their signals are connected. Keys are bound through the shell's
// shortcut manager when it has one.
QWidget* create_accounts_tab(Shell& shell, db::SettingsManager& settings, const AccountsTabActions& actions);

}  // namespace varnek::ui
