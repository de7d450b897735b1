/*
 * Corrects or deletes one account line and, where its related id leads to a row of the same
 * person, that main row too. Both operations run in one transaction on one cursor: snapshot the
 * line, find the main row, write, then queue a change event built from the rows before and after.
 * The main row is found by trying a fixed list of tables in order and checking its owner. The
 * outcome is filled in inside the transaction's callback and tells the caller which of the two
 * rows changed.
 */
#include "modules/crm/history_edit.h"

#include <array>

#include "core/db/change_capture.h"
#include "core/db/data_manager.h"
#include "core/db_adapters/base_db_adapter.h"
#include "modules/crm/customer_history_manager.h"
#include "modules/crm/ledger_description.h"

namespace varnek::crm {
namespace {

// Used for snapshots and change events only; the SQL statements below spell the table name out
// themselves, so both have to change together.
constexpr const char* kLines = "customer_history_events";

// The extra data attached to a change event, naming the operation it came from.
Map meta(const char* source) { return Map{{"source", std::string(source)}}; }

// A null column reads as "", so a row without an owner does not match a person who has a name or
// an id.
std::string text_of(const Row& row, const char* column) {
    const Value& v = row.get(column);
    return v.is_null() ? std::string() : v.to_text();
}

// The person's id in the profile, "" when there is no such person.
std::string person_id(db::Cursor& cursor, const std::string& profile, const std::string& person) {
    cursor.execute("SELECT id FROM persons WHERE profile_id = %s AND full_name = %s LIMIT 1", {profile, person});
    const auto row = cursor.fetchone();
    return row ? text_of(*row, "id") : std::string();
}

// Whether the main row belongs to the line's person.
bool belongs_to(db::Cursor& cursor, const std::string& table, const Row& row, const std::string& profile,
                const std::string& person) {
    // Money rows hold the person's id instead of the name, so the name is looked up first. An
    // unknown person gives "", which is rejected explicitly; otherwise it would match a row whose
    // related_person_id is null.
    if (table == "financial_transactions") {
        const std::string id = person_id(cursor, profile, person);
        return !id.empty() && text_of(row, "related_person_id") == id;
    }
    if (table == "debt_records") return text_of(row, "person_full_name") == person;
    // Sales and repair records keep the name in this column. The comparison is exact, including
    // case and blanks.
    return text_of(row, "customer_full_name") == person;
}

// The row as it stood before the operation, together with its table; it serves as the old state in
// the change event.
struct MainRow {
    std::string table;
    Row before;
};

// The first of the tables holding a row with that id, when it is the
// person's; none when no table holds one or the row is someone else's.
template <std::size_t N>
std::optional<MainRow> main_row(db::BaseDBAdapter& db, db::Cursor& cursor, const std::array<const char*, N>& tables,
                                const std::string& related_id, const std::string& profile,
                                const std::string& person) {
    if (related_id.empty()) return std::nullopt;
    for (const char* table : tables) {
        auto row = db::fetch_row_snapshot_by_id(db, table, related_id, profile, &cursor);
        if (!row) continue;
        // The search ends at the first table that holds the id, even when the row is someone
        // else's. With the id in both of the first two tables and the first row foreign, the
        // second is not tried, so the order of the list matters.
        if (!belongs_to(cursor, table, *row, profile, person)) return std::nullopt;
        return MainRow{table, std::move(*row)};
    }
    return std::nullopt;
}

double number_of(const Value& v) { return safe_to_float(v, 0.0); }

}  // namespace

HistoryLineOutcome edit_history_line(db::DataManager& data, CustomerHistoryManager& history, const db::Record& line,
                                     const HistoryLineEdit& edit, const AccountScope& may_use_account) {
    db::BaseDBAdapter& db = data.db();
    const std::string profile = history.profile_id();
    const std::string id = line.text("id");
    const std::string person = line.text("person_full_name");
    // The line keeps the time of day, while the main row gets the date alone: 5 March 2024 14:30
    // becomes "2024-03-05 14:30:00" on the line and "2024-03-05" on the debt or money row.
    const std::string when = edit.event_date.format("%Y-%m-%d %H:%M:%S");
    const std::string day = edit.event_date.date.format("%Y-%m-%d");
    // Read from the record the caller passed in, not from the row fetched in the transaction. They
    // only decide which column receives the new amount; if both are above 0, the debt side wins.
    const double debt = number_of(line.get("debt_original"));
    const double credit = number_of(line.get("credit_original"));
    HistoryLineOutcome outcome;
    db.transaction_scope([&](db::Cursor& cursor) {
        // The old state has to be taken before the first UPDATE, and it also proves the line still
        // exists. The exception leaves the callback before anything is written.
        const auto before = db::fetch_row_snapshot_by_id(db, kLines, id, profile, &cursor);
        if (!before) throw NotFoundError("Kayıt veritabanında bulunamadı.");
        const auto main = main_row(db, cursor, std::array{"debt_records", "financial_transactions"},
                                   line.text("related_id"), profile, person);
        // Checked ahead of every write. An empty may_use_account means no restriction, and the
        // account is the one stored on the money row, not one from the edit.
        if (main && main->table == "financial_transactions" && may_use_account &&
            !may_use_account(text_of(main->before, "account_id")))
            throw HistoryEditRefused(HISTORY_EDIT_ACCOUNT_REFUSED);

        cursor.execute("UPDATE customer_history_events SET event_date = %s, description = %s, currency = %s "
                       "WHERE id = %s AND profile_id = %s",
                       {when, edit.description, edit.currency, id, profile});
        if (debt > 0)
            cursor.execute("UPDATE customer_history_events SET debt_original = %s WHERE id = %s AND profile_id = %s",
                           {edit.amount, id, profile});
        else if (credit > 0)
            cursor.execute("UPDATE customer_history_events SET credit_original = %s WHERE id = %s AND profile_id = %s",
                           {edit.amount, id, profile});
        const auto after = db::fetch_row_snapshot_by_id(db, kLines, id, profile, &cursor);
        db::queue_row_sync_event(db, kLines, profile, "UPDATE", id, before, after, &cursor, std::nullopt,
                                 meta("CRMManager._acc_tab_edit_record"));
        // Compares whole rows rather than affected row counts, so saving a line with its existing
        // values reports false.
        outcome.line_changed = before != after;
        // Leaves the callback only; the line's correction stands on its own when there is no main
        // row of this person.
        if (!main) return;

        const std::string main_id = line.text("related_id");
        // A goods line carries no amount: its record's value stays.
        const bool amounts = debt > 0 || credit > 0;
        if (main->table == "debt_records") {
            if (amounts)
                cursor.execute("UPDATE debt_records SET original_amount=%s, total_amount_base=%s, currency=%s, "
                               "description=%s, transaction_date=%s WHERE id=%s AND profile_id=%s",
                               {edit.amount, edit.amount, edit.currency, edit.description, day, main_id, profile});
            else
                cursor.execute("UPDATE debt_records SET description=%s, transaction_date=%s WHERE id=%s AND "
                               "profile_id=%s",
                               {edit.description, day, main_id, profile});
        } else if (amounts) {
            cursor.execute("UPDATE financial_transactions SET amount=%s, base_amount=%s, currency=%s, "
                           "description=%s, transaction_date=%s WHERE id=%s AND profile_id=%s",
                           {edit.amount, edit.amount, edit.currency, edit.description, day, main_id, profile});
        } else {
            cursor.execute("UPDATE financial_transactions SET description=%s, transaction_date=%s WHERE id=%s AND "
                           "profile_id=%s",
                           {edit.description, day, main_id, profile});
        }
        const auto main_after = db::fetch_row_snapshot_by_id(db, main->table, main_id, profile, &cursor);
        // Here an event is queued only for a real difference. Wrapping the old row in an optional
        // lets a row that is gone afterwards count as a difference too.
        if (main_after != std::optional<Row>(main->before)) {
            db::queue_row_sync_event(db, main->table, profile, "UPDATE", main_id, main->before, main_after, &cursor,
                                     std::nullopt, meta("CRMManager._acc_tab_edit_record"));
            outcome.main_table = main->table;
        }
    });
    return outcome;
}

HistoryLineOutcome delete_history_line(db::DataManager& data, CustomerHistoryManager& history,
                                       const db::Record& line) {
    db::BaseDBAdapter& db = data.db();
    const std::string profile = history.profile_id();
    const std::string id = line.text("id");
    HistoryLineOutcome outcome;
    db.transaction_scope([&](db::Cursor& cursor) {
        // Must precede the DELETE, since the change event carries the old row and there is nothing
        // left to read afterwards. A deletion has no new state, hence the nullopt in its place.
        const auto before = db::fetch_row_snapshot_by_id(db, kLines, id, profile, &cursor);
        cursor.execute("DELETE FROM customer_history_events WHERE id = %s AND profile_id = %s", {id, profile});
        // A line that is already gone queues no event and leaves line_changed false, but its main
        // row is still looked up and deleted below.
        if (cursor.rowcount() > 0) {
            db::queue_row_sync_event(db, kLines, profile, "DELETE", id, before, std::nullopt, &cursor, std::nullopt,
                                     meta("CRMManager._acc_tab_delete_record"));
            outcome.line_changed = true;
        }
        const std::string main_id = line.text("related_id");
        // Money rows are tried first here, whereas an edit tries debt records first and does not
        // look at sales or repairs at all.
        const auto main =
            main_row(db, cursor, std::array{"financial_transactions", "debt_records", "sales", "repair_records"},
                     main_id, profile, line.text("person_full_name"));
        if (!main) return;
        // The table name comes from the fixed list above.
        cursor.execute("DELETE FROM " + main->table + " WHERE id = %s AND profile_id = %s", {main_id, profile});
        if (cursor.rowcount() > 0) {
            db::queue_row_sync_event(db, main->table, profile, "DELETE", main_id, main->before, std::nullopt, &cursor,
                                     std::nullopt, meta("CRMManager._acc_tab_delete_record"));
            outcome.main_table = main->table;
        }
    });
    return outcome;
}

}  // namespace varnek::crm
