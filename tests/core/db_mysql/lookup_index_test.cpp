// The reads of growing tables that later components run (by profile,
// kind, barcode, account, person and date) each have an index to use.

#include <gtest/gtest.h>

#include "core/db_adapters/base_db_adapter.h"
#include "support/test_database.h"
#include "support/test_server.h"

namespace varnek::test {
namespace {

using db::Params;

// Asks the server for the plan of each read and looks only at the indexes it could use, not at the
// one it picked. The test inserts no rows, and on tables with next to no data the optimizer's own
// choice depends on size and says little about how the read behaves once the table has grown.
TEST(LookupIndexes, GrowingTableReadsCanUseAnIndex) {
    // The schema is made by the adapter's normal setup, so the indexes under test are the ones a
    // new installation gets.
    auto db = make_test_adapter(unique_schema("schema_lookup"));
    // The default for params lets an entry stop after the index name when its query has no
    // placeholder. An entry whose query contains %s must supply one value for each.
    struct Case { const char* query; const char* index; Params params = {}; };
    // Several reads may rely on one index: idx_stock_profile_type_barcode, for instance, is
    // expected for a page, a barcode list and a barcode prefix. Renaming or merging indexes
    // therefore means changing every entry that names them. The prefix search can use an index
    // because its pattern, HDR%, has its wildcard at the end; a leading wildcard would leave no
    // range to seek in.
    const Case cases[] = {
        {"SELECT * FROM stock_items WHERE profile_id = 'p' AND is_deleted = 0 AND stock_type = 'Product' "
         "LIMIT 20 OFFSET 20",
         "idx_stock_profile_type_barcode"},
        {"SELECT * FROM stock_items WHERE profile_id = 'p' AND depot_id = 'd' AND stock_type = 'Product' "
         "AND unique_barcode IN ('B1', 'B2')",
         "idx_stock_profile_type_barcode"},
        {"SELECT unique_barcode FROM stock_items WHERE profile_id = 'p' AND stock_type = 'Product' "
         "AND unique_barcode LIKE %s",
         "idx_stock_profile_type_barcode", {Value("HDR%")}},
        {"SELECT id FROM stock_items WHERE profile_id = 'p' AND depot_id = 'd' AND item_type_name = 'x' "
         "AND stock_type = 'Product' AND quantity > 0 AND is_deleted = 0 ORDER BY created_at ASC",
         "idx_unique_stock_kind"},
        // A page and its exact total, with the depot's name joined in.
        {"SELECT COUNT(*) FROM stock_items WHERE profile_id = 'p' AND is_deleted = 0 AND stock_type = 'Product'",
         "idx_stock_page"},
        {"SELECT `stock_items`.*, d.name FROM stock_items LEFT JOIN depots d ON d.id = `stock_items`.depot_id "
         "AND d.profile_id = 'p' AND d.is_deleted = 0 WHERE `stock_items`.profile_id = 'p' "
         "AND `stock_items`.is_deleted = 0 AND `stock_items`.stock_type = 'Product' AND `stock_items`.id > 'k' "
         "ORDER BY `stock_items`.id LIMIT 50",
         "idx_stock_page"},
        {"SELECT * FROM financial_transactions WHERE account_id = 'a' AND profile_id = 'p' AND is_deleted = 0 "
         "ORDER BY created_at DESC LIMIT 15",
         "idx_trans_account_profile_created"},
        // The stock report of one depot and the sales of a date range.
        {"SELECT * FROM stock_items WHERE profile_id = 'p' AND is_deleted = 0 AND stock_type = 'Product' "
         "AND depot_id IN ('d1', 'd2')",
         "idx_stock_depot_page"},
        {"SELECT * FROM sales WHERE profile_id = 'p' AND sale_date >= '2026-12-01' AND sale_date <= '2026-12-31' "
         "AND is_deleted = 0",
         "idx_sales_profile_date"},
        {"SELECT * FROM tax_applications WHERE profile_id = 'p' AND created_at >= '2026-12-01 00:00:00' "
         "AND created_at < '2027-01-01 00:00:00'",
         "idx_tax_app_profile_created"},
        // The stock page's list, its count and its movement log of one day.
        {"SELECT COUNT(*) FROM stock_items AS s WHERE s.profile_id IN ('p') AND s.stock_type = 'Scrap' "
         "AND s.is_deleted = 0 AND s.quantity > 0 AND s.depot_id IN ('d1', 'd2')",
         "idx_stock_list"},
        {"SELECT s.* FROM stock_items AS s WHERE s.profile_id IN ('p') AND s.stock_type = 'Scrap' "
         "AND s.is_deleted = 0 AND s.quantity > 0 ORDER BY s.item_type_name, s.depot_id, s.created_at, s.id LIMIT 50",
         "idx_stock_list"},
        {"SELECT * FROM stock_movements WHERE profile_id = 'p' AND item_type = 'Scrap' AND date >= '2026-01-01' "
         "AND date < '2026-01-02' ORDER BY date IS NULL, date DESC, created_at, id",
         "idx_moves_profile_type_date"},
        {"SELECT * FROM barcode_history WHERE profile_id = 'p' AND updated_at >= '2026-01-01'",
         "idx_barcode_history_profile_updated"},
        {"SELECT COUNT(*) FROM financial_transactions WHERE profile_id = 'p' AND is_deleted = 0", "idx_trans_page"},
        {"SELECT * FROM sales WHERE profile_id = 'p' AND is_deleted = 0 ORDER BY id LIMIT 50", "idx_sales_page"},
        {"SELECT COUNT(*) FROM debt_records WHERE profile_id = 'p' AND is_deleted = 0", "idx_debt_page"},
        {"SELECT * FROM barcode_history WHERE profile_id = 'p' AND barcode = 'B1'",
         "idx_barcode_history_profile_barcode"},
        {"SELECT * FROM financial_transactions WHERE account_id = 'a' AND profile_id = 'p' AND is_deleted = 0 "
         "AND transaction_date >= '2026-01-01' AND transaction_date <= '2026-01-31' "
         "ORDER BY transaction_date DESC, created_at DESC",
         "idx_trans_account_profile_date"},
        {"SELECT * FROM customer_history_events WHERE profile_id = 'p' AND person_full_name = 'Ali' "
         "AND event_date >= '2026-01-01' AND event_date <= '2026-01-31 23:59:59' "
         "ORDER BY event_date DESC, created_at DESC",
         "idx_hist_profile_person_date"},
        {"SELECT * FROM debt_records WHERE profile_id = 'p' AND person_full_name = 'Ali' AND is_paid = 0 "
         "AND is_deleted = 0",
         "idx_debt_profile_person"},
        {"SELECT * FROM debt_records WHERE profile_id = 'p' AND is_paid = 0 AND is_deleted = 0 "
         "AND due_date BETWEEN '2026-12-19' AND '2026-12-26'",
         "idx_debt_profile_unpaid_due"},
        {"SELECT * FROM scheduled_transactions WHERE status = 'Pending' AND profile_id = 'p' AND is_deleted = 0",
         "idx_st_profile_status"},
        {"SELECT * FROM local_sync_queue WHERE transaction_uuid = 'u'", "idx_local_sync_queue_tx_uuid"},
        {"SELECT full_name FROM persons WHERE profile_id = 'p' AND full_name = 'Ali' AND is_deleted = 0",
         "idx_persons_profile_name"},
        {"SELECT * FROM service_jobs WHERE profile_id = 'p' AND service_def_id = 'd' ORDER BY id",
         "idx_servjob_def_profile"},
        {"SELECT id FROM tax_applications WHERE profile_id = 'p' ORDER BY created_at DESC LIMIT 50",
         "idx_tax_app_profile_created"},
    };
    for (const Case& c : cases) {
        // The first operand has to be a std::string, since two character pointers cannot be added.
        // The parameters go along because EXPLAIN needs a complete statement, just as the read
        // itself does.
        const auto plan = db->fetch_all(std::string("EXPLAIN ") + c.query, c.params);
        // Stops the whole test here, because the next line reads the first row of the plan.
        ASSERT_FALSE(plan.empty()) << c.query;
        // The plan has one row per table read. In the join with depots the first row is that of
        // stock_items: it is the left side of a LEFT JOIN whose conditions on depots stand in the
        // ON clause, so it has to be read first.
        const std::string possible = plan[0].get("possible_keys").to_text();
        // possible_keys is a list separated by commas. Adding a comma to both sides makes the end
        // of the name count, also for the last entry: in "idx_a,idx_b_wide" a search for "idx_b,"
        // finds nothing, while a bare "idx_b" would match the longer name. A miss is reported and
        // the loop goes on, so one run shows every read that lacks its index.
        EXPECT_NE((possible + ",").find(std::string(c.index) + ","), std::string::npos)
            << c.query << "\n possible keys: " << possible;
    }
}

}  // namespace
}  // namespace varnek::test
