// The service container over the real test server: the order-dependent
// default rows of a new profile, the per-account transaction managers and
// their refresh, given versus built collaborators, the all-branches view,
// and failures that reach the caller.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/auth/auth_repository.h"
#include "core/config/language.h"
#include "core/db/aggregate_data_manager.h"
#include "core/db/data_manager.h"
#include "core/db/settings_manager.h"
#include "core/db_factory.h"
#include "core/errors.h"
#include "core/logging.h"
#include "modules/cash/account_managers.h"
#include "modules/cash/currency_manager.h"
#include "modules/cash/financial_transaction_manager.h"
#include "modules/container/service_container.h"
#include "modules/sales/transaction_service.h"
#include "modules/stock/stock_manager.h"
#include "support/log_capture.h"
#include "support/profile_db.h"
#include "support/test_database.h"
#include "support/test_server.h"

namespace varnek::container::test {
namespace {

// The literal is split before "ar" because a hex escape takes in every hex digit that follows:
// joined, \x9F would also swallow the "a". The bytes are the UTF-8 text of the log line.
const char* kBuiltLine = "ServiceContainer ba\xC5\x9F" "ar\xC4\xB1yla ba\xC5\x9Flat\xC4\xB1ld\xC4\xB1.";

using varnek::test::new_id;

// The fixture owns the collaborators and hands out plain pointers to them, so a container built in
// a test must not outlive it. Here name_ is the profile's name, which the container takes, while
// profile_ is the id stored in the rows.
class ServiceContainerTest : public varnek::test::ProfileDbTest {
protected:
    void SetUp() override {
        // The base goes first: the profile name and the data manager read below are used only
        // after it has run.
        ProfileDbTest::SetUp();
        name_ = profile_name_;
        settings_ = std::make_unique<db::SettingsManager>(*data_);
        currency_ = std::make_unique<cash::CurrencyManager>();
    }

    static std::string new_profile(const std::string& name) { return add_profile(name); }

    // Building writes default rows into a new profile, so accounts that should be found at the
    // start have to be inserted before this call.
    std::unique_ptr<ServiceContainer> build() {
        return std::make_unique<ServiceContainer>(name_, data_.get(), settings_.get(), currency_.get());
    }

    std::string insert_account(const std::string& name, const std::string& type, int deleted = 0,
                               const std::string& profile = "") {
        // An empty profile argument means the fixture's own profile.
        const std::string id = new_id();
        db().execute("INSERT INTO financial_accounts (id, profile_id, name, type, is_deleted) VALUES (%s, %s, %s, %s, %s)",
                     {id, profile.empty() ? profile_ : profile, name, type, deleted});
        return id;
    }

    std::int64_t count(const std::string& table, const std::string& profile) {
        // The table name is joined into the text because a placeholder can stand for values only.
        // COUNT gives one row even for an empty table, so the result can be read directly.
        return db().fetch_one("SELECT COUNT(*) AS n FROM `" + table + "` WHERE profile_id = %s", {profile})
            ->get("n")
            .as_int();
    }

    static std::set<std::string> keys(const cash::AccountLedgers& m) {
        std::set<std::string> out;
        for (const auto& [id, manager] : m) out.insert(id);
        return out;
    }

    std::string name_;
    std::unique_ptr<db::SettingsManager> settings_;
    std::unique_ptr<cash::CurrencyManager> currency_;
};

TEST_F(ServiceContainerTest, NewProfileGetsItsDefaultRowsAndOneCashLedger) {
    // Has to exist before the container is built, or the line logged at the end of the build is
    // missed.
    varnek::test::LogCapture log;
    auto c = build();

    auto accounts = db().fetch_all("SELECT id, name, type FROM financial_accounts WHERE profile_id = %s AND is_deleted = 0",
                                   {profile_});
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0].get("name").as_string(), config::get_default_cash_account_name());
    const std::string account_id = accounts[0].get("id").as_string();

    // The ledgers are keyed by account id, so this shows that the account just created got its
    // ledger in the same build.
    ASSERT_EQ(keys(*c->cash_managers), std::set<std::string>{account_id});
    EXPECT_EQ(c->cash_managers->at(account_id)->account_id(), account_id);
    EXPECT_TRUE(c->card_managers->empty());

