// One stock posting on a person's account, a sale of 3 barcoded pieces
// against 2 consideration items in money, through the posting service,
// against the same rows written by one plain SQL transaction on the same
// connection settings: a debt record, the 3 pieces out of stock with their
// barcode history marked sold, one movement-log row, 2 money rows and the
// ledger line. On a private MariaDB server started for the run; the pieces
// of each round are laid in beforehand and not timed.
//
// Prints the median time of both and their ratio: what the service's
// checks, reads and record mapping cost over the bare writes.
//
// Run: build with -DVARNEK_BUILD_BENCH=ON, then ./bench/posting_bench

#include <cstdio>
#include <string>
#include <vector>

#include "bench_server.h"
#include "core/db/data_manager.h"
#include "core/db_adapters/mysql_adapter.h"
#include "core/db_mysql/random_id.h"
#include "modules/cash/currency_manager.h"
#include "modules/cash/financial_transaction_manager.h"
#include "modules/crm/customer_history_manager.h"
#include "modules/crm/debt_manager.h"
#include "modules/crm/person_manager.h"
#include "modules/crm/posting_service.h"
#include "modules/stock/barcode_history_manager.h"
#include "modules/stock/depot_manager.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_manager.h"
#include "modules/stock/stock_movement_manager.h"

namespace {

using namespace varnek;

// Sets the posting service against hand-written SQL that books the same sale. lay_pieces puts
// fresh barcoded pieces in stock, and plain_posting or the `post` lambda in main then sells them,
// so each call needs codes that have not been sold yet. main first prints the change in row counts
// after one service posting, then the statements each side sends, runs both sides untimed to warm
// up, and finally times them in turn. Both sides share one connection, profile, depot and cash
// account through Shop.
constexpr int kRounds = 300;
// plain_posting has this number written into its SQL: quantity 3 and a total of 27000, which is 3
// pieces at 9000. Change them together, or the two sides no longer book the same sale.
constexpr int kPieces = 3;
const std::string kPerson = "Ayşe Kaya";

// Holds a reference to the adapter, which must outlive it. The three ids are made before their
// rows exist and are then used by both sides of the comparison.
struct Shop {
    db::BaseDBAdapter& db;
    std::string profile, depot_id, account_id;
};

// Three pieces in stock with their purchase history, as the shop bought
// them; `tag` keeps the codes of each round and each side apart.
std::vector<std::string> lay_pieces(const Shop& shop, const std::string& tag) {
    std::vector<std::string> codes;
    for (int i = 0; i < kPieces; ++i) {
        // Round 12 of the service side gives S12-0, S12-1 and S12-2. The history rows of sold
        // pieces stay in the table, so a tag used twice would meet them again.
        const std::string code = tag + "-" + std::to_string(i);
        shop.db.execute(
            "INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, quantity, quantity_gr, "
            "purchase_price_base, unique_barcode, is_deleted) VALUES (%s, %s, %s, 'Product', 'Bilezik', 1, 10.5, "
            "1500, %s, 0)",
            {db::new_uuid4(), shop.profile, shop.depot_id, code});
        // The barcode is what ties this row to the stock row above; the two ids are unrelated.
        shop.db.execute(
            "INSERT INTO barcode_history (id, profile_id, barcode, product_type, gram, karat, buy_date, buy_from, "
            "buy_price, buy_method, is_sold, movements_json) VALUES (%s, %s, %s, 'Bilezik', 10.5, '22', NOW(), "
            "'Toptancı', 1500, 'Alış', 0, '[]')",
            {db::new_uuid4(), shop.profile, code});
        codes.push_back(code);
    }
    return codes;
}

// The same rows as the posting, written by plain statements in one
// transaction.
void plain_posting(const Shop& shop, const std::vector<std::string>& codes) {
    shop.db.transaction_scope([&](db::Cursor& c) {
        // Made before the first insert because the ledger line at the end stores it as related_id,
        // which links that line to the debt.
        const std::string debt_id = db::new_uuid4();
        c.execute(
            "INSERT INTO debt_records (id, profile_id, person_full_name, record_type, transaction_date, "
            "debt_category, original_amount, currency, total_amount_base, product_name, product_quantity, "
            "description, status, is_paid, paid_amount_base, paid_quantity, is_deleted) VALUES (%s, %s, %s, "
            "'Receivable', CURDATE(), 'Cash', 27000, 'TRY', 27000, 'Bilezik', 3, '(Bilezik)', 'Active', 0, 0, 0, 0)",
            {debt_id, shop.profile, kPerson});
        for (const std::string& code : codes) {
            // The stock row is really deleted, not flagged, while the piece's history row stays
            // and is marked sold. With three pieces this loop sends six statements.
            c.execute("DELETE FROM stock_items WHERE profile_id = %s AND depot_id = %s AND stock_type = 'Product' AND "
                      "unique_barcode = %s",
                      {shop.profile, shop.depot_id, code});
            c.execute("UPDATE barcode_history SET is_sold = 1, sell_date = NOW(), sell_to = %s, sell_price = 9000, "
                      "sell_method = 'Cari Satış' WHERE profile_id = %s AND barcode = %s",
                      {kPerson, shop.profile, code});
        }
        c.execute("INSERT INTO stock_movements (id, profile_id, date, item_type, product_name, operation_type, "
                  "quantity, source, destination, description, user) VALUES (%s, %s, NOW(), 'Product', 'Bilezik', "
                  "'Satış', 3, 'Merkez', %s, '', 'Yönetici')",
                  {db::new_uuid4(), shop.profile, kPerson});
        // The plain side looks up no exchange rate: the one amount fills both amount and
        // base_amount.
        for (const auto& [currency, amount] : {std::pair{"TRY", 5000.0}, std::pair{"USD", 100.0}})
            c.execute("INSERT INTO financial_transactions (id, profile_id, account_id, transaction_date, "
                      "transaction_type, amount, currency, base_amount, description, is_deleted) VALUES (%s, %s, %s, "
                      "CURDATE(), 'Income', %s, %s, %s, %s, 0)",
                      {db::new_uuid4(), shop.profile, shop.account_id, amount, currency, amount,
                       "Bedelli işlem karşılığı (ProductPaidOut) - " + kPerson});
        c.execute("INSERT INTO customer_history_events (id, profile_id, person_full_name, event_date, event_type, "
                  "description, debt_original, credit_original, currency, transaction_amount, related_id) VALUES "
                  "(%s, %s, %s, NOW(), 'Bedelli Altın Çıkışı', %s, 27000, 0, 'TRY', 27000, %s)",
                  {db::new_uuid4(), shop.profile, kPerson, "{\"mode\": \"ProductPaidOut\"}", debt_id});
    });
}

// The statements the server has run so far (all sessions).
long long statements_run(db::BaseDBAdapter& db) {
    // Questions is a running total for the whole server, so just the difference between two calls
    // means something. This query counts itself, and a missing row or value reads as 0.
    const auto row = db.fetch_one("SHOW GLOBAL STATUS LIKE 'Questions'");
    return row ? static_cast<long long>(row->get("Value").to_number().value_or(0)) : 0;
}

// Rows flagged as deleted are counted too, as there is no filter on is_deleted. The table name is
// joined into the SQL and so must be a fixed name from the code; the profile is bound as a
// parameter.
long long rows_of(db::BaseDBAdapter& db, const std::string& table, const std::string& profile) {
    return static_cast<long long>(
        db.fetch_all("SELECT id FROM " + table + " WHERE profile_id = %s", {profile}).size());
}

}  // namespace

