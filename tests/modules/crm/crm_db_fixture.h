#pragma once
// Customer-directory tests over the profile database of the test support:
// the three customer managers per test, change capture switched on, and
// helpers that write rows directly.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/db/data_manager.h"
#include "core/db/records.h"
#include "core/json.h"
#include "modules/crm/customer_history_manager.h"
#include "modules/crm/debt_manager.h"
#include "modules/crm/person_manager.h"
#include "support/profile_db.h"
#include "support/test_env.h"

namespace varnek::crm::test {

using varnek::test::new_id;

class CrmDbTest : public varnek::test::ProfileDbTest {
protected:
    CrmDbTest() : ProfileDbTest(/*change_capture=*/true) {}

    void SetUp() override {
        ProfileDbTest::SetUp();
        persons_ = std::make_unique<PersonManager>(*data_);
        debts_ = std::make_unique<DebtManager>(*data_);
        history_ = std::make_unique<CustomerHistoryManager>(*data_);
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

    // Makes every write of one kind to a table fail until the guard ends.
    struct FailingWrites {
        std::string trigger;
        FailingWrites(const std::string& table, const std::string& event, const std::string& condition = "TRUE")
            : trigger("fail_" + table + "_" + event) {
            db().execute("CREATE TRIGGER " + trigger + " BEFORE " + event + " ON " + table + " FOR EACH ROW IF " +
                         condition + " THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'write refused'; END IF");
        }
        ~FailingWrites() { db().execute("DROP TRIGGER IF EXISTS " + trigger); }
    };

    std::unique_ptr<PersonManager> persons_;
    std::unique_ptr<DebtManager> debts_;
    std::unique_ptr<CustomerHistoryManager> history_;
};

}  // namespace varnek::crm::test
