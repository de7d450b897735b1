/*
 * Draws running document numbers from a counter row and joins each with a prefix and a year. The
 * data-context overload refuses a read-only aggregate context and then hands over to the adapter
 * overload, which checks its input, reads and advances the counter in one transaction and builds
 * the label after it. Prefix and year never reach the counter row, so they do not influence the
 * count.
 */
#include "modules/documents/document_numbering.h"

#include "core/datetime.h"
#include "core/db/change_capture.h"
#include "core/db/data_manager.h"
#include "core/db_mysql/random_id.h"
#include "core/errors.h"
#include "core/text.h"

namespace varnek::documents {
namespace {

constexpr const char* COUNTERS = "document_counters";

// A null counter counts as 0, so the draw after it gives 1. A value that is not an integer is read
// as a double and loses its fraction.
std::int64_t last_number(const Value& v) {
    if (v.is_null()) return 0;
    if (v.is_int()) return v.as_int();
    return static_cast<std::int64_t>(v.as_double());
}

}  // namespace

bool is_doc_type(std::string_view doc_type) { return doc_type == DocType::INVOICE || doc_type == DocType::RECEIPT; }

std::string clean_document_prefix(const std::string& prefix) {
    std::string out = text::strip(prefix);
    return out.empty() ? "DOC" : out;
}

std::string get_next_document_no(db::BaseDBAdapter& db, const std::string& profile_id, const std::string& doc_type,
                                 const std::string& prefix, std::optional<int> year) {
    if (profile_id.empty()) throw InvalidValueError("profile_id is required");
    if (!is_doc_type(doc_type)) throw InvalidValueError("Unsupported doc_type: " + doc_type);
    const std::string cleaned = clean_document_prefix(prefix);
    const int label_year = year ? *year : Date::today().year;

    const std::int64_t number = db.transaction([&](db::Cursor& cursor) -> std::int64_t {
        // The row lock makes a second draw for the same profile and kind wait until this one ends.
        // Without it two draws could both read 16 and both hand out 17.
        cursor.execute("SELECT id, last_no FROM document_counters WHERE profile_id=%s AND doc_type=%s FOR UPDATE",
                       {profile_id, doc_type});
        const auto row = cursor.fetchone();
        if (row) {
            const std::string id = row->get("id").to_text();
            const std::int64_t next = last_number(row->get("last_no")) + 1;
            // This snapshot must be read before the UPDATE, or the event would carry the new
            // number on both sides. The later one gets the same cursor, because the change is not
            // committed yet.
            const auto before = db::fetch_row_snapshot_by_id(db, COUNTERS, id, profile_id, &cursor);
            cursor.execute("UPDATE document_counters SET last_no=%s WHERE id=%s", {Value(next), id});
            const auto after = db::fetch_row_snapshot_by_id(db, COUNTERS, id, profile_id, &cursor);
            db::queue_row_sync_event(db, COUNTERS, profile_id, db::SYNC_ACTION_UPDATE, id, before, after, &cursor);
            return next;
        }
        // No row exists yet for this pair. The stored 1 is also the number handed out, so the next
        // draw finds 1 and gives 2. The event has no earlier state to carry.
        const std::string id = db::new_uuid4();
        cursor.execute("INSERT INTO document_counters (id, profile_id, doc_type, last_no) VALUES (%s, %s, %s, %s)",
                       {id, profile_id, doc_type, Value(1)});
        const auto after = db::fetch_row_snapshot_by_id(db, COUNTERS, id, profile_id, &cursor);
        db::queue_row_sync_event(db, COUNTERS, profile_id, db::SYNC_ACTION_ADD, id, std::nullopt, after, &cursor);
        return 1;
    });
    return cleaned + "-" + std::to_string(label_year) + "-" + std::to_string(number);
}

std::string get_next_document_no(db::DataManager& data_manager, const std::string& doc_type,
                                 const std::string& prefix, std::optional<int> year) {
    // The profile and the kind are checked first, as in any context.
    if (data_manager.is_aggregate() && !data_manager.profile_id().empty() && is_doc_type(doc_type))
        throw PermissionError(db::READ_ONLY_ADD_MESSAGE);
    return get_next_document_no(data_manager.db(), data_manager.profile_id(), doc_type, prefix, year);
}

}  // namespace varnek::documents
