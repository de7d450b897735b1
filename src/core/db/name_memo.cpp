/*
 * Keeps a per-thread table of name-to-id answers for as long as at least one NameMemo is alive on
 * the thread. remember_ids fills it in bulk with one statement, and remembered_id reads it or adds
 * a single answer; both build the same key from kind, profile and name. A name that was not found
 * is stored too, as nullopt.
 */
#include "core/db/name_memo.h"

#include <map>
#include <string_view>
#include <tuple>

namespace varnek::db {

namespace {

thread_local int t_memo_depth = 0;
thread_local std::map<std::tuple<std::string, std::string, std::string>, std::optional<std::string>> t_memo;

}  // namespace

NameMemo::NameMemo() { ++t_memo_depth; }

NameMemo::~NameMemo() {
    // With two nested scopes the depth goes 2, 1, 0, and the answers survive until that last step.
    if (--t_memo_depth == 0) t_memo.clear();
}

std::optional<std::string> remembered_id(const std::string& kind, const std::string& profile_id,
                                         const std::string& name,
                                         const std::function<std::optional<std::string>()>& look_up) {
    if (t_memo_depth == 0) return look_up();
    auto key = std::make_tuple(kind, profile_id, name);
    if (auto it = t_memo.find(key); it != t_memo.end()) return it->second;
    std::optional<std::string> id = look_up();
    // Reached only if look_up did not throw, so a failed query leaves no answer behind.
    t_memo.emplace(std::move(key), id);
    return id;
}

std::optional<std::string> id_of_row(const std::optional<Row>& row) {
    if (!row || row->get("id").is_null()) return std::nullopt;
    return row->get("id").to_text();
}

void remember_ids(Cursor& cursor, const std::vector<NameLookup>& lookups) {
    if (t_memo_depth == 0) return;
    std::vector<const NameLookup*> asked;
    std::string sql = "SELECT ";
    Params params;
    for (const NameLookup& lookup : lookups) {
        auto key = std::make_tuple(lookup.kind, lookup.profile_id, lookup.name);
        if (t_memo.contains(key)) continue;
        bool twice = false;
        for (const NameLookup* other : asked)
            twice = twice || std::make_tuple(other->kind, other->profile_id, other->name) == key;
        if (twice) continue;
        // Columns are numbered by position in `asked`, not in `lookups`: if the second of three is
        // already known, the first and third become n0 and n1. The result loop depends on this
        // numbering.
        sql += std::string(asked.empty() ? "" : ", ") + "(" + lookup.sql + ") AS `n" + std::to_string(asked.size()) + "`";
        // Appended in the order of the subqueries, since the placeholders are matched by position.
        params.insert(params.end(), lookup.params.begin(), lookup.params.end());
        asked.push_back(&lookup);
    }
    if (asked.empty()) return;
    cursor.execute(sql, params);
    const std::optional<Row> row = cursor.fetchone();
    for (std::size_t i = 0; i < asked.size(); ++i) {
        const Value& id = row ? row->get("n" + std::to_string(i)) : Value();
        t_memo.emplace(std::make_tuple(asked[i]->kind, asked[i]->profile_id, asked[i]->name),
                       id.is_null() ? std::nullopt : std::optional<std::string>(id.to_text()));
    }
}

}  // namespace varnek::db
