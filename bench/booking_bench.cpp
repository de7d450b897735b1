// One counter sale of 5 lines paid in cash, by card and on credit, booked
// by the booking service (history event, two money rows, five batches
// drawn down with their movement rows, the sales row and the tax
// application, every look-up it makes included), against the same rows
// written in one transaction by a bare Connector/C client, on a server
// started by the program's own server code with its own configuration and
// durability (every commit flushed). The two run interleaved.
//
// Prints the median time per booking of both, their ratio (goal: at most
// 1.6, aim 1.3) and what each costs the server: statements and round trips
// from the server's status counters.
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

using varnek::List;
using varnek::Map;
using varnek::Value;

namespace {

constexpr int kLines = 5;
constexpr int kBookings = 300;

struct Shop {
    std::string profile, depot_id, cash, card;
    std::vector<std::string> batches;  // stock row ids, one per line's item
};

std::string item_name(int i) { return "Bilezik " + std::to_string(i); }

Map booking_context(const Shop& shop) {
    List lines;
    for (int i = 0; i < kLines; ++i)
        lines.push_back(Map{{"type", item_name(i)}, {"quantity", 1}, {"unit_price", 200.0}, {"currency", "TRY"},
                            {"subtotal", 200.0}, {"depot_name", "Vitrin"}});
    List parts{Map{{"method_type", "cash"}, {"account_id", shop.cash}, {"account_name", "Kasa"},
                   {"total_val", 500.0}, {"amount_base", 500.0}, {"currency", "TRY"}},
               Map{{"method_type", "card"}, {"account_id", shop.card}, {"account_name", "Banka"},
                   {"total_val", 300.0}, {"amount_base", 300.0}, {"currency", "TRY"}},
               Map{{"method_type", "On Credit"}, {"amount_base", 200.0}}};
    return Map{{"cart", lines},         {"person_name", "Ayşe Yılmaz"},     {"stock_type", "Product"},
               {"is_sale", true},       {"payment_breakdown", parts},      {"products_sold_data", lines},
               {"display_currency", "TRY"}};
}

// The same rows by a bare client: what a booking writes, and nothing
// around it.
void plain_booking(varnek::bench::PlainClient& c, const Shop& shop) {
    const std::string event_id = c.quoted(varnek::db::new_uuid4()), sale_id = c.quoted(varnek::db::new_uuid4());
    const std::string profile = c.quoted(shop.profile), person = c.quoted("Ayşe Yılmaz");
    c.run("INSERT INTO customer_history_events (id, profile_id, person_full_name, event_date, event_type, "
          "description, debt_original, credit_original, currency, transaction_amount, related_id) VALUES (" +
          event_id + ", " + profile + ", " + person + ", NOW(6), 'Product Satis (POS)', '{}', 200, 0, 'TRY', 200, " +
          sale_id + ")");
    for (const auto& [account, amount] : {std::pair{shop.cash, "500"}, std::pair{shop.card, "300"}})
        c.run("INSERT INTO financial_transactions (id, profile_id, account_id, transaction_date, transaction_type, "
              "amount, currency, base_amount, description, related_record_id) VALUES (" +
              c.quoted(varnek::db::new_uuid4()) + ", " + profile + ", " + c.quoted(account) + ", CURDATE(), 'Income', " +
              amount + ", 'TRY', " + amount + ", 'Satis', " + event_id + ")");
    for (int i = 0; i < kLines; ++i) {
        const std::string batch = c.quoted(shop.batches[i]);
        c.run("SELECT id, quantity FROM stock_items WHERE id = " + batch + " FOR UPDATE");
        c.run("UPDATE stock_items SET quantity = quantity - 1 WHERE id = " + batch);
        c.run("INSERT INTO stock_movements (id, profile_id, date, item_type, product_name, operation_type, "
              "quantity, source, destination, description, user) VALUES (" +
              c.quoted(varnek::db::new_uuid4()) + ", " + profile + ", NOW(), 'Product', " + c.quoted(item_name(i)) +
              ", 'Satis', 1, 'Vitrin', " + person + ", 'Satis Fisi', 'Kasiyer')");
    }
    c.run("INSERT INTO sales (id, profile_id, sale_date, customer_full_name, total_amount, currency, "
          "payment_method_summary, products_json) VALUES (" +
          sale_id + ", " + profile + ", CURDATE(), " + person + ", 1000, 'TRY', 'Kasa, Banka, On Credit', '[]')");
    c.run("INSERT INTO tax_applications (id, source_table, source_id, profile_id, subtotal, grand_total, currency, "
          "snapshot_json) VALUES (" +
          c.quoted(varnek::db::new_uuid4()) + ", 'sales', " + sale_id + ", " + profile + ", 1000, 1000, 'TRY', '{}')");
    c.commit();
}

Shop lay_out_shop(varnek::db::BaseDBAdapter& db) {
    Shop shop;
    shop.profile = varnek::db::new_uuid4();
    db.execute("INSERT INTO profiles (id, name) VALUES (%s, %s)", {shop.profile, "Bench"});
    shop.depot_id = varnek::db::new_uuid4();
    db.execute("INSERT INTO depots (id, profile_id, name) VALUES (%s, %s, 'Vitrin')", {shop.depot_id, shop.profile});
    for (auto* target : {&shop.cash, &shop.card}) {
        *target = varnek::db::new_uuid4();
        db.execute("INSERT INTO financial_accounts (id, profile_id, name, type) VALUES (%s, %s, %s, %s)",
                   {*target, shop.profile, target == &shop.cash ? "Kasa" : "Banka",
                    target == &shop.cash ? "cash" : "card"});
    }
    for (int i = 0; i < kLines; ++i) {
        shop.batches.push_back(varnek::db::new_uuid4());
        db.execute(
            "INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, quantity, "
            "purchase_price_base, unique_barcode) VALUES (%s, %s, %s, 'Product', %s, 1000000, 150, '')",
            {shop.batches.back(), shop.profile, shop.depot_id, item_name(i)});
    }
    return shop;
}

}  // namespace

