#pragma once
// The shop's own kinds of workshop job (service types, table
// service_definitions) and the jobs of those types (table service_jobs),
// reached through one facade per data context.
//
// A type carries its extra fields and its workflow stages as JSON arrays
// of texts, a job the values of those fields as a JSON object; a stored
// value that is missing, broken or of another shape reads as the default
// (no fields, the four default stages, no values), and non-text elements
// of a list are left out. Types are read by name, then id; jobs by id.

#include <optional>
#include <string>
#include <vector>

#include "core/db/base_manager.h"

namespace varnek::services {

// The stage that closes a job; it ends every type's stage list.
inline constexpr const char* DELIVERED_STAGE = "Teslim Edildi";

class ServiceDefinitionManager : public db::BaseManager {
public:
    // Adds the stages_json column when the table lacks it (logged); a
    // failure is logged and the manager still reads, with the default
    // stages. Over the read-only all-branches context nothing is altered.
    explicit ServiceDefinitionManager(db::DataManager& data_manager);

    std::vector<db::Record> get_all() override;

    Map _custom_map_to_sql(const db::Record& item, Map& sql_data, db::Cursor* cursor) override;
    std::optional<db::Record> _custom_map_from_sql(const Row& row) override;

private:
    void ensure_stages_column();
};

class ServiceJobManager : public db::BaseManager {
public:
    explicit ServiceJobManager(db::DataManager& data_manager);

    std::vector<db::Record> get_all() override;
    // The jobs of one type, by id; one indexed query.
    std::vector<db::Record> get_by_def_id(const std::string& def_id);
    // The job with that id in the manager's scope, or none.
    std::optional<db::Record> find_in_scope(const std::string& job_id);

    Map _custom_map_to_sql(const db::Record& item, Map& sql_data, db::Cursor* cursor) override;
    std::optional<db::Record> _custom_map_from_sql(const Row& row) override;
};

class ServiceManager {
public:
    explicit ServiceManager(db::DataManager& data_manager);

    db::DataManager& data_manager() const { return *data_manager_; }
    // The delivery writes a job on its own transaction's cursor through it.
    ServiceDefinitionManager& def_manager() { return def_manager_; }
    ServiceJobManager& job_manager() { return job_manager_; }

    // Every type and every job of the profile, read anew at each call.
    std::vector<db::Record> definitions();
    std::vector<db::Record> jobs();
    // The jobs of one type in the order of jobs(); an unknown id gives none.
    std::vector<db::Record> get_jobs_by_def_id(const std::string& def_id);
    // One job of the context's jobs by id (any listed branch in the
    // all-branches view), or none.
    std::optional<db::Record> find_job(const std::string& job_id);

    // Store a new record; a database error (and the all-branches refusal)
    // raises after the manager logged it.
    void add_definition(const db::Record& definition);
    void add_job(const db::Record& job);
    // Sets the named job fields (names that are no field are ignored);
    // true when the job holds the new values afterwards (also when it held
    // them already and nothing was written), false for an unknown job or a
    // failed write. The all-branches refusal raises.
    bool update_job(const std::string& job_id, const Map& new_data);
    // True when the job row was deleted. The all-branches refusal raises.
    bool delete_job(const std::string& job_id);
    // Deletes the type's jobs and then the type in one transaction, each
    // row with its change event; true when the type was deleted. Any
    // failure rolls everything back and raises.
    bool delete_definition(const std::string& def_id);

    // The managers write at once; kept for the data transfer's calls.
    void save_definitions() {}
    void save_jobs() {}

private:
    db::DataManager* data_manager_;
    ServiceDefinitionManager def_manager_;
    ServiceJobManager job_manager_;
};

// The texts of a list of field or stage names: the text elements of a
// list, or of the list a JSON text holds; anything else gives none.
std::vector<std::string> text_list(const Value& value);
// The values of a job's extra fields: a map, or the map a JSON text holds,
// each value as text (null as "", numbers and nested values as JSON);
// anything else gives none.
Map text_map(const Value& value);

}  // namespace varnek::services
