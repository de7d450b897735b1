// Debt upkeep of the window: a debt settled with the gold parts of a
// payment dialog, the one-line text of open debts, and the settlement of
// the selected debt, which the customer controller does.

#include "modules/crm/crm_log.h"
#include "modules/crm/debt_gold_settlement.h"
#include "modules/crm/ledger_description.h"
#include "ui/crm/crm_manager.h"
#include "ui/main_window/main_window.h"

namespace varnek::ui {

void VaridorAzazuZav::_process_cari_payment_with_product(const db::Record& debt_record, const List& breakdown) {
    if (is_boss_mode_) {
        show_warning("Hata", "Tüm şubeler görünümünde kayıt yazılamaz.");
        return;
    }
    const crm::GoldSettlementBooks books{*data_manager_,    *debt_manager_,    *customer_history_manager_,
                                         *currency_manager_, *product_manager_, *stock_manager_};
    for (const Value& element : breakdown) {
        if (!element.is_map()) continue;
        const Map& part = element.as_map();
        if (part.get("method_type").to_text() != "product") continue;
        const std::string product = crm::normalize_text(part.get("product_name"));
        const double quantity = crm::safe_to_float(part.get("quantity"), 0.0);
        const std::string depot = crm::normalize_text(part.get("depot_name"));
        try {
            crm::settle_debt_with_gold_part(books, debt_record.text("id"), product, quantity, depot);
        } catch (const crm::GoldPartRefused& refused) {
            show_warning("Hata", refused.what());
        } catch (const std::exception& e) {
            // The parts before stay settled; this one wrote nothing.
            crm::crm_logger().error(std::string("Altınla ödeme hatası: ") + e.what());
            show_critical("Hata", std::string("İşlem başarısız: ") + e.what());
        }
    }
    update_all_displays();
}

std::string VaridorAzazuZav::_get_debt_summary_string(const std::vector<db::Record>& records) {
    return crm::debt_summary_string(records);
}

void VaridorAzazuZav::_collect_payment() { crm_manager_->_handle_debt_payment("Receivable"); }
void VaridorAzazuZav::_make_payment() { crm_manager_->_handle_debt_payment("Payable"); }
void VaridorAzazuZav::_receive_product_payment() { crm_manager_->_handle_product_payment("Receivable"); }
void VaridorAzazuZav::_return_product_payment() { crm_manager_->_handle_product_payment("Payable"); }

}  // namespace varnek::ui
