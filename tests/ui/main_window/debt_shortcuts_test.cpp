// The window's four debt shortcuts: each reaches the customer
// controller's settlement with its record type, which settles the debt
// selected in the debts page's table of that type; without a page showing
// the tables they do nothing.

#include <QApplication>
#include <QInputDialog>
#include <QTableWidget>
#include <QTimer>
#include <deque>
#include <set>

#include "core/db/records.h"
#include "main_window_fixture.h"
#include "ui/crm/debt_rows.h"
#include "modules/cash/financial_transaction_manager.h"
#include "modules/crm/debt_manager.h"
#include "modules/stock/stock_manager.h"
#include "ui/crm/crm_manager.h"
#include "ui/crm/debts_page.h"

namespace varnek::ui::test {
namespace {

// Answers the window's list questions as a person would: picks the next
// answer in the open question's list and confirms it; `asked` gets each
// question's title. An unexpected question is cancelled.
class ListAnswers {
public:
    // A shortcut is called synchronously, so a test gets no turn while a question is open inside
    // it. The timer fires from the event loop the open dialog runs and answers from there.
    ListAnswers() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer_open_question(); });
        timer_.start(5);
    }
    // Used front first, one per question, so the order here has to be the order in which the
    // questions come. Fill it before the shortcut is called.
    std::deque<QString> answers;
    std::vector<std::string> asked;

private:
    void answer_open_question() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QInputDialog*>(w);
            // A closed dialog can still be among the top-level widgets until it is deleted. The
            // visibility check keeps it from being recorded and answered a second time.
            if (!dialog || !dialog->isVisible()) continue;
            // The title is recorded before the choice between answer and cancel, so an unexpected
            // question still shows up when a test compares `asked`.
            asked.push_back(dialog->windowTitle().toStdString());
            if (answers.empty()) {
                // Left open, the dialog would keep the shortcut from returning and the test would
                // hang.
                dialog->reject();
                continue;
            }
            dialog->setTextValue(answers.front());
            answers.pop_front();
            dialog->accept();
        }
    }
    QTimer timer_;
};

class DebtShortcutsTest : public MainWindowTest {
protected:
    // The account, depot and person rows are written before the window is made, so they are
    // already there when it starts. Their names matter later: "Merkez" is the depot picked in the
    // questions and read by held(), and "Ayşe Kaya" is the person add_debt() uses.
    void SetUp() override {
        MainWindowTest::SetUp();
        kasa = new_id();
        db().execute("INSERT INTO financial_accounts (id, profile_id, name, type) VALUES (%s, %s, 'Kasa', 'cash')",
                     {kasa, profile_id});
        db().execute("INSERT INTO depots (id, profile_id, name) VALUES (%s, %s, 'Merkez')", {new_id(), profile_id});
        db().execute("INSERT INTO persons (id, profile_id, full_name, phone_number, address, notes, is_deleted) "
                     "VALUES (%s, %s, 'Ayşe Kaya', '', '', '', 0)",
                     {new_id(), profile_id});
        make_window();
        window->_startup_phase = false;
    }
    // A debts page over the window's host, handed to the controller, with
    // the payment dialog answered by `parts` (cancelled when empty).
    DebtsPage& show_debts_page() {
        page = new DebtsPage(window->host(), window.get());
        // Takes the place of the real dialog. The arguments are stored before the answer is looked
        // up, so a cancelled dialog counts in `dialogs` too.
        page->payment_opener = [this](payment::PaymentDialogArgs args) -> std::optional<List> {
            dialogs.push_back(args);
            if (parts.empty()) return std::nullopt;
            List answer = parts.front();
            parts.pop_front();
            return answer;
        };
        page->reload_lists();
        // The shortcuts find their tables through this pointer. A page that is only built and
        // never set here would not be reached.
        window->crm_manager()->debts_page = page;
        return *page;
    }
    // Stores a debt made of the defaults with `fields` laid over them, and gives back the id that
    // select() and paid() need.
    std::string add_debt(Map fields) {
        Map base{{"person_full_name", "Ayşe Kaya"}, {"transaction_date", "01.03.2026"}, {"currency", "TRY"}};
        for (const auto& [k, v] : fields) base.set(k, v);
        // Looked up in the merged map, since the kind of debt comes from `fields`. A money debt of
        // 120.0 thus starts with an original amount of 120.0 as well; a goods debt gets none.
        if (base.get("debt_type").to_text() == "Cash") base.set("original_amount", base.get("total_amount_base"));
        db::Record r = db::records::DebtRecord().make(base);
        window->services().debt_manager.add_item(r);
        return r.text("id");
    }
    void select(const std::string& id) { varnek::test::select_debt_row(*page, id); }
    // Asks the manager afresh on each call instead of looking at the page. The result of
    // find_by_id is used directly, so the id has to belong to a stored debt.
    bool paid(const std::string& id) { return window->services().debt_manager.find_by_id(id)->get("is_paid").truthy(); }
    // One payment part in TRY on the account from SetUp. The debts are in TRY too, so the amount
    // and its base amount are the same number.
    Map cash_part(double amount) const {
        return Map{{"method_type", "cash"}, {"account_id", kasa}, {"total_val", amount}, {"amount", amount},
                   {"currency", "TRY"},     {"amount_base", amount}, {"base_amount", amount}};
    }
    double held(const std::string& product) {
        const auto row = window->services().stock_manager.get_stock_by_type_and_depot(product, "Merkez");
        // No stock row counts as 0, the same as a row whose quantity is not a number.
        return row ? row->get("quantity").to_number().value_or(0.0) : 0.0;
    }

