// Completing a gold sale of 3 barcoded pieces at the counter, with the
// profile's stock grown from 5,000 to 100,000 barcoded pieces (5 pieces of
// each product in each of 5 depots, more products as it grows): the reads the completion and its dialogs make
// (the pieces of the sold product in its depot for the barcode match and
// the choice dialog, each piece by its barcode for the per-piece dialog's
// look-up and confirmation) and the booking itself, on a server started by
// the program's own server code.
//
// Prints the median time of each at both sizes and their growth; the reads
// are served by indexes, so they should not grow with the stock.
#include <cstdio>
#include <string>
#include <vector>

#include "bench_server.h"
#include "core/db/data_manager.h"
#include "core/db_adapters/mysql_adapter.h"
#include "core/db_mysql/random_id.h"
#include "modules/cash/currency_manager.h"
#include "modules/container/service_container.h"
#include "modules/sales/transaction_service.h"
#include "modules/stock/stock_manager.h"

using varnek::List;
using varnek::Map;
using varnek::Value;

namespace {

constexpr int kDepots = 5;
constexpr int kPiecesPerDepot = 5;
constexpr int kPiecesPerProduct = kDepots * kPiecesPerDepot;
constexpr int kRounds = 200;  // products 0 to 199 are in stock at every size

std::string product(int i) { return "Bilezik " + std::to_string(i); }
std::string depot(int i) { return "Depo " + std::to_string(i); }

struct Shop {
    std::string profile, cash;
    std::vector<std::string> depot_ids;
    long long pieces = 0;
};

Shop lay_out_shop(varnek::db::BaseDBAdapter& db) {
    Shop shop;
    shop.profile = varnek::db::new_uuid4();
    db.execute("INSERT INTO profiles (id, name) VALUES (%s, %s)", {shop.profile, "Bench"});
    for (int d = 0; d < kDepots; ++d) {
        shop.depot_ids.push_back(varnek::db::new_uuid4());
        db.execute("INSERT INTO depots (id, profile_id, name) VALUES (%s, %s, %s)",
                   {shop.depot_ids.back(), shop.profile, depot(d)});
    }
    shop.cash = varnek::db::new_uuid4();
    db.execute("INSERT INTO financial_accounts (id, profile_id, name, type) VALUES (%s, %s, 'Kasa', 'cash')",
               {shop.cash, shop.profile});
    return shop;
}

// Grows the stock to `total` pieces, spread over every product and depot.
void grow_stock(varnek::bench::PlainClient& c, Shop& shop, long long total) {
    const std::string profile = c.quoted(shop.profile);
    while (shop.pieces < total) {
        std::string sql =
            "INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, quantity, quantity_gr, "
            "purchase_price_base, unique_barcode) VALUES ";
        for (int i = 0; i < 1000 && shop.pieces < total; ++i, ++shop.pieces) {
            const long long n = shop.pieces;
            if (i) sql += ", ";
            sql += "(" + c.quoted(varnek::db::new_uuid4()) + ", " + profile + ", " +
                   c.quoted(shop.depot_ids[static_cast<std::size_t>((n / kPiecesPerDepot) % kDepots)]) +
                   ", 'Product', " + c.quoted(product(static_cast<int>(n / kPiecesPerProduct))) + ", 1, 5.5, 1000, " +
                   c.quoted("BC-" + std::to_string(n)) + ")";
        }
        c.run(sql);
        c.commit();
    }
}

// The index the server picks for a read ("" for a whole scan).
std::string index_used(varnek::bench::PlainClient& c, const std::string& sql) {
    MYSQL* m = c.handle();
    const std::string explain = "EXPLAIN " + sql;
    if (mysql_real_query(m, explain.data(), static_cast<unsigned long>(explain.size())) != 0) return "?";
    MYSQL_RES* r = mysql_store_result(m);
    if (!r) return "?";
    std::string key;
    const unsigned fields = mysql_num_fields(r);
    MYSQL_FIELD* f = mysql_fetch_fields(r);
    if (MYSQL_ROW row = mysql_fetch_row(r))
        for (unsigned i = 0; i < fields; ++i)
            if (std::string(f[i].name) == "key" && row[i]) key = row[i];
    mysql_free_result(r);
    return key;
}

struct Figures {
    double match_us, lookups_us, booking_us;
};

Figures measure(Shop& shop, varnek::stock::StockManager& stock, varnek::sales::TransactionService& booking,
                varnek::bench::PlainClient& plain) {
    std::vector<double> match, lookups, book;
    for (int round = 0; round < kRounds; ++round) {
        // Three pieces of one product in one depot; the sold ones are put
        // back afterwards, so every round sells from the same stock.
        const int p = round, d = 0;
        std::vector<std::string> codes;
        for (int i = 0; i < 3; ++i) codes.push_back("BC-" + std::to_string(p * kPiecesPerProduct + i));
        match.push_back(varnek::bench::timed_us([&] { stock.get_pieces_in_depot(product(p), depot(d)); }));
        lookups.push_back(varnek::bench::timed_us([&] {
            for (const std::string& code : codes) stock.find_by_barcode(code);
        }));
        List lines;
        for (const std::string& code : codes)
            lines.push_back(Map{{"type", product(p)}, {"quantity", 1.0}, {"quantity_gr", 5.5},
                                {"unique_barcode", List{code}}, {"unit_price", 3000.0}, {"currency", "TRY"},
                                {"subtotal", 3000.0}, {"depot_name", depot(d)}, {"is_product_mode", true},
                                {"karat", "22"}});
        List parts{Map{{"method_type", "cash"}, {"account_id", shop.cash}, {"account_name", "Kasa"},
                       {"total_val", 9000.0}, {"amount_base", 9000.0}, {"currency", "TRY"}}};
        const Map context{{"cart", lines},         {"person_name", "N/A"},
                          {"stock_type", "Product"}, {"is_sale", true},
                          {"payment_breakdown", parts}, {"products_sold_data", lines},
                          {"display_currency", "TRY"}};
        book.push_back(varnek::bench::timed_us([&] { booking.process_pos_transaction(context); }));
        // Back into stock for the next rounds.
        std::string values;
        for (const std::string& code : codes) {
            if (!values.empty()) values += ", ";
            values += "(" + plain.quoted(varnek::db::new_uuid4()) + ", " + plain.quoted(shop.profile) + ", " +
                      plain.quoted(shop.depot_ids[0]) + ", 'Product', " + plain.quoted(product(p)) +
                      ", 1, 5.5, 1000, " + plain.quoted(code) + ")";
        }
        plain.run("INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, quantity, "
                  "quantity_gr, purchase_price_base, unique_barcode) VALUES " + values);
        plain.commit();
    }
    return {varnek::bench::median(match), varnek::bench::median(lookups), varnek::bench::median(book)};
}

}  // namespace

