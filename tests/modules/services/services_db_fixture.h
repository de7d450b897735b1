#pragma once
// Service-type and job tests over the private test server: one schema per
// test binary, a fresh store profile with its data context and service
// manager per test, change capture on, and helpers that write and read
// rows directly.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/db/data_manager.h"
#include "core/db/records.h"
#include "core/db_mysql/random_id.h"
#include "core/json.h"
#include "modules/services/service_manager.h"
#include "support/test_database.h"
#include "support/test_env.h"
#include "support/test_server.h"

namespace varnek::services::test {

inline std::string new_id() { return db::new_uuid4(); }

class ServicesDbTest : public ::testing::Test {
protected:
    using Params = db::Params;

    static db::BaseDBAdapter& db() {
        static std::unique_ptr<db::BaseDBAdapter> adapter =
            varnek::test::make_test_adapter(varnek::test::unique_schema("services"));
        return *adapter;
    }

    void SetUp() override {
        varnek::test::set_profile_sync(true);
        profile_name_ = "Atölye " + new_id();
        profile_ = add_profile(profile_name_);
        data_ = std::make_unique<db::DataManager>(profile_name_, &db());
        manager_ = std::make_unique<ServiceManager>(*data_);
    }
    void TearDown() override { varnek::test::set_profile_sync(false); }

    static std::string add_profile(const std::string& name) {
        const std::string id = new_id();
        db().execute("INSERT INTO profiles (id, name, is_active, is_deleted) VALUES (%s, %s, 1, 0)", {id, name});
        return id;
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

    std::string profile_name_;
    std::string profile_;
    std::unique_ptr<db::DataManager> data_;
    std::unique_ptr<ServiceManager> manager_;
};

}  // namespace varnek::services::test
