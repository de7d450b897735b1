// Barcoded pieces: their removal by barcode and the numbering of a
// barcode header's series.

#include <charconv>

#include "core/config/app_config.h"
#include "core/db/change_capture.h"
#include "core/db/data_manager.h"
#include "core/text.h"
#include "modules/stock/stock_errors.h"
#include "modules/stock/stock_manager.h"

namespace varnek::stock {
namespace {

constexpr const char* kLogPrefix = "Barkod silme hatas\xC4\xB1: ";

// Every batch carries the empty barcode, so an empty element would take
// the depot's unbarcoded batches along with the pieces.
void refuse_blank_barcodes(const std::vector<std::string>& barcodes) {
    for (const auto& b : barcodes)
        if (text::strip(b).empty()) throw InvalidValueError("Barkod listesinde bo\xC5\x9F barkod var.");
}

// The number after the last "/" of a series barcode, when it is all digits.
std::optional<unsigned long long> series_number(const std::string& barcode) {
    // Taking the last slash allows a header that contains slashes itself: "A/B/012" gives 12.
    const auto slash = barcode.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    const std::string_view last = std::string_view(barcode).substr(slash + 1);
    if (last.empty()) return std::nullopt;
    for (char c : last)
        if (c < '0' || c > '9') return std::nullopt;
    unsigned long long n = 0;
    auto [end, ec] = std::from_chars(last.data(), last.data() + last.size(), n);
    // Digits too many for the type make from_chars fail, and the barcode then counts as having no
    // series number.
    if (ec != std::errc() || end != last.data() + last.size()) return std::nullopt;
    return n;
}

std::string padded(unsigned long long n) {
    std::string digits = std::to_string(n);
    // Pads to three digits and never cuts: 7 becomes "007" and 1234 stays as it is. Without the
    // size test the unsigned subtraction would wrap around for longer numbers.
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return digits;
}

}  // namespace

bool StockManager::remove_stock_by_barcodes(const std::vector<std::string>& barcodes, const std::string& depot_name,
                                            db::Cursor* cursor) {
    // An empty list would produce "IN ()", which the database does not accept.
    if (barcodes.empty()) return false;
    try {
        refuse_blank_barcodes(barcodes);
    } catch (const std::exception& e) {
        config::logger().error(kLogPrefix + std::string(e.what()));
        throw;
    }
    auto depot_id = depot_id_of(depot_name, cursor);
    if (!depot_id) {
        // Without a cursor an unknown depot is a plain false. With one it throws, so that the
        // caller's transaction does not carry on as if the pieces had been removed.
        if (!cursor) return false;
        const std::string message = "Depo bulunamad\xC4\xB1: " + depot_name;
        config::logger().error(kLogPrefix + message);
        throw NotFoundError(message);
    }

    std::string marks;
    // The order follows the WHERE text below: profile, depot and kind, then one parameter per
    // barcode.
    db::Params params{profile_id(), *depot_id, _stock_type_value()};
    for (std::size_t i = 0; i < barcodes.size(); ++i) {
        marks += i ? ", %s" : "%s";
        params.emplace_back(barcodes[i]);
    }
    const std::string where =
        " WHERE profile_id = %s AND depot_id = %s AND stock_type = %s AND unique_barcode IN (" + marks + ")";
    try {
        run_on(cursor, [&](db::Cursor& c) {
            if (is_aggregate()) throw PermissionError(db::READ_ONLY_DELETE_MESSAGE);
            // The rows are read before the delete because the change events need their contents.
            // FOR UPDATE locks them, so they cannot change between the two statements.
            c.execute("SELECT * FROM stock_items" + where + " FOR UPDATE", params);
            const Rows rows = c.fetchall();
            c.execute("DELETE FROM stock_items" + where, params);
            // A negative row count is taken as nothing deleted.
            const std::int64_t deleted = std::max<std::int64_t>(c.rowcount(), 0);
            // The comparison is with the length of the list, so a barcode given twice counts
            // twice: two copies of "A/001" with one stored row ask for 2, delete 1 and throw.
            if (deleted < static_cast<std::int64_t>(barcodes.size()))
                throw InsufficientStockError("Barkod stok d\xC3\xBC\xC5\x9F\xC3\xBCm\xC3\xBC eksik: istenen=" +
                                             std::to_string(barcodes.size()) + ", d\xC3\xBC\xC5\x9F" "en=" +
                                             std::to_string(deleted));
            // Queued only after the count has passed, so a short removal leaves no delete events.
            _queue_deleted_rows(c, rows);
        });
    } catch (const std::exception& e) {
        config::logger().error(kLogPrefix + std::string(e.what()));
        throw;
    }
    return true;
}

// Each event carries the deleted row as its earlier state and nothing as its later one. A row
// without an id is skipped, since the event identifies its row by id.
void StockManager::_queue_deleted_rows(db::Cursor& cur, const Rows& deleted_rows) {
    for (const auto& row : deleted_rows) {
        const std::string id = row.get("id").to_text();
        if (id.empty()) continue;
        db::queue_row_sync_event(db(), "stock_items", profile_id(), db::SYNC_ACTION_DELETE, id, row, std::nullopt,
                                 &cur, std::nullopt, Map{{"source", "StockManager.remove_stock_by_barcodes"}});
    }
}

std::vector<std::string> StockManager::generate_bulk_barcodes(const std::string& main_barcode_prefix,
                                                              long long quantity) {
    // The header is not escaped for LIKE: a "%" or "_" in it matches as the
    // pattern character it is, as the stored series always have.
    const Rows rows = db().fetch_all(
        "SELECT unique_barcode FROM stock_items WHERE profile_id = %s AND stock_type = %s AND unique_barcode LIKE %s",
        {profile_id(), _stock_type_value(), main_barcode_prefix + "/%"});
    // Numbering goes on from the highest stored number, in whichever depot it is, and does not
    // fill gaps: with "A/001" and "A/007" stored, a quantity of 2 gives "A/008" and "A/009". With
    // none stored it begins at "001".
    unsigned long long highest = 0;
    for (const auto& row : rows)
        if (auto n = series_number(row.get("unique_barcode").to_text()); n && *n > highest) highest = *n;
    std::vector<std::string> out;
    // A quantity of zero or less gives an empty list. The numbers are not reserved, so a second
    // call made before they are stored returns the same ones.
    for (long long i = 1; i <= quantity; ++i)
        out.push_back(main_barcode_prefix + "/" + padded(highest + static_cast<unsigned long long>(i)));
    return out;
}

}  // namespace varnek::stock
