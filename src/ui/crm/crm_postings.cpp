// Postings on the person's account: the window result handed to the
// posting service, its outcome shown, the views refreshed.

#include "core/config/formats.h"
#include "modules/crm/crm_log.h"
#include "modules/crm/posting_service.h"
#include "ui/crm/crm_manager.h"
#include "ui/dialogs/payment/payment_dialog.h"
#include "ui/prompter.h"

namespace varnek::crm {

// Gathers the books and the current user anew on each call, so a posting works with the accounts
// that user may reach at that moment. The stock movement book is held by pointer and dereferenced
// below, so the check comes first and throws InvalidValueError when it is null.
PostingService CRMManager::posting_service() {
    ui::ProfileServices& s = host.services;
    if (!s.stock_movement_manager) throw InvalidValueError("Stok hareket kaydı bulunamadı.");
    PostingUser user{main_app.current_user(), {}, {}};
    // Of an account only the id goes into the user's lists, with cash and card kept apart.
    for (const db::Record& account : host._get_accessible_cash_accounts()) user.cash_accounts.push_back(account.text("id"));
    for (const db::Record& account : host._get_accessible_card_accounts()) user.card_accounts.push_back(account.text("id"));
    return PostingService(PostingBooks{s.data_manager, s.customer_history_manager, s.debt_manager, s.person_manager,
                                       s.stock_manager, s.ziynet_stock_manager, s.scrap_stock_manager,
                                       s.product_manager, s.depot_manager, s.barcode_history_manager,
                                       *s.stock_movement_manager, s.currency_manager, s.cash_managers,
                                       s.card_managers, s.tax_engine, s.tax_application_manager, &s.ziynet_manager,
                                       &s.scrap_manager},
                          std::move(user), main_app.lang());
}

void CRMManager::_process_excel_data(const std::string& mode, const std::string& person_name, const Map& data) {
    try {
        // The posting has a block of its own: when it throws, the error is logged and shown and
        // the method returns, so the views are not refreshed for a posting that failed.
        posting_service().process_excel_data(mode, person_name, data);
    } catch (const std::exception& e) {
        crm_logger().error(std::string("Kayıt hatası: ") + e.what());
        main_app.show_critical("Hata", std::string("İşlem kaydedilemedi: ") + e.what());
        return;
    }
    try {
        _refresh_cari_views_after_transaction(true);
        main_app._show_status_message("İşlem başarıyla kaydedildi.");
    } catch (const std::exception& e) {
        crm_logger().error(std::string("Kayıt hatası: ") + e.what());
        main_app.show_critical("Hata", std::string("İşlem kaydedilemedi: ") + e.what());
    }
}

void CRMManager::_handle_pos_payment_flow(const std::string& mode, const std::string& person_name, const Map& data) {
    PostingService service = posting_service();
    // The tax figures are taken once, before the dialog opens. The same snapshot yields the total
    // the user is asked to pay and is passed on to post_pay_now, so both rest on the same figures.
    const std::optional<Map> snapshot =
        service.pay_now_tax_snapshot(mode, person_name, data, main_app.display_currency());
    const double total = pay_now_total(data, snapshot);
    // A case-sensitive search: a mode holding "Out" or "Sale" anywhere counts as a sale and gives
    // the direction "in"; every other mode gives "out".
    const bool sale = mode.find("Out") != std::string::npos || mode.find("Sale") != std::string::npos;

    // A currency that is not truthy, such as an empty text, falls back to TRY.
    const std::string currency = data.get("currency").truthy() ? data.get("currency").to_text() : std::string("TRY");
    ui::payment::PaymentDialogArgs args = ui::payment::payment_dialog_args(host, total, currency, person_name);
    args.product_trade_direction = sale ? "in" : "out";
    // A deal paid at once takes money only: no gold in trade, nothing left
    // on the account.
    args.allow_product_trade = false;
    args.allow_credit = false;
    const std::optional<List> parts = ui::payment::run_payment_dialog(std::move(args));
    // No parts means the dialog ended without a payment; nothing has been posted by then.
    if (!parts) return;
    try {
        service.post_pay_now(mode, person_name, data, *parts, snapshot);
        _refresh_cari_views_after_transaction(true);
        main_app._show_status_message("Peşin işlem başarıyla kaydedildi (Tutar: " + config::format_number(total) + ").");
    } catch (const std::exception& e) {
        crm_logger().error(std::string("Peşin işlem hatası: ") + e.what());
        main_app.show_critical("Hata", std::string("İşlem kaydedilemedi: ") + e.what());
    }
}

}  // namespace varnek::crm
