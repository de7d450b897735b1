#pragma once
// The debts page over the fake host and the real managers of a test
// profile: two persons, a cash and a card account, the depots the user may
// use, and a helper that adds debt records as the debt manager stores them.

#include <memory>

#include "core/db/records.h"
#include "modules/crm/crm_db_fixture.h"
#include "support/fake_host.h"
#include "support/fake_prompter.h"
#include "ui/crm/debts_page.h"

namespace varnek::crm::test {

// The fake host with the depots the signed-in user may use.
class DebtsHost : public varnek::test::FakeHost {
public:
    using FakeHost::FakeHost;
    std::vector<std::string> _get_accessible_depots() override { return depots; }
    std::vector<std::string> depots;
};

class DebtsPageTest : public CrmDbTest {
protected:
    void SetUp() override {
        CrmDbTest::SetUp();
        insert_person("Ayşe Kaya");
        insert_person("Veli Can");
        app = std::make_unique<DebtsHost>(*data_);
        cash_id = add_account("Ana Kasa", "cash");
        card_id = add_account("Ziraat POS", "card");
        page = new ui::DebtsPage(app->screen, app.get());
        page->reload_lists();
    }
    void TearDown() override {
        app.reset();
        CrmDbTest::TearDown();
    }
    std::string add_account(const std::string& name, const std::string& kind) {
        const std::string id = new_id();
        db().execute("INSERT INTO financial_accounts (id, profile_id, name, type) VALUES (%s, %s, %s, %s)",
                     {id, profile_, name, kind});
        app->managers.add_ledger(kind, id);
        return id;
    }
    std::string add_debt(Map fields) {
        Map base{{"record_type", "Receivable"}, {"person_full_name", "Ayşe Kaya"},
                 {"transaction_date", "01.03.2026"}, {"debt_type", "Cash"}, {"currency", "TRY"}};
        for (const auto& [k, v] : fields) base.set(k, v);
        if (base.get("debt_type").to_text() == "Cash" && !fields.contains("original_amount"))
            base.set("original_amount", base.get("total_amount_base"));
        db::Record r = db::records::DebtRecord().make(base);
        app->managers.debts.add_item(r);
        return r.text("id");
    }
    void show_person(const QString& name) {
        page->accounts_person_combo->setCurrentText(name);
        page->update_accounts_tab_display();
    }

    varnek::test::FakePrompter prompter;
    std::unique_ptr<DebtsHost> app;
    ui::DebtsPage* page = nullptr;
    std::string cash_id, card_id;
};

}  // namespace varnek::crm::test
