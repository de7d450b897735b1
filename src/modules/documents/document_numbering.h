#pragma once
// Document numbers: the shop's prefix, the year and a running number joined
// by hyphens (DOC-2026-17). One counter per store profile and document kind
// lives in document_counters; it counts up by one on every draw for the
// life of the profile and is never reset (not at the turn of a year, not
// when the prefix changes). A number is spent once its draw commits,
// whatever becomes of the document, so numbers are unique and increasing
// but may have gaps.

#include <optional>
#include <string>
#include <string_view>

#include "core/db_adapters/base_db_adapter.h"

namespace varnek::db {
class DataManager;
}

namespace varnek::documents {

// The document kinds.
namespace DocType {
inline constexpr const char* INVOICE = "invoice";
inline constexpr const char* RECEIPT = "receipt";
}  // namespace DocType

bool is_doc_type(std::string_view doc_type);

// The prefix as printed: trimmed, "DOC" when nothing is left.
std::string clean_document_prefix(const std::string& prefix);

// Draws the next number of the profile and kind in one transaction of its
// own (so it must not run inside another scope of the same thread): the
// counter row is locked with SELECT ... FOR UPDATE, advanced (or inserted
// at 1) and its change event queued on the same cursor, so the event and
// the counter commit or roll back together. `year` is the local calendar
// year by default; it only labels the number.
//
// Throws InvalidValueError "profile_id is required" for an empty profile id
// and "Unsupported doc_type: <kind>" for another kind, before touching the
// database; database errors (a lock time-out, the duplicate key of two
// simultaneous first draws) pass unchanged after the rollback.
std::string get_next_document_no(db::BaseDBAdapter& db, const std::string& profile_id, const std::string& doc_type,
                                 const std::string& prefix, std::optional<int> year = std::nullopt);

// The same for a data context. The read-only all-branches context draws
// nothing: its refusal is the PermissionError of every write there.
std::string get_next_document_no(db::DataManager& data_manager, const std::string& doc_type,
                                 const std::string& prefix, std::optional<int> year = std::nullopt);

}  // namespace varnek::documents
