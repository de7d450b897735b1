// The barcode history: row mapping, look-up, the three writers and the
// event times. The sold-barcode list lives in sold_barcodes.cpp.

#include "modules/stock/barcode_history_manager.h"

#include <algorithm>

#include "core/config/language.h"
#include "core/db/data_manager.h"
#include "core/db/records.h"
#include "core/db_mysql/random_id.h"
#include "core/json.h"
#include "core/text.h"
#include "modules/stock/row_values.h"

namespace varnek::stock {
namespace {

// Seconds are not kept, so two events within one minute carry the same time text and only their
// place in the list tells their order.
constexpr const char* kEventTimeForm = "%d.%m.%Y %H:%M";

// The manager whose write holds the history lock on this thread.
thread_local const BarcodeHistoryManager* t_locking = nullptr;

// Marks this thread as being inside a history write of one manager. The destructor restores the
// earlier mark instead of clearing it, also when an exception leaves the block, so an inner scope
// does not end an outer one.
class LockingScope {
public:
    explicit LockingScope(const BarcodeHistoryManager* owner) : saved_(t_locking) { t_locking = owner; }
    ~LockingScope() { t_locking = saved_; }
    LockingScope(const LockingScope&) = delete;
    LockingScope& operator=(const LockingScope&) = delete;

private:
    const BarcodeHistoryManager* saved_;
};

// Raised inside a write's own transaction when the history update failed,
// so that the transaction rolls back; the write then returns normally.
struct PassedOverUpdate {};

// Brings a database date-time into the same text form as the event times: 2024-03-05 14:07:59
// becomes "05.03.2024 14:07". A value that is already text passes unchanged.
std::string history_date(const Value& v) {
    if (v.is_null()) return "";
    if (v.is_datetime()) return v.as_datetime().format(kEventTimeForm);
    return v.to_text();
}

// Null, blank text, broken JSON and non-list JSON all give an empty list, so a damaged column
// never makes the whole row unreadable.
List movement_list(const Value& stored) {
    if (stored.is_null()) return {};
    Value decoded = stored;
    if (stored.is_string()) {
        if (text::strip(stored.as_string()).empty()) return {};
        try {
            decoded = json::parse(stored.as_string());
        } catch (const std::exception&) {
            return {};
        }
    }
    // Only a list is a movement list; nothing in the system writes another
    // JSON kind here.
    return decoded.is_list() ? decoded.as_list() : List{};
}

double required_number(const Value& v, const char* what) {
    // A bool is refused even where it would convert to 0 or 1, since it is no weight or price.
    if (auto n = to_optional_float(v); n && !v.is_bool()) return *n;
    // The literal is split after \xA7 because a hex escape takes in every hex digit that follows,
    // and the "e" of the next piece is one.
    throw InvalidValueError(std::string("Ge\xC3\xA7" "ersiz ") + what + ": " + v.to_text());
}

std::string trimmed_text(const Value& v) { return text::strip(v.to_text()); }

Map movement(std::initializer_list<Map::Entry> entries) { return Map(entries); }

}  // namespace

BarcodeHistoryManager::BarcodeHistoryManager(db::DataManager& data_manager)
    : BaseManager(data_manager, "barcode_history", db::records::BarcodeHistory()) {}

Map BarcodeHistoryManager::_custom_map_to_sql(const db::Record&, Map& sql_data, db::Cursor*) {
    // Without the field the column is not mentioned at all; with a value that is no list, an empty
    // list is stored.
    if (sql_data.contains("movements")) {
        Value moves = sql_data.get("movements");
        sql_data.erase("movements");
        sql_data.set("movements_json", moves.is_list() ? moves : Value(List{}));
    }
    return sql_data;
}

std::optional<db::Record> BarcodeHistoryManager::_custom_map_from_sql(const Row& row) {
    const std::string id = row_text(row, "id");
    return db::records::BarcodeHistory().make({
        {"barcode", row_text(row, "barcode")},
        {"product_type", row_text(row, "product_type")},
        {"gram", to_float(row.get("gram"))},
        {"karat", row_text(row, "karat")},
        {"buy_date", history_date(row.get("buy_date"))},
        {"buy_from", row_text(row, "buy_from")},
        {"buy_price", to_float(row.get("buy_price"))},
        {"buy_method", row_text(row, "buy_method")},
        {"is_sold", is_nonzero(row.get("is_sold"))},
        {"sell_date", history_date(row.get("sell_date"))},
        {"sell_to", row_text(row, "sell_to")},
        {"sell_price", to_float(row.get("sell_price"))},
        {"sell_method", row_text(row, "sell_method")},
        {"movements", movement_list(row.get("movements_json"))},
        {"id", id.empty() ? db::new_uuid4() : id},
        {"created_at", timestamp_text(row.get("created_at"))},
        {"updated_at", timestamp_text(row.get("updated_at"))},
        {"profile_id", row_text(row, "profile_id")},
    });
}

// Reads without a lock, so the row may change right after. Code that extends the movements must
// use `locked_history` instead.
std::optional<db::Record> BarcodeHistoryManager::get_history(const std::string& barcode, db::Cursor* cursor) {
    const std::string sql = "SELECT * FROM barcode_history WHERE profile_id = %s AND barcode = %s";
    auto row = read_one(db(), cursor, sql, {profile_id(), barcode});
    if (!row) return std::nullopt;
    return _map_sql_to_dataclass(*row);
}

// The lock lasts until the cursor's transaction ends, so the movement list read here is still the
// latest one when the extended list is written back.
std::optional<db::Record> BarcodeHistoryManager::locked_history(const std::string& barcode, db::Cursor& cursor) {
    auto row = read_one(db(), &cursor, "SELECT * FROM barcode_history WHERE profile_id = %s AND barcode = %s FOR UPDATE",
                        {profile_id(), barcode});
    if (!row) return std::nullopt;
    return _map_sql_to_dataclass(*row);
}

std::optional<db::Record> BarcodeHistoryManager::find_by_id(const std::string& item_id, db::Cursor* cursor) {
    // Reads without a cursor, or outside a write of this very manager, take the base's path. The
    // mark is compared by address, so a write through one manager does not make another instance
    // on the same thread lock rows.
    if (!cursor || t_locking != this) return BaseManager::find_by_id(item_id, cursor);
    // The update compares against the locked row, not an older snapshot
    // that the caller's transaction may have read earlier.
    auto row = read_one(db(), cursor, "SELECT * FROM barcode_history WHERE id = %s AND profile_id = %s FOR UPDATE",
                        {item_id, profile_id()});
    if (!row) return std::nullopt;
    return _map_sql_to_dataclass(*row);
}

// Runs `step` with the lock mark set and tells it who owns the transaction. With false, every
// error goes to the caller, whose transaction it is. With true, a failed update arrives as
// PassedOverUpdate, which leaves the transaction scope by exception and is swallowed here. Only
// that type is caught, so an invalid number or a failed insert still reaches the caller.
template <typename Step>
void BarcodeHistoryManager::write(db::Cursor* cursor, Step&& step) {
    if (cursor) {
        LockingScope lock(this);
        step(*cursor, false);
        return;
    }
    try {
        db().transaction_scope([&](db::Cursor& c) {
            LockingScope lock(this);
            step(c, true);
        });
    } catch (const PassedOverUpdate&) {
        // The update has logged its failure and its transaction rolled back.
    }
}

void BarcodeHistoryManager::update_history(db::Cursor& cursor, bool own_scope, const db::Record& row,
                                           const Map& changes) {
    // Stands outside the try block, so the refusal is not turned into PassedOverUpdate and reaches
    // the caller even when the write has its own transaction.
    if (data_manager().is_aggregate()) throw PermissionError(db::READ_ONLY_UPDATE_MESSAGE);
    const std::string id = row.text("id");
    bool updated = false;
    try {
        updated = update_item(id, changes, &cursor);
    } catch (const std::exception&) {
        if (own_scope) throw PassedOverUpdate{};
        throw;
    }
    // A false answer counts as a failure just like an exception. It cannot mean "nothing to
    // change" here, because each caller passes a movement list with one more entry than the stored
    // one.
    if (updated) return;
    if (own_scope) throw PassedOverUpdate{};
    throw DatabaseError("Barkod ge\xC3\xA7mi\xC5\x9Fi g\xC3\xBCncellenemedi: " + row.text("barcode"));
}

// Builds the record without writing it, so the same code serves a single insert in `register_buy`
// and the batch in `Intake`. The sale fields are not set and keep the record's defaults.
db::Record BarcodeHistoryManager::first_entry(const std::string& barcode, const std::string& p_type, const Value& gram,
                                              const std::string& karat, const std::string& source, const Value& price,
                                              const std::string& method) {
    // The time is taken once, so buy_date and the first movement cannot differ by a minute.
    const std::string now = _format_event_datetime(Value());
    const double grams = required_number(gram, "gram");
    const double paid = required_number(price, "fiyat");
    List moves{movement({{"date", now},
                         {"from", source},
                         {"to", config::get_default_depot_name()},
                         {"desc", "\xC4\xB0lk Giri\xC5\x9F (" + method + ")"},
                         {"user", "Sistem"}})};
    return db::records::BarcodeHistory().make({{"barcode", barcode},
                                               {"product_type", p_type},
                                               {"gram", grams},
                                               {"karat", karat},
                                               {"buy_date", now},
                                               {"buy_from", source},
                                               {"buy_price", paid},
                                               {"buy_method", method},
                                               {"movements", moves}});
}

void BarcodeHistoryManager::re_entry(db::Cursor& cursor, bool own_scope, const db::Record& existing,
                                     const std::string& source, const std::string& method) {
    const std::string now = _format_event_datetime(Value());
    // The list is copied, extended and written back whole, which is correct only because the
    // caller has read `existing` under the row lock.
    List moves = existing.get("movements").is_list() ? existing.get("movements").as_list() : List{};
    moves.push_back(movement({{"date", now},
                              {"from", source},
                              {"to", "Depo"},
                              {"desc", "Tekrar Giri\xC5\x9F (" + method + ")"},
                              {"user", "Sistem"}}));
    // Only these three fields change. Weight, price and seller of the first purchase stay, as do
    // the fields of the last sale, so is_sold and not sell_date tells whether the piece is in
    // stock.
    update_history(cursor, own_scope, existing, Map{{"is_sold", false}, {"buy_date", now}, {"movements", moves}});
}

void BarcodeHistoryManager::register_buy(const std::string& barcode, const std::string& p_type, const Value& gram,
                                         const std::string& karat, const std::string& source, const Value& price,
                                         const std::string& method, db::Cursor* cursor) {
    write(cursor, [&](db::Cursor& c, bool own_scope) {
        // New row or re-entry is decided on the locked read, in the same transaction as the write.
        // On the re-entry path product type, gram, karat and price are not used, so an invalid
        // number there raises nothing.
        if (auto existing = locked_history(barcode, c))
            re_entry(c, own_scope, *existing, source, method);
        else
            add_item(first_entry(barcode, p_type, gram, karat, source, price, method), &c);
    });
}

namespace {

// A key under which two barcodes the database could take for one (case,
// trailing blanks) are equal; none for a barcode outside printable ASCII,
// whose comparison only the database can make.
std::optional<std::string> comparison_key(const std::string& barcode) {
    // "AB12  " and "ab12" both give "ab12", while " ab12" keeps its leading blank and stays
    // different. A control character such as a tab also gives no key.
    std::string key;
    for (const char ch : barcode) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c > 0x7E) return std::nullopt;
        key += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    while (!key.empty() && key.back() == ' ') key.pop_back();
    return key;
}

}  // namespace

