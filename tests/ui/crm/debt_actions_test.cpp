// The debts page's actions on the selected debt against the test server:
// the button states, settling a money debt and a goods debt (by a money
// equivalent or by moving the goods), correcting and deleting a record,
// each through the questions and dialogs a person would answer.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include "debt_rows.h"
#include "debts_fixture.h"
#include "modules/crm/debt_settlement.h"
#include "ui/dialogs/debts/add_debt_dialog.h"
#include "ui/dialogs/debts/edit_debt_dialog.h"
#include "ui/dialogs/payment/neighbour_dialogs.h"

namespace varnek::crm::test {
namespace {

// Drives the debts page's settle, edit and delete actions on a selected row and checks the stored
// records, the tables, the messages and the status line. SetUp replaces the page's payment dialog
// and amount question with callbacks that note what they were asked and answer from parts and
// amount. Other answers come from app->choices for pickers and from the prompter for boxes and
// dialogs. A test adds a debt, selects it, queues the answers and only then clicks, because the
// handlers work on the selected row.
class DebtActionsTest : public DebtsPageTest {
protected:
    void SetUp() override {
        DebtsPageTest::SetUp();
        // The depots exist twice: as rows of the profile, and below as the host's list, which is
        // what _get_accessible_depots() returns to the page.
        for (const char* name : {"Merkez", "Vitrin"})
            db().execute("INSERT INTO depots (id, profile_id, name) VALUES (%s, %s, %s)", {new_id(), profile_, name});
        app->depots = {"Merkez", "Vitrin"};
        app->managers.products.add_item(db::records::ProductDefinition().make(
            {{"product_name", "Bilezik"}, {"default_purchase_price", 1500.0}}));
        // The request is noted before the answer is looked up, so a cancelled dialog counts in
        // dialogs too. An empty queue means cancel.
        page->payment_opener = [this](ui::payment::PaymentDialogArgs args) -> std::optional<List> {
            dialogs.push_back(args);
            if (parts.empty()) return std::nullopt;
            auto answer = parts.front();
            parts.pop_front();
            if (meanwhile) meanwhile();
            return answer;
        };
        // Unlike parts, amount is not used up: it answers each question until a test changes it,
        // and while unset it stands for a cancel.
        page->ask_amount = [this](const std::string& title, const std::string& label) -> std::optional<double> {
            questions.push_back(title + " | " + label);
            return amount;
        };
    }
    void TearDown() override {
        // The opener is set through a free function, not on the page, and a test's lambda refers
        // to its own locals. Left in place, it would outlive them.
        ui::payment::set_gold_entry_opener(nullptr);
        DebtsPageTest::TearDown();
    }
    // Shows everyone's debts and selects the row of that record.
    void select(const std::string& id) { varnek::test::select_debt_row(*page, id); }
    // All the amounts are equal, so the part counts at a rate of one and its figure can be set
    // directly against what is left of a debt.
    Map cash_part(double amount) const {
        return Map{{"method_type", "cash"}, {"account_id", cash_id}, {"total_val", amount}, {"amount", amount},
                   {"currency", "TRY"},     {"amount_base", amount}, {"base_amount", amount}};
    }
    // Looks the record up again on each call, so a test sees the stored state after an action. The
    // id must exist, since the result is dereferenced unchecked.
    db::Record record(const std::string& id) { return *app->managers.debts.find_by_id(id); }
    // The table name is joined into the SQL because a placeholder can only stand for a value. The
    // profile filter keeps rows of other profiles out of the count.
    long long count(const std::string& table) {
        return static_cast<long long>(
            db().fetch_all("SELECT id FROM " + table + " WHERE profile_id = %s", {profile_}).size());
    }
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (const auto& s : prompter.shown) out.push_back(s.kind + ": " + s.title + " | " + s.text);
        return out;
    }

