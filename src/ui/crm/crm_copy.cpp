// Copying the open profile's customers into another live profile: only
// persons whose name the target lacks (letter case ignored), all of them
// in one transaction.

#include <QString>
#include <unordered_set>

#include "core/auth/auth_repository.h"
#include "core/db/data_manager.h"
#include "core/db/records.h"
#include "modules/crm/crm_log.h"
#include "modules/crm/person_manager.h"
#include "ui/crm/crm_manager.h"
#include "ui/crm/crm_text.h"
#include "ui/prompter.h"

namespace varnek::crm {
namespace {

constexpr const char* TITLE_WARNING = "Uyarı";

// The default Unicode lower case of the whole text, without locale rules.
std::string unicode_lower(const std::string& s) { return QString::fromStdString(s).toLower().toStdString(); }

std::vector<std::string> target_candidates(db::BaseDBAdapter& db, const std::string& open_profile) {
    // Deleted profiles are left out here already: their data context
    // could not be opened.
    const Rows rows = db.fetch_all(
        "SELECT name FROM profiles WHERE is_active = 1 AND COALESCE(is_deleted, 0) = 0 ORDER BY name ASC");
    std::vector<std::string> names;
    for (const Row& row : rows) {
        const std::string name = trimmed(row.get("name").to_text());
        if (!name.empty() && name != open_profile) names.push_back(name);
    }
    return names;
}

}  // namespace

void CRMManager::_transfer_customers_to_another_profile() {
    try {
        if (main_app.current_user().get("role").to_text() != auth::kRoleAdmin) {
            main_app.show_warning(TITLE_WARNING, "Bu işlem için yönetici yetkisi gerekir.");
            return;
        }
        db::BaseDBAdapter& db = main_app.data_manager().db();
        const std::vector<std::string> candidates = target_candidates(db, trimmed(main_app.profile_name()));
        if (candidates.empty()) {
            main_app.show_warning(TITLE_WARNING, "Aktarım yapılacak başka bir profil bulunamadı.");
            return;
        }
        const auto chosen =
            main_app.choose_item("Profil Seç", "Müşterilerin kopyalanacağı hedef profili seçin:", candidates);
        if (!chosen || chosen->empty()) return;

        db::DataManager target(*chosen, &db);
        auth::AuthRepository target_auth(db, target.profile_id(), auth::AuthRepository::Mode::ReadOnly);
        if (target_auth.get_profile_password_state().enabled) {
            const auto typed = ui::app_prompter().text_input(
                main_app.window(), "Profil Şifresi", "'" + *chosen + "' profilinin şifresini girin:", "", true);
            if (!typed) return;
            if (!target_auth.verify_profile_password(*typed, "", false)) {
                main_app.show_warning(TITLE_WARNING, "Hedef profilin şifresi hatalı.");
                return;
            }
        }

        PersonManager target_persons(target);
        std::unordered_set<std::string> existing;
        for (const auto& person : target_persons.get_all()) existing.insert(unicode_lower(person.text("full_name")));

        const std::vector<db::Record> sources = person_manager.get_all();
        if (sources.empty()) {
            main_app.show_warning(TITLE_WARNING, "Bu profilde kopyalanacak müşteri yok.");
            return;
        }
        int added = 0;
        int skipped = 0;
        db.transaction_scope([&](db::Cursor& cursor) {
            for (const auto& source : sources) {
                if (existing.count(unicode_lower(source.text("full_name")))) {
                    ++skipped;
                    continue;
                }
                Map fields;
                for (const char* f : {"full_name", "phone_number", "address", "notes"}) fields.set(f, source.get(f));
                target_persons.add_item(db::records::Person().make(fields), &cursor);
                ++added;
            }
        });
        main_app.show_information("Başarılı", "İşlem Tamamlandı.\n\nHedef Profil: " + *chosen +
                                                  "\nEklenen Müşteri: " + std::to_string(added) +
                                                  "\nAtlanan (Zaten Var): " + std::to_string(skipped));
    } catch (const std::exception& e) {
        crm_logger().error(std::string("Müşteri aktarım hatası: ") + e.what());
        main_app.show_critical("Hata", std::string("İşlem sırasında hata oluştu: ") + e.what());
    }
}

}  // namespace varnek::crm
