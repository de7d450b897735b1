// Postings on the person's account: the window result handed to the
// posting service, its outcome shown, the views refreshed.

#include "modules/crm/crm_log.h"
#include "modules/crm/posting_service.h"
#include "ui/crm/crm_manager.h"

namespace varnek::crm {

PostingService CRMManager::posting_service() {
    ui::ProfileServices& s = host.services;
    if (!s.stock_movement_manager) throw InvalidValueError("Stok hareket kaydı bulunamadı.");
    PostingUser user{main_app.current_user(), {}, {}};
    for (const db::Record& account : host._get_accessible_cash_accounts()) user.cash_accounts.push_back(account.text("id"));
    for (const db::Record& account : host._get_accessible_card_accounts()) user.card_accounts.push_back(account.text("id"));
    return PostingService(PostingBooks{s.data_manager, s.customer_history_manager, s.debt_manager, s.person_manager,
                                       s.stock_manager, s.ziynet_stock_manager, s.scrap_stock_manager,
                                       s.product_manager, s.depot_manager, s.barcode_history_manager,
                                       *s.stock_movement_manager, s.currency_manager, s.cash_managers,
                                       s.card_managers},
                          std::move(user), main_app.lang());
}

void CRMManager::_process_excel_data(const std::string& mode, const std::string& person_name, const Map& data) {
    try {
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

}  // namespace varnek::crm
