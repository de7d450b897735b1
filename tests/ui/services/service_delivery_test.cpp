// "Deliver & Collect" of a service-type page: the boxes of a delivered job
// and of a job without a fee, the payment dialog it opens over the fee,
// what a delivery books and refreshes, and the box of a failed one.

#include <gtest/gtest.h>

#include "core/config/app_config.h"
#include "core/datetime.h"
#include "core/db/aggregate_data_manager.h"
#include "services_screen_fixture.h"
#include "support/log_capture.h"

namespace varnek::services::test {
namespace {

// Delivers jobs from a service type page with the payment dialog replaced by a function that
// records its arguments and returns a prepared answer. The page first looks at the job: a
// delivered one is refused, one without a fee is delivered after a question, and one with a fee
// goes through the dialog to a booking. Each test then compares the job's stage and date, the rows
// written for the profile, the boxes shown and the refreshes asked of the host. The answer has to
// be chosen before `_deliver_and_pay` runs, because `page` builds it into the opener.
class ServiceDeliveryTest : public ServicesScreenTest {
protected:
    void SetUp() override {
        ServicesScreenTest::SetUp();
        def_id_ = add_type("Saat Bakımı");
        cash_ = new_id();
        // The same id is used for the account row, for the host's cash ledger and in `cash_part`,
        // so a payment made in a test points at an account that exists.
        insert_row("financial_accounts", {{"id", cash_}, {"profile_id", profile_}, {"name", "Kasa"}, {"type", "cash"}});
        host_->managers.add_ledger("cash", cash_);
    }

    // A type page whose payment dialog answers with `parts` (none: cancelled)
    // and records what it was opened with.
    std::unique_ptr<ui::ServiceTabWidget> page(std::optional<List> parts, ServiceManager* over = nullptr) {
        // `over` puts the page on another manager, such as the read-only view, while `status_of`
        // keeps reading through the profile's own one.
        auto tab = over ? std::make_unique<ui::ServiceTabWidget>(host_->screen, definition(def_id_), *over)
                        : tab_of(def_id_);
        // `parts` is captured by value, since the opener runs after this method has returned, and
        // each opening gives the same answer. The arguments are copied into `opened_` for later
        // checks.
        tab->payment_opener = [this, parts](ui::payment::PaymentDialogArgs args) {
            opened_.push_back(args);
            return parts;
        };
        return tab;
    }
    // `amount` and `base_amount` are equal and in TRY, so no exchange rate enters: 750 stays 750.
    Map cash_part(double amount) const {
        return Map{{"method_type", "cash"}, {"account_id", cash_},  {"account_name", "Kasa"},
                   {"amount", amount},      {"currency", "TRY"},   {"base_amount", amount}};
    }
    long long rows_of(const char* table) {
        // A table name can't be a bound parameter, so it is joined into the text and callers pass
        // fixed names; the profile id is bound.
        return count(std::string("SELECT COUNT(*) FROM ") + table + " WHERE profile_id = %s", {profile_});
    }
    // Stage and delivery date in one text, so one comparison covers both: "Hazir | " is a job not
    // yet delivered. A missing job gives "gone" instead of reading an empty result.
    std::string status_of(const std::string& job_id) {
        auto job = manager_->find_job(job_id);
        return job ? job->text("status") + " | " + job->text("delivery_date") : "gone";
    }