int main() {
    // With the value 2 the log is written at each commit but flushed to disk about once a second,
    // so the times of both sides hold little waiting for the disk.
    bench::PrivateServer server("posting-bench", {"--innodb-buffer-pool-size=256M", "--skip-log-bin",
                                                  "--innodb-flush-log-at-trx-commit=2", "--local-infile=0"});
    int status = 0;
    try {
        Map settings = server.start();
        settings.set("database", "Varnk");
        db::MySQLAdapter db(settings, "bench_posting");
        db.connect();
        // The ids go in by position: profile, depot, account. The profile's row is inserted first,
        // since the rows after it carry its id.
        Shop shop{db, db::new_uuid4(), db::new_uuid4(), db::new_uuid4()};
        db.execute("INSERT INTO profiles (id, name) VALUES (%s, 'Bench')", {shop.profile});
        db.execute("INSERT INTO depots (id, profile_id, name) VALUES (%s, %s, 'Merkez')", {shop.depot_id, shop.profile});
        db.execute("INSERT INTO financial_accounts (id, profile_id, name, type) VALUES (%s, %s, 'Kasa', 'cash')",
                   {shop.account_id, shop.profile});
        db.execute("INSERT INTO persons (id, profile_id, full_name, phone_number, address, notes, is_deleted) "
                   "VALUES (%s, %s, %s, '', '', '', 0)",
                   {db::new_uuid4(), shop.profile, kPerson});

        // The managers are declared before the service that is given them, so they are destroyed
        // after it.
        db::DataManager dm(shop.profile, &db);
        crm::CustomerHistoryManager history(dm);
        crm::DebtManager debts(dm);
        crm::PersonManager persons(dm);
        stock::StockManager product_stock(dm, "Product"), ziynet_stock(dm, "Ziynet"), scrap_stock(dm, "Scrap");
        stock::ProductDefinitionManager products(dm, "Product");
        stock::DepotManager depots(dm);
        stock::BarcodeHistoryManager barcode_history(dm);
        stock::StockMovementManager movements(dm);
        cash::CurrencyManager currency(nullptr);
        // The account id that keys this ledger also stands in the user's list below and in the
        // money rows of plain_posting, so both sides book to the same account.
        cash::AccountLedgers cash_ledgers{{shop.account_id, std::make_shared<cash::FinancialTransactionManager>(
                                                        dm, "cash_transactions_" + shop.account_id)}};
        cash::AccountLedgers card_ledgers;
        crm::PostingService service(
            crm::PostingBooks{dm, history, debts, persons, product_stock, ziynet_stock, scrap_stock, products, depots,
                              barcode_history, movements, currency, cash_ledgers, card_ledgers},
            crm::PostingUser{Map{{"role", "admin"}, {"name", "Yönetici"}}, {shop.account_id}, {}},
            config::SafeLangDict());

        const auto post = [&](const std::vector<std::string>& codes) {
            List pieces;
            for (const std::string& code : codes) pieces.push_back(Map{{"barcode", code}, {"gram", 10.5}, {"karat", "22"}});
            // These figures mirror plain_posting: 9000 is the price of one piece, and 5000 TRY and
            // 100 USD are the two consideration items. The weight of 10.5 matches what lay_pieces
            // stores.
            service.process_excel_data(
                "ProductPaidOut", kPerson,
                Map{{"product", "Bilezik"}, {"depot", "Merkez"}, {"quantity", kPieces}, {"price", 9000},
                    {"gold_details", pieces},
                    {"exchange_items", List{Map{{"amount", 5000}, {"type", "TRY"}}, Map{{"amount", 100}, {"type", "USD"}}}}});
        };

        // What one posting writes, read back once.
        const char* tables[] = {"customer_history_events", "debt_records", "stock_items", "stock_movements",
                                "financial_transactions", "local_sync_queue"};
        // Laid in before the first count, so that the three new stock rows do not cancel out the
        // three that the sale removes.
        const auto first = lay_pieces(shop, "W");
        std::vector<long long> before;
        // The queue is counted as a whole, the other tables by profile. `before` follows the order
        // of `tables`, and the loop after the posting relies on that.
        for (const char* t : tables)
            before.push_back(std::string(t) == "local_sync_queue"
                                 ? static_cast<long long>(db.fetch_all("SELECT id FROM local_sync_queue").size())
                                 : rows_of(db, t, shop.profile));
        post(first);
        std::printf("rows one posting changes:");
        for (std::size_t i = 0; i < std::size(tables); ++i) {
            const long long now = std::string(tables[i]) == "local_sync_queue"
                                      ? static_cast<long long>(db.fetch_all("SELECT id FROM local_sync_queue").size())
                                      : rows_of(db, tables[i], shop.profile);
            std::printf(" %s %+lld", tables[i], now - before[i]);
        }
        std::printf(" (and %d barcode histories marked sold)\n", kPieces);
        std::printf("change events are queued only for a profile that syncs; this one does not\n");

        // Statements each side sends (the count's own query included).
        const auto second = lay_pieces(shop, "Q1"), third = lay_pieces(shop, "Q2");
        long long mark = statements_run(db);
        plain_posting(shop, second);
        const long long plain_statements = statements_run(db) - mark;
        mark = statements_run(db);
        post(third);
        const long long service_statements = statements_run(db) - mark;
        std::printf("statements per posting: plain %lld, service %lld\n", plain_statements, service_statements);

        // Twenty untimed postings on each side warm the caches of the server and the connection,
        // so that neither side pays for a cold start in the timed rounds.
        for (int r = 0; r < 20; ++r) {
            plain_posting(shop, lay_pieces(shop, "WB" + std::to_string(r)));
            post(lay_pieces(shop, "WS" + std::to_string(r)));
        }
        // Alternate round by round so the machine's load weighs on both
        // alike; the medians drop the outliers.
        std::vector<double> plain_us, service_us;
        for (int r = 0; r < kRounds; ++r) {
            // Both sets are in place before either clock starts. Each round lays in six pieces and
            // sells six, so the stock does not pile up, while the debt, money and ledger tables
            // grow for both sides alike.
            const auto plain_codes = lay_pieces(shop, "B" + std::to_string(r));
            const auto service_codes = lay_pieces(shop, "S" + std::to_string(r));
            plain_us.push_back(bench::timed_us([&] { plain_posting(shop, plain_codes); }));
            service_us.push_back(bench::timed_us([&] { post(service_codes); }));
        }
        const double plain = bench::median(plain_us), posted = bench::median(service_us);
        std::printf("rounds: %d, each %d pieces and 2 consideration items\n", kRounds, kPieces);
        std::printf("plain SQL transaction: %9.1f us per posting\n", plain);
        std::printf("posting service:       %9.1f us per posting\n", posted);
        // A plain median of 2000 us and a service median of 5000 us would print 2.50.
        std::printf("ratio (service / plain): %.2f\n", posted / plain);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        status = 1;
    }
    return status;
}
