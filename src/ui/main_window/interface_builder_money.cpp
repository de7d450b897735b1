// The money pages, the contacts page and the repair page; each is built by
// its own area over the window's shell.

#include "ui/crm/contacts_tab.h"
#include "ui/finance/money_pages.h"
#include "ui/main_window/interface_builder.h"
#include "ui/main_window/main_window.h"
#include "ui/services/repair_tab.h"

namespace varnek::ui {

// Hands each page request to a free function of the screen's own area, passing the window along
// and returning the widget pointer unchanged; nothing is kept or given a parent here. The
// namespace qualifiers matter: where both share a name, an unqualified call would find the member,
// which takes no argument.
QWidget* InterfaceBuilder::create_income_subtab() { return finance::create_income_subtab(main_app); }
QWidget* InterfaceBuilder::create_expense_subtab() { return finance::create_expense_subtab(main_app); }
QWidget* InterfaceBuilder::create_account_transfer_subtab() {
    return finance::create_account_transfer_subtab(main_app);
}
QWidget* InterfaceBuilder::create_scheduled_transactions_subtab() {
    return finance::create_scheduled_transactions_subtab(main_app);
}
QWidget* InterfaceBuilder::_create_cash_content() { return finance::create_cash_content(main_app); }
QWidget* InterfaceBuilder::_create_cards_content() { return finance::create_cards_content(main_app); }
QWidget* InterfaceBuilder::create_currency_exchange_tab() { return finance::create_currency_exchange_tab(main_app); }
QWidget* InterfaceBuilder::create_contacts_manage_subtab() { return crm::create_contacts_manage_subtab(main_app); }
// Works without a qualifier because create_repair_page is not the member's own name, so lookup
// goes on to the namespace.
QWidget* InterfaceBuilder::create_repair_tab() { return create_repair_page(main_app); }

}  // namespace varnek::ui
