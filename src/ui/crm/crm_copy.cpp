// Copying the open profile's customers into another live profile: the
// admin check, the choice of the target and its profile password here, the
// copy itself in the customer module.

#include "core/auth/auth_repository.h"
#include "core/db/data_manager.h"
#include "modules/crm/crm_log.h"
#include "modules/crm/customer_copy.h"
#include "ui/crm/crm_manager.h"
#include "ui/crm/crm_text.h"
#include "ui/prompter.h"

namespace varnek::crm {
namespace {

constexpr const char* TITLE_WARNING = "Uyarı";

}  // namespace

// Each step can end the run: the role check, the search for targets, the choice, the password and
// the copy. Nothing is copied before all the earlier ones have passed, and an exception from any
// of them is logged and shown here.
void CRMManager::_transfer_customers_to_another_profile() {
    try {
        if (main_app.current_user().get("role").to_text() != auth::kRoleAdmin) {
            main_app.show_warning(TITLE_WARNING, "Bu işlem için yönetici yetkisi gerekir.");
            return;
        }
        db::BaseDBAdapter& db = host.services.data_manager.db();
        const std::vector<std::string> candidates = customer_copy_targets(db, trimmed(main_app.profile_name()));
        if (candidates.empty()) {
            main_app.show_warning(TITLE_WARNING, "Aktarım yapılacak başka bir profil bulunamadı.");
            return;
        }
        const auto chosen =
            main_app.choose_item("Profil Seç", "Müşterilerin kopyalanacağı hedef profili seçin:", candidates);
        // Cancelling the choice ends quietly; no message follows.
        if (!chosen || chosen->empty()) return;

        // The target manager works through the same database adapter as the open profile and
        // differs only in the profile it is bound to.
        db::DataManager target(*chosen, &db);
        // Bound to the target's profile id, so the password asked for is the target's, not that of
        // the open profile.
        auth::AuthRepository target_auth(db, target.profile_id(), auth::AuthRepository::Mode::ReadOnly);
        if (target_auth.get_profile_password_state().enabled) {
            const auto typed = ui::app_prompter().text_input(
                main_app.window(), "Profil Şifresi", "'" + *chosen + "' profilinin şifresini girin:", "", true);
            // A cancelled prompt ends silently, whereas a wrong password gets a warning.
            if (!typed) return;
            if (!target_auth.verify_profile_password(*typed, "", false)) {
                main_app.show_warning(TITLE_WARNING, "Hedef profilin şifresi hatalı.");
                return;
            }
        }

        const CustomerCopyResult copied = copy_customers_to_profile(person_manager, target);
        // Tests the customers found, not those added: with 5 sources, 0 added and 5 skipped the
        // run still counts as done and reports its figures.
        if (copied.sources == 0) {
            main_app.show_warning(TITLE_WARNING, "Bu profilde kopyalanacak müşteri yok.");
            return;
        }
        main_app.show_information("Başarılı", "İşlem Tamamlandı.\n\nHedef Profil: " + *chosen +
                                                  "\nEklenen Müşteri: " + std::to_string(copied.added) +
                                                  "\nAtlanan (Zaten Var): " + std::to_string(copied.skipped));
    } catch (const std::exception& e) {
        crm_logger().error(std::string("Müşteri aktarım hatası: ") + e.what());
        main_app.show_critical("Hata", std::string("İşlem sırasında hata oluştu: ") + e.what());
    }
}

}  // namespace varnek::crm
