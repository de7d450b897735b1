// Daily income and expense, transfers and currency exchanges between
// accounts, posted through the money screens.

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "ui/finance/finance_fixture.h"

namespace varnek::finance::test {
namespace {

// Fills in the money screens as a user would, calls the manager's handler, and compares the stored
// rows and ledger balances with what was typed. Opening balances come from book(), which bypasses
// the screens. Account combos hold a pair of kind and id, so an account is picked by both. Each
// test also looks at what the screen does next: a success clears inputs and records a status,
// while a refusal shows a message and leaves the ledger as it was. ExchangeTest below adds a
// market rate that the test controls.
class PostingsTest : public FinanceTest {
protected:
    void SetUp() override {
        FinanceTest::SetUp();
        kasa = account("cash", "Kasa");
        banka = account("card", "Banka");
    }
    // A currency that nets to zero drops out of the calculated balance, and get() then reads as 0,
    // so an emptied account and one that never held the currency look the same here.
    double balance(const std::string& kind, const std::string& id, const std::string& currency) {
        return ledger(kind, id).calculate_balance().get(currency);
    }
    // The kind must be the account's own, since the combo entry is found by kind and id together.
    void expense(const std::string& amount, const std::string& currency, const std::string& account_id,
                 const std::string& kind = "cash") {
        app->line("daily_expense_amount")->setText(QString::fromStdString(amount));
        app->combo("daily_expense_currency")->setCurrentText(QString::fromStdString(currency));
        pick("daily_expense_source_account_combo", kind, account_id);
        fm->_add_daily_transaction("Expense");
    }
    // Both accounts must be picked beforehand, and a description set beforehand is used as it
    // stands.
    void transfer(const std::string& amount, const std::string& currency) {
        app->line("transfer_amount_entry")->setText(QString::fromStdString(amount));
        app->combo("transfer_currency_combo")->setCurrentText(QString::fromStdString(currency));
        fm->_execute_account_transfer();
    }
    // The one leg of that type on an account.
    Row leg(const std::string& account_id, const std::string& type) {
        // Returns the first match, so it identifies a leg only while the account has a single row
        // of that type.
        for (const Row& r : rows_of(account_id))
            if (r.get("transaction_type").to_text() == type) return r;
        // ASSERT macros cannot be used in a function that returns a value. The failure is recorded
        // and the test goes on with an empty row.
        ADD_FAILURE() << "no " << type << " leg on " << account_id;
        return {};
    }
    std::string kasa, banka;
};

TEST_F(PostingsTest, IncomeIsStoredWithTodaysDateAndTheInputsAreCleared) {
    app->lang_ = config::SafeLangDict(Map{{"income", "Gelir"}});
    // The comma is read as the decimal sign, giving 1250.5.
    app->line("daily_income_amount")->setText("1250,5");
    app->combo("daily_income_currency")->setCurrentText("USD");
    app->line("daily_income_desc")->setText("  vitrin satışı ");
    pick("daily_income_dest_account_combo", "card", banka);
    fm->_add_daily_transaction("Income");

    const Rows rows = rows_of(banka);
    ASSERT_EQ(rows.size(), 1u);
    // The stored type stays "Income" whatever the language; the translated "Gelir" appears in the
    // status text only.
    EXPECT_EQ(rows[0].get("transaction_type").to_text(), "Income");
    EXPECT_DOUBLE_EQ(rows[0].get("amount").as_double(), 1250.5);
    EXPECT_DOUBLE_EQ(rows[0].get("base_amount").as_double(), 1250.5);
    EXPECT_EQ(rows[0].get("currency").to_text(), "USD");
    EXPECT_EQ(rows[0].get("description").to_text(), "vitrin satışı");
    EXPECT_EQ(rows[0].get("transaction_date"), Value(Date::today()));
    EXPECT_TRUE(rows[0].get("related_record_id").is_null());
    EXPECT_TRUE(app->line("daily_income_amount")->text().isEmpty());
    EXPECT_TRUE(app->line("daily_income_desc")->text().isEmpty());
    // Currency and account stay as they were for the next entry; the amount and the description
    // are what gets cleared.
    EXPECT_EQ(app->combo("daily_income_currency")->currentText(), "USD");
    EXPECT_EQ(app->combo("daily_income_dest_account_combo")->currentData().toStringList().at(1).toStdString(), banka);
    EXPECT_EQ(app->statuses.back(), "Gelir added: 1,250.50 USD");
    // The whole list is compared, so an extra, missing or reordered refresh fails the test.
    EXPECT_EQ(app->calls, (std::vector<std::string>{"refresh_cash_table", "refresh_current_account_table",
                                                    "refresh_dashboard_cards"}));
}

TEST_F(PostingsTest, AnExpenseMayTakeTheWholeBalanceButNoMore) {
    book("cash", kasa, "Income", 100, "TRY");
    app->lang_ = config::SafeLangDict(Map{{"insufficient_balance", "Yetersiz bakiye"}});
    struct Case {
        std::string amount, currency;
        bool stored;
        std::string warning;
    };
    // The order matters: the refused cases leave the 100 TRY untouched for the last one, which
    // spends all of it. 100.01 is over the balance, while exactly 100 is allowed.
    const std::vector<Case> cases = {
        {"100.01", "TRY", false, "Yetersiz bakiye!\n\nMevcut: 100 TRY\nİstenen: 100.01 TRY"},
        {"5", "USD", false, "Yetersiz bakiye!\n\nMevcut: 0 USD\nİstenen: 5 USD"},  // never held: balance 0
        {"100", "TRY", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount + " " + c.currency);
        prompter.shown.clear();
        const std::size_t before = rows_of(kasa).size();
        expense(c.amount, c.currency, kasa);
        EXPECT_EQ(rows_of(kasa).size(), before + (c.stored ? 1 : 0));
        if (!c.stored) {
            ASSERT_EQ(prompter.shown.size(), 1u);
            EXPECT_EQ(prompter.shown[0].kind, "warning");
            EXPECT_EQ(prompter.shown[0].text, c.warning);
            EXPECT_EQ(app->line("daily_expense_amount")->text().toStdString(), c.amount);  // kept
        }
    }
    // 100 - 100 leaves no entry at all, not a TRY entry of zero.
    EXPECT_TRUE(ledger("cash", kasa).calculate_balance().empty());
}

TEST_F(PostingsTest, BadAmountsStopBeforeTheAccountIsRead) {
    app->combo("daily_expense_source_account_combo")->clear();  // no account either
    // An empty amount counts as missing and the others as wrong. The last is a well-formed
    // positive number and is refused for its size.
    for (const std::string amount : {"", "0", "-5", "abc", "1000000000"}) {
        SCOPED_TRACE(amount);
        prompter.shown.clear();
        app->line("daily_expense_amount")->setText(QString::fromStdString(amount));
        fm->_add_daily_transaction("Expense");
        // Exactly one message, and it is about the amount: the missing account would have raised
        // its own if it had been looked at first.
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].title, amount.empty() ? "missing_info" : "error");
        EXPECT_EQ(prompter.shown[0].text.rfind("'amount' ", 0), 0u);
    }
}

