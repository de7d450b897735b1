#pragma once
// Change capture: every change to a business row is recorded as one row of
// local_sync_queue, written on the cursor of the change's own transaction
// so that the event commits or rolls back with it. Capture is skipped
// silently while replay mode is on for the calling thread, when no cloud
// account record is stored, for a table name that is not a plain
// identifier and for an action outside the four.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/db_adapters/base_db_adapter.h"
#include "core/value.h"

namespace varnek::db {

inline constexpr const char* SYNC_ACTION_ADD = "ADD";
inline constexpr const char* SYNC_ACTION_UPDATE = "UPDATE";
inline constexpr const char* SYNC_ACTION_DELETE = "DELETE";
inline constexpr const char* SYNC_ACTION_ROLLBACK = "ROLLBACK";
// The whole vocabulary of a change event's action.
const std::set<std::string>& sync_actions();

// Whether a name may be written into SQL text as a table name: not empty,
// and with its underscores removed, not empty and letters and digits only
// (of any script).
bool _is_safe_identifier(std::string_view name);

// Whether a cloud account record is stored (asks a fresh TenantManager);
// any error while asking gives false.
bool _is_profile_sync_enabled();

// Whether a change event of a safe table and a known action would be
// queued now on the calling thread: replay mode off and a cloud account
// record stored. Lets a writer skip the work of building an event's
// images when none will be written.
bool change_events_enabled();

// One business operation on the calling thread (the adapter opens one
// around every transaction scope): whether a cloud account record is
// stored is asked once, at the first event of the operation, and that
// answer holds for the operation's other events. Scopes nest; outside
// every scope each event asks anew.
class SyncCheckScope {
public:
    SyncCheckScope();
    ~SyncCheckScope();
    SyncCheckScope(const SyncCheckScope&) = delete;
    SyncCheckScope& operator=(const SyncCheckScope&) = delete;
};

// The replay flag of the calling thread (false on a thread that never set
// it). The synchronisation worker applies remote changes inside a
// SyncReplayScope so that they are not captured again.
bool is_sync_replay_mode();

// Sets the calling thread's replay flag for its lifetime and puts back the
// value it found when it ends (errors included); scopes nest.
class SyncReplayScope {
public:
    explicit SyncReplayScope(bool enabled = true);
    ~SyncReplayScope();
    SyncReplayScope(const SyncReplayScope&) = delete;
    SyncReplayScope& operator=(const SyncReplayScope&) = delete;

private:
    bool previous_;
};

// The repeatable record id of a key-value row without an id column of its
// own: SHA-1 of "<owner>:<key>" (each trimmed and lower-cased), its first
// 32 hex digits grouped 8-4-4-4-12.
std::string setting_record_id(std::string_view profile_id, std::string_view setting_key);

// The JSON text of a payload or setting value: date-times as ISO text with
// "T", dates as YYYY-MM-DD, decimals as their text with their scale,
// ", " and ": " separators, non-ASCII kept. Bytes are refused with
// InvalidValueError, as a kind JSON cannot hold.
std::string sync_json_encode(const Value& value);
// The same value turned into plain JSON kinds (what the text would parse to).
Value sync_json_value(const Value& value);

// One row by id (and profile, when one is given) on the caller's cursor,
// or on a connection of its own without one; nullopt for an empty id, an
// unsafe table name or no row. Soft-deleted rows are returned too.
std::optional<Row> fetch_row_snapshot_by_id(BaseDBAdapter& db, std::string_view table_name,
                                            const std::optional<std::string>& record_id,
                                            const std::optional<std::string>& profile_id = std::nullopt,
                                            Cursor* cursor = nullptr);

// The current rows of one profile for a list of ids, read with one
// statement; keyed by id.
std::map<std::string, Row> fetch_rows_by_ids(BaseDBAdapter& db, std::string_view table_name,
                                             std::string_view profile_id,
                                             const std::vector<std::string>& record_ids,
                                             Cursor* cursor = nullptr);

// Writes one event row; returns its transaction id, or nullopt when the
// event was skipped. Encoding and database errors pass to the caller.
std::optional<std::string> enqueue_sync_event(BaseDBAdapter& db, std::string_view table_name,
                                              std::string_view action_type,
                                              const std::optional<std::string>& record_id,
                                              const std::optional<Map>& payload, Cursor* cursor = nullptr,
                                              const std::optional<std::string>& transaction_uuid = std::nullopt);

// One event of a batch: its record, its payload and its transaction id
// (a new one when empty).
struct SyncEvent {
    std::optional<std::string> record_id;
    Map payload;
    std::optional<std::string> transaction_uuid;
};

// Writes the events of one table and action with one INSERT; returns
// their transaction ids in order, or an empty list when the events were
// skipped (as `enqueue_sync_event` skips one).
std::vector<std::string> enqueue_sync_events(BaseDBAdapter& db, std::string_view table_name,
                                             std::string_view action_type, const std::vector<SyncEvent>& events,
                                             Cursor* cursor = nullptr);

// The payload {profile_id, before, after, meta} of a row's change event.
Map row_event_payload(std::string_view profile_id, const std::optional<Row>& before_row,
                      const std::optional<Row>& after_row, const std::optional<Map>& meta = std::nullopt);

// Builds the payload {profile_id, before, after, meta} and queues it.
std::optional<std::string> queue_row_sync_event(BaseDBAdapter& db, std::string_view table_name,
                                                std::string_view profile_id, std::string_view action_type,
                                                const std::optional<std::string>& record_id,
                                                const std::optional<Row>& before_row,
                                                const std::optional<Row>& after_row, Cursor* cursor = nullptr,
                                                const std::optional<std::string>& transaction_uuid = std::nullopt,
                                                const std::optional<Map>& meta = std::nullopt);

}  // namespace varnek::db
