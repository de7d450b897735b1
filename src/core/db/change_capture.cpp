/*
 * Turns row changes into rows of local_sync_queue, and reads the row images those events carry. A
 * writer fetches the row before and after its change; queue_row_sync_event packs both images into
 * one payload and passes it through enqueue_sync_event to enqueue_sync_events, where the skip
 * checks, the JSON encoding and the INSERT take place. Three thread-local variables steer this:
 * the replay flag, the depth of open operations and the account answer kept for the outermost one.
 * The two scope classes change them on entry and exit, so they must be destroyed on the thread
 * that created them.
 */
#include "core/db/change_capture.h"

#include <openssl/sha.h>

#include <algorithm>

#include <QString>

#include "core/db_mysql/random_id.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/tenant_manager.h"
#include "core/text.h"

namespace varnek::db {
namespace {

// The replay flag of each thread; threads start (and stay) false until a
// scope sets it.
thread_local bool t_replay_mode = false;

// Goes through QString so that trimming and lower-casing follow Unicode: " Élan " becomes "élan".
// Ids are hashed from this text, so another normalisation would give existing settings new ids.
std::string normalised_text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).trimmed().toLower().toStdString();
}

// Writes the high half of each byte first, so the byte 0x3f gives "3f" and n bytes give 2n digits.
std::string hex(const unsigned char* data, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 0x0f];
    }
    return out;
}

// Adds the quotes without escaping anything inside the name, so callers must run
// _is_safe_identifier first.
std::string backquoted(std::string_view name) { return "`" + std::string(name) + "`"; }

}  // namespace

const std::set<std::string>& sync_actions() {
    static const std::set<std::string> actions{SYNC_ACTION_ADD, SYNC_ACTION_UPDATE, SYNC_ACTION_DELETE,
                                               SYNC_ACTION_ROLLBACK};
    return actions;
}

bool _is_safe_identifier(std::string_view name) {
    if (name.empty()) return false;
    const QString s = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    // Set once a letter or digit is seen. Underscores skip past it, so "repair_records" passes
    // while "__" ends with false.
    bool any = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == u'_') continue;
        // A letter outside the basic plane takes two UTF-16 units and has to be classified as one
        // code point; the extra step of i passes its second half. Half a pair on its own falls to
        // the next branch and is refused.
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            const char32_t ucs = QChar::surrogateToUcs4(c, s.at(i + 1));
            if (!QChar::isLetterOrNumber(ucs)) return false;
            ++i;
        } else if (!c.isLetterOrNumber()) {
            return false;
        }
        any = true;
    }
    return any;
}

bool _is_profile_sync_enabled() {
    try {
        return TenantManager().is_profile_sync_enabled();
    } catch (...) {
        return false;
    }
}

namespace {

thread_local int t_operation_depth = 0;
// Empty means not asked yet in this operation. It holds an answer only while the depth is above
// zero.
thread_local std::optional<bool> t_operation_sync;

// The answer of the operation under way, or a fresh one outside any.
bool sync_enabled_now() {
    // Outside a scope the answer is not stored, because no destructor would come to clear it.
    if (t_operation_depth == 0) return _is_profile_sync_enabled();
    if (!t_operation_sync) t_operation_sync = _is_profile_sync_enabled();
    return *t_operation_sync;
}

}  // namespace

SyncCheckScope::SyncCheckScope() {
    // Tests the depth before raising it, so only the outermost scope clears the answer and a
    // nested one keeps what was already asked.
    if (t_operation_depth++ == 0) t_operation_sync.reset();
}

SyncCheckScope::~SyncCheckScope() {
    if (--t_operation_depth == 0) t_operation_sync.reset();
}

bool is_sync_replay_mode() { return t_replay_mode; }

// Replay mode is tested first, so a replaying thread neither looks up the account nor fixes the
// operation's answer.
bool change_events_enabled() { return !is_sync_replay_mode() && sync_enabled_now(); }

// The old flag is saved before the body overwrites it. A scope with false inside one with true
// therefore gives back true when it ends.
SyncReplayScope::SyncReplayScope(bool enabled) : previous_(t_replay_mode) { t_replay_mode = enabled; }

