#pragma once
// Document tests over the private test server: a fresh store profile per
// test (from the shared profile fixture), its settings store, change
// capture on, and read-backs of counters and queued change events.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/db/settings_manager.h"
#include "core/json.h"
#include "modules/sales/sales_db_fixture.h"
#include "support/test_env.h"

namespace varnek::documents::test {

using sales::test::new_id;

class DocumentsDbTest : public sales::test::ProfileDbTest {
protected:
    void SetUp() override {
        ProfileDbTest::SetUp();
        settings_ = std::make_unique<db::SettingsManager>(*data_);
        varnek::test::set_profile_sync(true);
    }
    void TearDown() override { varnek::test::set_profile_sync(false); }

    // The counter's last number, or -1 when the profile has no row of that kind.
    std::int64_t last_no(const std::string& doc_type, const std::string& profile = "") {
        const auto row = db().fetch_one("SELECT last_no FROM document_counters WHERE profile_id=%s AND doc_type=%s",
                                        {profile.empty() ? profile_ : profile, doc_type});
        return row ? row->get("last_no").as_int() : -1;
    }

    // The queued change events of one table for this profile, oldest first.
    Rows events(const std::string& table) {
        return db().fetch_all(
            "SELECT action_type, record_id, payload_json FROM local_sync_queue WHERE table_name=%s AND "
            "JSON_UNQUOTE(JSON_EXTRACT(payload_json, '$.profile_id'))=%s ORDER BY id",
            {table, profile_});
    }
    static Map payload(const Row& event) { return json::parse(event.get("payload_json").to_text()).as_map(); }

    // Stores a profile setting as the settings screen would.
    void set_setting(const std::string& key, const Value& value) { settings_->set_setting(key, value); }
    void fill_company() {
        set_setting("company_name", "Altın Sarayı Kuyumculuk");
        set_setting("tax_office", "Kadıköy");
        set_setting("tax_number", "1234567890");
    }

    std::unique_ptr<db::SettingsManager> settings_;
};

}  // namespace varnek::documents::test
