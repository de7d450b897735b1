/*
 * Opens a store profile by resolving its name to an id, then loads and saves that profile's agenda
 * notes through the database adapter. The id found at construction filters both reads and writes,
 * so it has to be settled first. Saving works as a full replacement: notes in the map are
 * upserted, then stored notes absent from it are deleted. Around each change the row is read on
 * the same cursor, and the two states go into a queued sync event inside the same transaction.
 */
#include "core/db/data_manager.h"

#include <set>

#include "core/config/app_config.h"
#include "core/db/change_capture.h"
#include "core/db/row_mapping.h"
#include "core/db_factory.h"
#include "core/db_mysql/random_id.h"
#include "core/errors.h"
#include "core/json.h"

namespace varnek::db {
namespace {

constexpr const char* kAgendaKey = "agenda_notes";
constexpr const char* kAgendaSource = "DataManager.save_data";

// Gives nullopt when the note is not stored. save_data relies on that to tell an added note from
// an updated one.
std::optional<Row> agenda_row(Cursor& c, const std::string& profile_id, const std::string& note_key) {
    c.execute(
        "SELECT profile_id, note_key, note_value FROM agenda_notes WHERE profile_id = %s AND note_key = %s "
        "LIMIT 1",
        {profile_id, note_key});
    return c.fetchone();
}

}  // namespace

DataManager::DataManager(const std::optional<std::string>& profile_file_path, BaseDBAdapter* db)
    : db_(db ? db : &get_database_adapter()) {
    // An empty name is treated like a missing one: profile_name_ stays unset, no query runs and
    // profile_id_ remains "".
    if (profile_file_path && !profile_file_path->empty()) profile_name_ = *profile_file_path;
    if (profile_name_) {
        profile_id_ = _get_profile_id(*profile_name_);
        // The empty string is the lookup's "not found" answer. Throwing here keeps a context from
        // existing with a name but no id.
        if (profile_id_.empty()) throw InvalidValueError("Profile not found: " + *profile_name_);
        config::logger().info("DataManager baslatildi. Profil: " + *profile_name_ + " (ID: " + profile_id_ + ")");
    } else {
        config::logger().info("DataManager baslatildi. Aktif profil secilmedi.");
    }
}

// Runs no query and leaves name and id unset, so the derived context must fill them itself.
DataManager::DataManager(NoLookup, BaseDBAdapter* db) : db_(db ? db : &get_database_adapter()) {}

const std::vector<std::string>& DataManager::profile_ids() const {
    // Static, because the caller gets a reference that must outlive this call.
    static const std::vector<std::string> none;
    return none;
}

const std::map<std::string, std::string>& DataManager::profile_map() const {
    static const std::map<std::string, std::string> none;
    return none;
}

std::string DataManager::_get_profile_id(const std::string& name) {
    // The exact name first; a profile may also be opened by its id. A name
    // is never read as a path: "Şube 1.2" opens the profile "Şube 1.2".
    for (const char* column : {"name", "id"}) {
        // Only the two fixed column names are joined into the SQL; the caller's text travels as a
        // parameter. If "7" is one profile's name and another's id, the one named "7" wins. A null
        // is_deleted counts as live.
        auto row = db_->fetch_one(std::string("SELECT id FROM profiles WHERE ") + column +
                                      " = %s AND COALESCE(is_deleted, 0) = 0",
                                  {name});
        if (row) return row->get("id").to_text();
    }
    return "";
}

Value DataManager::load_data(const std::string& key, const Value& default_value) {
    if (key != kAgendaKey) return default_value;
    Map notes;
    for (const auto& row :
         db_->fetch_all("SELECT note_key, note_value FROM agenda_notes WHERE profile_id = %s", {profile_id_})) {
        // Stored JSON text becomes a value again, while text that does not parse is handed over
        // unchanged.
        Value decoded = decode_json_or_keep(row.get("note_value"));
        notes.set(row.get("note_key").to_text(), std::move(decoded));
    }
    return notes;
}

void DataManager::save_data(const std::string& key, const Value& data) {
    if (key != kAgendaKey) return;
    // Checked after the key, so an all-branches context ignores other keys quietly and throws for
    // agenda notes alone.
    if (is_aggregate()) throw PermissionError(READ_ONLY_ADD_MESSAGE);
    if (!data.is_map()) throw InvalidValueError("agenda_notes must be a map of notes");
    const Map& notes = data.as_map();

    db_->transaction_scope([&](Cursor& c) {
        const Map meta{{"source", kAgendaSource}};
        for (const auto& [note_key, value] : notes) {
            const std::string text = sync_json_encode(value);
            // Must be read before the upsert; afterwards the row exists either way and an add
            // would look like an update.
            auto before = agenda_row(c, profile_id_, note_key);
            c.execute(
                "INSERT INTO agenda_notes (profile_id, note_key, note_value)\n"
                "VALUES (%s, %s, %s)\n"
                "ON DUPLICATE KEY UPDATE note_value = VALUES(note_value)",
                {profile_id_, note_key, text});
            // Read back so that the event carries the row as the database holds it, not the text
            // that was sent.
            auto after = agenda_row(c, profile_id_, note_key);
            queue_row_sync_event(*db_, "agenda_notes", profile_id_, before ? SYNC_ACTION_UPDATE : SYNC_ACTION_ADD,
                                 setting_record_id(profile_id_, "agenda:" + note_key), before, after, &c,
                                 new_uuid4(), meta);
        }
        // A note dropped from the map is deleted, so it does not come back
        // with the next load.
        c.execute("SELECT note_key FROM agenda_notes WHERE profile_id = %s", {profile_id_});
        // All keys are fetched before the loop body runs, because the body reuses the same cursor
        // for its own statements.
        for (const auto& row : c.fetchall()) {
            const std::string note_key = row.get("note_key").to_text();
            // With "a" and "b" stored and a map holding just "b", "a" is deleted and "b" skipped.
            // An empty map deletes every note of the profile.
            if (notes.contains(note_key)) continue;
            auto before = agenda_row(c, profile_id_, note_key);
            c.execute("DELETE FROM agenda_notes WHERE profile_id = %s AND note_key = %s", {profile_id_, note_key});
            queue_row_sync_event(*db_, "agenda_notes", profile_id_, SYNC_ACTION_DELETE,
                                 setting_record_id(profile_id_, "agenda:" + note_key), before, std::nullopt, &c,
                                 new_uuid4(), meta);
        }
    });
}

}  // namespace varnek::db