    // Default admin, depot and categories come with the managers that own them.
    EXPECT_EQ(count("users", profile_), 1);
    EXPECT_EQ(count("depots", profile_), 1);
    // The number of default categories is left open beyond two, while the admin and the depot are
    // exactly one each.
    EXPECT_GE(count("categories", profile_), 2);
    EXPECT_TRUE(log.has("core.container", LogLevel::Info, kBuiltLine));

    // A second container over the same profile adds no second account.
    auto again = build();
    EXPECT_EQ(count("financial_accounts", profile_), 1);
    EXPECT_EQ(keys(*again->cash_managers), std::set<std::string>{account_id});
}

TEST_F(ServiceContainerTest, LedgersFollowTheLiveAccountsAndRefresh) {
    const std::string cash = insert_account("Kasa", "cash");
    insert_account("Eski Kasa", "cash", /*deleted=*/1);
    const std::string card = insert_account("Kart", "card");
    insert_account("Eski Kart", "card", /*deleted=*/1);

    // A live cash account already exists, so the build adds no default one. The deleted accounts
    // of both types get no ledger.
    auto c = build();
    EXPECT_EQ(keys(*c->cash_managers), std::set<std::string>{cash});
    EXPECT_EQ(keys(*c->card_managers), std::set<std::string>{card});
    EXPECT_EQ(c->card_managers->at(card)->account_id(), card);
    EXPECT_EQ(c->transaction_managers.cash_managers.get(), c->cash_managers.get());
    EXPECT_EQ(c->transaction_managers.card_managers.get(), c->card_managers.get());

    const std::string added = insert_account("Yeni Kart", "card");
    db().execute("UPDATE financial_accounts SET is_deleted = 1 WHERE id = %s", {card});
    // Keeps the address of the map to show that a refresh works on the same object, so that others
    // holding it see the new ledgers.
    const auto* cash_map = c->cash_managers.get();
    c->refresh_financial_managers();

    EXPECT_EQ(keys(*c->cash_managers), std::set<std::string>{cash});
    EXPECT_EQ(keys(*c->card_managers), std::set<std::string>{added});
    EXPECT_EQ(c->cash_managers.get(), cash_map);
    // The container and the transaction service each hold their own set of managers. If one kept
    // an old map, sales could still be booked to the account deleted above.
    for (const sales::TransactionManagers* m : {&c->transaction_managers, &c->transaction_service->managers}) {
        EXPECT_EQ(m->cash_managers.get(), c->cash_managers.get());
        EXPECT_EQ(m->card_managers.get(), c->card_managers.get());
    }
}

TEST_F(ServiceContainerTest, GivenCollaboratorsAreUsedAndTheBookingMapIsTheContainers) {
    auto c = build();
    EXPECT_EQ(c->profile_path, name_);
    EXPECT_EQ(c->data_manager, data_.get());
    EXPECT_EQ(c->settings_manager, settings_.get());
    EXPECT_EQ(c->currency_manager, currency_.get());
    // The adapter is not among the arguments of build(), yet it has to be the fixture's own. These
    // are comparisons of addresses, so an equal copy would fail.
    EXPECT_EQ(c->db, &db());
    EXPECT_EQ(c->profile_id, profile_);
    EXPECT_EQ(&c->auth_repo->db(), &db());
    EXPECT_EQ(c->auth_repo->profile_id(), profile_);

    ASSERT_NE(c->transaction_service, nullptr);
    EXPECT_EQ(c->transaction_service->db, &db());
    EXPECT_EQ(c->transaction_service->currency_manager, currency_.get());
    EXPECT_FALSE(c->transaction_service->current_user.has_value());
    // The service holds plain pointers to managers that the container owns, so it must not be used
    // after the container is gone.
    const sales::TransactionManagers& m = c->transaction_service->managers;
    EXPECT_EQ(m.stock_manager, c->stock_manager.get());
    EXPECT_EQ(m.ziynet_stock_manager, c->ziynet_stock_manager.get());
    EXPECT_EQ(m.scrap_manager, c->scrap_manager.get());
    EXPECT_EQ(m.customer_history_manager, c->customer_history_manager.get());
    EXPECT_EQ(m.tax_application_manager, c->tax_application_manager.get());
}

