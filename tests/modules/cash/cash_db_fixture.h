/*
 * Gives each test a profile database with both account managers ready, and builds ledgers on
 * request. The row helpers write accounts and persons straight into the tables and return the new
 * id, whereas movement only builds a record in memory, which the test has to hand to a ledger
 * itself. What was saved can then be read back by its id with stored.
 */
#pragma once
// Money-ledger tests over the profile database of the test support, with
// the two account managers and a few helpers to make accounts, persons and
// transaction rows.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/db/data_manager.h"
#include "core/db/records.h"
#include "modules/cash/account_managers.h"
#include "modules/cash/financial_transaction_manager.h"
#include "support/profile_db.h"

namespace varnek::cash::test {

using varnek::test::new_id;

class CashDbTest : public varnek::test::ProfileDbTest {
protected:
    void SetUp() override {
        // Has to come first: the managers are built from data_, which belongs to the base fixture.
        ProfileDbTest::SetUp();
        cash_accounts_ = std::make_unique<CashAccountManager>(*data_);
        card_accounts_ = std::make_unique<CardAccountManager>(*data_);
    }

    // An account row of the given `type` text, written directly.
    std::string insert_account(const std::string& name, const Value& type, const std::string& profile = "") {
        const std::string id = new_id();
        // An empty `profile` stands for the fixture's own profile_; another id puts the account
        // under a different profile. `type` is a Value, so a test can also store null or an
        // unusual text.
        db().execute("INSERT INTO financial_accounts (id, profile_id, name, type) VALUES (%s, %s, %s, %s)",
                     {id, profile.empty() ? profile_ : profile, name, type});
        return id;
    }
    std::string add_cash_account(const std::string& name) { return insert_account(name, "cash"); }
    std::string add_card_account(const std::string& name) { return insert_account(name, "card"); }

    std::string add_person(const std::string& full_name, const std::string& profile = "") {
        const std::string id = new_id();
        db().execute("INSERT INTO persons (id, profile_id, full_name) VALUES (%s, %s, %s)",
                     {id, profile.empty() ? profile_ : profile, full_name});
        return id;
    }

    // The manager learns its account from the name it is given: kind "card" and account id "42"
    // make "card_transactions_42".
    std::unique_ptr<FinancialTransactionManager> ledger(const std::string& account_id, const char* kind = "cash") {
        return std::make_unique<FinancialTransactionManager>(*data_, std::string(kind) + "_transactions_" + account_id);
    }

    // A transaction record as the postings build it.
    static db::Record movement(const std::string& date, const std::string& type, double amount,
                               const std::string& currency, const std::string& description = "",
                               const Value& person = Value(), const Value& related = Value()) {
        // The base amount is set equal to the original amount whatever the currency, as if the
        // rate were 1.
        return db::records::FinancialTransaction().make({{"transaction_date", date},
                                                        {"transaction_type", type},
                                                        {"original_amount", amount},
                                                        {"currency", currency},
                                                        {"base_amount", amount},
                                                        {"description", description},
                                                        {"person_full_name", person},
                                                        {"related_id", related}});
    }

    Row stored(const std::string& transaction_id) {
        auto row = db().fetch_one("SELECT * FROM financial_transactions WHERE id = %s", {transaction_id});
        // ASSERT cannot be used in a function that returns a value. A missing row is therefore
        // recorded as a failure, and an empty Row is returned so that the caller can go on.
        EXPECT_TRUE(row.has_value()) << transaction_id;
        return row.value_or(Row{});
    }

    std::unique_ptr<CashAccountManager> cash_accounts_;
    std::unique_ptr<CardAccountManager> card_accounts_;
};

}  // namespace varnek::cash::test
