#pragma once
// Document tests over the private test server: a fresh store profile per
// test (from the shared profile fixture), its settings store, change
// capture on, and read-backs of counters and queued change events.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db/settings_manager.h"
#include "core/json.h"
#include "modules/documents/document_service.h"
#include "modules/tax/tax_engine.h"
#include "support/fake_file_opener.h"
#include "support/profile_db.h"
#include "support/test_env.h"

namespace varnek::documents::test {

using varnek::test::new_id;
using varnek::test::RecordingOpener;

// Records the service's boxes and answers its save dialogs from a queue
// (cancel when the queue is empty).
class FakeDocumentDialogs : public DocumentDialogs {
public:
    struct Shown {
        MessageIcon icon;
        std::string title, text;
        std::optional<std::string> ok_text;
    };
    struct Asked {
        std::string caption, suggested, filter;
    };
    std::vector<Shown> shown;
    std::vector<Asked> asked;
    std::deque<std::string> paths;

    void message(MessageIcon icon, const std::string& title, const std::string& text,
                 const std::optional<std::string>& ok_text) override {
        shown.push_back({icon, title, text, ok_text});
    }
    std::string save_file_path(const std::string& caption, const std::string& suggested,
                               const std::string& filter) override {
        asked.push_back({caption, suggested, filter});
        if (paths.empty()) return {};
        std::string p = paths.front();
        paths.pop_front();
        return p;
    }
};

// A taxed gold sale as the counter computes it: two gold lines, VAT of 20
// percent on every line and a fixed stamp duty.
inline Map taxed_gold_sale_snapshot() {
    return tax::TaxEngine::compute_snapshot(
        Value(List{Map{{"name", "22 Ayar Bilezik"}, {"qty", 2}, {"unit_price", 12500.5}},
                   Map{{"name", "Çeyrek Altın"}, {"qty", 1}, {"unit_price", 4300}}}),
        Value("TRY"),
        Value(List{Map{{"id", "kdv"}, {"name", "KDV"}, {"rate", 20}, {"type", "percent"}},
                   Map{{"id", "damga"}, {"name", "Damga Vergisi"}, {"rate", 50}, {"type", "fixed"}}}),
        Value("Ayşe Yılmaz"), Value("Product Satış"));
}

// Whether the texts stand in the page text in this order (each after the
// end of the one before).
inline ::testing::AssertionResult in_order(const std::string& page, const std::vector<std::string>& texts) {
    std::size_t at = 0;
    for (const std::string& t : texts) {
        const auto found = page.find(t, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "'" << t << "' not found after position " << at << " in:\n" << page;
        at = found + t.size();
    }
    return ::testing::AssertionSuccess();
}

// The record the counter-sale print hands over for that sale.
inline Map gold_sale_request(const Map& snapshot) {
    return Map{{"source", "gold"},
               {"customer", Map{{"name", "Ayşe Yılmaz"}}},
               {"currency", "TRY"},
               {"payment_method", ""},
               {"note", "Product Satış"},
               {"tax_snapshot", snapshot}};
}

class DocumentsDbTest : public varnek::test::ProfileDbTest {
protected:
    DocumentsDbTest() : ProfileDbTest(/*change_capture=*/true) {}
    void SetUp() override {
        ProfileDbTest::SetUp();
        settings_ = std::make_unique<db::SettingsManager>(*data_);
    }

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
