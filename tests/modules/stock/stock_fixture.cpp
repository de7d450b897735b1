/*
 * Puts depots and stock rows into the tables by plain SQL and reads them back the same way, so a
 * test can set up and check states without going through the managers it tests. The add functions
 * return the new id, which the tests use to find the row again. Rows are written under the
 * fixture's profile unless add_depot is given another.
 */
#include "stock_fixture.h"

#include <filesystem>

#include "core/db_mysql/random_id.h"
#include "core/json.h"
#include "modules/stock/row_values.h"
#include "support/test_env.h"

namespace varnek::stock::test {


std::string StockDbTest::add_depot(const std::string& name, bool deleted, const std::string& profile) {
    const std::string id = db::new_uuid4();
    db().execute("INSERT INTO depots (id, profile_id, name, is_deleted) VALUES (%s, %s, %s, %s)",
                 {id, profile.empty() ? profile_ : profile, name, deleted ? 1 : 0});
    return id;
}

std::string StockDbTest::add_row(const std::string& depot_id, const std::string& item, double quantity, double cost,
                                 const std::string& created, const std::string& barcode,
                                 const std::string& stock_type, double grams, bool deleted) {
    const std::string id = db::new_uuid4();
    db().execute(
        "INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, quantity, quantity_gr, "
        "purchase_price_base, unique_barcode, is_deleted, created_at) VALUES (%s, %s, %s, %s, %s, %s, %s, %s, %s, "
        "%s, %s)",
        {id, profile_, depot_id, stock_type, item, quantity, grams, cost, barcode, deleted ? 1 : 0, created});
    return id;
}

// Rows marked deleted are included. The id settles the order of rows created at the same time.
Rows StockDbTest::stock_rows(const std::string& item) {
    return rows("SELECT * FROM stock_items WHERE profile_id = %s AND item_type_name = %s ORDER BY created_at, id",
                {profile_, item});
}

double StockDbTest::quantity_of(const std::string& id) {
    auto row = db().fetch_one("SELECT quantity FROM stock_items WHERE id = %s", {id});
    // -1 tells a missing row from one that is there but emptied to 0.
    return row ? to_float(row->get("quantity")) : -1.0;
}

Rows StockDbTest::events(const std::string& table) {
    // The profile is looked up inside the JSON payload, so events of other profiles in the shared
    // queue stay out.
    std::string sql =
        "SELECT * FROM local_sync_queue WHERE JSON_VALUE(payload_json, '$.profile_id') = %s";
    db::Params params{profile_};
    if (!table.empty()) {
        sql += " AND table_name = %s";
        params.emplace_back(table);
    }
    Rows out = rows(sql + " ORDER BY id", params);
    // The parsed payload is added beside its text, so a test can index into it, as in
    // ["before"]["id"].
    for (auto& row : out) row.set("payload", json::parse(row.get("payload_json").to_text()));
    return out;
}

}  // namespace varnek::stock::test
