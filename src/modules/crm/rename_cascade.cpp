/*
 * Saves a person's form and, when the full name changed, rewrites that name in the tables that
 * store it. The save opens one transaction, keeps the stored name before the update replaces it,
 * and hands old and new name to the cascade on the same cursor. The cascade goes table by table:
 * lock, snapshot, update, snapshot again, then queue an event for each row that differs.
 */
#include "modules/crm/rename_cascade.h"

#include "core/db/change_capture.h"
#include "modules/crm/person_manager.h"

namespace varnek::crm {

const std::vector<NameColumn>& carried_name_columns() {
    static const std::vector<NameColumn> columns{
        {"debt_records", "person_full_name"},
        {"sales", "customer_full_name"},
        {"repair_records", "customer_full_name"},
        {"customer_history_events", "person_full_name"},
        {"scheduled_transactions", "person_full_name"},
    };
    return columns;
}

int carry_person_rename(db::BaseDBAdapter& db, db::Cursor& cursor, const std::string& profile_id,
                        const std::string& old_name, const std::string& new_name, const std::string& source) {
    int changed = 0;
    for (const NameColumn& nc : carried_name_columns()) {
        const std::string table = nc.table;
        const std::string column = nc.column;
        // The ids must be collected before the update, since the old name no longer finds the rows
        // afterwards. Identifiers cannot be bound as parameters, so table and column are joined
        // into the text from the fixed list above.
        cursor.execute("SELECT id FROM " + table + " WHERE " + column + "=%s AND profile_id=%s FOR UPDATE",
                       {old_name, profile_id});
        std::vector<std::string> ids;
        for (const Row& row : cursor.fetchall())
            if (!row.get("id").is_null()) ids.push_back(row.get("id").to_text());

        const auto before = db::fetch_rows_by_ids(db, table, profile_id, ids, &cursor);
        cursor.execute("UPDATE " + table + " SET " + column + "=%s WHERE " + column + "=%s AND profile_id=%s",
                       {new_name, old_name, profile_id});
        // Read on the same cursor, because the new name is not yet committed.
        const auto after = db::fetch_rows_by_ids(db, table, profile_id, ids, &cursor);

        for (const std::string& id : ids) {
            auto b = before.find(id);
            auto a = after.find(id);
            const std::optional<Row> before_row = b == before.end() ? std::nullopt : std::optional<Row>(b->second);
            const std::optional<Row> after_row = a == after.end() ? std::nullopt : std::optional<Row>(a->second);
            // A row can match without changing: renaming "ALI" to "Ali" also finds rows already
            // spelled "Ali" when the comparison ignores case. These queue no event and are not
            // counted.
            if (before_row == after_row) continue;
            db::queue_row_sync_event(db, table, profile_id, db::SYNC_ACTION_UPDATE, id, before_row, after_row,
                                     &cursor, std::nullopt, Map{{"source", source}});
            ++changed;
        }
    }
    return changed;
}

PersonSaveOutcome save_person_carrying_rename(PersonManager& persons, const std::string& id, const Map& values,
                                              const std::string& source) {
    PersonSaveOutcome outcome = PersonSaveOutcome::NotSaved;
    const std::string full_name = values.get("full_name").to_text();
    persons.db().transaction_scope([&](db::Cursor& cursor) {
        auto stored = persons.find_by_id(id, &cursor);
        if (!stored) return;
        const std::string stored_name = stored->text("full_name");
        if (!persons.update_item(id, values, &cursor)) {
            // False also when no column differs; that is a save with
            // nothing to write.
            bool same = true;
            // Values are compared as text, and an empty map counts as unchanged.
            for (const auto& [field, value] : values) same = same && stored->text(field) == value.to_text();
            outcome = same ? PersonSaveOutcome::Unchanged : PersonSaveOutcome::NotSaved;
            return;
        }
        // This comparison is exact, so a change of letter case alone is carried too.
        if (stored_name != full_name)
            carry_person_rename(persons.db(), cursor, persons.profile_id(), stored_name, full_name, source);
        outcome = PersonSaveOutcome::Saved;
    });
    return outcome;
}

}  // namespace varnek::crm
