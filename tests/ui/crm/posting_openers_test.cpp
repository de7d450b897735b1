// The four posting choosers with their numbered buttons and keys, and the
// account page's quick actions end to end: chooser, posting window, the
// booking, the refreshed statement.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <memory>

#include "statement_fixture.h"
#include "ui/crm/posting_choosers.h"
#include "modules/cash/currency_manager.h"
#include "support/test_server.h"
#include "ui/dialogs/payment/payment_dialog.h"

namespace varnek::crm::test {
namespace {

using config::SafeLangDict;

// Collects the captions in the order in which findChildren walks the object tree, so the lists
// compared below also pin the order of the buttons, with the cancel button last.
std::vector<std::string> button_texts(QDialog& d) {
    std::vector<std::string> out;
    for (QPushButton* b : d.findChildren<QPushButton*>()) out.push_back(b->text().toStdString());
    return out;
}

TEST(PostingChoosers, TitlesButtonsAndValues) {
    // The dictionary is empty, so the texts expected here are the built-in ones.
    const SafeLangDict lang;
    CashTransactionsDialog cash("Ayşe Kaya", lang);
    EXPECT_EQ(cash.windowTitle(), "Nakit İşlemleri");
    EXPECT_EQ(button_texts(cash), (std::vector<std::string>{"1. Nakit Girişi", "2. Nakit Çıkışı", "İptal"}));
    ProductTransactionsDialog ziynet("Ayşe Kaya", "Ziynet", lang);
    EXPECT_EQ(ziynet.windowTitle(), "Ziynet İşlemleri");
    EXPECT_EQ(button_texts(ziynet),
              (std::vector<std::string>{"1. Ziynet Alış", "2. Ziynet Satış", "3. Bedelli Ziynet Girişi",
                                        "4. Bedelli Ziynet Çıkışı", "İptal"}));
    EXPECT_EQ(ziynet.findChildren<QLabel*>().front()->text(), "Kişi: Ayşe Kaya");
    // A product group without a title of its own gets the "Altın" title; the unknown name does not
    // appear in it.
    ProductTransactionsDialog other("A", "Gümüş", lang);
    EXPECT_EQ(other.windowTitle(), "Altın İşlemleri");
    // The label uses markup for its bold part, so a person's name must be escaped, or the tags in
    // it would be rendered instead of shown.
    ExchangeSelectionDialog exchange("<i>Ali</i>", lang);
    EXPECT_EQ(exchange.findChildren<QLabel*>().front()->text(),
              "<b>Person: &lt;i&gt;Ali&lt;/i&gt;</b> - Select Exchange Type:");
    // One entry is given, and its text replaces the built-in caption of that button.
    VirmanSelectionDialog virman("Ali", SafeLangDict(Map{{"virman_debt_btn", "1. VİRMAN - BORÇ"}}));
    EXPECT_EQ(button_texts(virman).front(), "1. VİRMAN - BORÇ");
}

TEST(PostingChoosers, KeysChooseTheirActionAndCancelChoosesNothing) {
    const SafeLangDict lang;
    struct Case {
        const char* name;
        // A factory rather than a dialog: each case builds its own when its turn comes, and it is
        // destroyed before the next one is shown.
        std::function<std::unique_ptr<PostingChooser>()> make;
        int key;
        std::optional<std::string> value;
    };
    // Enter picks the first action of each chooser. The digit 3 picks the paid entry in the stock
    // chooser but does nothing in the cash chooser, which has two actions.
    const std::vector<Case> cases = {
        {"cash enter", [&] { return std::make_unique<CashTransactionsDialog>("A", lang); }, Qt::Key_Return,
         "cash_in"},
        {"cash 2", [&] { return std::make_unique<CashTransactionsDialog>("A", lang); }, Qt::Key_2, "cash_out"},
        {"cash 3", [&] { return std::make_unique<CashTransactionsDialog>("A", lang); }, Qt::Key_3, std::nullopt},
        {"stock enter", [&] { return std::make_unique<ProductTransactionsDialog>("A", "Product", lang); },
         Qt::Key_Return, "purchase"},
        {"stock 3", [&] { return std::make_unique<ProductTransactionsDialog>("A", "Scrap", lang); }, Qt::Key_3,
         "paid_entry"},
        {"stock 4", [&] { return std::make_unique<ProductTransactionsDialog>("A", "Product", lang); }, Qt::Key_4,
         "paid_exit"},
        {"exchange enter", [&] { return std::make_unique<ExchangeSelectionDialog>("A", lang); }, Qt::Key_Return,
         "ExchangePayable"},
        {"exchange 2", [&] { return std::make_unique<ExchangeSelectionDialog>("A", lang); }, Qt::Key_2,
         "ExchangeReceivable"},
        {"transfer enter", [&] { return std::make_unique<VirmanSelectionDialog>("A", lang); }, Qt::Key_Return,
         "VirmanPayable"},
        {"transfer escape", [&] { return std::make_unique<VirmanSelectionDialog>("A", lang); }, Qt::Key_Escape,
         std::nullopt},
    };
    for (const Case& c : cases) {
        auto dialog = c.make();
        dialog->show();
        dialog->activateWindow();
        // Shortcuts need an active window; a key sent earlier could be lost.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get())) << c.name;
        QTest::keyClick(dialog.get(), static_cast<Qt::Key>(c.key));
        // A button's key clicks it after its short press animation.
        QTest::qWait(250);
        EXPECT_EQ(dialog->chosen(), c.value) << c.name;
        // The result and the value must agree: accepted with a value, not accepted without one. A
        // caller may therefore rely on either.
        EXPECT_EQ(dialog->result() == QDialog::Accepted, c.value.has_value()) << c.name;
    }
}

class OpenerTest : public StatementScreenTest {
protected:
    void SetUp() override {
        StatementScreenTest::SetUp();
        insert_person("Ayşe Kaya");
        page = ui::create_accounts_tab(*app, app->managers.settings, ui::accounts_tab_actions(*crm));
        // As a child of app the page is deleted together with it, so the fixture has no cleanup to
        // do.
        page->setParent(app.get());
        crm->posting_window = [this](const std::string& mode, const std::string& person) -> std::optional<Map> {
            windows.push_back(mode + " " + person);
            // With no answer prepared the window counts as cancelled, and the call is noted all
            // the same. A test can thus check which window would open without booking anything.
            if (window_answers.empty()) return std::nullopt;
            Map answer = window_answers.front();
            // Answers are used up in the order they were queued, one for each window.
            window_answers.pop_front();
            return answer;
        };
    }
    // Answers the next chooser with the button of that value.
    void choose_in_chooser(const std::string& value) {
        // The value is copied into the step, because the step runs later, when the chooser opens.
        // The cast throws if the dialog is not a chooser.
        prompter.dialogs.push_back([value](QDialog& d) {
            auto& chooser = dynamic_cast<PostingChooser&>(d);
            chooser._select(value);
            return chooser.result();
        });
    }
    std::vector<std::string> windows;
    std::deque<Map> window_answers;
};

TEST_F(OpenerTest, EachQuickActionOpensItsChooserThenTheWindowInTheChosenMode) {
    choose("Ayşe Kaya");
    struct Case {
        std::function<void()> action;
        const char* value;
        const char* mode;
    };
    // For cash and goods the chosen value is joined with the kind of the action: "paid_exit" on
    // products gives ProductPaidOut, "paid_entry" on scrap gives ScrapPaidIn. The exchange and
    // transfer choosers already return the mode itself.
    const std::vector<Case> cases = {
        {[&] { crm->_open_cash_transactions_dialog(); }, "cash_out", "CashOut"},
        {[&] { crm->_open_product_transactions_dialog(); }, "paid_exit", "ProductPaidOut"},
        {[&] { crm->_open_ziynet_transactions_dialog(); }, "purchase", "ZiynetIn"},
        {[&] { crm->_open_scrap_transactions_dialog(); }, "paid_entry", "ScrapPaidIn"},
        {[&] { crm->_excel_action_exchange(); }, "ExchangeReceivable", "ExchangeReceivable"},
        {[&] { crm->_excel_action_virman(); }, "VirmanPayable", "VirmanPayable"},
    };
    for (const Case& c : cases) {
        // No window answer is queued, so all six windows are cancelled and nothing is stored.
        choose_in_chooser(c.value);
        c.action();
    }
    EXPECT_EQ(windows, (std::vector<std::string>{"CashOut Ayşe Kaya", "ProductPaidOut Ayşe Kaya", "ZiynetIn Ayşe Kaya",
                                                 "ScrapPaidIn Ayşe Kaya", "ExchangeReceivable Ayşe Kaya",
                                                 "VirmanPayable Ayşe Kaya"}));
    // A cancelled chooser opens no window.
    crm->_open_cash_transactions_dialog();
    // No chooser step was queued for this last call, so the count stays at six.
    EXPECT_EQ(windows.size(), 6u);
}

TEST_F(OpenerTest, WithoutAPersonEveryActionWarnsAndOpensNothing) {
    // No person is chosen in this test. The check comes before the chooser, so each of the four
    // calls shows its warning and no dialog.
    for (const auto& action : std::vector<std::function<void()>>{
             [&] { crm->_open_cash_transactions_dialog(); }, [&] { crm->_open_product_transactions_dialog(); },
             [&] { crm->_excel_action_exchange(); }, [&] { crm->_excel_action_virman(); }})
        action();
    ASSERT_EQ(prompter.shown.size(), 4u);
    for (const auto& s : prompter.shown) {
        EXPECT_EQ(s.title, "Uyarı");
        EXPECT_EQ(s.text, "Lütfen önce listeden bir kişi seçin.");
    }
    EXPECT_TRUE(windows.empty());
}

TEST_F(OpenerTest, AnAcceptedWindowIsBookedWithTheCashSwitchAndTheStatementShowsIt) {
    choose("Ayşe Kaya");
    // With the switch off the line must be stored without touching any account, which the empty
    // query below confirms. That is also why the answer can leave out the account.
    app->w<QCheckBox>("affect_cash_checkbox")->setChecked(false);
    choose_in_chooser("cash_in");
    // The amount arrives as text, as an entry field would deliver it, and action_type "save" books
    // it directly without the payment dialog.
    window_answers.push_back(Map{{"amount", "750"}, {"currency", "TRY"}, {"description", "Tahsilat"},
                                 {"action_type", "save"}});
    crm->_open_cash_transactions_dialog();
    EXPECT_EQ(app->statuses.back(), "İşlem başarıyla kaydedildi.");
    EXPECT_EQ(column(0), std::vector<std::string>{"NAKİT GİRİŞ (TAHSİLAT)"});
    // Money taken in counts to the person's credit, so the 750 appears in that total.
    EXPECT_EQ(label("lbl_alacakli_val"), "750 TRY");
    EXPECT_TRUE(db().fetch_all("SELECT id FROM financial_transactions WHERE profile_id = %s", {profile_}).empty());

    // A refusal is shown behind the posting's own words; nothing is stored.
    choose_in_chooser("cash_out");
    // A zero amount passes through chooser and window and is refused only by the booking.
    window_answers.push_back(Map{{"amount", "0"}, {"currency", "TRY"}, {"action_type", "save"}});
    crm->_open_cash_transactions_dialog();
    EXPECT_EQ(prompter.shown.back().kind, "critical");
    EXPECT_EQ(prompter.shown.back().title, "Hata");
    EXPECT_EQ(prompter.shown.back().text, "İşlem kaydedilemedi: Nakit işlem tutarı 0'dan büyük olmalıdır.");
    // Just the first posting's line remains; the refused one left none behind.
    EXPECT_EQ(table()->rowCount(), 1);
}

TEST_F(OpenerTest, APaymentResultGoesThroughTheMoneyOnlyPaymentDialogToThePayNowDeal) {
    // The dialog's rates come from a loopback port that refuses, never from
    // outside.
    const std::string refused = "127.0.0.1:" + std::to_string(varnek::test::free_loopback_port());
    // Both settings have to be in place before the payment dialog opens, since it takes its rates
    // from there.
    config::set_global_setting("rates_host", Value(refused));
    config::set_global_setting(cash::PUBLIC_RATES_HOST_SETTING, Value(refused));
    const std::string account = new_id();
    db().execute("INSERT INTO financial_accounts (id, profile_id, name, type) VALUES (%s, %s, 'Kasa', 'cash')",
                 {account, profile_});
    // The payment needs an account with a ledger to be booked on, and the goods need the depot
    // named in the answer.
    app->managers.add_ledger("cash", account);
    db().execute("INSERT INTO depots (id, profile_id, name) VALUES (%s, %s, 'Merkez')", {new_id(), profile_});
    choose("Ayşe Kaya");
    choose_in_chooser("purchase");
    // The total is 10.0 times 200.0, that is 2000. The action_type "payment" sends the posting
    // through the payment dialog instead of saving it at once.
    window_answers.push_back(Map{{"product", "Hurda"}, {"quantity", 10.0}, {"price", 200.0}, {"currency", "TRY"},
                                 {"depot", "Merkez"}, {"action_type", "payment"}});
    double offered_total = 0;
    // These start with the opposite of the expected values, as the total above starts at 0, so the
    // checks fail if the dialog never opens.
    bool gold_trade = true, credit = true;
    // Capturing by reference works here because the step runs inside the call below, while these
    // variables are still alive.
    prompter.dialogs.push_back([&](QDialog& d) {
        auto& payment = dynamic_cast<ui::payment::PaymentDialog&>(d);
        offered_total = payment.total_amount;
        gold_trade = payment.allow_product_trade;
        credit = payment.allow_credit;
        payment.cash_amount_entry->setText("2000");
        // The typed amount counts only once it is added as a part. At 2000 it covers the whole
        // total, which leaves nothing for the credit that is not allowed here.
        payment._add_payment_part();
        payment.accept();
        return payment.result();
    });
    crm->_open_scrap_transactions_dialog();
    EXPECT_EQ(offered_total, 2000.0);
    EXPECT_FALSE(gold_trade);
    EXPECT_FALSE(credit);
    // The amount is written with a comma between the thousands and no decimals.
    EXPECT_EQ(app->statuses.back(), "Peşin işlem başarıyla kaydedildi (Tutar: 2,000).");
    // The stored type names the deal; the title follows the mode.
    EXPECT_EQ(column(0), std::vector<std::string>{"Hurda Alış"});
    // Reads the stored column directly, since the table shows a title that differs from it.
    EXPECT_EQ(db().fetch_one("SELECT event_type FROM customer_history_events WHERE profile_id = %s", {profile_})
                  ->get("event_type")
                  .to_text(),
              "PEŞİN ALIŞ");
    const auto money = db().fetch_all("SELECT amount, transaction_type FROM financial_transactions WHERE profile_id = %s",
                                      {profile_});
    // The payment has one part, so there must be one movement, and for a purchase it is money
    // going out.
    ASSERT_EQ(money.size(), 1u);
    EXPECT_EQ(money[0].get("transaction_type").to_text(), "Expense");
}

}  // namespace
}  // namespace varnek::crm::test
