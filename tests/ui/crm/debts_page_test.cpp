// The debts page against the test server: the two tables and their
// summaries for one person or everyone, and the quick payment driven
// through its fields.

#include <gtest/gtest.h>

#include "debts_fixture.h"

namespace varnek::crm::test {
namespace {

// Reads each cell through its item without a null test, so it suits only columns where each row
// holds a text item.
std::vector<std::string> column(QTableWidget* t, int c) {
    std::vector<std::string> out;
    for (int r = 0; r < t->rowCount(); ++r) out.push_back(t->item(r, c)->text().toStdString());
    return out;
}

TEST_F(DebtsPageTest, OnePersonsTablesNewestFirstWithColoursAndSummary) {
    // Taken from today's date, so the debt due then is overdue whenever the test runs.
    const std::string yesterday = Date::today().add_days(-1).format("%d.%m.%Y");
    const std::string overdue = add_debt({{"transaction_date", "05.01.2025"}, {"total_amount_base", 1500.0},
                                          {"due_date", yesterday}, {"description", "Ocak"}});
    const std::string paid = add_debt({{"transaction_date", "12.12.2024"}, {"total_amount_base", 200.0},
                                       {"paid_amount_base", 200.0}, {"is_paid", true}, {"description", "Aralık"}});
    // Goods are counted in pieces of the product: 3.0 owed less 1.0 handed over leaves the 2.000
    // Bilezik expected in column 5 and in the summary.
    add_debt({{"transaction_date", "01.02.2025"}, {"debt_type", "Product"}, {"product_type", "Bilezik"},
              {"product_quantity", 3.0}, {"paid_quantity", 1.0}, {"description", "Şubat"}});
    // Two records that must stay out of Ayşe Kaya's table. The second differs from her name in
    // letter case only, so a comparison that ignores case would let it in.
    add_debt({{"person_full_name", "Veli Can"}, {"total_amount_base", 999.0}, {"description", "başkası"}});
    add_debt({{"person_full_name", "ayşe kaya"}, {"total_amount_base", 5.0}, {"description", "küçük harf"}});
    add_debt({{"record_type", "Payable"}, {"total_amount_base", 20.5}, {"currency", "USD"}, {"description", "Borç"}});

    show_person("Ayşe Kaya");
    QTableWidget* t = page->receivables_table;
    // The debts were added as Ocak, Aralık, Şubat. The expected order comes from their dates
    // instead: 01.02.2025, then 05.01.2025, then 12.12.2024.
    EXPECT_EQ(column(t, 2), (std::vector<std::string>{"Şubat", "Ocak", "Aralık"}));
    // The first column carries the record id in its user role, which ties a row to its debt
    // without relying on the visible text.
    EXPECT_EQ(t->item(1, 0)->data(Qt::UserRole).toString().toStdString(), overdue);
    EXPECT_EQ(t->item(2, 0)->data(Qt::UserRole).toString().toStdString(), paid);
    EXPECT_EQ(t->item(1, 3)->foreground().color(), QColor("red"));
    EXPECT_EQ(t->item(2, 5)->foreground().color(), QColor("gray"));
    // The settled debt has 200 owed and 200 paid, so nothing remains and the cell reads a bare 0.
    EXPECT_EQ(t->item(2, 5)->text(), "0");
    EXPECT_EQ(t->item(0, 5)->text(), "2.000 Bilezik");
    EXPECT_EQ(t->item(0, 4)->text(), "3.000 Bilezik");
    // Money and goods are summed on separate lines. The open 1500 is the whole TRY sum, because
    // the settled debt adds nothing and the other names' 999 and 5 are left out.
    EXPECT_EQ(page->receivables_summary_label->text().toStdString(),
              "<b>overall_receivable_balance</b><br>1,500 TRY<br>2.000 Bilezik");
    EXPECT_EQ(column(page->payables_table, 2), std::vector<std::string>{"Borç"});
    EXPECT_EQ(page->payables_summary_label->text().toStdString(), "<b>overall_payable_balance</b><br>20.50 USD");

    page->accounts_person_combo->setCurrentIndex(0);  // everyone
    page->update_accounts_tab_display();
    // Ayşe's three receivables plus the two under the other names make five. Her payable belongs
    // to the second table and is not counted.
    EXPECT_EQ(t->rowCount(), 5);
}

TEST_F(DebtsPageTest, AnEmptyProfileShowsNoRowsAndZero) {
    show_person("Veli Can");
    EXPECT_EQ(page->receivables_table->rowCount(), 0);
    EXPECT_EQ(page->payables_summary_label->text().toStdString(), "<b>overall_payable_balance</b><br>0");
}

class QuickPaymentScreen : public DebtsPageTest {
protected:
    void fill(const QString& person, const QString& amount, const QString& currency = "TRY") {
        page->quick_acc_person_combo->setCurrentText(person);
        page->quick_acc_payment_amount->setText(amount);
        page->quick_acc_payment_currency->setCurrentText(currency);
    }
    // Counts the stored money movements of the test profile, so a result of 0 after a refusal
    // shows that no payment reached the database.
    long long movements() {
        return static_cast<long long>(
            db().fetch_all("SELECT id FROM financial_transactions WHERE profile_id = %s", {profile_}).size());
    }
};

TEST_F(QuickPaymentScreen, CollectsIntoTheChosenCardAccountAndRefreshes) {
    const std::string id = add_debt({{"total_amount_base", 300.0}});
    fill("Ayşe Kaya", "300");
    page->quick_acc_account_combo->setCurrentIndex(1);
    // Pins which account sits at index 1 before the click. If the list order changed, the test
    // would stop here and not collect into another account.
    ASSERT_EQ(page->quick_acc_account_combo->currentText().toStdString(), "card - Ziraat POS");
    page->quick_collect_btn->click();
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_TRUE(app->managers.debts.find_by_id(id)->get("is_paid").truthy());
    const auto card_rows = app->managers.card_managers.at(card_id)->get_all();
    ASSERT_EQ(card_rows.size(), 1u);
    EXPECT_EQ(card_rows[0].text("description"), "payment_for_debt_desc");
    EXPECT_EQ(app->statuses, std::vector<std::string>{"collection_applied"});
    EXPECT_NE(std::find(app->calls.begin(), app->calls.end(), "refresh_dashboard_cards"), app->calls.end());
    // After a successful collection the amount is emptied while the person stays chosen.
    EXPECT_TRUE(page->quick_acc_payment_amount->text().isEmpty());
    EXPECT_EQ(page->quick_acc_person_combo->currentText(), "Ayşe Kaya");
}

TEST_F(QuickPaymentScreen, RefusalsShowTheirBoxAndWriteNothing) {
    add_debt({{"total_amount_base", 100.0}});
    add_debt({{"record_type", "Payable"}, {"total_amount_base", 100.0}, {"currency", "USD"}});
    // With 100 TRY receivable and 100 USD payable open, each row breaks one condition: no person,
    // 100.02 against 100, a currency that is open only on the other side, a side that is open only
    // in the other currency, and a person without debts.
    const struct {
        QString person, amount, currency;
        const char* button;
        std::string text;
    } cases[] = {
        {"", "10", "TRY", "collect", "no_selection"},
        {"Ayşe Kaya", "100.02", "TRY", "collect", "collection_exceeds_receivable"},
        {"Ayşe Kaya", "50", "USD", "collect", "no_receivable_found"},
        {"Ayşe Kaya", "50", "TRY", "pay", "no_payable_found"},
        {"Veli Can", "50", "TRY", "collect", "no_receivable_found"},
    };
    for (const auto& c : cases) {
        // The prompter keeps the boxes of earlier cases, so they are dropped here for the check on
        // exactly one box to hold in each round.
        prompter.shown.clear();
        fill(c.person, c.amount, c.currency);
        (c.button == std::string("pay") ? page->quick_pay_btn : page->quick_collect_btn)->click();
        ASSERT_EQ(prompter.shown.size(), 1u) << c.text;
        EXPECT_EQ(prompter.shown[0].kind, "warning");
        EXPECT_EQ(prompter.shown[0].text, c.text);
    }
    EXPECT_EQ(movements(), 0);
    EXPECT_TRUE(app->statuses.empty());
}

TEST_F(QuickPaymentScreen, NoAccountIsRefused) {
    // The debt and the amount would be acceptable, so the refusal can come only from the emptied
    // account list.
    add_debt({{"total_amount_base", 100.0}});
    page->quick_acc_account_combo->clear();
    fill("Ayşe Kaya", "10");
    page->quick_collect_btn->click();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "no_selection");
    EXPECT_EQ(movements(), 0);
}

}  // namespace
}  // namespace varnek::crm::test