// Holds references, so the manager and the cursor must outlive it. Nothing is written on
// destruction: the caller must call `write` after the last `add`, or the kept new rows are lost.
BarcodeHistoryManager::Intake::Intake(BarcodeHistoryManager& history, db::Cursor& cursor)
    : history_(history), cursor_(cursor) {}

void BarcodeHistoryManager::Intake::add(const std::string& barcode, const std::string& p_type, const Value& gram,
                                        const std::string& karat, const std::string& source, const Value& price,
                                        const std::string& method) {
    // A barcode that may name a kept row is read only once that row is
    // written, so that it finds it as it would have.
    const auto key = comparison_key(barcode);
    // A missing key on either side counts as a possible match. This errs on the side of writing
    // early, which costs an extra INSERT but never misses a duplicate. For example, with "AB1"
    // kept, adding "ab1 " first writes the kept row, and the read below can then find it and make
    // a re-entry.
    const bool may_name_kept =
        !key || std::any_of(keys_.begin(), keys_.end(), [&](const auto& kept) { return !kept || *kept == *key; });
    if (may_name_kept) write();
    // Intake does not go through the manager's own `write`, so it sets the lock mark itself. The
    // false passed to `re_entry` makes a failed update raise to the caller, who owns the cursor.
    LockingScope lock(&history_);
    if (auto existing = history_.locked_history(barcode, cursor_)) {
        history_.re_entry(cursor_, false, *existing, source, method);
        return;
    }
    // If the gram or price is invalid this raises before either vector grows, so the records and
    // their keys stay paired.
    kept_.push_back(history_.first_entry(barcode, p_type, gram, karat, source, price, method));
    keys_.push_back(key);
}

