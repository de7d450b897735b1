// Service types and jobs against the real server: the stage column added
// once, the JSON columns as stored text, what odd stored values read as,
// the stable orders, the job list of one type, updates, the type deletion
// in one transaction and the refusals of the all-branches view.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/db/aggregate_data_manager.h"
#include "core/errors.h"
#include "core/logging.h"
#include "services_db_fixture.h"
#include "support/log_capture.h"

namespace varnek::services::test {
namespace {

using ServiceManagerTest = ServicesDbTest;
using varnek::test::LogCapture;

// Expected in two situations: when a type is added without stages of its own, and when the stored
// stages yield no usable text. Vectors compare element by element, so the order counts too.
const std::vector<std::string> kDefaultStages{"Alindi", "Islemde", "Hazir", "Teslim Edildi"};
// Has to match the manager's log text; a change of wording there needs the same change here.
constexpr const char* kMigrationInfo = "Service Definitions tablosuna 'stages_json' kolonu ekleniyor (Migration).";

std::vector<std::string> stages_of(const db::Record& def) { return text_list(def.get("stages")); }

// Brings the table to the state before the stage column existed. The check comes first because
// dropping an absent column is an error, and the cache is cleared afterwards because has_column()
// may answer from it. In MySQL an ALTER TABLE commits at once, so the change outlives the test
// unless a manager adds the column again.
void drop_stages_column(db::BaseDBAdapter& db) {
    if (db.has_column("service_definitions", "stages_json"))
        db.execute_non_query("ALTER TABLE service_definitions DROP COLUMN stages_json");
    db.invalidate_table_columns_cache("service_definitions");
}

// Building a manager is what adds the column. The first one must log and add it; the second must
// find it and stay silent.
TEST_F(ServiceManagerTest, MissingStageColumnIsAddedOnceAndLogged) {
    drop_stages_column(db());
    ASSERT_FALSE(db().has_column("service_definitions", "stages_json"));  // cached as missing now
    {
        LogCapture log;
        ServiceManager first(*data_);
        EXPECT_TRUE(log.has("core.config", LogLevel::Info, kMigrationInfo));
        // The adapter forgot its cached column set, so it sees the column.
        EXPECT_TRUE(db().has_column("service_definitions", "stages_json"));
    }
    // With the cache cleared, the count asks the server's own catalogue, so the result does not
    // rest on what the adapter believes.
    db().invalidate_table_columns_cache("service_definitions");
    EXPECT_EQ(count("SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                    "AND TABLE_NAME = 'service_definitions' AND COLUMN_NAME = 'stages_json'",
                    {}),
              1);
    // A new capture, started after the first manager is done, so the earlier message can't be in
    // it and an empty list means the second manager logged nothing.
    LogCapture log;
    ServiceManager second(*data_);
    EXPECT_TRUE(log.records().empty());

    // A type now keeps its own stages.
    const std::string id = add_type("Taş Mıhlama");
    // Written by plain SQL, past the manager, so that the check covers reading alone: stored
    // stages must win over the defaults.
    db().execute("UPDATE service_definitions SET stages_json = %s WHERE id = %s",
                 {R"(["Bekliyor", "Teslim Edildi"])", id});
    EXPECT_EQ(stages_of(manager_->definitions().at(0)), (std::vector<std::string>{"Bekliyor", "Teslim Edildi"}));
}

// The all-branches view is read-only, so it must not change the table either; it has to cope with
// the absent column when it reads.
TEST_F(ServiceManagerTest, AllBranchesViewAltersNothingAndReadsDefaultStages) {
    drop_stages_column(db());
    insert_row("service_definitions",
               {{"id", new_id()}, {"profile_id", profile_}, {"name", "Tamir"}, {"custom_columns_json", "[]"}});
    // Takes the profile ids to read and a map from id to branch name; the name comes back on each
    // record as the _branch_name attribute.
    db::AggregateDataManager boss({profile_}, {{profile_, profile_name_}}, &db());
    LogCapture log;
    ServiceManager view(boss);
    EXPECT_TRUE(log.records().empty());
    // Without this, has_column() could repeat an old answer and hide a column that the view had
    // added.
    db().invalidate_table_columns_cache("service_definitions");
    EXPECT_FALSE(db().has_column("service_definitions", "stages_json"));
    const auto defs = view.definitions();
    ASSERT_EQ(defs.size(), 1u);
    EXPECT_EQ(stages_of(defs[0]), kDefaultStages);
    EXPECT_EQ(defs[0].attr("_branch_name").to_text(), profile_name_);

    // Building a manager over the ordinary data manager adds the column again, which the view
    // above left out.
    ServiceManager restore(*data_);  // later tests expect the column
}

// Works in a schema of its own instead of the fixture's, because renaming the table there would
// break the other tests.
TEST(ServiceStageColumn, FailingAdditionIsLoggedAndReadsGiveDefaultStages) {
    // A view in place of the table: it reads, but no column can be added.
    auto db = varnek::test::make_test_adapter(varnek::test::unique_schema("services_view"));
    db->execute_non_query("RENAME TABLE service_definitions TO service_definitions_base");
    // MySQL refuses ALTER TABLE on a view, so the addition fails for certain, while SELECT still
    // works through the view.
    db->execute_non_query("CREATE VIEW service_definitions AS SELECT * FROM service_definitions_base");
    db->invalidate_table_columns_cache();
    const std::string profile = new_id();
    // Profile and type are written with plain SQL, the type into the renamed base table, so the
    // rows exist before any manager is built.
    db->execute("INSERT INTO profiles (id, name, is_active, is_deleted) VALUES (%s, 'Görünüm', 1, 0)", {profile});
    db->execute("INSERT INTO service_definitions_base (id, profile_id, name, custom_columns_json) "
                "VALUES (%s, %s, 'Tamir', '[\"Renk\"]')",
                {new_id(), profile});
    db::DataManager data("Görünüm", db.get());

    LogCapture log;
    std::unique_ptr<ServiceManager> manager;
    // The failure must stay inside the constructor: it is logged, and the manager is still usable
    // for the reads below. The pointer is declared outside because the macro's statement has its
    // own scope.
    ASSERT_NO_THROW(manager = std::make_unique<ServiceManager>(data));
    EXPECT_TRUE(log.has("core.config", LogLevel::Info, kMigrationInfo));
    // The server's error text follows a fixed prefix and may vary, so just the prefix is compared,
    // and the length check demands that some reason stands after it.
    bool logged = false;
    for (const auto& r : log.records())
        if (r.level == LogLevel::Error && r.message.rfind("Migration error for stages_json: ", 0) == 0 &&
            r.message.size() > std::string("Migration error for stages_json: ").size())
            logged = true;
    EXPECT_TRUE(logged);

    const auto defs = manager->definitions();
    ASSERT_EQ(defs.size(), 1u);
    EXPECT_EQ(stages_of(defs[0]), kDefaultStages);
    EXPECT_EQ(text_list(defs[0].get("custom_columns")), std::vector<std::string>{"Renk"});
}

TEST_F(ServiceManagerTest, JsonColumnsAreStoredAsPlainJsonText) {
    const std::string def_id = add_type("Özel Sipariş", {"Model No", "Renk"});
    const Row def = stored("service_definitions", def_id);
    EXPECT_EQ(def.get("custom_columns_json").to_text(), R"(["Model No", "Renk"])");
    EXPECT_EQ(def.get("stages_json").to_text(), R"(["Alindi", "Islemde", "Hazir", "Teslim Edildi"])");
    EXPECT_EQ(def.get("profile_id").to_text(), profile_);

    // An explicitly empty stage list is stored as [] and not replaced on writing. The defaults
    // appear on reading, as the odd-value test below shows.
    db::Record bare = db::records::ServiceDefinition().make({{"name", "Boş"}, {"stages", List{}}});
    manager_->add_definition(bare);
    EXPECT_EQ(stored("service_definitions", bare.text("id")).get("custom_columns_json").to_text(), "[]");
    EXPECT_EQ(stored("service_definitions", bare.text("id")).get("stages_json").to_text(), "[]");

    const std::string with_values = add_job(def_id, "Ali", "05.03.2024", Map{{"Model No", "Ç-1"}});
    // An empty start date becomes NULL and not an empty or zero date, and a job without dynamic
    // values still stores {}, so the column holds valid JSON.
    const std::string without = add_job(def_id, "Veli", "");
    const Row job = stored("service_jobs", with_values);
    EXPECT_EQ(job.get("dynamic_data_json").to_text(), R"({"Model No": "Ç-1"})");
    EXPECT_EQ(job.get("start_date").to_text(), "2024-03-05");
    EXPECT_TRUE(job.get("delivery_date").is_null());
    EXPECT_EQ(stored("service_jobs", without).get("dynamic_data_json").to_text(), "{}");
    EXPECT_TRUE(stored("service_jobs", without).get("start_date").is_null());
}

// One rule covers the table: only text elements of a JSON list count. If none remain, the stages
// fall back to the defaults, while the columns become an empty list.
TEST_F(ServiceManagerTest, OddStoredTypeValuesReadAsTheDefaults) {
    struct Case {
        Value stages_json;
        Value columns_json;
        std::vector<std::string> stages;
        std::vector<std::string> columns;
    };
    // Each row holds the two stored values and then what they read as. In the last one, ["Kesim",
    // 2, "Teslim Edildi"] loses the number and keeps two stages in their order, and [3, "Renk",
    // {"x": 1}] keeps just "Renk".
    const std::vector<Case> cases = {
        {Value(), Value(), kDefaultStages, {}},
        {"", "", kDefaultStages, {}},
        {"[]", "[]", kDefaultStages, {}},
        {"not json", "[broken", kDefaultStages, {}},
        {R"({"a": 1})", R"({"a": 1})", kDefaultStages, {}},  // an object where a list belongs
        {"5", "\"Renk\"", kDefaultStages, {}},               // a number, a text
        {"[1, null]", "[true]", kDefaultStages, {}},         // no text element left
        {R"(["Kesim", 2, "Teslim Edildi"])", R"([3, "Renk", {"x": 1}])", {"Kesim", "Teslim Edildi"}, {"Renk"}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string id = new_id();
        // Inserted past the manager, which would write well-formed JSON and so could not produce
        // these values.
        insert_row("service_definitions", {{"id", id},
                                           {"profile_id", profile_},
                                           {"name", "Tip " + std::to_string(i)},
                                           {"stages_json", cases[i].stages_json},
                                           {"custom_columns_json", cases[i].columns_json}});
        // Looked up by id because the rows of earlier cases stay in the profile.
        auto def = manager_->def_manager().find_by_id(id);
        ASSERT_TRUE(def);
        EXPECT_EQ(stages_of(*def), cases[i].stages);
        EXPECT_EQ(text_list(def->get("custom_columns")), cases[i].columns);
    }
    // A NULL name reads as empty text.
    const std::string nameless = new_id();
    insert_row("service_definitions", {{"id", nameless}, {"profile_id", profile_}});
    EXPECT_EQ(manager_->def_manager().find_by_id(nameless)->text("name"), "");
}

// A job with damaged or absent values must still load, so that one bad row can't block the list: a
// null fee reads as 0, a null date as empty text, and JSON that is no object as an empty map.
TEST_F(ServiceManagerTest, OddStoredJobValuesReadAsThePartsSay) {
    const std::string def_id = add_type("Tamir");
    struct Case {
        Value fee;
        Value start;
        Value delivery;
        Value dynamic_json;
        double read_fee;
        std::string read_start;
        std::string read_delivery;
        Map read_dynamic;
    };
    // The last case shows how dynamic values become text: 3 reads as "3", null as an empty text
    // and [1, 2] as "[1, 2]". The fee 12.3456 checks that four decimals survive.
    const std::vector<Case> cases = {
        {Value(), Value(), Value(), Value(), 0.0, "", "", {}},
        {12.3456, Date{2024, 3, 5}, Date{2026, 12, 1}, "", 12.3456, "05.03.2024", "01.12.2026", {}},
        {0, Value(), Value(), "{broken", 0.0, "", "", {}},
        {99999999.99, Value(), Value(), R"(["Model No"])", 99999999.99, "", "", {}},  // a list, not a map
        {1, Value(), Value(), "7", 1.0, "", "", {}},
        {1, Value(), Value(), R"({"Renk": "Kırmızı", "Adet": 3, "Not": null, "X": [1, 2]})", 1.0, "", "",
         Map{{"Renk", "Kırmızı"}, {"Adet", "3"}, {"Not", ""}, {"X", "[1, 2]"}}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string id = new_id();
        insert_row("service_jobs", {{"id", id},
                                    {"profile_id", profile_},
                                    {"service_def_id", def_id},
                                    {"fee", cases[i].fee},
                                    {"start_date", cases[i].start},
                                    {"delivery_date", cases[i].delivery},
                                    {"dynamic_data_json", cases[i].dynamic_json}});
        auto job = manager_->job_manager().find_by_id(id);
        ASSERT_TRUE(job);
        EXPECT_DOUBLE_EQ(job->real("fee"), cases[i].read_fee);
        EXPECT_EQ(job->text("start_date"), cases[i].read_start);
        EXPECT_EQ(job->text("delivery_date"), cases[i].read_delivery);
        EXPECT_EQ(job->get("dynamic_data"), Value(cases[i].read_dynamic));
        // These columns were left out of the insert; they must read as empty text.
        for (const char* f : {"customer_name", "description", "status", "currency"}) EXPECT_EQ(job->text(f), "");
    }
}

// Covers the two orders and the filter: types by name and then id, jobs of one type by id, and no
// jobs from another profile.
TEST_F(ServiceManagerTest, TypesReadByNameThenIdAndJobsByTypeOnly) {
    const std::string b = add_type("Tamir");
    const std::string a = add_type("Özel Sipariş");
    const std::string twin = add_type("Tamir");  // two types may share a name
    const std::string c = add_type("Cila");
    const auto defs = manager_->definitions();
    // The two "Tamir" ids are sorted here because a new id says nothing about which type was added
    // first. Sorting the names by bytes would put "Özel Sipariş" after "Tamir", since its first
    // UTF-8 byte is larger than any ASCII letter; the expected order has it before.
    std::vector<std::string> tamir{b, twin};
    std::sort(tamir.begin(), tamir.end());
    // The database's collation orders the names; equal names go by id.
    EXPECT_EQ(texts(defs, "id"), (std::vector<std::string>{c, a, tamir[0], tamir[1]}));

    const std::string j1 = add_job(b, "Ali");
    const std::string j2 = add_job(b, "Veli");
    add_job(c, "Ayşe");
    const std::string other_profile = add_profile("Diğer " + new_id());
    // Names the same type but belongs to another profile, so it must appear neither in the type's
    // job list nor in the total of 3 below.
    insert_row("service_jobs", {{"id", new_id()}, {"profile_id", other_profile}, {"service_def_id", b}});

    std::vector<std::string> expected{j1, j2};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(texts(manager_->get_jobs_by_def_id(b), "id"), expected);
    EXPECT_TRUE(manager_->get_jobs_by_def_id(a).empty());
    EXPECT_TRUE(manager_->get_jobs_by_def_id("no-such-type").empty());
    EXPECT_EQ(manager_->jobs().size(), 3u);
}

TEST_F(ServiceManagerTest, UpdateSetsNamedFieldsAndReportsItsOutcome) {
    const std::string def_id = add_type("Tamir", {"Renk"});
    const std::string job_id = add_job(def_id, "Ali", "05.03.2024", Map{{"Renk", "Sarı"}});
    const std::size_t before = events().size();

    // A field the job does not know is passed over without failing the call. The three real
    // changes go out as one UPDATE event, and fields not named keep their values.
    EXPECT_TRUE(manager_->update_job(job_id, {{"status", "Teslim Edildi"},
                                              {"delivery_date", "19.12.2026"},
                                              {"dynamic_data", Map{{"Renk", "Beyaz"}}},
                                              {"no_such_field", "x"}}));
    auto job = manager_->job_manager().find_by_id(job_id);
    EXPECT_EQ(job->text("status"), "Teslim Edildi");
    EXPECT_EQ(job->text("delivery_date"), "19.12.2026");
    EXPECT_EQ(job->get("dynamic_data"), Value(Map{{"Renk", "Beyaz"}}));
    EXPECT_EQ(job->text("customer_name"), "Ali");
    EXPECT_EQ(job->text("start_date"), "05.03.2024");
    const Rows after = events();
    ASSERT_EQ(after.size(), before + 1);
    EXPECT_EQ(after.back().get("action_type").to_text(), "UPDATE");

    // Saving what the job already holds writes nothing and is no failure.
    EXPECT_TRUE(manager_->update_job(job_id, {{"status", "Teslim Edildi"}, {"customer_name", "Ali"}}));
    EXPECT_EQ(events().size(), before + 1);

    // An id that matches no row is reported as false and not as an exception, for updates and
    // deletions alike.
    EXPECT_FALSE(manager_->update_job("no-such-job", {{"status", "Hazir"}}));
    EXPECT_FALSE(manager_->delete_job("no-such-job"));
    EXPECT_TRUE(manager_->delete_job(job_id));
    EXPECT_TRUE(stored("service_jobs", job_id).empty());
    EXPECT_EQ(events().back().get("action_type").to_text(), "DELETE");
}

// The change events serve as the record of the order: the jobs must go before the type they refer
// to.
TEST_F(ServiceManagerTest, DeletingATypeDeletesItsJobsThenTheTypeInOneTransaction) {
    const std::string def_id = add_type("Tamir");
    const std::string keep = add_type("Cila");
    std::vector<std::string> jobs{add_job(def_id, "Ali"), add_job(def_id, "Veli"), add_job(def_id, "Ayşe")};
    const std::string other_job = add_job(keep, "Can");
    // The jobs are expected to be deleted in id order, so the list is sorted to match the events
    // by position.
    std::sort(jobs.begin(), jobs.end());
    const std::size_t before = events().size();

    EXPECT_TRUE(manager_->delete_definition(def_id));

    const Rows all = events();
    // Three jobs and one type make four events: index 0 to 2 are the jobs, index 3 is the type.
    ASSERT_EQ(all.size(), before + 4);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Row& e = all[before + i];
        EXPECT_EQ(e.get("action_type").to_text(), "DELETE");
        EXPECT_EQ(e.get("table_name").to_text(), i < 3 ? "service_jobs" : "service_definitions");
        EXPECT_EQ(e.get("record_id").to_text(), i < 3 ? jobs[i] : def_id);
    }
    EXPECT_TRUE(stored("service_definitions", def_id).empty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM service_jobs WHERE service_def_id = %s", {def_id}), 0);
    // The job of the other type must survive, which shows that the deletion is limited to
    // service_def_id.
    EXPECT_FALSE(stored("service_jobs", other_job).empty());
    EXPECT_FALSE(manager_->delete_definition(def_id));  // gone already: nothing happens
    EXPECT_EQ(events().size(), before + 4);
}

// Checks the rollback: when one job can't be deleted, the jobs already deleted in the same call
// have to come back.
TEST_F(ServiceManagerTest, AFailedJobDeletionLeavesTheTypeAndAllItsJobs) {
    const std::string def_id = add_type("Tamir");
    std::vector<std::string> jobs{add_job(def_id, "Ali"), add_job(def_id, "Veli"), add_job(def_id, "Ayşe")};
    std::sort(jobs.begin(), jobs.end());
    // Blocks the job with the highest id. As deletion goes by id, the two others are already gone
    // inside the transaction when the error comes, so a call without rollback would leave one job
    // instead of three.
    db().execute_non_query("CREATE TRIGGER services_block_delete BEFORE DELETE ON service_jobs FOR EACH ROW "
                           "IF OLD.id = '" + jobs[2] + "' THEN "
                           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Silme engellendi'; END IF");
    const std::size_t before = events().size();

    // The error is kept in a string so that the trigger can be dropped before anything is checked.
    // If no exception comes, the string stays empty and the search for the message fails the test.
    std::string error;
    try {
        manager_->delete_definition(def_id);
    } catch (const std::exception& e) {
        error = e.what();
    }
    db().execute_non_query("DROP TRIGGER services_block_delete");

    EXPECT_NE(error.find("Silme engellendi"), std::string::npos) << error;
    EXPECT_FALSE(stored("service_definitions", def_id).empty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM service_jobs WHERE service_def_id = %s", {def_id}), 3);
    // The events of the two undone deletions must vanish as well, so they have to be written in
    // the same transaction as the deletions.
    EXPECT_EQ(events().size(), before);
}

// Each write through the view must throw PermissionError and leave no event behind, while reading
// through it goes on working.
TEST_F(ServiceManagerTest, AllBranchesViewRefusesEveryWriteBeforeTheDatabase) {
    const std::string def_id = add_type("Tamir");
    const std::string job_id = add_job(def_id, "Ali");
    db::AggregateDataManager boss({profile_}, {{profile_, profile_name_}}, &db());
    ServiceManager view(boss);
    // Counted after the view is built, so the comparison covers just the refused writes.
    const std::size_t before = events().size();

    EXPECT_THROW(view.add_definition(db::records::ServiceDefinition().make({{"name", "Yeni"}})), PermissionError);
    EXPECT_THROW(view.update_job(job_id, {{"status", "Hazir"}}), PermissionError);
    EXPECT_THROW(view.delete_job(job_id), PermissionError);
    // Written out instead of using EXPECT_THROW because the message is compared too. ADD_FAILURE
    // covers the case that nothing is thrown, which would otherwise pass unnoticed.
    try {
        view.delete_definition(def_id);
        ADD_FAILURE() << "no refusal";
    } catch (const PermissionError& e) {
        EXPECT_EQ(std::string(e.what()), db::READ_ONLY_DELETE_MESSAGE);
    }
    EXPECT_EQ(events().size(), before);
    EXPECT_EQ(manager_->job_manager().find_by_id(job_id)->text("status"), "Alindi");
    EXPECT_EQ(view.get_jobs_by_def_id(def_id).size(), 1u);  // reads work
}

// The same lookup by id is limited to one profile for an ordinary manager and spans the listed
// profiles for the view.
TEST_F(ServiceManagerTest, AJobIsFoundByIdInEveryListedBranch) {
    const std::string def_id = add_type("Tamir");
    const std::string own = add_job(def_id, "Ali");
    const std::string second = add_profile("İkinci " + new_id());
    const std::string other_def = new_id(), other_job = new_id();
    // Inserted directly, because manager_ works on the first profile and these rows must belong to
    // the second.
    insert_row("service_definitions", {{"id", other_def}, {"profile_id", second}, {"name", "Cila"}});
    insert_row("service_jobs", {{"id", other_job}, {"profile_id", second}, {"service_def_id", other_def},
                                {"customer_name", "Veli"}});

    EXPECT_EQ(manager_->find_job(own)->text("customer_name"), "Ali");
    EXPECT_FALSE(manager_->find_job(other_job));  // another profile's job
    // The short names "A" and "B" make the branch check clear: the job of the second profile has
    // to carry "B", so the name must come from the row's own profile and not from the first one
    // listed.
    db::AggregateDataManager boss({profile_, second}, {{profile_, "A"}, {second, "B"}}, &db());
    ServiceManager view(boss);
    auto found = view.find_job(other_job);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->text("customer_name"), "Veli");
    EXPECT_EQ(found->attr("_branch_name").to_text(), "B");
    EXPECT_EQ(view.get_jobs_by_def_id(other_def).size(), 1u);
}

}  // namespace
}  // namespace varnek::services::test
