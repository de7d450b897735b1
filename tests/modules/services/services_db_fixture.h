#pragma once
// Service-type and job tests over the profile database of the test
// support: the profile's service manager per test, change capture on, and
// helpers that write and read rows directly.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/db/data_manager.h"
#include "core/db/records.h"
#include "core/json.h"
#include "modules/services/service_manager.h"
#include "support/profile_db.h"
#include "support/test_database.h"
#include "support/test_env.h"
#include "support/test_server.h"

namespace varnek::services::test {

using varnek::test::new_id;

class ServicesDbTest : public varnek::test::ProfileDbTest {
protected:
    using Params = db::Params;

    ServicesDbTest() : ProfileDbTest(/*change_capture=*/true) {}

    void SetUp() override {
        ProfileDbTest::SetUp();
        manager_ = std::make_unique<ServiceManager>(*data_);
    }

    // A type stored through the manager; its id.
    std::string add_type(const std::string& name, const std::vector<std::string>& fields = {}) {
        db::Record def = db::records::ServiceDefinition().make(
            {{"name", name}, {"custom_columns", List(fields.begin(), fields.end())}});
        manager_->add_definition(def);
        return def.text("id");
    }

    // A job stored through the manager; its id.
    std::string add_job(const std::string& def_id, const std::string& customer, const std::string& start = "01.02.2026",
                        const Map& dynamic = {}) {
        db::Record job = db::records::ServiceJob().make({{"service_def_id", def_id},
                                                         {"customer_name", customer},
                                                         {"description", "Yüzük"},
                                                         {"status", "Alindi"},
                                                         {"fee", 150.0},
                                                         {"currency", "TRY"},
                                                         {"dynamic_data", dynamic},
                                                         {"start_date", start}});
        manager_->add_job(job);
        return job.text("id");
    }

    // A row written directly, with its columns as given.
    void insert_row(const std::string& table, const Map& columns) {
        std::string names, marks;
        Params params;
        for (const auto& [key, value] : columns) {
            names += (names.empty() ? "" : ", ") + key;
            marks += marks.empty() ? "%s" : ", %s";
            params.push_back(value);
        }
        db().execute("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")", params);
    }

    Row stored(const std::string& table, const std::string& id) {
        auto row = db().fetch_one("SELECT * FROM " + table + " WHERE id = %s", {id});
        return row ? *row : Row{};
    }

    std::int64_t count(const std::string& sql, const Params& params) {
        auto row = db().fetch_one(sql, params);
        return row ? static_cast<std::int64_t>(row->begin()->second.to_number().value_or(-1)) : -1;
    }

    // The change events of the profile in queue order.
    Rows events() {
        return db().fetch_all(
            "SELECT * FROM local_sync_queue WHERE JSON_VALUE(payload_json, '$.profile_id') = %s ORDER BY id",
            {profile_});
    }

    static std::vector<std::string> texts(const std::vector<db::Record>& records, const char* field) {
        std::vector<std::string> out;
        for (const auto& r : records) out.push_back(r.text(field));
        return out;
    }

    std::unique_ptr<ServiceManager> manager_;
};

}  // namespace varnek::services::test