TEST_F(PostingsTest, NoAccountNamesTheSourceAccountTextForIncomeAndExpenseAlike) {
    app->lang_ = config::SafeLangDict(Map{{"no_selection", "Seç: {item_type}"}, {"source_account", "Kaynak Hesap"}});
    for (const std::string side : {"income", "expense"}) {
        prompter.shown.clear();
        // Income goes to a "dest" combo and an expense comes from a "source" combo, so the widget
        // name depends on the side.
        app->combo("daily_" + side + "_" + (side == "income" ? "dest" : "source") + "_account_combo")->clear();
        app->line("daily_" + side + "_amount")->setText("5");
        fm->_add_daily_transaction(side == "income" ? "Income" : "Expense");
        ASSERT_EQ(prompter.shown.size(), 1u);
        // Income has a destination, yet its message uses the "source_account" text too, in lower
        // case as an item name.
        EXPECT_EQ(prompter.shown[0].text, "Seç: kaynak hesap");
    }
}

TEST_F(PostingsTest, ABlankDescriptionGivesTheDefaultText) {
    app->lang_ = config::SafeLangDict(Map{{"manual_transaction_desc", "Elle {transaction_type}"}, {"income", "Gelir"}});
    // Only "income" has a text, so the expense falls back to its stored type inside the same
    // sentence.
    for (const auto& [type, want] : {std::pair{"Income", "Elle Gelir"}, std::pair{"Expense", "Elle Expense"}}) {
        // Gives the expense of 1 something to draw on. The amount of 10 also keeps this row out of
        // the query below, which looks for an amount of 1.
        book("cash", kasa, "Income", 10, "TRY");
        const std::string side = std::string(type) == "Income" ? "income" : "expense";
        app->line("daily_" + side + "_amount")->setText("1");
        // Spaces alone count as no description, since the text is trimmed before it is tested.
        app->line("daily_" + side + "_desc")->setText("   ");
        pick(side == "income" ? "daily_income_dest_account_combo" : "daily_expense_source_account_combo", "cash",
                  kasa);
        fm->_add_daily_transaction(type);
        // The result is dereferenced directly, so the posting must have been stored. The type in
        // the query tells the second round's row from the first's, as both have amount 1.
        const Row last = *db().fetch_one(
            "SELECT description FROM financial_transactions WHERE account_id = %s AND amount = 1 AND "
            "transaction_type = %s",
            {kasa, type});
        EXPECT_EQ(last.get("description").to_text(), want);
    }
}

