// Debts from the history view: a new debt record of the person, the
// collection and payment through the split-payment dialog with its
// settlement of open debts, one money movement closing open debts, and
// the open-debt summary text.

#include <QComboBox>
#include <QLabel>

#include "core/number_text.h"
#include "modules/crm/account_tab_debts.h"
#include "modules/crm/crm_log.h"
#include "modules/crm/debt_payment.h"
#include "modules/crm/debt_views.h"
#include "ui/crm/crm_manager.h"
#include "ui/crm/crm_text.h"
#include "modules/stock/product_definition_manager.h"
#include "ui/dialogs/debts/add_debt_dialog.h"
#include "ui/dialogs/payment/payment_dialog.h"
#include "ui/prompter.h"

namespace varnek::crm {
namespace {

// The person of the history view, or none after saying so.
std::optional<std::string> chosen_person(ui::Shell& shell) {
    // A missing combo box reads as an empty name, and surrounding spaces are trimmed, so no
    // widget, no choice and a blank text all end in the same warning. Callers only have to test
    // the result and leave quietly.
    auto* combo = shell.widget_as<QComboBox>("acc_tab_person_combo");
    const std::string name = combo ? trimmed(combo->currentText().toStdString()) : std::string();
    if (name.empty()) {
        shell.show_warning("Uyarı", "Lütfen bir kişi seçin.");
        return std::nullopt;
    }
    return name;
}

// The initialisers are positional, so their order has to follow the member order of
// AccountTabBooks; a manager added there needs its place here too.
AccountTabBooks books_of(ui::ScreenHost& host) {
    ui::ProfileServices& s = host.services;
    return AccountTabBooks{s.data_manager,         s.debt_manager,  s.customer_history_manager,
                           s.currency_manager,     s.cash_account_manager, s.card_account_manager,
                           s.cash_managers,        s.card_managers, s.product_manager,
                           s.stock_manager,        s.barcode_history_manager};
}

// The record type's language text (its lower-case key), else the type.
std::string record_type_text(const ui::Shell& shell, const std::string& record_type) {
    // Whatever is not exactly "Receivable" takes the payable key. The type itself is passed as the
    // fallback, so a language without the key still gives a non-empty label for a non-empty type.
    const std::string key = record_type == "Receivable" ? "receivable" : "payable";
    return shell.lang().text(key, record_type);
}

// Throws instead of returning a flag, so a caller cannot go on to write by forgetting a test. The
// exception has to meet a handler that shows it: the payment methods call this inside their own
// try, while _add_debt_record_from_data leaves it to the dialog method that called it.
void refuse_all_branches(const ui::Shell& shell) {
    if (shell.is_boss_mode()) throw PermissionError("Tüm şubeler görünümünde kayıt yazılamaz.");
}

}  // namespace

// Runs from the chosen person through the dialog to the booking and the redraw. The try also
// covers the dialog, and it is where the all-branches refusal and any other failure thrown by
// _add_debt_record_from_data are logged and shown.
void CRMManager::_acc_tab_show_add_debt_dialog(const std::string& record_type) {
    const auto person = chosen_person(main_app);
    if (!person) return;
    try {
        std::optional<Map> entry;
        // An installed function takes the place of the real dialog; both ways leave `entry` empty
        // when the user cancels.
        if (add_debt_dialog) {
            entry = add_debt_dialog(record_type, *person);
        } else {
            ui::AddDebtDialog dialog(record_type, *person, main_app.lang(), product_manager.get_product_names(),
                                     main_app._get_accessible_depots(), host._get_accessible_cash_accounts(),
                                     host._get_accessible_card_accounts(), main_app.window());
            if (ui::app_prompter().run_dialog(dialog) == QDialog::Accepted) entry = dialog.get_data();
        }
        if (!entry) return;
        _add_debt_record_from_data(record_type, *person, *entry);
        // Also reached after a refused record, because _add_debt_record_from_data shows an
        // AccountTabRefused itself and returns normally.
        _update_new_accounts_tab_view();
    } catch (const std::exception& e) {
        crm_logger().error(std::string("Borç ekleme hatası: ") + e.what());
        main_app.show_critical("Hata", std::string("İşlem başarısız: ") + e.what());
    }
}

// Books one record and refreshes what it changed. Only AccountTabRefused is handled here, as a
// warning under the refusal's own title; other exceptions pass to the caller, so a new caller
// needs a handler for them.
void CRMManager::_add_debt_record_from_data(const std::string& record_type, const std::string& person_full_name,
                                            const Map& data) {
    refuse_all_branches(main_app);
    NewDebtRecord request{record_type, person_full_name, data, affect_cash(), record_type_text(main_app, record_type)};
    // Every debt_type other than the exact text "Cash" is labelled as goods. With the fallback
    // label, a goods receivable becomes "Receivable (Ürün)" and a cash one stays "Receivable".
    if (data.get("debt_type").to_text() != "Cash") request.event_type += " (Ürün)";
    AddedDebtRecord added;
    try {
        added = add_account_tab_debt(books_of(host), request);
    } catch (const AccountTabRefused& refused) {
        main_app.show_warning(refused.title, refused.what());
        return;
    }
    main_app.refresh_current_account_table();
    // The cash table and the dashboard are redrawn only when the booking reports an effect on
    // cash; the account table above is redrawn for every record added.
    if (added.cash_effect) {
        main_app.refresh_cash_table();
        main_app.refresh_dashboard_cards();
    }
    main_app._show_status_message("Kayıt başarıyla eklendi: " + person_full_name);
}

void CRMManager::_acc_tab_tahsilat_yap() { _acc_tab_handle_generic_payment("Receivable"); }
void CRMManager::_acc_tab_odeme_yap() { _acc_tab_handle_generic_payment("Payable"); }

// Asks for the planned total first, then for its split into parts, and hands the parts to
// _process_advanced_payment. Cancelling either step, or leaving the amount empty, ends without a
// message and without a booking.
void CRMManager::_acc_tab_handle_generic_payment(const std::string& record_type) {
    const auto person = chosen_person(main_app);
    if (!person) return;
    const auto typed = main_app.ask_text("İşlem Tutarı", "Planlanan toplam işlem tutarını girin:", "");
    if (!typed || typed->empty()) return;
    // cell_number gives no value for text it cannot read, so that test must come before the
    // comparison. Zero and negative totals are refused as well: "0" and "-5" both end in the
    // warning.
    const auto total = number::cell_number(*typed);
    if (!total || *total <= 0) {
        main_app.show_warning("Uyarı", "Geçersiz tutar.");
        return;
    }
    std::optional<List> breakdown;
    if (payment_dialog) {
        breakdown = payment_dialog(record_type, *person, *total);
    } else {
        ui::payment::PaymentDialogArgs args =
            ui::payment::payment_dialog_args(host, *total, main_app.display_currency(), *person);
        // Goods offered as part of a collection come in, and goods offered as part of a payment go
        // out.
        args.product_trade_direction = record_type == "Receivable" ? "in" : "out";
        breakdown = ui::payment::run_payment_dialog(std::move(args));
    }
    if (!breakdown) return;
    // Failures are shown inside this call and do not come back as exceptions or a result, so the
    // redraw below follows a failed settlement too.
    _process_advanced_payment(record_type, *person, *breakdown, *total);
    _update_new_accounts_tab_view();
}

void CRMManager::_process_advanced_payment(const std::string& record_type, const std::string& person_name,
                                           const List& breakdown, double) {
    BreakdownSettled settled;
    try {
        // Stands inside the try so that the refusal reaches the same log entry and message as a
        // failed settlement, and stands first so that nothing is settled before it.
        refuse_all_branches(main_app);
        settled = settle_account_tab_breakdown(
            books_of(host), {record_type, person_name, breakdown, main_app.display_currency(), affect_cash()});
    } catch (const AccountTabRefused& refused) {
        crm_logger().error(std::string("Ödeme işlem hatası: ") + refused.what());
        main_app.show_critical("Hata", std::string("İşlem sırasında hata oluştu: ") + refused.what());
        return;
    } catch (const std::exception& e) {
        crm_logger().error(std::string("Ödeme işlem hatası: ") + e.what());
        main_app.show_critical("Hata", std::string("İşlem sırasında hata oluştu: ") + e.what());
        return;
    }
    main_app.refresh_current_account_table();
    // `settled` is declared before the try because its flag is needed here. A settlement without a
    // cash movement, such as one by goods alone, leaves the cash table and the dashboard as they
    // are.
    if (settled.did_cash_transaction) {
        main_app.refresh_cash_table();
        main_app.refresh_dashboard_cards();
    }
    main_app._show_status_message("İşlem (Nakit/Ürün) başarıyla cariye işlendi ve bakiyeler güncellendi.");
}

// Closes open debts with one money movement on one account. False means that the reason has
// already been shown and the success refreshes were skipped; true comes only after the booking and
// the refreshes.
bool CRMManager::_process_generic_payment(const std::string& record_type, const std::string& person_name,
                                          double amount, const std::string& currency, const std::string& description,
                                          const std::pair<std::string, std::string>& account_data) {
    const bool collection = record_type == "Receivable";
    // Only the kind "cash" selects the cash ledgers; every other kind is looked up among the card
    // ledgers.
    const auto& ledgers = account_data.first == "cash" ? host.services.cash_managers : host.services.card_managers;
    const auto it = ledgers.find(account_data.second);
    // An unknown account id and an entry without a manager are treated alike. Both must be caught
    // here, since the manager is dereferenced in the booking call below.
    if (it == ledgers.end() || !it->second) {
        main_app.show_critical("Hata", "Hesap yöneticisi bulunamadı.");
        return false;
    }
    QuickPayment payment;
    payment.person = person_name;
    payment.record_type = record_type;
    payment.amount = amount;
    payment.currency = currency;
    // An empty description is replaced by the person and the record type's text: person "X" with
    // the fallback label gives "X - Receivable".
    payment.description =
        description.empty() ? person_name + " - " + record_type_text(main_app, record_type) : description;
    std::string event_type = main_app.lang().text("payment_for_debt_desc", "payment_for_debt_desc");
    // Removes every placeholder, since the event type is stored without the name. Each pass
    // shortens the text, so the loop ends. "Payment {person_name}" becomes "Payment " and the trim
    // below takes off the space that is left.
    for (std::size_t at; (at = event_type.find("{person_name}")) != std::string::npos;)
        event_type.erase(at, std::string("{person_name}").size());
    payment.event_type = trimmed(event_type);
    payment.account_kind = account_data.first;
    const auto& lang = main_app.lang();
    try {
        refuse_all_branches(main_app);
        // The description as given travels beside the filled-in one in `payment`, so the booking
        // can still tell that none was typed.
        apply_quick_payment({host.services.data_manager, debt_manager, customer_history_manager, currency_manager,
                             *it->second},
                            payment, description);
    } catch (const QuickPaymentRefused& refused) {
        // One reason and the direction choose among four texts: no open debt on a payable gives
        // "no_payable_found". Any other reason reads as an amount above the debt, so a new Reason
        // value would need its own branch here.
        const bool none = refused.reason == QuickPaymentRefused::Reason::no_open_debt;
        const std::string key = none ? (collection ? "no_receivable_found" : "no_payable_found")
                                     : (collection ? "collection_exceeds_receivable" : "payment_exceeds_payable");
        main_app.show_warning("Uyarı", lang.text(key, none ? "Kapatılacak kayıt bulunamadı." : "Tutar toplam borcu aşıyor."));
        return false;
    } catch (const std::exception& e) {
        crm_logger().error(std::string("Ödeme işlem hatası: ") + e.what());
        main_app.show_critical("Hata", std::string("İşlem sırasında hata oluştu: ") + e.what());
        return false;
    }
    // No condition is needed here: this path cannot get past the lookup above without an account
    // ledger, so cash, accounts and dashboard are all redrawn.
    main_app.refresh_cash_table();
    main_app.refresh_current_account_table();
    main_app.refresh_dashboard_cards();
    main_app._show_status_message("İşlem başarıyla kaydedildi.");
    return true;
}

// The text is built as HTML by debt_summary_html. The label must exist, as it is used without a
// test.
void CRMManager::_update_account_summary_label(QLabel* label, const std::string& title,
                                               const std::vector<db::Record>& records) {
    label->setText(QString::fromStdString(debt_summary_html(title, records)));
}

}  // namespace varnek::crm
