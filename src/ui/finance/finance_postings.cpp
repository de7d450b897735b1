// Daily income and expense, transfers and currency exchanges between
// accounts: the screens read and check what was typed, ask what they must,
// and hand the posting to the money posting service, which locks the
// accounts and writes the legs in one transaction.

#include <QComboBox>
#include <QLineEdit>
#include <cmath>

#include "core/config/formats.h"
#include "core/number_text.h"
#include "core/text.h"
#include "modules/cash/currency_manager.h"
#include "modules/cash/financial_transaction_manager.h"
#include "ui/finance/finance_manager.h"
#include "ui/finance/lang_text.h"

namespace varnek::finance {

namespace {

// A missing combo box gives the same empty string as one with no text, so callers cannot tell the
// two apart.
std::string combo_text(ui::Shell& app, const std::string& name) {
    auto* combo = app.widget_as<QComboBox>(name);
    return combo ? combo->currentText().toStdString() : std::string();
}

std::string line_text(ui::Shell& app, const std::string& name) {
    auto* edit = app.widget_as<QLineEdit>(name);
    return edit ? edit->text().toStdString() : std::string();
}

// Names without a line edit behind them are skipped, and the rest are still cleared.
void clear_lines(ui::Shell& app, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (auto* edit = app.widget_as<QLineEdit>(name)) edit->clear();
}

// Widget names for one direction of the daily form. They point to string literals, which live as
// long as the program, so the struct can be copied freely.
struct DailyInputs {
    const char* amount;
    const char* currency;
    const char* description;
    const char* account;
};

}  // namespace

// Reads one of the two daily forms, resolves its account and posts a single entry. The form is
// cleared after the entry has been written, so a refused one stays there to be corrected.
void FinanceManager::_add_daily_transaction(const std::string& trans_type) {
    guarded(main_app, "Daily transaction", [&] {
        const auto& lang = main_app.lang();
        // Compared exactly: any text but "Income" reads the expense widgets, while trans_type
        // itself goes to the posting unchanged.
        const bool is_income = trans_type == "Income";
        const DailyInputs in = is_income ? DailyInputs{"daily_income_amount", "daily_income_currency",
                                                       "daily_income_desc", "daily_income_dest_account_combo"}
                                         : DailyInputs{"daily_expense_amount", "daily_expense_currency",
                                                       "daily_expense_desc", "daily_expense_source_account_combo"};

        const auto amount =
            main_app.get_float_from_entry(main_app.widget_as<QLineEdit>(in.amount), tr(lang, "amount"), false);
        if (!amount) return;
        const auto picked = picked_account(in.account);
        if (!picked) {
            main_app.show_warning(tr(lang, "warning"),
                                  tr(lang, "no_selection", {{"item_type", lower(tr(lang, "source_account"))}}));
            return;
        }
        const ResolvedAccount account = resolve(*picked);
        // The posting dereferences the ledger, so an account without one must stop here.
        if (!account.manager) return;

        const std::string currency = combo_text(main_app, in.currency);
        std::string description = text::strip(line_text(main_app, in.description));
        // A blank description is replaced by a standard text. Its type word is looked up in lower
        // case with the given text as fallback: "Income" asks for the key "income" and, if that is
        // absent, shows "Income".
        if (description.empty())
            description = tr(lang, "manual_transaction_desc",
                             {{"transaction_type", lang.get(lower(trans_type), Value(trans_type)).to_text()}});
        const std::string date = today_text();

        run_posting("Transaction Error: ", "İşlem kaydedilemedi: ", [&] {
            try {
                posting_.post_daily_entry({account.id, *account.manager},
                                          {date, trans_type, *amount, currency, description});
            } catch (const cash::InsufficientBalanceError& e) {
                // Rethrown as InvalidValueError so that run_posting answers with a warning box and
                // no log entry. With 50 in the account and 80 asked for, the message states both
                // figures in the chosen currency.
                throw InvalidValueError(tr(lang, "insufficient_balance") + "!\n\nMevcut: " +
                                        config::format_number(e.balance()) + " " + currency +
                                        "\nİstenen: " + config::format_number(*amount) + " " + currency);
            }
            clear_lines(main_app, {in.amount, in.description});
            main_app.refresh_cash_table();
            main_app.refresh_current_account_table();
            main_app.refresh_dashboard_cards();
            main_app._show_status_message(tr(lang, lower(trans_type)) + " added: " +
                                          currency_manager.format_currency(Value(*amount), currency));
        });
    });
}

// Moves one amount in one currency between two accounts. The checks on the picks and the amount
// come before resolve, which throws when the user may not use an account.
void FinanceManager::_execute_account_transfer() {
    guarded(main_app, "Transfer", [&] {
        const auto& lang = main_app.lang();
        const auto source_pick = picked_account("transfer_source_combo");
        const auto dest_pick = picked_account("transfer_dest_combo");
        if (!source_pick || !dest_pick) {
            main_app.show_warning(tr(lang, "warning"),
                                  tr(lang, "no_selection", {{"item_type", lower(tr(lang, "source_account"))}}));
            return;
        }
        // Kind and id are both compared: ("cash", "3") and ("card", "3") count as different
        // accounts, while the same pair twice is refused.
        if (*source_pick == *dest_pick) {
            main_app.show_warning(tr(lang, "warning"), tr(lang, "accounts_must_be_different"));
            return;
        }
        const auto amount = main_app.get_float_from_entry(main_app.widget_as<QLineEdit>("transfer_amount_entry"),
                                                          tr(lang, "amount"), false);
        if (!amount) return;
        const std::string currency = combo_text(main_app, "transfer_currency_combo");
        const ResolvedAccount source = resolve(*source_pick);
        const ResolvedAccount dest = resolve(*dest_pick);
        // Both ledgers are dereferenced below. The records are needed for the names; without one,
        // name() would put an empty text into descriptions and messages.
        if (!source.manager || !dest.manager || !source.record || !dest.record) {
            main_app.show_critical(tr(lang, "error"), "Account information could not be retrieved.");
            return;
        }

        const std::string date = today_text();
        const std::string custom_desc = text::strip(line_text(main_app, "transfer_desc_entry"));
        const Fields names = {{"dest_name", dest.name()}, {"source_name", source.name()}};
        // A typed description is used for both legs. Otherwise the expense leg and the income leg
        // get templates of their own, and either template can draw on both account names.
        const std::string expense_desc = custom_desc.empty() ? tr(lang, "transfer_to_desc", names) : custom_desc;
        const std::string income_desc = custom_desc.empty() ? tr(lang, "transfer_from_desc", names) : custom_desc;

        const bool done = run_posting("Transfer Error: ", "Transfer tamamlanamadı: ", [&] {
            try {
                posting_.post_account_transfer({source.id, *source.manager}, {dest.id, *dest.manager},
                                               {date, *amount, currency, expense_desc, income_desc});
            } catch (const cash::InsufficientBalanceError&) {
                throw InvalidValueError(tr(lang, "insufficient_balance") + " for '" + source.name() + "' in " +
                                        currency + "!");
            }
        });
        // run_posting has already shown the error; leaving here keeps the typed amount and
        // description for another try.
        if (!done) return;
        clear_lines(main_app, {"transfer_amount_entry", "transfer_desc_entry"});
        main_app.update_all_displays();
        main_app._show_status_message("'" + source.name() + "' hesabından '" + dest.name() +
                                      "' hesabına transfer tamamlandı.");
    });
}

// Books a sale of one currency against a purchase of another, with both amounts typed by the user;
// the market rate serves as a comparison and does not change them. Two questions may come up on
// the way, one about the balance and one about the rate, and a No to either ends the slot with
// nothing posted.
void FinanceManager::_execute_exchange_transaction() {
    guarded(main_app, "Exchange", [&] {
        const auto& lang = main_app.lang();
        const auto source_pick = picked_account("exchange_source_account_combo");
        const auto dest_pick = picked_account("exchange_dest_account_combo");
        if (!source_pick || !dest_pick) {
            main_app.show_warning(tr(lang, "warning"),
                                  tr(lang, "no_selection", {{"item_type", lower(tr(lang, "account"))}}));
            return;
        }
        // Permission for both accounts is settled before the balance is read, so a user without
        // access does not get as far as the balance question.
        const ResolvedAccount source = resolve(*source_pick);
        const ResolvedAccount dest = resolve(*dest_pick);
        if (!source.manager || !dest.manager || !source.record || !dest.record) {
            main_app.show_critical(tr(lang, "error"), "Hesap bilgileri alınamadı.");
            return;
        }
        const auto sold = main_app.get_float_from_entry(main_app.widget_as<QLineEdit>("exchange_sold_amount"),
                                                        tr(lang, "sold_amount"), false);
        if (!sold) return;
        const auto bought = main_app.get_float_from_entry(main_app.widget_as<QLineEdit>("exchange_bought_amount"),
                                                          tr(lang, "bought_amount"), false);
        if (!bought) return;
        const std::string sold_currency = combo_text(main_app, "exchange_sold_currency");
        const std::string bought_currency = combo_text(main_app, "exchange_bought_currency");
        // Giving and taking the same currency on the same account would only
        // inflate the account's movements (or, at another rate, create
        // money from nothing).
        if (*source_pick == *dest_pick && sold_currency == bought_currency) {
            // Reached when account and currency both match. USD to EUR within one account goes on,
            // and so does USD to USD between two accounts.
            main_app.show_warning(tr(lang, "warning"), tr(lang, "accounts_must_be_different"));
            return;
        }

        // Informs only: read without a lock, and a Yes lets the balance go below zero.
        if (source.manager->calculate_balance().get(sold_currency) < *sold &&
            !main_app._show_confirm_dialog("Yetersiz Bakiye", "'" + source.name() + "' hesabında yeterli " +
                                                                  sold_currency + " yok. Yine de devam edilsin mi?"))
            return;

        // Used as units of the bought currency per unit sold, the same direction as bought / sold
        // below; swapping the arguments would compare a rate with its inverse.
        const double market_rate = currency_manager.get_exchange_rate(sold_currency, bought_currency);
        // Without a positive rate there is nothing to divide by or compare with, so the check is
        // skipped and the typed amounts stand.
        if (market_rate > 0) {
            const double user_rate = *bought / *sold;
            // The deviation is relative to the market rate and ignores direction. With a market
            // rate of 40, selling 100 for 4500 gives 45 and a ratio of 0.125, which asks; 4300
            // gives 43 and 0.075, which passes silently.
            const double diff_ratio = std::fabs(user_rate - market_rate) / market_rate;
            if (diff_ratio > 0.1) {
                // The percentage is cut, not rounded: a ratio of 0.125 shows as 12.
                const std::string text =
                    "DİKKAT: Girdiğiniz kur piyasa değerinden %" +
                    std::to_string(static_cast<long long>(std::trunc(diff_ratio * 100))) +
                    " farklı!\n\nPiyasa Kuru: 1 " + sold_currency + " = " + number::fixed(market_rate, 4) +
                    " " + bought_currency + "\nSizin İşleminiz: 1 " + sold_currency + " = " +
                    number::fixed(user_rate, 4) + " " + bought_currency + "\n\nİşlemi onaylıyor musunuz?";
                if (!main_app._show_confirm_dialog("Kur Uyarısı", text)) return;
            }
        }

        const std::string sold_text = config::format_number(*sold) + " " + sold_currency;
        const std::string bought_text = config::format_number(*bought) + " " + bought_currency;
        // Filled by position, sold side before bought side. The outgoing text names the
        // destination and the incoming one the source, so either movement can be traced to its
        // counterpart from its own description.
        const cash::CurrencyExchange exchange{
            today_text(),
            *sold,
            sold_currency,
            *bought,
            bought_currency,
            "Çeviri Çıkışı: " + sold_text + " -> " + dest.name() + " (" + bought_text + ")",
            "Çeviri Girişi: " + bought_text + " <- " + source.name() + " (" + sold_text + ")"};
        const bool done = run_posting("Exchange Error: ", "Döviz çeviri işlemi kaydedilemedi: ", [&] {
            posting_.post_currency_exchange({source.id, *source.manager}, {dest.id, *dest.manager}, exchange);
        });
        // After a failed posting the typed amounts stay in the form and no success message
        // follows.
        if (!done) return;
        clear_lines(main_app, {"exchange_sold_amount", "exchange_bought_amount"});
        main_app.refresh_cash_table();
        main_app.refresh_current_account_table();
        main_app.refresh_account_balances();
        main_app._show_status_message("Döviz çeviri işlemi başarıyla tamamlandı.");
    });
}

}  // namespace varnek::finance