TEST_F(PostingsTest, AnAccountOfAnotherProfileIsRefusedAtTheLock) {
    const std::string foreign = insert_account("Yabancı", "cash", new_profile());
    // With a ledger registered, the refusal cannot come from a missing ledger; what remains is the
    // profile the account belongs to.
    register_ledger("cash", foreign);
    fm->update_all_account_combos();  // not listed: the controller is asked directly
    auto* c = app->combo("daily_income_dest_account_combo");
    // Written by hand in the form the combos use, kind first and id second.
    c->addItem("Yabancı", QStringList{"cash", QString::fromStdString(foreign)});
    c->setCurrentIndex(c->count() - 1);
    app->line("daily_income_amount")->setText("5");
    fm->_add_daily_transaction("Income");
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().kind, "warning");
    EXPECT_EQ(prompter.shown.back().text, "Hesap bulunamadı veya bu profile ait değil.");
    EXPECT_TRUE(rows_of(foreign).empty());
    // The typed amount survives a refusal, so the user can pick another account and try again.
    EXPECT_EQ(app->line("daily_income_amount")->text(), "5");
}

TEST_F(PostingsTest, ADatabaseFailureIsLoggedAndShownAsHata) {
    FailingWrites refuse("financial_transactions", "INSERT");
    // Has to exist before the handler runs, or the log line would be written with nothing there to
    // capture it.
    varnek::test::LogCapture log;
    app->line("daily_income_amount")->setText("5");
    pick("daily_income_dest_account_combo", "cash", kasa);
    fm->_add_daily_transaction("Income");
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().title, "Hata");
    // Only the start is fixed; the rest of the message is the database's own error text.
    EXPECT_EQ(prompter.shown.back().text.rfind("İşlem kaydedilemedi: ", 0), 0u);
    EXPECT_TRUE(log.any_contains("Transaction Error: "));
    EXPECT_TRUE(app->statuses.empty());
}