TEST_F(ServiceContainerTest, StockGettersReadTheirOwnKinds) {
    std::map<std::string, std::string> ids;
    // One row of each kind under the same profile: a getter that forgot its kind would return
    // three records, not one.
    for (const char* kind : {"Product", "Ziynet", "Scrap"}) {
        ids[kind] = new_id();
        db().execute("INSERT INTO stock_items (id, profile_id, stock_type, item_type_name) VALUES (%s, %s, %s, %s)",
                     {ids[kind], profile_, kind, std::string("x ") + kind});
    }
    auto c = build();
    const std::pair<std::vector<db::Record>, const char*> cases[] = {
        {c->get_gold_stock(), "Product"}, {c->get_jewelry_stock(), "Ziynet"}, {c->get_scrap_stock(), "Scrap"}};
    for (const auto& [records, kind] : cases) {
        ASSERT_EQ(records.size(), 1u) << kind;
        EXPECT_EQ(records[0].text("id"), ids[kind]) << kind;
        // Reads the same kind without the container, to show that the getter and a manager built
        // directly agree.
        const auto direct = stock::StockManager(*data_, kind).get_all();
        ASSERT_EQ(direct.size(), 1u) << kind;
        EXPECT_EQ(direct[0].text("id"), ids[kind]) << kind;
    }
}

TEST_F(ServiceContainerTest, AllBranchesViewWritesNothingAndListsWhatExists) {
    const std::string second = new_profile("Şube " + new_id());
    const std::string cash = insert_account("Kasa", "cash", 0, second);
    // Only the second profile has an account. The first stays bare, so any default row written by
    // the view would show up in the counts below.
    db::AggregateDataManager boss({profile_, second}, {{profile_, "A"}, {second, "B"}}, &db());
    db::SettingsManager boss_settings(boss);

    ServiceContainer c("boss", &boss, &boss_settings, currency_.get());

    // In a normal build the default admin is created; a read-only repository leaves the users
    // table as it was.
    EXPECT_TRUE(c.auth_repo->read_only());
    EXPECT_EQ(keys(*c.cash_managers), std::set<std::string>{cash});
    for (const std::string& p : {profile_, second})
        for (const char* table : {"users", "depots", "categories"}) EXPECT_EQ(count(table, p), 0) << table;
    // The first branch has no cash account, and unlike a single profile it is not given one.
    EXPECT_EQ(count("financial_accounts", profile_), 0);

    // Without any account at all the view still opens, with empty maps.
    db::AggregateDataManager empty({profile_}, {{profile_, "A"}}, &db());
    db::SettingsManager empty_settings(empty);
    ServiceContainer bare("boss", &empty, &empty_settings, currency_.get());
    EXPECT_TRUE(bare.cash_managers->empty());
    EXPECT_EQ(count("financial_accounts", profile_), 0);
}

TEST_F(ServiceContainerTest, BuildsItsOwnContextOverTheProcessAdapterAndReportsAnUnknownProfile) {
    // A new adapter on the database the fixture is using, so the profile created there can be
    // found by name. It becomes the one get_database_adapter() returns.
    _inject_database_adapter_for_tests(varnek::test::make_test_adapter(db().fetch_one("SELECT DATABASE() AS d")
                                                                           ->get("d")
                                                                           .as_string()));
    {
        // The inner block ends this container before the adapter it works on is closed further
        // down.
        ServiceContainer own(name_);
        EXPECT_EQ(own.profile_id, profile_);
        EXPECT_NE(own.data_manager, nullptr);
        EXPECT_NE(own.settings_manager, nullptr);
        EXPECT_NE(own.currency_manager, nullptr);
        EXPECT_EQ(own.db, &get_database_adapter());
    }

    // Starts after the first container, whose success line would otherwise be found by the check
    // that the failed build logged none.
    varnek::test::LogCapture log;
    try {
        ServiceContainer missing("Olmayan Şube " + new_id());
        FAIL() << "expected an error";
    } catch (const InvalidValueError& e) {
        // rfind with position 0 tests for a beginning only, which leaves out the random id that
        // keeps the name from matching a real profile.
        EXPECT_EQ(std::string(e.what()).rfind("Profile not found: Olmayan Şube", 0), 0u) << e.what();
    }
    EXPECT_FALSE(log.has("core.container", LogLevel::Info, kBuiltLine));
    // The adapter is shared by the whole process, so it is closed and then taken out, and later
    // tests do not meet a closed one.
    get_database_adapter().close();
    _reset_database_adapter_for_tests();
}

}  // namespace
}  // namespace varnek::container::test