void BarcodeHistoryManager::Intake::write() {
    if (kept_.empty()) return;
    LockingScope lock(&history_);
    history_.add_items(kept_, &cursor_);
    // Reached only when the insert succeeded; if it raises, the records and keys remain. Clearing
    // both also lets the same Intake take further pieces.
    kept_.clear();
    keys_.clear();
}

void BarcodeHistoryManager::register_sell(const std::string& barcode, const Value& target, const Value& price,
                                          const Value& method, db::Cursor* cursor, const Value& depot,
                                          const Value& sold_at, const std::string& user) {
    write(cursor, [&](db::Cursor& c, bool own_scope) {
        auto existing = locked_history(barcode, c);
        if (!existing) return;
        // A missing or unreadable sale time becomes the current time, so a sale is not refused for
        // its date.
        const std::string when = _format_event_datetime(sold_at);
        std::string source = trimmed_text(depot);
        if (source.empty()) source = "Depo";
        const std::string to = trimmed_text(target);
        const std::string how = trimmed_text(method);
        const double paid = to_float(price);
        List moves = existing->get("movements").is_list() ? existing->get("movements").as_list() : List{};
        // The sale is recorded twice: as a movement with its own keys for depot, target, method
        // and price, and in the row's sell fields. The fields hold only the latest sale, while the
        // movements keep the earlier ones after a re-entry.
        moves.push_back(movement({{"date", when},
                                  {"from", source},
                                  {"to", to},
                                  {"desc", "Sat\xC4\xB1\xC5\x9F/\xC3\x87\xC4\xB1k\xC4\xB1\xC5\x9F (" + how + ")"},
                                  {"user", user},
                                  {"event", "sell"},
                                  {"depot", source},
                                  {"target", to},
                                  {"method", how},
                                  {"price", paid}}));
        update_history(c, own_scope, *existing,
                       Map{{"is_sold", true},
                           {"sell_date", when},
                           {"sell_to", to},
                           {"sell_price", paid},
                           {"sell_method", how},
                           {"movements", moves}});
    });
}