TEST_F(PostingsTest, TransferMovesTheWholeBalanceAsTwoLinkedLegs) {
    app->lang_ = config::SafeLangDict(Map{{"transfer_to_desc", "{dest_name} hesabına"},
                                          {"transfer_from_desc", "{source_name} hesabından"}});
    book("cash", kasa, "Income", 300, "EUR");
    pick("transfer_source_combo", "cash", kasa);
    pick("transfer_dest_combo", "card", banka);
    // The amount equals the balance, which is the largest transfer that is not refused.
    transfer("300", "EUR");

    EXPECT_DOUBLE_EQ(balance("cash", kasa, "EUR"), 0.0);
    EXPECT_DOUBLE_EQ(balance("card", banka, "EUR"), 300.0);
    const Row out = leg(kasa, "Expense");
    const Row in = leg(banka, "Income");
    EXPECT_EQ(out.get("transaction_type").to_text(), "Expense");
    EXPECT_EQ(in.get("transaction_type").to_text(), "Income");
    EXPECT_EQ(out.get("related_record_id").to_text().size(), 36u);
    // The shared link is what joins the two legs, as they are otherwise separate rows on separate
    // accounts.
    EXPECT_EQ(out.get("related_record_id"), in.get("related_record_id"));
    EXPECT_EQ(out.get("transaction_date"), in.get("transaction_date"));
    EXPECT_EQ(out.get("base_amount"), in.get("base_amount"));
    // Each leg names the account on the other side: the outgoing one its destination, the incoming
    // one its source.
    EXPECT_EQ(out.get("description").to_text(), "Banka hesabına");
    EXPECT_EQ(in.get("description").to_text(), "Kasa hesabından");
    EXPECT_EQ(app->statuses.back(), "'Kasa' hesabından 'Banka' hesabına transfer tamamlandı.");
    EXPECT_EQ(app->calls.back(), "update_all_displays");
    EXPECT_TRUE(app->line("transfer_amount_entry")->text().isEmpty());

    // And back, with a description of its own on both legs.
    pick("transfer_source_combo", "card", banka);
    pick("transfer_dest_combo", "cash", kasa);
    app->line("transfer_desc_entry")->setText(" iade ");
    // 300 went out and 100 comes back, so the source of the first transfer ends at 100.
    transfer("100", "EUR");
    EXPECT_DOUBLE_EQ(balance("cash", kasa, "EUR"), 100.0);
    // Read from banka because its outgoing leg is the only expense there. kasa now has two
    // incomes, and leg() would return whichever comes first.
    EXPECT_EQ(leg(banka, "Expense").get("description").to_text(), "iade");
}

TEST_F(PostingsTest, TransferRefusalsStoreNothing) {
    book("cash", kasa, "Income", 50, "TRY");
    const std::string other_profile_account = insert_account("Yabancı", "card", new_profile());
    // Registered so that this case differs from "no ledger" below: here the ledger exists but the
    // account belongs to another profile.
    register_ledger("card", other_profile_account);
    app->managers.card_managers.erase(banka);  // no ledger for this one
    app->lang_ = config::SafeLangDict(Map{{"insufficient_balance", "Yetersiz"}});

    struct Case {
        std::string label, source_kind, source, dest_kind, dest, amount, currency, kind, text;
    };
    // An empty destination stands for the second account, which is created further down and has no
    // id yet. The "same account" case leaves the amount empty too, so its message shows that the
    // accounts are compared before the amount is read.
    const std::vector<Case> cases = {
        {"over balance", "cash", kasa, "cash", "", "50.01", "TRY", "warning", "Yetersiz for 'Kasa' in TRY!"},
        {"never held", "cash", kasa, "cash", "", "1", "USD", "warning", "Yetersiz for 'Kasa' in USD!"},
        {"same account, no amount", "cash", kasa, "cash", kasa, "", "TRY", "warning", "accounts_must_be_different"},
        {"other profile", "cash", kasa, "card", other_profile_account, "1", "TRY", "critical",
         "Account information could not be retrieved."},
        {"no ledger", "cash", kasa, "card", banka, "1", "TRY", "critical",
         "Account information could not be retrieved."},
    };
    const std::string second = account("cash", "İkinci");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        prompter.shown.clear();
        // Adds the entry by hand instead of using pick(), because an account of another profile is
        // not listed in the combo.
        auto set = [&](const char* name, const std::string& kind, const std::string& id) {
            auto* combo = app->combo(name);
            combo->addItem("x", QStringList{QString::fromStdString(kind), QString::fromStdString(id)});
            combo->setCurrentIndex(combo->count() - 1);
        };
        set("transfer_source_combo", c.source_kind, c.source);
        set("transfer_dest_combo", c.dest_kind, c.dest.empty() ? second : c.dest);
        transfer(c.amount, c.currency);
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].kind, c.kind);
        EXPECT_EQ(prompter.shown[0].text, c.text);
    }
    // The one row is the opening 50 TRY, so none of the five attempts left an outgoing leg behind.
    EXPECT_EQ(rows_of(kasa).size(), 1u);
    EXPECT_TRUE(rows_of(second).empty());
    EXPECT_TRUE(app->statuses.empty());
}