int main() {
    varnek::bench::PrivateServer server("sale-completion-bench");
    try {
        std::printf("starting a private server on port %d ...\n", server.port());
        const Map settings = server.start();
        varnek::db::MySQLAdapter db(settings, "bench_completion");
        db.connect();
        Shop shop = lay_out_shop(db);
        varnek::db::DataManager data(shop.profile, &db);
        varnek::cash::CurrencyManager currency;
        varnek::container::ServiceContainer services(shop.profile, &data, nullptr, &currency);
        services.refresh_financial_managers();
        varnek::sales::TransactionService& booking = *services.transaction_service;
        booking.current_user = Map{{"name", "Kasiyer"}, {"role", "admin"}};
        varnek::stock::StockManager& stock = *services.stock_manager;
        varnek::bench::PlainClient plain(settings, "bench_completion");

        std::vector<std::pair<long long, Figures>> rows;
        for (const long long size : {5000LL, 100000LL}) {
            grow_stock(plain, shop, size);
            rows.emplace_back(size, measure(shop, stock, booking, plain));
        }
        const std::string profile = plain.quoted(shop.profile);
        std::printf("index of the match read: %s; of a look-up by barcode: %s\n",
                    index_used(plain, "SELECT * FROM stock_items WHERE profile_id = " + profile + " AND depot_id = " +
                                          plain.quoted(shop.depot_ids[0]) + " AND item_type_name = " +
                                          plain.quoted(product(7)) +
                                          " AND stock_type = 'Product' AND is_deleted = 0 AND quantity > 0")
                        .c_str(),
                    index_used(plain, "SELECT * FROM stock_items WHERE profile_id = " + profile +
                                          " AND stock_type = 'Product' AND unique_barcode = 'BC-77' AND is_deleted = 0")
                        .c_str());
        std::printf("gold sale of 3 pieces, median of %d rounds\n", kRounds);
        std::printf("%10s %22s %26s %16s\n", "pieces", "match (product+depot)", "3 look-ups by barcode",
                    "booking");
        for (const auto& [size, f] : rows)
            std::printf("%10lld %19.1f us %23.1f us %13.1f us\n", size, f.match_us, f.lookups_us, f.booking_us);
        const Figures& small = rows.front().second;
        const Figures& large = rows.back().second;
        std::printf("growth from 5,000 to 100,000 pieces: match x%.2f, look-ups x%.2f, booking x%.2f\n",
                    large.match_us / small.match_us, large.lookups_us / small.lookups_us,
                    large.booking_us / small.booking_us);
        db.close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
