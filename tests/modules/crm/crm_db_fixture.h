#pragma once
// Customer-directory tests over the private test server: one schema per
// test binary, a fresh named store profile with its data context and the
// three customer managers per test, change capture switched on, and
// helpers that write rows directly.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/db/data_manager.h"
#include "core/db/records.h"
#include "core/db_mysql/random_id.h"
#include "core/json.h"
#include "core/tenant_manager.h"
#include "modules/crm/customer_history_manager.h"
#include "modules/crm/debt_manager.h"
#include "modules/crm/person_manager.h"
#include "support/test_database.h"
#include "support/test_env.h"
#include "support/test_server.h"

namespace varnek::crm::test {

inline std::string new_id() { return db::new_uuid4(); }

class CrmDbTest : public ::testing::Test {
protected:
    static db::BaseDBAdapter& db() {
        static std::unique_ptr<db::BaseDBAdapter> adapter =
            varnek::test::make_test_adapter(varnek::test::unique_schema("crm"));
        return *adapter;
    }

    // The cloud account record turns change capture on.
    static void set_profile_sync(bool enabled) { varnek::test::set_profile_sync(enabled); }

    void SetUp() override {
        set_profile_sync(true);
        profile_name_ = "Şube " + new_id();
        profile_ = add_profile(profile_name_);
        data_ = std::make_unique<db::DataManager>(profile_name_, &db());
        persons_ = std::make_unique<PersonManager>(*data_);
        debts_ = std::make_unique<DebtManager>(*data_);
        history_ = std::make_unique<CustomerHistoryManager>(*data_);
    }
    void TearDown() override { set_profile_sync(false); }

    static std::string add_profile(const std::string& name, int is_active = 1, int is_deleted = 0) {
        const std::string id = new_id();
        db().execute("INSERT INTO profiles (id, name, is_active, is_deleted) VALUES (%s, %s, %s, %s)",
                     {id, name, is_active, is_deleted});
        return id;
    }

    // A person row written directly as the contacts form writes it (empty
    // address and notes; deleted when `deleted`).
    std::string insert_person(const std::string& full_name, const std::string& phone = "", bool deleted = false,
                              const std::string& profile = "") {
        const std::string id = new_id();
        db().execute(
            "INSERT INTO persons (id, profile_id, full_name, phone_number, address, notes, is_deleted) "
            "VALUES (%s, %s, %s, %s, '', '', %s)",
            {id, profile.empty() ? profile_ : profile, full_name, phone, deleted ? 1 : 0});
        return id;
    }

    // An account line written directly.
    std::string insert_line(const std::string& person, const std::string& event_date, const Value& currency,
                            double debit, double credit, const std::string& created_at = "2026-01-01 00:00:00") {
        const std::string id = new_id();
        db().execute(
            "INSERT INTO customer_history_events (id, profile_id, person_full_name, event_date, event_type, "
            "description, debt_original, credit_original, currency, created_at) "
            "VALUES (%s, %s, %s, %s, 'Satış', '', %s, %s, %s, %s)",
            {id, profile_, person, event_date, debit, credit, currency, created_at});
        return id;
    }

    // The change events of the profile in queue order, payload parsed.
    Rows events(const std::string& profile = "") {
        Rows rows = db().fetch_all(
            "SELECT * FROM local_sync_queue WHERE JSON_VALUE(payload_json, '$.profile_id') = %s ORDER BY id",
            {profile.empty() ? profile_ : profile});
        for (auto& row : rows) row.set("payload", json::parse(row.get("payload_json").to_text()));
        return rows;
    }

    static std::vector<std::string> texts(const std::vector<db::Record>& records, const char* field) {
        std::vector<std::string> out;
        for (const auto& r : records) out.push_back(r.text(field));
        return out;
    }

    std::string profile_name_;
    std::string profile_;
    std::unique_ptr<db::DataManager> data_;
    std::unique_ptr<PersonManager> persons_;
    std::unique_ptr<DebtManager> debts_;
    std::unique_ptr<CustomerHistoryManager> history_;
};

}  // namespace varnek::crm::test