    std::vector<ui::payment::PaymentDialogArgs> dialogs;
    std::deque<List> parts;
    // Runs after the dialog's answer is taken and before the page receives it, so it can change
    // data while the page still waits.
    std::function<void()> meanwhile;
    std::vector<std::string> questions;
    std::optional<double> amount;
};

TEST_F(DebtActionsTest, ButtonsFollowTheSelection) {
    const std::string open = add_debt({{"total_amount_base", 100.0}});
    const std::string paid = add_debt({{"total_amount_base", 50.0}, {"paid_amount_base", 50.0}, {"is_paid", true},
                                       {"transaction_date", "01.01.2026"}});
    // Entry 0 of the combo shows everyone. Nothing is selected yet, so the buttons checked here
    // have to be off.
    show_person(page->accounts_person_combo->itemText(0));
    for (QPushButton* b : {page->process_receivable_btn.data(), page->edit_receivable_btn.data(),
                           page->delete_receivable_btn.data(), page->process_payable_btn.data()})
        EXPECT_FALSE(b->isEnabled());
    select(open);
    EXPECT_TRUE(page->process_receivable_btn->isEnabled());
    EXPECT_TRUE(page->edit_receivable_btn->isEnabled());
    // The payables buttons follow their own table, so a selected receivable leaves them off.
    EXPECT_FALSE(page->process_payable_btn->isEnabled());
    select(paid);
    EXPECT_FALSE(page->process_receivable_btn->isEnabled());
    // A paid debt can no longer be settled, but it can still be deleted.
    EXPECT_TRUE(page->delete_receivable_btn->isEnabled());
}

TEST_F(DebtActionsTest, AMoneyDebtIsSettledThroughThePaymentDialog) {
    const std::string id = add_debt({{"total_amount_base", 100.0}, {"paid_amount_base", 40.0}, {"currency", "USD"}});
    select(id);
    // Of 100, 40 is already paid, so a part of 60 closes the debt exactly.
    parts.push_back(List{cash_part(60)});
    page->process_receivable_btn->click();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_DOUBLE_EQ(dialogs[0].total_amount, 60);
    EXPECT_EQ(dialogs[0].display_currency, "USD");
    EXPECT_EQ(dialogs[0].person_name, "Ayşe Kaya");
    EXPECT_FALSE(dialogs[0].allow_credit);
    EXPECT_FALSE(dialogs[0].allow_product_trade);
    EXPECT_EQ(dialogs[0].cash_accounts.size(), 1u);
    // kinds()[0] is evaluated only when the check fails, and then there is at least one box to
    // index.
    EXPECT_TRUE(prompter.shown.empty()) << kinds()[0];
    EXPECT_TRUE(record(id).get("is_paid").truthy());
    EXPECT_EQ(app->managers.cash_managers.at(cash_id)->get_all().size(), 1u);
    EXPECT_EQ(app->statuses, std::vector<std::string>{"Borç/alacak ödemesi işlendi ve kasa/kart kayıtlarına yazıldı."});
    // Taking the last three entries needs at least three recorded calls. Only the final one is
    // compared.
    const std::vector<std::string> refreshes(app->calls.end() - 3, app->calls.end());
    EXPECT_EQ(refreshes.back(), "refresh_dashboard_cards");
    EXPECT_EQ(page->receivables_table->item(0, 5)->text(), "0");
    EXPECT_FALSE(page->process_receivable_btn->isEnabled());
}

TEST_F(DebtActionsTest, WithTheAccountSwitchOffOnlyTheAccountLineIsWritten) {
    // The fixture's host has no such box until a test adds it, so the other settlements run
    // without a switch.
    auto* box = app->add<QCheckBox>("affect_cash_checkbox");
    box->setChecked(false);
    const std::string id = add_debt({{"total_amount_base", 100.0}});
    select(id);
    parts.push_back(List{cash_part(100)});
    page->process_receivable_btn->click();
    EXPECT_TRUE(record(id).get("is_paid").truthy());
    // The debt is closed and its history event written, but no account movement is stored.
    EXPECT_EQ(count("financial_transactions"), 0);
    EXPECT_EQ(count("customer_history_events"), 1);
}

TEST_F(DebtActionsTest, TheAddDialogReadsTheWindowsCashSwitch) {
    const auto affect = [&] {
        ui::AddDebtDialog d("Receivable", "Ayşe Kaya", app->lang_, {}, {"Merkez"},
                            app->managers.cash_accounts.get_all(), {}, app.get());
        // get_data() is dereferenced at once, so the form must be filled in far enough to give a
        // result.
        d.cash_amount_entry->setText("10");
        return d.get_data()->get("affect_cash").truthy();
    };
    EXPECT_TRUE(affect());  // the window has no switch
    auto* box = app->add<QCheckBox>("affect_cash_checkbox");
    box->setChecked(false);
    EXPECT_FALSE(affect());
    box->setChecked(true);
    EXPECT_TRUE(affect());
}

TEST_F(DebtActionsTest, RefusalsAndCancelsOfAMoneySettlementWriteNothing) {
    const std::string id = add_debt({{"total_amount_base", 100.0}});
    select(id);
    // parts is empty here, so the payment callback returns nothing, just as a closed dialog would.
    page->process_receivable_btn->click();  // the dialog cancelled
    EXPECT_TRUE(prompter.shown.empty());
    // The two parts add up to the full 100 and the cash one is acceptable alone, yet one goods
    // part refuses the whole list and nothing is written.
    parts.push_back(List{cash_part(50), Map{{"method_type", "Product"}, {"total_val", 50.0}}});
    page->process_receivable_btn->click();
    EXPECT_EQ(kinds(), std::vector<std::string>{
                           "critical: Hata | Ödeme işlenemedi: Bu ekranda sadece kasa/kart tahsilatı kullanılabilir."});
    EXPECT_EQ(count("financial_transactions"), 0);
    EXPECT_EQ(count("customer_history_events"), 0);
    EXPECT_FALSE(record(id).get("is_paid").truthy());
    EXPECT_TRUE(app->statuses.empty());

    // Only 0.0005 is left, which counts as closed although is_paid was never set.
    const std::string nearly = add_debt({{"total_amount_base", 100.0}, {"paid_amount_base", 99.9995}});
    select(nearly);
    prompter.shown.clear();
    // Called directly, so the handler's own check is tested whatever state the button is in.
    page->_handle_debt_payment("Receivable");
    EXPECT_EQ(kinds(), std::vector<std::string>{"information: Bilgi | Bu kayıt zaten kapatılmış görünüyor."});
    // Both dialogs belong to the two clicks above.
    EXPECT_EQ(dialogs.size(), 2u);  // no dialog for it
}

TEST_F(DebtActionsTest, ADebtClosedWhileTheDialogWasOpenIsNotPaidAgain) {
    const std::string id = add_debt({{"total_amount_base", 100.0}});
    select(id);
    parts.push_back(List{cash_part(100)});
    // Pays the same debt in full behind the page's back. The page read it as open before the
    // dialog, so it has to check the stored record again before writing.
    meanwhile = [&] {
        settle_money_debt({*data_, app->managers.debts, app->managers.history, app->managers.currency,
                           app->managers.cash_managers, app->managers.card_managers},
                          id, List{cash_part(100)}, "TRY", true);
    };
    page->process_receivable_btn->click();
    EXPECT_EQ(kinds(), std::vector<std::string>{"information: Bilgi | Bu kayıt zaten kapatılmış görünüyor."});
    // The one transaction is the payment made in between; the page's own part of 100 is dropped.
    EXPECT_EQ(count("financial_transactions"), 1);
}

TEST_F(DebtActionsTest, AGoodsDebtByItsMoneyEquivalent) {
    const std::string id = add_debt({{"record_type", "Payable"}, {"debt_type", "Product"}, {"product_type", "Gümüş"},
                                     {"product_quantity", 2.5}});
    select(id);
    // Each click asks for the method once, so two clicks need two queued answers.
    app->choices = {std::string("Nakit Karşılığı İle Öde/Tahsil Et"), std::string("Nakit Karşılığı İle Öde/Tahsil Et")};
    amount = 0.0;
    page->process_payable_btn->click();
    EXPECT_TRUE(dialogs.empty());  // an amount of 0 ends it
    EXPECT_EQ(app->pickers.at(0), "Ödeme Yöntemi Seçin | Bu 'Gümüş' borcunu nasıl kapatmak istersiniz?");
    EXPECT_EQ(app->offered.at(0), (std::vector<std::string>{"Nakit Karşılığı İle Öde/Tahsil Et",
                                                            "Ürünü Fiziksel Olarak Geri Al/Ver"}));
    EXPECT_EQ(questions.at(0), "Nakit Karşılığı | 2.5 Gümüş için nakit karşılığını girin (TRY):");

    amount = 250.0;
    parts.push_back(List{cash_part(250)});
    page->process_payable_btn->click();
    // The click with an amount of 0 stopped before the payment dialog, so this is the first one
    // opened.
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_DOUBLE_EQ(dialogs[0].total_amount, 250);
    EXPECT_EQ(dialogs[0].display_currency, "TRY");
    const db::Record closed = record(id);
    EXPECT_TRUE(closed.get("is_paid").truthy());
    // The money closes the goods debt as a whole: the full quantity of 2.5 is marked as paid, next
    // to the 250 received.
    EXPECT_DOUBLE_EQ(closed.get("paid_quantity").to_number().value(), 2.5);
    EXPECT_DOUBLE_EQ(closed.get("paid_amount_base").to_number().value(), 250);
    EXPECT_EQ(app->statuses.back(), "Ürün borcu nakit olarak kapatıldı. Kasa/kart kayıtları işlendi.");
}

TEST_F(DebtActionsTest, GoldPiecesTakenBackThroughTheEntryDialog) {
    const std::string id = add_debt({{"debt_type", "Product"}, {"product_type", "Bilezik"}, {"product_quantity", 2.0}});
    std::vector<ui::payment::GoldEntryRequest> asked;
    // The first click gets one piece for a debt of two and the second gets both. A third request
    // would read from an empty queue.
    std::deque<List> entered{List{Map{{"barcode", "G-1"}, {"gram", 4.0}, {"karat", "22"}}},
                             List{Map{{"barcode", "G-1"}, {"gram", 4.0}, {"karat", "22"}},
                                  Map{{"barcode", "G-2"}, {"gram", 3.5}, {"karat", "22"}}}};
    ui::payment::set_gold_entry_opener([&](const ui::payment::GoldEntryRequest& r) -> std::optional<List> {
        asked.push_back(r);
        auto answer = entered.front();
        entered.pop_front();
        return answer;
    });
    select(id);
    // Each click takes two choices, the method and then the depot, so the pair is queued twice.
    app->choices = {std::string("Ürünü Fiziksel Olarak Geri Al/Ver"), std::string("Vitrin"),
                    std::string("Ürünü Fiziksel Olarak Geri Al/Ver"), std::string("Vitrin")};
    page->process_receivable_btn->click();  // one piece short
    EXPECT_EQ(kinds(), std::vector<std::string>{"warning: Uyarı | Altın detayları eksik. İşlem iptal edildi."});
    // The piece that was entered must not reach the stock when the set is incomplete.
    EXPECT_EQ(count("stock_items"), 0);

    prompter.shown.clear();
    page->process_receivable_btn->click();
    ASSERT_EQ(asked.size(), 2u);
    // Goods owed to the shop come in when the debt is settled, hence the mode "In".
    EXPECT_EQ(asked[1].mode, "In");
    EXPECT_EQ(asked[1].product_name, "Bilezik");
    EXPECT_EQ(asked[1].quantity, 2);
    // Index 0 is the first click's method question and index 1 is its depot question.
    EXPECT_EQ(app->pickers.at(1), "Depo Seçin | 'Bilezik' için kullanılacak depoyu seçin:");
    EXPECT_EQ(app->offered.at(1), app->depots);
    EXPECT_TRUE(prompter.shown.empty()) << kinds()[0];
    EXPECT_EQ(app->managers.stock.get_pieces_in_depot("Bilezik", "Vitrin").size(), 2u);
    EXPECT_TRUE(record(id).get("is_paid").truthy());
    EXPECT_EQ(app->statuses.back(), "Ürün borcu fiziksel ürün hareketiyle kapatıldı.");
}

TEST_F(DebtActionsTest, RefusalsOfAGoodsSettlementBeforeAnythingMoves) {
    const std::string money = add_debt({{"total_amount_base", 10.0}});
    const std::string silver = add_debt({{"record_type", "Payable"}, {"debt_type", "Product"},
                                         {"product_type", "Gümüş"}, {"product_quantity", 3.0}});
    const std::string half = add_debt({{"debt_type", "Product"}, {"product_type", "Bilezik"}, {"product_quantity", 2.5}});
    // The stock is 2.5 and the silver debt is 3, so that settlement falls short by 0.5.
    app->managers.stock.add_or_update_stock("Gümüş", 2.5, 0, "Merkez");

    select(money);
    page->_handle_product_payment("Receivable");
    select(half);
    // No depot choice is queued yet, so the refusal of 2.5 pieces has to come before the depot
    // question.
    page->_handle_product_payment("Receivable");
    select(silver);
    app->choices = {std::string("Merkez")};
    page->_handle_product_payment("Payable");
    // The silver debt is still selected. With no depot to offer, the handler warns instead of
    // opening an empty picker.
    app->depots.clear();
    page->_handle_product_payment("Payable");
    EXPECT_EQ(kinds(), (std::vector<std::string>{
                           "warning: Uyarı | Bu kayıt ürün borcu değil. Nakit ödeme ekranını kullanın.",
                           "warning: Uyarı | Altın ürün borçlarında miktar tam sayı olmalıdır.",
                           "warning: Uyarı | Yetersiz stok. 'Merkez' deposunda 2.500 adet var.",
                           "warning: Uyarı | Erişim izniniz olan hiçbir depo bulunamadı.",
                       }));
    EXPECT_EQ(count("customer_history_events"), 0);
    EXPECT_FALSE(record(silver).get("is_paid").truthy());
}

TEST_F(DebtActionsTest, AnEditIsStoredFromTheDialog) {
    const std::string id = add_debt({{"total_amount_base", 100.0}, {"description", "Eski"}});
    select(id);
    // The queued function plays the user inside the open dialog, and its return value is the
    // dialog's result. The cast to a reference throws if some other dialog was opened.
    prompter.dialogs.push_back([](QDialog& d) {
        auto& edit = dynamic_cast<ui::EditDebtDialog&>(d);
        edit.description_entry->setText("Yeni açıklama");
        edit.amount_entry->setText("120");
        return QDialog::Accepted;
    });
    page->edit_receivable_btn->click();
    const db::Record edited = record(id);
    EXPECT_EQ(edited.text("description"), "Yeni açıklama");
    EXPECT_DOUBLE_EQ(edited.get("total_amount_base").to_number().value(), 120);
    EXPECT_EQ(page->receivables_table->item(0, 2)->text(), "Yeni açıklama");
    EXPECT_EQ(app->statuses.back(), "debt_record_updated");

    // The one queued function is used up, so this dialog counts as cancelled.
    page->edit_receivable_btn->click();  // cancelled: nothing changes
    EXPECT_EQ(record(id).text("description"), "Yeni açıklama");
}

TEST_F(DebtActionsTest, DeletingFollowsTheDeleteRuleAndAsksFirst) {
    const std::string id = add_debt({{"total_amount_base", 100.0}});
    select(id);
    app->user_ = Map{{"username", "kasiyer"}, {"role", "staff"}, {"permissions", List{}}};
    page->delete_receivable_btn->click();
    // A single box means that the permission error came in place of the confirmation question, not
    // after it.
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "Yetki Hatası");
    // The admin has no permission list at all, so the role alone satisfies the delete rule.
    app->user_ = Map{{"username", "admin"}, {"role", "admin"}};
    // No answer is queued, which the prompter takes as No, so the record must still be there.
    page->delete_receivable_btn->click();  // answered No
    EXPECT_EQ(app->managers.debts.get_debts_by_type("Receivable").size(), 1u);
    prompter.answers.push_back(true);
    page->delete_receivable_btn->click();
    EXPECT_TRUE(app->managers.debts.get_debts_by_type("Receivable").empty());
    EXPECT_EQ(page->receivables_table->rowCount(), 0);
    EXPECT_EQ(app->statuses.back(), "debt_record_deleted");
}

}  // namespace
}  // namespace varnek::crm::test