void BarcodeHistoryManager::log_movement(const std::string& barcode, const std::string& from_loc,
                                         const std::string& to_loc, const std::string& desc, const std::string& user,
                                         db::Cursor* cursor) {
    write(cursor, [&](db::Cursor& c, bool own_scope) {
        auto existing = locked_history(barcode, c);
        if (!existing) return;
        List moves = existing->get("movements").is_list() ? existing->get("movements").as_list() : List{};
        moves.push_back(movement({{"date", _format_event_datetime(Value())},
                                  {"from", from_loc},
                                  {"to", to_loc},
                                  {"desc", desc},
                                  {"user", user}}));
        // Only the list changes; the sold mark and the buy and sell fields stay as they are, so a
        // transfer does not alter whether the piece is in stock.
        update_history(c, own_scope, *existing, Map{{"movements", moves}});
    });
}

std::optional<DateTime> BarcodeHistoryManager::_parse_event_datetime(const Value& value) {
    if (value.is_datetime()) return value.as_datetime();
    // Null, empty text and other falsy values mean that no time was given.
    if (!value.truthy()) return std::nullopt;
    const std::string t = text::strip(value.to_text());
    if (t.empty()) return std::nullopt;
    for (const char* form : {"%d.%m.%Y %H:%M:%S", "%d.%m.%Y %H:%M"})
        if (auto parsed = parse_with_format(t, form)) return parsed;
    // A bare date gets the current time of day instead of midnight: "05.03.2024" entered at
    // 14:07:30 becomes 05.03.2024 14:07:30.
    if (auto day = parse_with_format(t, "%d.%m.%Y")) {
        const DateTime now = DateTime::now();
        day->hour = now.hour;
        day->minute = now.minute;
        day->second = now.second;
        day->microsecond = 0;
        return day;
    }
    // ISO text is tried only when it carries a time, so "2024-03-05" alone gives none.
    if (t.find('T') != std::string::npos || t.find(':') != std::string::npos) {
        // The clock time is kept as written and not converted: "2024-03-05T14:07:00Z" and the same
        // text with "+03:00" both give 14:07. Removing the Z and resetting the offset leaves a
        // plain local time like the other forms.
        auto parsed = parse_iso_datetime(text::replace_all(t, "Z", ""));
        if (!parsed) return std::nullopt;
        parsed->utc_offset_minutes.reset();
        return parsed;
    }
    return std::nullopt;
}

std::string BarcodeHistoryManager::_format_event_datetime(const Value& value) {
    // The result is never empty: whatever cannot be parsed becomes the current time, and passing
    // null is how the writers ask for it.
    return _parse_event_datetime(value).value_or(DateTime::now()).format(kEventTimeForm);
}

}  // namespace varnek::stock