SyncReplayScope::~SyncReplayScope() { t_replay_mode = previous_; }

std::string setting_record_id(std::string_view profile_id, std::string_view setting_key) {
    // "P1 " and " Theme" give the seed "p1:theme", so spelling differences in case or outer spaces
    // lead to the same id.
    const std::string seed = normalised_text(profile_id) + ":" + normalised_text(setting_key);
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(seed.data()), seed.size(), digest);
    const std::string h = hex(digest, SHA_DIGEST_LENGTH);
    // The digest has 40 hex digits. The cuts at 0, 8, 12, 16 and 20 use the first 32 and drop the
    // last 8; with four hyphens the id is 36 characters long.
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" +
           h.substr(20, 12);
}

Value sync_json_value(const Value& value) {
    switch (value.type()) {
        case Value::Type::DateTime: return value.as_datetime().iso('T');
        case Value::Type::Date: return value.as_date().iso();
        // Passed on as text, not as a number, so that "12.50" keeps its last zero and is not
        // rounded through a floating-point value.
        case Value::Type::Decimal: return value.as_decimal().text;
        case Value::Type::Bytes:
            // Lists and maps recurse into this function, so one bytes value at any depth refuses
            // the whole payload.
            throw InvalidValueError("Object of type bytes is not JSON serializable");
        case Value::Type::List: {
            List out;
            out.reserve(value.as_list().size());
            for (const auto& v : value.as_list()) out.push_back(sync_json_value(v));
            return out;
        }
        case Value::Type::Map: {
            Map out;
            for (const auto& [k, v] : value.as_map()) out.set(k, sync_json_value(v));
            return out;
        }
        default: return value;
    }
}

std::string sync_json_encode(const Value& value) { return json::dump(sync_json_value(value)); }

std::optional<Row> fetch_row_snapshot_by_id(BaseDBAdapter& db, std::string_view table_name,
                                            const std::optional<std::string>& record_id,
                                            const std::optional<std::string>& profile_id, Cursor* cursor) {
    if (!record_id || record_id->empty()) return std::nullopt;
    if (!_is_safe_identifier(table_name)) return std::nullopt;
    std::string sql = "SELECT * FROM " + backquoted(table_name);
    // The id comes first in both forms of the statement; the profile is appended only together
    // with its placeholder.
    Params params{*record_id};
    if (profile_id && !profile_id->empty()) {
        sql += " WHERE id = %s AND profile_id = %s LIMIT 1";
        params.emplace_back(*profile_id);
    } else {
        sql += " WHERE id = %s LIMIT 1";
    }
    // The caller's cursor sees what its own transaction has already written, so the moment of the
    // call decides whether this is the image before or after the change.
    if (cursor) {
        cursor->execute(sql, params);
        return cursor->fetchone();
    }
    return db.fetch_one(sql, params);
}

// Ids without a row in this profile are simply absent from the result, so a caller must look each
// one up and not count on equal sizes.
std::map<std::string, Row> fetch_rows_by_ids(BaseDBAdapter& db, std::string_view table_name,
                                             std::string_view profile_id,
                                             const std::vector<std::string>& record_ids, Cursor* cursor) {
    std::map<std::string, Row> out;
    if (record_ids.empty() || !_is_safe_identifier(table_name)) return out;
    // Blank and repeated ids are dropped: "a", "", "a", "b" leaves two ids and the list "IN (%s,
    // %s)".
    std::vector<std::string> ids;
    for (const auto& id : record_ids)
        if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    // Needed as well as the first check: a list of blanks only would otherwise produce "IN ()",
    // which MySQL rejects.
    if (ids.empty()) return out;

    std::string sql = "SELECT * FROM " + backquoted(table_name) + " WHERE profile_id = %s AND id IN (";
    Params params{std::string(profile_id)};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        sql += i ? ", %s" : "%s";
        params.emplace_back(ids[i]);
    }
    sql += ")";
    Rows rows;
    if (cursor) {
        cursor->execute(sql, params);
        rows = cursor->fetchall();
    } else {
        rows = db.fetch_all(sql, params);
    }
    for (auto& row : rows) {
        // The key is taken as text before the row is moved into the map.
        std::string id = row.get("id").to_text();
        if (!id.empty()) out.emplace(std::move(id), std::move(row));
    }
    return out;
}

