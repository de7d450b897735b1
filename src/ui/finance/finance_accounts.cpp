// Money account administration and the account pick-lists.

#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>

#include "core/config/app_config.h"
#include "core/db/records.h"
#include "core/text.h"
#include "modules/cash/account_managers.h"
#include "modules/cash/financial_transaction_manager.h"
#include "ui/finance/account_kind.h"
#include "ui/finance/finance_manager.h"
#include "ui/finance/lang_text.h"
#include "ui/host/delete_rule.h"

namespace varnek::finance {

namespace {

// Any kind text other than exactly "cash" leads to the card accounts.
cash::AccountManager& manager_of(FinanceManager& fm, const AccountKind& kind) {
    if (kind.kind == "cash") return fm.cash_account_manager;
    return fm.card_account_manager;
}

// The account chosen in the page's selector, when it can still be read.
std::optional<db::Record> selected_account(ui::Shell& app, cash::AccountManager& accounts,
                                           const AccountKind& kind) {
    auto* combo = app.widget_as<QComboBox>(kind.selector);
    // The id comes from the item's data, not its label, so two accounts with the same name stay
    // apart. A missing selector and one with nothing chosen both give an empty id.
    const std::string id = combo ? combo->currentData().toString().toStdString() : std::string();
    if (id.empty()) return std::nullopt;
    return accounts.find_by_id(id);
}

// Common last step of adding, renaming and deleting. It reports success, so call it only after the
// write has gone through.
void after_account_change(ui::Shell& app, const std::string& status) {
    app.refresh_cash_table();
    app.reload_related_combos();
    app._show_status_message(status);
}

// Every pick-list that lists both kinds; the scheduled form's and the quick
// entry's are filled when a page holds them.
const std::vector<std::string>& mixed_lists() {
    // Built once, on the first call. A new pick-list of both kinds must be named here, or
    // update_all_account_combos will not fill it.
    static const std::vector<std::string> names = {
        "daily_income_dest_account_combo", "daily_expense_source_account_combo", "st_target_account_combo",
        "exchange_source_account_combo",   "exchange_dest_account_combo",        "transfer_source_combo",
        "transfer_dest_combo",             "quick_acc_account_combo",
    };
    return names;
}

// The data is a plain id for the page selectors and a list of kind and id for the mixed
// pick-lists.
struct ComboItem {
    QString text;
    QVariant data;
};

// Empties and refills a combo with its signals blocked, keeping the
// current item when it is still listed.
void refill(QComboBox& combo, const std::vector<ComboItem>& items) {
    // Clearing and adding items move the current index, and listeners would otherwise react to a
    // half-filled list. The block lasts until the return, so they are not told of the final choice
    // either.
    const QSignalBlocker block(&combo);
    // Must be read before clear(), which drops the current item and its data.
    const QVariant remembered = combo.currentData();
    combo.clear();
    for (const auto& item : items) combo.addItem(item.text, item.data);
    if (remembered.isValid()) {
        // The search compares the data, not the label, so a renamed account stays chosen. If the
        // account is gone, the combo keeps the item it took while filling.
        const int found = combo.findData(remembered);
        if (found >= 0) combo.setCurrentIndex(found);
    }
}

void sort_by_name(std::vector<db::Record>& accounts) {
    // Character codes: capitals before small letters, non-ASCII letters last.
    std::stable_sort(accounts.begin(), accounts.end(),
                     [](const db::Record& a, const db::Record& b) { return a.text("name") < b.text("name"); });
}

}  // namespace

// These entry points only pick the kind's table row and run the shared method inside guarded,
// under a name for the action. The two button state updates below run without it.
void FinanceManager::_add_cash_account() { guarded(main_app, "Add cash account", [&] { add_account(cash_kind()); }); }
void FinanceManager::_add_card_account() { guarded(main_app, "Add card account", [&] { add_account(card_kind()); }); }
void FinanceManager::_edit_cash_account() { guarded(main_app, "Edit cash account", [&] { edit_account(cash_kind()); }); }
void FinanceManager::_edit_card_account() { guarded(main_app, "Edit card account", [&] { edit_account(card_kind()); }); }
void FinanceManager::_delete_cash_account() {
    guarded(main_app, "Delete cash account", [&] { delete_account(cash_kind()); });
}
void FinanceManager::_delete_card_account() {
    guarded(main_app, "Delete card account", [&] { delete_account(card_kind()); });
}
void FinanceManager::_update_cash_account_button_states() { update_account_button_states(cash_kind()); }
void FinanceManager::_update_card_account_button_states() { update_account_button_states(card_kind()); }

// Asks for a name, refuses one already taken within the same kind, writes the account and opens
// its ledger. Names of the other kind are not compared.
void FinanceManager::add_account(const AccountKind& kind) {
    const auto& lang = main_app.lang();
    auto typed = main_app.ask_text(tr(lang, kind.add_title), tr(lang, kind.name_label), "");
    if (!typed) return;
    // Trimming comes before the empty test and the duplicate search, so for cash " Main " is
    // compared and stored as "Main" and a name of blanks ends here.
    const std::string name = kind.trims_name ? text::strip(*typed) : *typed;
    if (name.empty()) return;

    cash::AccountManager& accounts = manager_of(*this, kind);
    if (accounts.find_live_by_name(name)) {
        main_app.show_warning(tr(lang, "warning"), tr(lang, "existing_item"));
        return;
    }
    // The record is made before it is written, so its id is at hand for the ledger entry below.
    const db::Record account = accounts.data_class().make({{"name", Value(name)}});
    accounts.add_item(account);
    const std::string id = account.text("id");
    // The transaction lists and actions find an account's ledger through this map, so the new
    // account needs its entry before the screens are refreshed. A cash account with id 7 gets the
    // ledger name "cash_transactions_7".
    managers_of(kind.kind)[id] =
        std::make_shared<cash::FinancialTransactionManager>(data_manager, kind.kind + "_transactions_" + id);

    after_account_change(main_app, kind.status_noun + " '" + name + "' added.");
}

// Renames the chosen account. Only the name column is written; the id stays, so the ledger map
// needs no change.
void FinanceManager::edit_account(const AccountKind& kind) {
    const auto& lang = main_app.lang();
    cash::AccountManager& accounts = manager_of(*this, kind);
    const auto account = selected_account(main_app, accounts, kind);
    if (!account) return;
    const std::string id = account->text("id");
    const std::string current = account->text("name");

    auto typed = main_app.ask_text(tr(lang, kind.edit_title), tr(lang, kind.name_label), current);
    if (!typed) return;
    const std::string name = kind.trims_name ? text::strip(*typed) : *typed;
    // An unchanged cash name ends here without a message, while an unchanged card name goes on to
    // the status line.
    if (name.empty() || (kind.trims_name && name == current)) return;

    // A card renamed to its own name has nothing to write (the manager
    // writes changed columns only), yet the user is told it is done.
    if (name != current && !accounts.update_item(id, {{"name", Value(name)}})) {
        show_write_failed();
        return;
    }
    after_account_change(main_app, fill(kind.renamed_status, {{"name", name}}));
}

// Checks the right, the selection and the last-account rule before it asks the user, so nobody
// confirms a deletion that is then refused.
void FinanceManager::delete_account(const AccountKind& kind) {
    // The account pages are shown for a view right: deleting needs more.
    if (!ui::may_delete_records(main_app, main_app.window())) return;
    const auto& lang = main_app.lang();
    cash::AccountManager& accounts = manager_of(*this, kind);
    const auto account = selected_account(main_app, accounts, kind);
    if (!account) return;
    const std::string id = account->text("id");
    const std::string name = account->text("name");

    // Counts every live cash account of the profile, seen by this user or not.
    if (kind.keeps_one && accounts.get_all().size() <= 1) {
        // With one account left the deletion stops here; with two it goes on and leaves one.
        main_app.show_warning(tr(lang, "warning"), "You must have at least one cash account.");
        return;
    }
    const std::string question = kind.kind == "cash"
                                     ? tr(lang, "confirm_delete_cash_account", {{"name", name}})
                                     : "'" + name + "' - " + tr(lang, "confirm_delete_prompt");
    if (!main_app._show_confirm_dialog(tr(lang, kind.delete_title), question)) return;

    // The account row is marked deleted; its transactions stay as they are.
    if (!accounts.delete_item(id)) {
        show_write_failed();
        return;
    }
    // The ledger leaves the map only after the account row is marked deleted. After a failed write
    // the account therefore keeps its working list.
    managers_of(kind.kind).erase(id);
    after_account_change(main_app, kind.status_noun + " '" + name + "' deleted.");
}

// The test is the shown text, not the id. A missing selector counts as nothing chosen and disables
// both buttons.
void FinanceManager::update_account_button_states(const AccountKind& kind) {
    auto* combo = main_app.widget_as<QComboBox>(kind.selector);
    const bool enabled = combo && !combo->currentText().isEmpty();
    for (const std::string& name : {kind.edit_button, kind.delete_button})
        if (QWidget* button = main_app.widget(name)) button->setEnabled(enabled);
}

// Reads the accounts this user may reach once, sorts them by name and fills first the two page
// selectors, then every mixed list, from those same records.
void FinanceManager::update_all_account_combos() {
    std::vector<db::Record> cash_accounts = host._get_accessible_cash_accounts();
    std::vector<db::Record> card_accounts = host._get_accessible_card_accounts();
    sort_by_name(cash_accounts);
    sort_by_name(card_accounts);
    const auto& lang = main_app.lang();

    // Selector items carry the bare id, which selected_account and the transaction displays read
    // back as a string.
    auto selector_items = [](const std::vector<db::Record>& accounts) {
        std::vector<ComboItem> items;
        for (const auto& a : accounts)
            items.push_back({QString::fromStdString(a.text("name")), QString::fromStdString(a.text("id"))});
        return items;
    };
    // Holds pointers into the two local vectors, so it must not outlive this call.
    const std::pair<const AccountKind*, const std::vector<db::Record>*> selectors[] = {
        {&cash_kind(), &cash_accounts}, {&card_kind(), &card_accounts}};
    for (const auto& [kind, accounts] : selectors) {
        auto* combo = main_app.widget_as<QComboBox>(kind->selector);
        if (!combo) continue;
        // Each combo has its own try, so one that fails is logged and the others are still filled.
        try {
            refill(*combo, selector_items(*accounts));
        } catch (const std::exception& e) {
            config::logger().error("Account combo error (" + kind->selector + "): " + e.what());
        }
    }

    // Cash accounts come first, then cards. A cash account "Main" with id 7 is labelled with the
    // translated word for cash plus " - Main" and carries the list "cash", "7";
    // resolve_account_and_manager expects the same order of kind and id.
    std::vector<ComboItem> mixed;
    for (const auto& [kind, accounts] : {std::pair{"cash", &cash_accounts}, std::pair{"card", &card_accounts}})
        for (const auto& a : *accounts)
            mixed.push_back({QString::fromStdString(tr(lang, kind) + " - " + a.text("name")),
                             QStringList{kind, QString::fromStdString(a.text("id"))}});
    for (const std::string& name : mixed_lists()) {
        auto* combo = main_app.widget_as<QComboBox>(name);
        if (!combo) continue;
        try {
            refill(*combo, mixed);
        } catch (const std::exception& e) {
            config::logger().error("Combo update error in loop (" + name + "): " + e.what());
        }
    }
}

}  // namespace varnek::finance