    std::string kasa;
    DebtsPage* page = nullptr;
    // Grows with each opening of the dialog and is not emptied between shortcuts, so a loop has to
    // clear it itself.
    std::vector<payment::PaymentDialogArgs> dialogs;
    std::deque<List> parts;
};

TEST_F(DebtShortcutsTest, CollectAndPaySettleTheMoneyDebtSelectedInTheirOwnTable) {
    struct Case {
        const char* name;
        void (VaridorAzazuZav::*shortcut)();
        const char* record_type;
        double amount;
    };
    const Case cases[] = {{"collect", &VaridorAzazuZav::_collect_payment, "Receivable", 120.0},
                          {"pay", &VaridorAzazuZav::_make_payment, "Payable", 75.5}};
    show_debts_page();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        const std::string id =
            add_debt({{"record_type", c.record_type}, {"debt_type", "Cash"}, {"total_amount_base", c.amount}});
        select(id);
        // One part covers the whole debt, 120 of 120 or 75.5 of 75.5, which is why paid() is
        // expected afterwards.
        parts.push_back(List{cash_part(c.amount)});
        (window.get()->*c.shortcut)();
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_DOUBLE_EQ(dialogs[0].total_amount, c.amount);
        EXPECT_EQ(dialogs[0].person_name, "Ayşe Kaya");
        EXPECT_TRUE(paid(id));
        // The streamed text is evaluated only when the check fails, so shown[0] is not read while
        // the list is empty.
        EXPECT_TRUE(prompter.shown.empty()) << prompter.shown[0].text;
    }
    // Each settlement wrote one money row on the chosen account, in its
    // direction.
    const auto rows = window->services().cash_managers.at(kasa)->get_all();
    ASSERT_EQ(rows.size(), 2u);
    std::set<std::string> types;
    for (const auto& r : rows) types.insert(r.text("transaction_type"));
    // Two rows with two different types show that collecting and paying were booked in opposite
    // directions, without naming the type texts here.
    EXPECT_EQ(types.size(), 2u);
}

TEST_F(DebtShortcutsTest, EachShortcutReadsOnlyItsOwnTablesSelection) {
    show_debts_page();
    const std::string receivable =
        add_debt({{"record_type", "Receivable"}, {"debt_type", "Cash"}, {"total_amount_base", 40.0}});
    const std::string payable = add_debt({{"record_type", "Payable"}, {"debt_type", "Cash"}, {"total_amount_base", 60.0}});
    select(receivable);
    window->_make_payment();  // nothing is selected among the payables
    EXPECT_TRUE(dialogs.empty());
    select(payable);
    parts.push_back(List{cash_part(60.0)});
    window->_make_payment();
    ASSERT_EQ(dialogs.size(), 1u);
    // The amounts differ on purpose: 60 can only come from the payable, 40 would mean the
    // receivable's table was read.
    EXPECT_DOUBLE_EQ(dialogs[0].total_amount, 60.0);
    EXPECT_TRUE(paid(payable));
    EXPECT_FALSE(paid(receivable));
}

