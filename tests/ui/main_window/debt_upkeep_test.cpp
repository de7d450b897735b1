// The window's debt upkeep: a debt settled with the gold parts of a
// payment dialog, the repair of old cash labels and the summary of open
// debts.

#include "core/db/records.h"
#include "main_window_fixture.h"
#include "modules/crm/customer_history_manager.h"
#include "modules/crm/debt_manager.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_manager.h"

namespace varnek::ui::test {
namespace {

// Calls the window's upkeep methods directly and checks what they leave in the stored data. The
// label test writes history lines by SQL and reads each one back by its id. The settlement test
// goes through the window's managers instead: it stores a product and a debt, hands over a list of
// payment parts, then looks at the debt, the stock and the history together, since one accepted
// part has to change all three.
class DebtUpkeepTest : public MainWindowTest {
protected:
    // Writes straight to the table, so a line can carry any label and any pair of amounts, the old
    // label with both at zero included.
    std::string line(const std::string& event_type, double debt, double credit) {
        const std::string id = new_id();
        db().execute(
            "INSERT INTO customer_history_events (id, profile_id, person_full_name, event_date, event_type, "
            "debt_original, credit_original, currency) VALUES (%s, %s, 'Ayşe Kaya', NOW(), %s, %s, %s, 'TRY')",
            {id, profile_id, event_type, debt, credit});
        return id;
    }
    // Reads the stored row, not a manager's copy. The id has to exist, as the fetched row is used
    // unchecked.
    std::string label_of(const std::string& id) {
        return db().fetch_one("SELECT event_type FROM customer_history_events WHERE id = %s", {id})
            ->get("event_type")
            .to_text();
    }
    ScriptedPrompter prompter;
};

TEST_F(DebtUpkeepTest, OldCashLabelsAreRenamedByTheirDirectionAfterAYes) {
    VaridorAzazuZav& w = make_window();
    // The amounts decide the new label: a credit of 50 makes this line money in, the debt of 30 on
    // the next makes it money out. With 0 and 0 there is no direction to go by.
    const std::string in = line("NAKiT iŞLEMi", 0, 50);
    const std::string out = line("NAKiT iŞLEMi", 30, 0);
    const std::string neither = line("NAKiT iŞLEMi", 0, 0);
    const std::string other = line("Satış", 0, 10);
    w._fix_old_cash_labels();
    EXPECT_EQ(prompter.shown.back().title, "Veri Onarımı");
    EXPECT_EQ(label_of(in), "NAKiT iŞLEMi");

    prompter.answers = {true, true};
    w._fix_old_cash_labels();
    EXPECT_EQ(label_of(in), "NAKiT GiRiŞi");
    EXPECT_EQ(label_of(out), "NAKiT çIKIŞI");
    EXPECT_EQ(label_of(neither), "NAKiT iŞLEMi");
    EXPECT_EQ(label_of(other), "Satış");
    EXPECT_EQ(prompter.shown.back().title, "Başarılı");
    // Only `in` and `out` count. The line without a direction and the sale keep their labels.
    EXPECT_EQ(prompter.shown.back().text, "2 adet eski kayıt düzeltildi.");
    w._fix_old_cash_labels();
    // `neither` still has the old label at this point, so a line without a direction must not
    // count as one to repair.
    EXPECT_EQ(prompter.shown.back().title, "Bilgi");
    EXPECT_EQ(prompter.shown.back().text, "Düzeltilecek eski kayıt bulunamadı.");
}

TEST_F(DebtUpkeepTest, GoldPartsSettleTheDebtOneByOneAndARefusedPartShowsItsBox) {
    VaridorAzazuZav& w = make_window();
    db().execute("INSERT INTO depots (id, profile_id, name) VALUES (%s, %s, 'Kasa Depo')", {new_id(), profile_id});
    w.product_manager_->add_item(db::records::ProductDefinition().make(
        {{"product_name", "Bilezik"}, {"default_purchase_price", 1000.0}, {"default_sale_price", 1200.0}}));
    db::Record debt = db::records::DebtRecord().make({{"record_type", "Receivable"},
                                                     {"person_full_name", "Ayşe Kaya"},
                                                     {"transaction_date", "01.03.2026"},
                                                     {"debt_type", "Cash"},
                                                     {"currency", "TRY"},
                                                     {"total_amount_base", 5000.0}});
    w.debt_manager_->add_item(debt);
    // The order is part of the test: the undefined "Yüzük" stands before "Bilezik", so the good
    // part is booked only if the loop goes on after a refusal.
    const List parts{Map{{"method_type", "cash"}, {"amount", 100.0}},
                     Map{{"method_type", "product"}, {"product_name", "Yüzük"}, {"quantity", 1.0},
                         {"depot_name", "Kasa Depo"}},
                     Map{{"method_type", "product"}, {"product_name", "Bilezik"}, {"quantity", 2.0},
                         {"depot_name", "Kasa Depo"}}};
    w._process_cari_payment_with_product(debt, parts);
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown[0].title, "Hata");
    EXPECT_EQ(prompter.shown[0].text, "Altın tanımı bulunamadı: Yüzük");
    // 2 pieces at the purchase price of 1000 give 2000. The sale price would give 2400, and
    // counting the cash part would give 2100.
    EXPECT_EQ(w.debt_manager_->find_by_id(debt.text("id"))->get("paid_amount_base").to_number(), 2000);
    EXPECT_EQ(w.stock_manager_->get_stock_by_type_and_depot("Bilezik", "Kasa Depo")->get("quantity").to_number(), 2);
    const auto lines = w.customer_history_manager_->get_all_by_person("Ayşe Kaya");
    // A single line: neither the cash part nor the refused one leaves a trace in the history.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text("description"), "2.000 Bilezik (Kasa Depo)");
    EXPECT_EQ(lines[0].get("credit_original").to_number(), 2000);

    // 5000 owed less the 2000 paid leaves 3000.
    EXPECT_EQ(w._get_debt_summary_string(w.debt_manager_->get_all()), "3,000 TRY");
}

}  // namespace
}  // namespace varnek::ui::test
