/*
 * Maps rows of service_definitions and service_jobs to records and back, and joins the two table
 * managers behind one facade. On a write, list and map fields move to their JSON columns; on a
 * read, those columns are decoded leniently, so a broken text yields an empty or default value
 * instead of an error. Building the facade also builds both managers, and the one for the types
 * may alter its table at that moment. Most facade calls only pass through, but updating a job
 * first compares old and new column values, and deleting a type runs in one transaction that locks
 * the type before its jobs.
 */
#include "modules/services/service_manager.h"

#include "core/config/app_config.h"
#include "core/db/records.h"
#include "core/db/row_mapping.h"
#include "core/db_mysql/random_id.h"
#include "core/errors.h"
#include "core/json.h"

namespace varnek::services {
namespace {

constexpr const char* kDefinitionsTable = "service_definitions";
constexpr const char* kStagesColumn = "stages_json";

std::string text_or_empty(const Row& row, std::string_view column) { return row.get(column).to_text(); }

// A row without an id gets a fresh random one at each read, so two reads of such a row give
// different ids and neither can be found in the table.
std::string id_or_new(const Row& row) {
    std::string id = text_or_empty(row, "id");
    return id.empty() ? db::new_uuid4() : id;
}

List as_value_list(const std::vector<std::string>& texts) { return List(texts.begin(), texts.end()); }

// Moves a list or map field to its JSON column; a value of another kind
// (none included) becomes the empty one.
void move_to_json_column(Map& sql_data, std::string_view field, std::string_view column, bool is_map) {
    auto it = sql_data.find(field);
    // An absent field leaves its column absent too, so a map that never mentioned the field does
    // not blank what is stored.
    if (it == sql_data.end()) return;
    // The value is moved out before the erase, which destroys the entry that `it` points to.
    Value value = std::move(it->second);
    sql_data.erase(field);
    const bool fits = is_map ? value.is_map() : value.is_list();
    sql_data.set(column, fits ? std::move(value) : (is_map ? Value(Map{}) : Value(List{})));
}

// A value as it stands, or the value a JSON text holds (null when broken).
Value decoded_if_text(const Value& value) {
    if (!value.is_string()) return value;
    try {
        return json::parse(value.as_string());
    } catch (const std::exception&) {
        // Null is neither a list nor a map, so both callers end in their empty result.
        return Value();
    }
}

}  // namespace

std::vector<std::string> text_list(const Value& value) {
    const Value list = decoded_if_text(value);
    std::vector<std::string> out;
    if (!list.is_list()) return out;
    // The order is kept: ["Boy", 3, "En"] gives "Boy" and "En".
    for (const auto& element : list.as_list())
        if (element.is_string()) out.push_back(element.as_string());
    return out;
}

Map text_map(const Value& value) {
    const Value map = decoded_if_text(value);
    Map out;
    if (!map.is_map()) return out;
    // A text is taken as it is, since a dump would put quotes around it. For example {"a": null,
    // "b": 2, "c": "x"} becomes "", "2" and "x".
    for (const auto& [key, v] : map.as_map())
        out.set(key, v.is_string() ? v.as_string() : v.is_null() ? std::string() : json::dump(v));
    return out;
}

// --- service types ---------------------------------------------------------

ServiceDefinitionManager::ServiceDefinitionManager(db::DataManager& data_manager)
    : db::BaseManager(data_manager, kDefinitionsTable, db::records::ServiceDefinition()) {
    // Runs after the base is constructed, because it uses the base's database and data manager
    // pointers.
    ensure_stages_column();
}

void ServiceDefinitionManager::ensure_stages_column() {
    // The owner's view writes nothing, not even a column; its reads of a
    // table without the column give the default stages.
    if (data_manager_->is_aggregate()) return;
    try {
        // This check makes the step repeatable: once the column exists, later managers stop here.
        // If two processes both find it missing, the slower ALTER fails on the duplicate column
        // and ends in the catch below.
        if (db_->has_column(kDefinitionsTable, kStagesColumn)) return;
        config::logger().info("Service Definitions tablosuna 'stages_json' kolonu ekleniyor (Migration).");
        db_->get_connection([](db::Connection& conn) {
            auto cursor = conn.cursor();
            // The column allows NULL, so existing rows need no filling; they read as the default
            // stages.
            cursor->execute("ALTER TABLE service_definitions ADD COLUMN stages_json LONGTEXT NULL");
            cursor->close();
            conn.commit();
        });
        // A column list cached before the ALTER lacks stages_json, so it is dropped once the
        // column exists.
        db_->invalidate_table_columns_cache(std::string(kDefinitionsTable));
    } catch (const std::exception& e) {
        config::logger().error(std::string("Migration error for stages_json: ") + e.what());
    }
}

std::vector<db::Record> ServiceDefinitionManager::get_all() { return select_records("", {}, "name, id"); }

Map ServiceDefinitionManager::_custom_map_to_sql(const db::Record&, Map& sql_data, db::Cursor*) {
    move_to_json_column(sql_data, "custom_columns", "custom_columns_json", false);
    move_to_json_column(sql_data, "stages", kStagesColumn, false);
    return sql_data;
}

std::optional<db::Record> ServiceDefinitionManager::_custom_map_from_sql(const Row& row) {
    std::vector<std::string> stages = text_list(row.get(kStagesColumn));
    // An empty result covers NULL, broken JSON and also a stored [], so a type saved with no
    // stages comes back with the default ones.
    if (stages.empty()) stages = db::default_service_stages();
    return data_class().make({{"name", text_or_empty(row, "name")},
                              {"custom_columns", as_value_list(text_list(row.get("custom_columns_json")))},
                              {"stages", as_value_list(stages)},
                              {"id", id_or_new(row)},
                              {"profile_id", text_or_empty(row, "profile_id")}});
}

// --- service jobs ----------------------------------------------------------

ServiceJobManager::ServiceJobManager(db::DataManager& data_manager)
    : db::BaseManager(data_manager, "service_jobs", db::records::ServiceJob()) {}

std::vector<db::Record> ServiceJobManager::get_all() { return select_records("", {}, "id"); }

std::vector<db::Record> ServiceJobManager::get_by_def_id(const std::string& def_id) {
    return select_records("service_def_id = %s", {def_id}, "id");
}

std::optional<db::Record> ServiceJobManager::find_in_scope(const std::string& job_id) {
    auto found = select_records("id = %s", {job_id});
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

Map ServiceJobManager::_custom_map_to_sql(const db::Record&, Map& sql_data, db::Cursor*) {
    move_to_json_column(sql_data, "dynamic_data", "dynamic_data_json", true);
    return sql_data;
}

std::optional<db::Record> ServiceJobManager::_custom_map_from_sql(const Row& row) {
    // Extra field values come back as texts whatever they were when written: a stored 5 is read as
    // "5".
    Map args{{"dynamic_data", text_map(row.get("dynamic_data_json"))}};
    for (const char* field : {"service_def_id", "customer_name", "description", "status", "currency"})
        args.set(field, text_or_empty(row, field));
    // A fee that gives no number reads as 0.0, so one bad value does not make the job unreadable.
    args.set("fee", row.get("fee").to_number().value_or(0.0));
    for (const char* field : {"start_date", "delivery_date"}) args.set(field, db::format_date(field, row.get(field)));
    args.set("id", id_or_new(row));
    args.set("profile_id", text_or_empty(row, "profile_id"));
    return data_class().make(args);
}

// --- facade ----------------------------------------------------------------

ServiceManager::ServiceManager(db::DataManager& data_manager)
    : data_manager_(&data_manager), def_manager_(data_manager), job_manager_(data_manager) {}

std::vector<db::Record> ServiceManager::definitions() { return def_manager_.get_all(); }

std::vector<db::Record> ServiceManager::jobs() { return job_manager_.get_all(); }

std::vector<db::Record> ServiceManager::get_jobs_by_def_id(const std::string& def_id) {
    return job_manager_.get_by_def_id(def_id);
}

std::optional<db::Record> ServiceManager::find_job(const std::string& job_id) {
    return job_manager_.find_in_scope(job_id);
}

void ServiceManager::add_definition(const db::Record& definition) { def_manager_.add_item(definition); }

void ServiceManager::add_job(const db::Record& job) { job_manager_.add_item(job); }

bool ServiceManager::update_job(const std::string& job_id, const Map& new_data) {
    // Refused here and not left to the table manager, because the unchanged case below returns
    // true without calling it, and a read-only view would then seem to accept the update.
    if (data_manager_->is_aggregate()) throw PermissionError(db::READ_ONLY_UPDATE_MESSAGE);
    // The table manager answers false for a write that changes nothing, as
    // for one that fails; saving a form unchanged is no failure.
    auto current = job_manager_.find_by_id(job_id);
    if (!current) return job_manager_.update_item(job_id, new_data);  // logs the unknown id
    // Works on a copy, so that `current` stays as the baseline for the comparison.
    db::Record changed = *current;
    for (const auto& [key, value] : new_data)
        if (changed.has_field(key)) changed.set(key, value);
    // Both records go through the same mapping, so the comparison is between column values as they
    // would be written, not between the form's input and the record.
    if (job_manager_._map_dataclass_to_sql_fields(changed) == job_manager_._map_dataclass_to_sql_fields(*current))
        return true;
    // The table manager gets only the requested fields, not the whole merged record.
    return job_manager_.update_item(job_id, new_data);
}

bool ServiceManager::delete_job(const std::string& job_id) { return job_manager_.delete_item(job_id); }

bool ServiceManager::delete_definition(const std::string& def_id) {
    if (data_manager_->is_aggregate()) throw PermissionError(db::READ_ONLY_DELETE_MESSAGE);
    const std::string& profile = def_manager_.profile_id();
    return data_manager_->db().transaction([&](db::Cursor& cursor) {
        // The type row is locked first, so no job can join it meanwhile and
        // then vanish by the foreign key's cascade without its own event.
        cursor.execute("SELECT id FROM service_definitions WHERE id = %s AND profile_id = %s FOR UPDATE",
                       {def_id, profile});
        if (!cursor.fetchone()) return false;
        // The fixed id order makes two transactions that lock the same jobs take them in the same
        // sequence, which avoids a deadlock between them.
        cursor.execute(
            "SELECT id FROM service_jobs WHERE service_def_id = %s AND profile_id = %s ORDER BY id FOR UPDATE",
            {def_id, profile});
        // The ids are collected completely before the first deletion, because the deletions run
        // their own statements on this cursor and would replace a result still being read.
        std::vector<std::string> job_ids;
        for (const auto& row : cursor.fetchall()) job_ids.push_back(row.get("id").to_text());
        // On the cursor a failed deletion raises, and the scope rolls the
        // type and all its jobs back.
        for (const auto& id : job_ids) job_manager_.delete_item(id, &cursor);
        // The type goes last: deleted first, it would take its jobs along by the cascade before
        // they could be deleted one by one.
        return def_manager_.delete_item(def_id, &cursor);
    });
}

}  // namespace varnek::services