TEST_F(PostingsTest, AFailingSecondLegRollsTheTransferBackWhole) {
    // Booked before the trigger exists, as the trigger would refuse this income as well.
    book("cash", kasa, "Income", 50, "TRY");
    pick("transfer_source_combo", "cash", kasa);
    pick("transfer_dest_combo", "card", banka);
    // Refuses income rows only, so the expense leg gets through and the failure strikes halfway
    // through the transfer.
    db().execute("CREATE TRIGGER fail_income_leg BEFORE INSERT ON financial_transactions FOR EACH ROW "
                 "BEGIN IF NEW.transaction_type = 'Income' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
                 "'leg refused'; END IF; END");
    transfer("10", "TRY");
    // Dropped before any check, so that a failed assertion cannot leave the trigger in place for
    // later tests.
    db().execute("DROP TRIGGER fail_income_leg");
    // One row is the opening balance; a second would be the expense leg surviving without its
    // counterpart.
    EXPECT_EQ(rows_of(kasa).size(), 1u);
    EXPECT_TRUE(rows_of(banka).empty());
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().title, "Hata");
    EXPECT_EQ(prompter.shown.back().text.rfind("Transfer tamamlanamadı: ", 0), 0u);
    EXPECT_EQ(app->line("transfer_amount_entry")->text(), "10");
}

// Exchanges run from the cash account to the card account. Call with_rates() before the exchange,
// because it builds a new window and fills the account combos again.
class ExchangeTest : public PostingsTest {
protected:
    // Market rates from the cache file; the feed itself is unreachable.
    void with_rates(const std::string& doc) {
        varnek::test::write_file(
            (std::filesystem::path(config::get_app_data_directory()) / "rates_cache.json").string(), doc);
        // Nothing listens on a free loopback port, so a request fails at once and the rates
        // written to the cache stay in use.
        const std::string refused = "127.0.0.1:" + std::to_string(varnek::test::free_loopback_port());
        config::set_global_setting("rates_host", Value(refused));
        config::set_global_setting(cash::PUBLIC_RATES_HOST_SETTING, Value(refused));
        // Comes after the cache file and the settings so that the new window starts with both. The
        // ledgers and combos are then set up again for it.
        make_window();
        register_ledger("cash", kasa);
        register_ledger("card", banka);
        fm->update_all_account_combos();
    }
    // Fills in every field each time, so it can be repeated after a success has cleared the
    // inputs.
    void exchange(const std::string& sold, const std::string& sold_currency, const std::string& bought,
                  const std::string& bought_currency) {
        pick("exchange_source_account_combo", "cash", kasa);
        pick("exchange_dest_account_combo", "card", banka);
        app->line("exchange_sold_amount")->setText(QString::fromStdString(sold));
        app->combo("exchange_sold_currency")->setCurrentText(QString::fromStdString(sold_currency));
        app->line("exchange_bought_amount")->setText(QString::fromStdString(bought));
        app->combo("exchange_bought_currency")->setCurrentText(QString::fromStdString(bought_currency));
        fm->_execute_exchange_transaction();
    }
    // Leaves out warnings and errors, so an empty result means that nothing was asked, not that
    // nothing was shown.
    std::vector<std::string> question_titles() {
        std::vector<std::string> out;
        for (const auto& s : prompter.shown)
            if (s.kind == "question") out.push_back(s.title);
        return out;
    }
};

