/*
 * Carries out the database reads, change events and text clean-up that the user repository builds
 * on. Given a cursor, a read or an event runs on it and belongs to the caller's transaction; with
 * a null cursor it goes through the adapter instead. A ChangeEvent is unpacked here into the
 * arguments of the synchronisation queue, with its source placed in the meta map.
 */
#include "core/auth/auth_internal.h"

#include <QString>
#include <QUuid>

#include "core/text.h"

namespace varnek::auth::detail {

const Logger& auth_logger() {
    static const Logger logger = get_logger("core.auth");
    return logger;
}

std::string new_uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

// QString::toLower ignores the system locale, so "ADMIN " becomes "admin" on a Turkish system too,
// with a dotted i.
std::string fold(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).trimmed().toLower().toStdString();
}

Rows query_rows(db::BaseDBAdapter& db, db::Cursor* cursor, std::string_view sql, const db::Params& params) {
    if (!cursor) return db.fetch_all(sql, params);
    cursor->execute(sql, params);
    return cursor->fetchall();
}

std::optional<Row> query_row(db::BaseDBAdapter& db, db::Cursor* cursor, std::string_view sql,
                             const db::Params& params) {
    if (!cursor) return db.fetch_one(sql, params);
    cursor->execute(sql, params);
    return cursor->fetchone();
}

void queue_change(db::BaseDBAdapter& db, db::Cursor* cursor, const ChangeEvent& event) {
    Map meta{{"source", event.meta_source}};
    for (const auto& [key, value] : event.meta_extra) meta.set(key, value);
    db::queue_row_sync_event(db, event.table_name, event.profile_id, event.action_type, event.record_id,
                             event.before_row, event.after_row, cursor, event.transaction_uuid, meta);
}

std::string setting_record_id(const std::string& owner_id, const std::string& key) {
    return db::setting_record_id(owner_id, key);
}

std::optional<Row> user_snapshot(db::BaseDBAdapter& db, db::Cursor& cursor, const std::string& user_id,
                                 const std::string& profile_id) {
    return db::fetch_row_snapshot_by_id(db, "users", user_id, profile_id, &cursor);
}

std::string redacted_message(const std::exception& e, std::initializer_list<std::string_view> secrets) {
    std::string message = e.what();
    for (auto secret : secrets) {
        // Secrets are replaced in list order, so one that contains another must come first: with
        // "ab" before "abc", the text "abc" ends as "***c".
        if (!secret.empty()) message = text::replace_all(std::move(message), secret, "***");
    }
    return message;
}

}  // namespace varnek::auth::detail