    std::string def_id_, cash_;
    std::vector<ui::payment::PaymentDialogArgs> opened_;
};

TEST_F(ServiceDeliveryTest, ADeliveredJobIsRefusedWithoutADialog) {
    const std::string job = add_full_job(def_id_, "Ali", "01.12.2026", 500, "TRY", "Teslim Edildi");
    // The dialog would pay the fee in full, so an empty `opened_` shows that the refusal came
    // before it.
    auto tab = page(List{cash_part(500)});
    select_job(*tab, job);
    tab->_deliver_and_pay();
    EXPECT_EQ(shown_of(*prompter_, "information"), std::vector<std::string>{"Bilgi | Bu is zaten teslim edilmis."});
    EXPECT_TRUE(opened_.empty());
    EXPECT_EQ(rows_of("customer_history_events"), 0);
}

TEST_F(ServiceDeliveryTest, AJobWithoutAFeeIsDeliveredOnlyAfterYes) {
    const std::string job = add_full_job(def_id_, "Ali", "01.12.2026", 0, "TRY", "Hazir");
    auto tab = page(List{});
    select_job(*tab, job);
    // No answer has been prepared at this point, and the prompter takes that as No.
    tab->_deliver_and_pay();  // answered No
    EXPECT_EQ(status_of(job), "Hazir | ");
    prompter_->answers = {true};
    select_job(*tab, job);
    tab->_deliver_and_pay();
    // The same question twice, once for each attempt.
    EXPECT_EQ(shown_of(*prompter_, "question"),
              std::vector<std::string>(2, "Ucretsiz Teslimat | Ucret 0.00 gorunuyor. Tahsilat yapmadan teslim edilsin mi?"));
    EXPECT_EQ(status_of(job), "Teslim Edildi | " + Date::today().format("%d.%m.%Y"));
    EXPECT_TRUE(opened_.empty());
    // A delivery without a fee changes the job alone: there is no history event and no
    // transaction.
    EXPECT_EQ(rows_of("customer_history_events"), 0);
    EXPECT_EQ(rows_of("financial_transactions"), 0);
    // The list shows the job delivered; no other box.
    EXPECT_EQ(column(*tab->table, tab->table->columnCount() - 1), std::vector<std::string>{"Teslim Edildi"});
    EXPECT_TRUE(shown_of(*prompter_, "information").empty());
}

TEST_F(ServiceDeliveryTest, APaidDeliveryBooksTheFeeRefreshesAndSaysSo) {
    const std::string job = add_full_job(def_id_, "Zeynep Kaya", "01.12.2026", 750, "USD", "Hazir");
    auto tab = page(List{cash_part(750)});
    select_job(*tab, job);
    tab->_deliver_and_pay();

    // Fatal, because `front()` needs an entry.
    ASSERT_EQ(opened_.size(), 1u);
    const auto& args = opened_.front();
    // The total and the currency come from the job, 750 USD, and not from the prepared payment,
    // which is in TRY.
    EXPECT_DOUBLE_EQ(args.total_amount, 750);
    EXPECT_EQ(args.display_currency, "USD");
    EXPECT_EQ(args.person_name, "Zeynep Kaya");
    EXPECT_EQ(args.product_trade_direction, "in");
    EXPECT_FALSE(args.allow_installments);
    EXPECT_TRUE(args.allow_credit);
    EXPECT_EQ(args.parent, tab.get());
    ASSERT_EQ(args.cash_accounts.size(), 1u);
    EXPECT_EQ(args.cash_accounts[0].text("id"), cash_);

    EXPECT_EQ(status_of(job), "Teslim Edildi | " + Date::today().format("%d.%m.%Y"));
    // Adding the job writes neither kind of row, as the cancelled case below shows, so these
    // counts come from the delivery alone.
    EXPECT_EQ(rows_of("customer_history_events"), 2);
    EXPECT_EQ(rows_of("financial_transactions"), 1);
    // The order counts in this comparison: cash table, current accounts, then the dashboard cards.
    EXPECT_EQ(host_->calls, (std::vector<std::string>{"refresh_cash_table", "refresh_current_account_table",
                                                      "refresh_dashboard_cards"}));
    EXPECT_EQ(shown_of(*prompter_, "information"),
              std::vector<std::string>{"Basarili | Hizmet teslim edildi ve tahsilat islendi."});
}

TEST_F(ServiceDeliveryTest, ACancelledDialogWritesNothing) {
    const std::string job = add_full_job(def_id_, "Ali", "01.12.2026", 500, "TRY", "Hazir");
    // `nullopt` stands for a cancelled dialog, which differs from a confirmed one with an empty
    // list of parts.
    auto tab = page(std::nullopt);
    select_job(*tab, job);
    tab->_deliver_and_pay();
    EXPECT_EQ(opened_.size(), 1u);
    EXPECT_EQ(status_of(job), "Hazir | ");
    EXPECT_EQ(rows_of("customer_history_events"), 0);
    // Cancelling is the user's own choice, so it brings up no box.
    EXPECT_TRUE(prompter_->shown.empty());
    EXPECT_TRUE(host_->calls.empty());
}

TEST_F(ServiceDeliveryTest, AFailedDeliveryShowsItsErrorAndLeavesTheJobOpen) {
    const std::string job = add_full_job(def_id_, "Ali", "01.12.2026", 500, "TRY", "Hazir");
    auto tab = page(List{cash_part(500)});
    select_job(*tab, job);
    // The trigger makes the database refuse the transaction row in the middle of a delivery.
    // Anything written before that point has to be taken back, which the unchanged job and the
    // zero history events below confirm.
    db().execute("CREATE TRIGGER refuse_income BEFORE INSERT ON financial_transactions FOR EACH ROW "
                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'disk full'");
    varnek::test::LogCapture logs;
    tab->_deliver_and_pay();
    // Dropped before the checks, because a fatal check would leave the test early and the trigger
    // would go on refusing inserts.
    db().execute("DROP TRIGGER refuse_income");

    const auto boxes = shown_of(*prompter_, "critical");
    ASSERT_EQ(boxes.size(), 1u);
    // `rfind` with position 0 tests only the beginning. The database's own text may be wrapped in
    // more words, so "disk full" is searched for anywhere.
    EXPECT_EQ(boxes[0].rfind("Hata | Islem sirasinda hata olustu: ", 0), 0u) << boxes[0];
    EXPECT_NE(boxes[0].find("disk full"), std::string::npos);
    EXPECT_TRUE(logs.any_contains("Hizmet teslim hatasi: "));
    EXPECT_EQ(status_of(job), "Hazir | ");
    EXPECT_EQ(rows_of("customer_history_events"), 0);
    EXPECT_TRUE(host_->calls.empty());
    EXPECT_TRUE(shown_of(*prompter_, "information").empty());
}

TEST_F(ServiceDeliveryTest, TheAllBranchesViewShowsItsRefusalAndWritesNothing) {
    const std::string free_job = add_full_job(def_id_, "Ali", "01.12.2026", 0, "TRY", "Hazir");
    const std::string paid_job = add_full_job(def_id_, "Veli", "02.12.2026", 500, "TRY", "Hazir");
    db::AggregateDataManager boss({profile_}, {{profile_, profile_name_}}, &db());
    ServiceManager view(boss);
    auto tab = page(List{cash_part(500)}, &view);
    // Yes to the question about the job without a fee, so its delivery gets as far as the write.
    prompter_->answers = {true};
    select_job(*tab, free_job);
    tab->_deliver_and_pay();
    select_job(*tab, paid_job);
    tab->_deliver_and_pay();
    // The two paths fail at different writes: the free job at its update, the paid one at the
    // first row it adds, with the longer text of a failed booking in front.
    EXPECT_EQ(shown_of(*prompter_, "critical"),
              (std::vector<std::string>{std::string("Hata | ") + db::READ_ONLY_UPDATE_MESSAGE,
                                        std::string("Hata | Islem sirasinda hata olustu: ") +
                                            db::READ_ONLY_ADD_MESSAGE}));
    EXPECT_EQ(status_of(free_job), "Hazir | ");
    EXPECT_EQ(status_of(paid_job), "Hazir | ");
    EXPECT_EQ(rows_of("customer_history_events"), 0);
}

}  // namespace
}  // namespace varnek::services::test
