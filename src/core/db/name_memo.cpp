#include "core/db/name_memo.h"

#include <map>
#include <tuple>

namespace varnek::db {

namespace {

thread_local int t_memo_depth = 0;
thread_local std::map<std::tuple<std::string, std::string, std::string>, std::optional<std::string>> t_memo;

}  // namespace

NameMemo::NameMemo() { ++t_memo_depth; }

NameMemo::~NameMemo() {
    if (--t_memo_depth == 0) t_memo.clear();
}

std::optional<std::string> remembered_id(const std::string& kind, const std::string& profile_id,
                                         const std::string& name,
                                         const std::function<std::optional<std::string>()>& look_up) {
    if (t_memo_depth == 0) return look_up();
    auto key = std::make_tuple(kind, profile_id, name);
    if (auto it = t_memo.find(key); it != t_memo.end()) return it->second;
    std::optional<std::string> id = look_up();
    t_memo.emplace(std::move(key), id);
    return id;
}

}  // namespace varnek::db
