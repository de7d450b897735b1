/*
 * Stands in for the main window by combining one profile's real managers with real pages and a
 * shell that logs each request. Refresh calls are noted first and then forwarded to whichever
 * controllers were attached, so a test can check either the request or its effect. Choices and
 * dialog answers come from queues the test fills beforehand. Pages and added widgets are children
 * of the host, which deletes them while the managers still exist.
 */
#include "support/fake_host.h"

#include <QTimer>

#include "ui/crm/crm_manager.h"
#include "ui/finance/finance_manager.h"

namespace varnek::test {

// The managers are built from the member dm, which works because dm is declared before them in the
// struct.
ProfileManagers::ProfileManagers(db::DataManager& data_manager, std::shared_ptr<cash::RateFeedClient> client)
    : dm(data_manager),
      settings(dm),
      currency(std::move(client)),
      cash_accounts(dm),
      card_accounts(dm),
      persons(dm),
      debts(dm),
      history(dm),
      products(dm, "Product"),
      scrap_definitions(dm, "Scrap"),
      ziynet_definitions(dm, "Ziynet"),
      stock(dm, "Product"),
      scrap_stock(dm, "Scrap"),
      ziynet_stock(dm, "Ziynet"),
      depots(dm),
      barcode_history(dm),
      movements(dm),
      repairs(dm),
      workshop(dm),
      calendar(dm) {}

// The calendar and movements go in as pointers to members, so this object has to outlive the
// services it returns.
ui::ProfileServices ProfileManagers::services() {
    return ui::ProfileServices{dm,        settings,          currency,           cash_accounts, card_accounts,
                               cash_managers, card_managers, persons,            debts,         history,
                               products,  scrap_definitions, ziynet_definitions, stock,         scrap_stock,
                               ziynet_stock, depots,         barcode_history,    repairs,       workshop,
                               &calendar,    &movements};
}

// Any kind other than "cash" lands in the card map. Kind "cash" with id "7" gives the name
// "cash_transactions_7"; adding the same id again replaces the earlier ledger.
void ProfileManagers::add_ledger(const std::string& kind, const std::string& account_id) {
    auto& map = kind == "cash" ? cash_managers : card_managers;
    map[account_id] = std::make_shared<cash::FinancialTransactionManager>(dm, kind + "_transactions_" + account_id);
}

// managers is declared before screen, so services() already has built managers to work on when
// screen is initialised.
FakeHost::FakeHost(db::DataManager& dm, std::shared_ptr<cash::RateFeedClient> client)
    : managers(dm, std::move(client)), screen(managers.services(), *this) {
    page_set.build(true);
    for (QWidget* page : std::initializer_list<QWidget*>{page_set.dashboard, page_set.sale, page_set.finance,
                                                         page_set.stock, page_set.customer, page_set.services,
                                                         page_set.tools, page_set.settings})
        page->setParent(this);
}

// Members are destroyed before the QWidget base, which would otherwise delete the child widgets
// only after the managers were gone.
FakeHost::~FakeHost() {
    // The widgets go before the managers their screens read.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

std::string FakeHost::profile_name() const { return managers.dm.profile_name().value_or(""); }

std::optional<std::string> FakeHost::choose_item(const std::string& title, const std::string& label,
                                                 const std::vector<std::string>& items) {
    // The offer is logged before the queue is looked at, so a cancelled choice is recorded too. A
    // queued nullopt cancels just as an empty queue does.
    offered.push_back(items);
    pickers.push_back(title + " | " + label);
    if (choices.empty()) return std::nullopt;
    auto c = choices.front();
    choices.pop_front();
    return c;
}

std::optional<Map> FakeHost::run_edit_transaction_dialog(const Map& transaction) {
    dialog_inputs.push_back(transaction);
    if (dialog_answers.empty()) return std::nullopt;
    auto a = dialog_answers.front();
    dialog_answers.pop_front();
    return a;
}

void FakeHost::_show_status_message(const std::string& message, int timeout_ms) {
    statuses.push_back(message);
    status_timeouts.push_back(timeout_ms);
}

std::optional<double> FakeHost::get_float_from_entry(QLineEdit* line_edit_widget, const std::string& field_name,
                                                     bool allow_zero, std::optional<int> precision) {
    // Only the field name is logged here; the reading itself is left to the Shell version.
    float_fields.push_back(field_name);
    return Shell::get_float_from_entry(line_edit_widget, field_name, allow_zero, precision);
}

void FakeHost::populate_table_in_batches(QTableWidget* table, int count, const std::function<void(int)>& fill_row) {
    // Going through zero rows drops the old items, so no cell of the previous content survives in
    // a reused row.
    table->setRowCount(0);
    table->setRowCount(count);
    for (int i = 0; i < std::min(count, 100); ++i) fill_row(i);
    // With 250 rows, 0 to 99 are filled now and 100 to 249 once the event loop runs. The table is
    // the timer's context, so destroying it first cancels the rest; whatever fill_row captures by
    // reference must still live then.
    QTimer::singleShot(0, table, [count, fill_row] {
        for (int i = 100; i < count; ++i) fill_row(i);
    });
}

void FakeHost::refresh_cash_table() {
    calls.push_back("refresh_cash_table");
    // The call is already logged, so a test without an attached controller still sees the request.
    if (!finance_) return;
    finance_->update_cash_transaction_display();
    finance_->update_card_transaction_display();
    finance_->update_all_account_combos();
}

void FakeHost::refresh_current_account_table() {
    calls.push_back("refresh_current_account_table");
    if (!crm_) return;
    crm_->update_person_list_display();
    crm_->update_person_comboboxes();
}

void FakeHost::refresh_account_balances() {
    calls.push_back("refresh_account_balances");
    // The lookup gives null when the widget is missing or is not a combo box, and the view is then
    // left alone.
    auto* combo = w<QComboBox>("acc_search_combo");
    if (crm_ && combo && !combo->currentText().isEmpty()) crm_->_update_excel_account_view();
}

void FakeHost::reload_definition_tables() {
    calls.push_back("reload_definition_tables");
    // As the main window does: the services page rebuilds its type pages.
    if (page_set.provides(ui::Step::services_refresh_tabs)) page_set.run(ui::Step::services_refresh_tabs);
}

void FakeHost::reload_related_combos() {
    calls.push_back("reload_related_combos");
    if (finance_) finance_->update_all_account_combos();
}

}  // namespace varnek::test