TEST_F(ExchangeTest, ARateFarFromTheMarketAsksFirstWithTheFigures) {
    with_rates(R"({"USD": {"buy": 34.0, "sell": 34.0}})");
    book("cash", kasa, "Income", 100, "USD");
    prompter.answers.push_back(false);
    // 3000 / 100 is a rate of 30 against a market rate of 34. The gap is 4 / 34 = 11.76 percent,
    // shown as 11 because the fraction is cut off, not rounded.
    exchange("100", "USD", "3000", "TRY");
    ASSERT_EQ(question_titles(), std::vector<std::string>{"Kur Uyarısı"});
    EXPECT_EQ(prompter.shown.back().text,
              "DİKKAT: Girdiğiniz kur piyasa değerinden %11 farklı!\n\nPiyasa Kuru: 1 USD = 34.0000 TRY\n"
              "Sizin İşleminiz: 1 USD = 30.0000 TRY\n\nİşlemi onaylıyor musunuz?");
    // After a "no", just the opening balance is stored and the form keeps its input.
    EXPECT_EQ(rows_of(kasa).size(), 1u);
    EXPECT_EQ(app->line("exchange_sold_amount")->text(), "100");

    prompter.answers.push_back(true);
    exchange("100", "USD", "3000", "TRY");
    const Row out = leg(kasa, "Expense");
    const Row in = leg(banka, "Income");
    // Each description gives its own amount first, then the other account and the amount on that
    // side.
    EXPECT_EQ(out.get("description").to_text(), "Çeviri Çıkışı: 100 USD -> Banka (3,000 TRY)");
    EXPECT_EQ(in.get("description").to_text(), "Çeviri Girişi: 3,000 TRY <- Kasa (100 USD)");
    EXPECT_EQ(out.get("related_record_id"), in.get("related_record_id"));
    EXPECT_EQ(out.get("transaction_date"), in.get("transaction_date"));
    // Each leg's base amount is in its own currency; the 3000 TRY are not converted back to
    // dollars.
    EXPECT_DOUBLE_EQ(out.get("base_amount").as_double(), 100.0);
    EXPECT_DOUBLE_EQ(in.get("base_amount").as_double(), 3000.0);
    EXPECT_EQ(in.get("currency").to_text(), "TRY");
    EXPECT_EQ(app->statuses.back(), "Döviz çeviri işlemi başarıyla tamamlandı.");
    // The list covers both attempts, so the declined one triggered no refresh.
    EXPECT_EQ(app->calls, (std::vector<std::string>{"refresh_cash_table", "refresh_current_account_table",
                                                    "refresh_account_balances"}));
    EXPECT_TRUE(app->line("exchange_bought_amount")->text().isEmpty());
}

TEST_F(ExchangeTest, NoRateQuestionAtTheTenPercentBandOrWithoutAMarketRate) {
    struct Case {
        std::string doc, sold, bought;
    };
    // 3300 / 100 is 33, exactly 10 percent above 30, and the question needs more than that. In the
    // second case the rates are not numbers, so there is nothing to compare with and even a rate
    // of 0.01 passes.
    for (const auto& c : {Case{R"({"USD": {"buy": 30.0, "sell": 30.0}})", "100", "3300"},
                          Case{R"({"USD": {"buy": "x", "sell": "y"}})", "100", "1"}}) {
        SCOPED_TRACE(c.doc);
        with_rates(c.doc);
        // Booked in each round because the round before sold all 100; without it the second
        // exchange would ask about the balance.
        book("cash", kasa, "Income", 100, "USD");
        prompter.shown.clear();
        exchange(c.sold, "USD", c.bought, "TRY");
        EXPECT_TRUE(question_titles().empty());
        EXPECT_EQ(app->statuses.back(), "Döviz çeviri işlemi başarıyla tamamlandı.");
    }
}