TEST_F(DebtShortcutsTest, AGoodsDebtAsksTheWayToCollectButTheGoodsShortcutsMoveTheGoodsAtOnce) {
    struct Case {
        const char* name;
        void (VaridorAzazuZav::*shortcut)();
        const char* record_type;
        double quantity;
        std::deque<QString> answers;
        std::vector<std::string> asked;
        double held_after;  // in the chosen depot
    };
    // Stock carries over from case to case, so the order matters: 0 + 1 = 1, then 1 + 3 = 4, then
    // 4 - 2.5 = 1.5. The payable comes last, when there are goods to hand over.
    const Case cases[] = {
        {"collect, then the goods chosen", &VaridorAzazuZav::_collect_payment, "Receivable", 1.0,
         {"Ürünü Fiziksel Olarak Geri Al/Ver", "Merkez"}, {"Ödeme Yöntemi Seçin", "Depo Seçin"}, 1.0},
        {"taken back", &VaridorAzazuZav::_receive_product_payment, "Receivable", 3.0, {"Merkez"}, {"Depo Seçin"}, 4.0},
        {"handed over", &VaridorAzazuZav::_return_product_payment, "Payable", 2.5, {"Merkez"}, {"Depo Seçin"}, 1.5},
    };
    show_debts_page();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so `asked` starts empty and the timer of the case before is
        // gone.
        ListAnswers questions;
        const std::string id = add_debt({{"record_type", c.record_type}, {"debt_type", "Product"},
                                         {"product_type", "Gümüş Kolye"}, {"product_quantity", c.quantity}});
        select(id);
        questions.answers = c.answers;
        (window.get()->*c.shortcut)();
        // The whole list is compared, so a goods shortcut that also asked for the way to pay would
        // fail here.
        EXPECT_EQ(questions.asked, c.asked);
        EXPECT_TRUE(paid(id));
        EXPECT_DOUBLE_EQ(held("Gümüş Kolye"), c.held_after);
    }
    EXPECT_TRUE(prompter.shown.empty()) << prompter.shown[0].text;
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(DebtShortcutsTest, AGoodsShortcutOnTheOtherTableFindsNothingSelected) {
    show_debts_page();
    // With no answers queued, a question would be recorded and cancelled, so an empty `asked`
    // below means that none was opened.
    ListAnswers questions;
    const std::string id = add_debt({{"record_type", "Payable"}, {"debt_type", "Product"},
                                     {"product_type", "Gümüş Kolye"}, {"product_quantity", 1.0}});
    select(id);
    window->_receive_product_payment();
    EXPECT_TRUE(questions.asked.empty());
    EXPECT_FALSE(paid(id));
}

TEST_F(DebtShortcutsTest, WithoutAPageShowingTheTablesNothingHappens) {
    const std::string money = add_debt({{"record_type", "Receivable"}, {"debt_type", "Cash"}, {"total_amount_base", 10.0}});
    const std::string goods = add_debt({{"record_type", "Payable"}, {"debt_type", "Product"},
                                        {"product_type", "Gümüş Kolye"}, {"product_quantity", 1.0}});
    ListAnswers questions;
    // All four run each time, so both record types and both the money and the goods way are
    // covered.
    const auto run_all = [this] {
        window->_collect_payment();
        window->_make_payment();
        window->_receive_product_payment();
        window->_return_product_payment();
    };
    run_all();  // no page was ever given
    // A page that showed the tables and went away leaves none behind.
    show_debts_page();
    // With a selected debt on the page, the second run would have something to settle if the
    // deleted page were still reached.
    select(money);
    delete page;
    run_all();
    // Nothing in the test resets this pointer. It has to turn null through the deletion alone, or
    // the shortcuts would use a destroyed page.
    EXPECT_EQ(window->crm_manager()->debts_page, nullptr);
    EXPECT_TRUE(questions.asked.empty());
    EXPECT_TRUE(dialogs.empty());
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_FALSE(paid(money));
    EXPECT_FALSE(paid(goods));
}

}  // namespace
}  // namespace varnek::ui::test