std::vector<std::string> enqueue_sync_events(BaseDBAdapter& db, std::string_view table_name,
                                             std::string_view action_type, const std::vector<SyncEvent>& events,
                                             Cursor* cursor) {
    if (events.empty() || is_sync_replay_mode()) return {};
    if (!sync_enabled_now()) return {};
    if (!_is_safe_identifier(table_name)) return {};
    // " add " is accepted and stored as "ADD"; the set is compared with, and the queue receives,
    // the cleaned form.
    const std::string action = text::upper_ascii(text::strip(action_type));
    if (!sync_actions().contains(action)) return {};

    // Taken once, so that all events of the batch carry the same time.
    DateTime now = DateTime::now();
    now.microsecond = 0;  // the column keeps whole seconds
    std::string sql =
        "INSERT INTO local_sync_queue (transaction_uuid, table_name, action_type, record_id, payload_json, "
        "created_at) VALUES ";
    Params params;
    std::vector<std::string> ids;
    for (const SyncEvent& event : events) {
        const std::string tx =
            event.transaction_uuid && !event.transaction_uuid->empty() ? *event.transaction_uuid : new_uuid4();
        // Encoding runs before the statement is sent, so a payload that cannot be encoded throws
        // with no event of the batch written.
        const std::string payload_text = sync_json_encode(Value(event.payload));
        // An empty ids list marks the first group, which takes no comma. Three events give three
        // groups and 18 parameters, in the order of the column list above.
        sql += ids.empty() ? "(%s, %s, %s, %s, %s, %s)" : ", (%s, %s, %s, %s, %s, %s)";
        params.insert(params.end(),
                      {tx, std::string(table_name), action, event.record_id.value_or(""), payload_text, now});
        ids.push_back(tx);
    }
    if (cursor)
        cursor->execute(sql, params);
    else
        db.execute_non_query(sql, params);
    return ids;
}

std::optional<std::string> enqueue_sync_event(BaseDBAdapter& db, std::string_view table_name,
                                              std::string_view action_type,
                                              const std::optional<std::string>& record_id,
                                              const std::optional<Map>& payload, Cursor* cursor,
                                              const std::optional<std::string>& transaction_uuid) {
    const std::vector<std::string> ids = enqueue_sync_events(
        db, table_name, action_type, {SyncEvent{record_id, payload ? *payload : Map{}, transaction_uuid}}, cursor);
    // One event went in, so an empty list can only mean that it was skipped.
    if (ids.empty()) return std::nullopt;
    return ids.front();
}

Map row_event_payload(std::string_view profile_id, const std::optional<Row>& before_row,
                      const std::optional<Row>& after_row, const std::optional<Map>& meta) {
    Map payload;
    // The four keys are present in every payload. A missing image is null, as before is for a new
    // row, while a missing meta becomes an empty map.
    payload.set("profile_id", std::string(profile_id));
    payload.set("before", before_row ? Value(*before_row) : Value());
    payload.set("after", after_row ? Value(*after_row) : Value());
    payload.set("meta", meta ? Value(*meta) : Value(Map{}));
    return payload;
}

std::optional<std::string> queue_row_sync_event(BaseDBAdapter& db, std::string_view table_name,
                                                std::string_view profile_id, std::string_view action_type,
                                                const std::optional<std::string>& record_id,
                                                const std::optional<Row>& before_row,
                                                const std::optional<Row>& after_row, Cursor* cursor,
                                                const std::optional<std::string>& transaction_uuid,
                                                const std::optional<Map>& meta) {
    // The payload, with copies of both images, is built before the skip checks run; a writer with
    // many rows can ask change_events_enabled first.
    return enqueue_sync_event(db, table_name, action_type, record_id,
                              row_event_payload(profile_id, before_row, after_row, meta), cursor, transaction_uuid);
}

}  // namespace varnek::db