TEST_F(ExchangeTest, TooLittleBalanceIsAQuestionNotARefusal) {
    with_rates(R"({"USD": {"buy": 34.0, "sell": 34.0}})");
    book("cash", kasa, "Income", 50, "USD");
    prompter.answers.push_back(false);
    // 3417 / 100.5 is exactly the market rate of 34, which keeps the rate question out and leaves
    // the balance as the one thing to ask about.
    exchange("100.5", "USD", "3417", "TRY");
    EXPECT_EQ(question_titles(), std::vector<std::string>{"Yetersiz Bakiye"});
    EXPECT_EQ(prompter.shown.back().text, "'Kasa' hesabında yeterli USD yok. Yine de devam edilsin mi?");
    EXPECT_EQ(rows_of(kasa).size(), 1u);

    prompter.shown.clear();
    prompter.answers.push_back(true);
    exchange("100.5", "USD", "3417", "TRY");
    // 50 - 100.5 = -50.5: once confirmed, an exchange may overdraw the account, unlike an expense
    // or a transfer.
    EXPECT_DOUBLE_EQ(balance("cash", kasa, "USD"), -50.5);
    EXPECT_EQ(leg(kasa, "Expense").get("description").to_text(), "Çeviri Çıkışı: 100.50 USD -> Banka (3,417 TRY)");
}

TEST_F(ExchangeTest, TheSameAccountAndTheSameCurrencyAreRefused) {
    // Without market rates no rate question can appear, so the refusal has to come from the
    // account check.
    with_rates("{}");
    book("cash", kasa, "Income", 100, "EUR");
    pick("exchange_source_account_combo", "cash", kasa);
    pick("exchange_dest_account_combo", "cash", kasa);
    app->line("exchange_sold_amount")->setText("100");
    app->combo("exchange_sold_currency")->setCurrentText("EUR");
    app->line("exchange_bought_amount")->setText("105");
    app->combo("exchange_bought_currency")->setCurrentText("EUR");
    fm->_execute_exchange_transaction();
    // Booked, it would turn 100 EUR into 105 EUR on one account.
    EXPECT_TRUE(question_titles().empty());
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().kind, "warning");
    EXPECT_EQ(prompter.shown.back().text, "accounts_must_be_different");
    EXPECT_DOUBLE_EQ(balance("cash", kasa, "EUR"), 100.0);
    EXPECT_EQ(app->line("exchange_sold_amount")->text(), "100");

    // The same currency between two accounts is a transfer at a rate.
    pick("exchange_dest_account_combo", "card", banka);
    // The refused attempt kept both amounts and currencies, so changing the destination is enough.
    // 100 EUR leave one account and 105 EUR reach the other.
    fm->_execute_exchange_transaction();
    EXPECT_DOUBLE_EQ(balance("cash", kasa, "EUR"), 0.0);
    EXPECT_DOUBLE_EQ(balance("card", banka, "EUR"), 105.0);
}

TEST_F(ExchangeTest, MissingAccountsOrAmountsStopWithTheirMessages) {
    with_rates("{}");
    app->combo("exchange_source_account_combo")->clear();
    fm->_execute_exchange_transaction();
    EXPECT_EQ(prompter.shown.back().kind, "warning");

    // The account itself remains and can still be picked; only its ledger is gone, which leads to
    // a different message from having no account selected.
    app->managers.card_managers.erase(banka);
    fm->update_all_account_combos();
    pick("exchange_source_account_combo", "cash", kasa);
    pick("exchange_dest_account_combo", "card", banka);
    fm->_execute_exchange_transaction();
    EXPECT_EQ(prompter.shown.back().text, "Hesap bilgileri alınamadı.");

    // Puts the ledger back so that the next attempt gets as far as the amounts.
    register_ledger("card", banka);
    app->line("exchange_sold_amount")->setText("10");
    app->line("exchange_bought_amount")->setText("0");
    fm->_execute_exchange_transaction();
    // The message names the field at fault: 10 sold is fine, while 0 bought is refused.
    EXPECT_EQ(prompter.shown.back().text.rfind("'bought_amount' ", 0), 0u);
    // Covers all three attempts, since nothing was booked on the account beforehand.
    EXPECT_TRUE(rows_of(kasa).empty());
}

}  // namespace
}  // namespace varnek::finance::test
