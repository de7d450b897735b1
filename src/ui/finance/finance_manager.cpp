/*
 * Gives the money screens their common ground: the fixed settings for cash and card accounts, the
 * way from a pick-list entry to a usable account, and two layers of error handling. In the posting
 * slots, picked_account reads a kind and id from a combo box, resolve checks the user's right to
 * that account and adds its ledger and record, and run_posting runs the write. All of that happens
 * inside guarded, which takes what the slot raises outside run_posting. The controller holds
 * references into the host, so the host has to outlive it.
 */
#include "ui/finance/finance_manager.h"

#include <QComboBox>
#include <QVariant>

#include "core/config/app_config.h"
#include "core/db/records.h"
#include "modules/cash/account_managers.h"
#include "modules/cash/currency_manager.h"
#include "modules/cash/financial_transaction_manager.h"
#include "ui/finance/account_kind.h"
#include "ui/finance/lang_text.h"

namespace varnek::finance {

// Built on the first call and kept until the program ends, so callers may hold the reference. The
// values are matched by position: two swapped strings would still compile and send a lookup to the
// wrong widget or text.
const AccountKind& cash_kind() {
    static const AccountKind k{"cash",
                               "cash_account_selector_combo",
                               "edit_cash_account_btn",
                               "delete_cash_account_btn",
                               "cash_transaction_table",
                               "cash_summary_widget",
                               "add_cash_account",
                               "cash_account_name_placeholder",
                               "edit_cash_account",
                               "delete_cash_account",
                               "Cash account",
                               "Cash account updated to '{name}'.",
                               true,
                               true};
    return k;
}

// Same field order as cash_kind; the last two flags are the opposite of the cash ones.
const AccountKind& card_kind() {
    static const AccountKind k{"card",
                               "card_account_selector_combo",
                               "edit_card_account_btn",
                               "delete_card_account_btn",
                               "card_transaction_table",
                               "card_summary_widget",
                               "add_card_account",
                               "card_account_name",
                               "edit_card_account",
                               "delete_card_account",
                               "Card account",
                               "Card account '{name}' updated.",
                               false,
                               false};
    return k;
}

// The body is left at the throw and nothing is returned, so a caller cannot tell a failed body
// from a finished one.
void guarded(ui::Shell& main_app, const std::string& what, const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        config::logger().error(what + ": " + e.what());
        main_app.show_critical(tr(main_app.lang(), "error"), e.what());
    }
}

FinanceManager::FinanceManager(ui::ScreenHost& screen_host, std::shared_ptr<stock::ExchangeStockLegs> stock_legs)
    : host(screen_host),
      main_app(screen_host.shell),
      cash_account_manager(screen_host.services.cash_account_manager),
      card_account_manager(screen_host.services.card_account_manager),
      currency_manager(screen_host.services.currency_manager),
      data_manager(screen_host.services.data_manager),
      posting_(screen_host.services.data_manager, screen_host.services.currency_manager, std::move(stock_legs)) {}

cash::AccountLedgers& FinanceManager::managers_of(const std::string& kind) {
    return kind == "cash" ? host.services.cash_managers : host.services.card_managers;
}

// Takes no kind: the cash accounts are asked first, so an id present in both would yield the cash
// record.
std::optional<db::Record> FinanceManager::find_account_record(const std::string& id) {
    if (auto rec = cash_account_manager.find_by_id(id)) return rec;
    return card_account_manager.find_by_id(id);
}

std::optional<std::pair<std::string, std::string>> FinanceManager::picked_account(const std::string& combo_name) const {
    auto* combo = main_app.widget_as<QComboBox>(combo_name);
    if (!combo) return std::nullopt;
    // An entry without item data converts to an empty list, and the size test turns it away before
    // pair[1] is read. Item data of "cash" and "7" comes back as that pair; the kind text itself
    // is not checked.
    const QStringList pair = combo->currentData().toStringList();
    if (pair.size() < 2 || pair[1].isEmpty()) return std::nullopt;
    return std::make_pair(pair[0].toStdString(), pair[1].toStdString());
}

// A ledger or record that is not found raises nothing: manager stays null or record empty, and the
// caller must test what it needs.
FinanceManager::ResolvedAccount FinanceManager::resolve(const std::pair<std::string, std::string>& picked) {
    ResolvedAccount out{picked.first, picked.second, nullptr, std::nullopt};
    // Anything but "cash" counts as "card" for the permission check and the choice of ledgers,
    // while out.kind keeps the picked text.
    const std::string kind = picked.first == "cash" ? "cash" : "card";
    if (!ui::user_may_use_account(main_app.current_user(), kind, picked.second))
        throw PermissionError(ACCOUNT_NOT_PERMITTED);
    auto& managers = managers_of(kind);
    if (auto it = managers.find(picked.second); it != managers.end()) out.manager = it->second;
    out.record = find_account_record(picked.second);
    return out;
}

bool FinanceManager::run_posting(const std::string& log_prefix, const std::string& message_prefix,
                                 const std::function<void()>& block) {
    try {
        block();
        return true;
    } catch (const InvalidValueError& e) {
        // Handlers are tried in order, so this one stays ahead of the std::exception handler to
        // keep rule errors out of the log and the critical box.
        main_app.show_warning(tr(main_app.lang(), "warning"), e.what());
    } catch (const std::exception& e) {
        config::logger().error(log_prefix + e.what());
        main_app.show_critical("Hata", message_prefix + e.what());
    }
    return false;
}

void FinanceManager::show_write_failed() {
    main_app.show_critical(tr(main_app.lang(), "error"), tr(main_app.lang(), "process_error"));
}

// Day first with leading zeros: 5 March 2024 gives "05.03.2024". The clock is read on each call,
// so a posting with two legs should take the text once and share it.
std::string today_text() { return Date::today().format("%d.%m.%Y"); }

}  // namespace varnek::finance