int main() {
    using varnek::bench::median;
    using varnek::bench::timed_us;
    varnek::bench::PrivateServer server("booking-bench");
    try {
        std::printf("starting a private server on port %d ...\n", server.port());
        const Map settings = server.start();
        varnek::db::MySQLAdapter db(settings, "bench_booking");
        db.connect();

        const Shop shop = lay_out_shop(db);
        varnek::db::DataManager data(shop.profile, &db);
        varnek::cash::CurrencyManager currency;
        varnek::container::ServiceContainer services(shop.profile, &data, nullptr, &currency);
        services.refresh_financial_managers();
        varnek::sales::TransactionService& booking = *services.transaction_service;
        booking.current_user = Map{{"name", "Kasiyer"}, {"role", "admin"}};
        const Map context = booking_context(shop);
        varnek::bench::PlainClient plain(settings, "bench_booking");
        varnek::bench::PlainClient counter(settings, "");

        for (int i = 0; i < 20; ++i) {
            plain_booking(plain, shop);
            booking.process_pos_transaction(context);
        }
        auto cost_of = [&](auto&& run) {
            const varnek::bench::ServerCounts before = varnek::bench::server_counts(counter);
            run();
            return varnek::bench::server_counts(counter) - before;
        };
        const auto plain_cost = cost_of([&] { plain_booking(plain, shop); });
        const auto booking_cost = cost_of([&] { booking.process_pos_transaction(context); });

        std::vector<double> plain_us, booking_us;
        for (int i = 0; i < kBookings; ++i) {
            plain_us.push_back(timed_us([&] { plain_booking(plain, shop); }));
            booking_us.push_back(timed_us([&] { booking.process_pos_transaction(context); }));
        }
        const double p = median(plain_us), b = median(booking_us);
        std::printf("booking of %d lines and 3 payment parts, durable commits\n", kLines);
        std::printf("plain Connector/C client: %8.1f us per booking, %lld statements, %lld round trips\n", p,
                    plain_cost.statements, plain_cost.round_trips());
        std::printf("booking service:          %8.1f us per booking, %lld statements, %lld round trips\n", b,
                    booking_cost.statements, booking_cost.round_trips());
        std::printf("ratio: %.3f (goal: at most 1.6, aim 1.3) %s\n", b / p, b / p <= 1.6 ? "OK" : "OVER");
        db.close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
