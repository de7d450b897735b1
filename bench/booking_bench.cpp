// One counter sale of 5 lines paid in cash, by card and on credit, booked
// by the booking service (history event, two money rows, five batches
// drawn down with their movement rows, the sales row and the tax
// application, every look-up it makes included), against the same booking
// made in one transaction by a bare Connector/C client (the same look-ups
// by name, the same locks, the same rows with the same texts), on a server
// started by the program's own server code with its own configuration and
// durability (every commit flushed). The two run interleaved. No cloud
// account is stored, so neither writes change events.
//
// Prints the median time per booking of both, their ratio (goal: at most
// 1.6, aim 1.3) and what each costs the server: statements and round trips,
// rows read, buffer pool pages and redo log bytes from the server's status
// counters.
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
constexpr int kCounted = 20;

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

// The texts a booking stores that the plain client writes too (the
// history event's description, the money rows' description, the sold
// products and the tax snapshot), read back from a booking's own rows.
struct StoredTexts {
    std::string history_description, money_description, products_json, snapshot_json;
};

StoredTexts texts_of(varnek::db::BaseDBAdapter& db, const std::string& sale_id) {
    const auto sale = db.fetch_one("SELECT products_json FROM sales WHERE id = %s", {sale_id});
    const auto tax = db.fetch_one("SELECT snapshot_json FROM tax_applications WHERE source_id = %s", {sale_id});
    const auto event = db.fetch_one("SELECT id, description FROM customer_history_events WHERE related_id = %s", {sale_id});
    if (!sale || !tax || !event) throw std::runtime_error("the booking's rows were not found");
    const auto money =
        db.fetch_one("SELECT description FROM financial_transactions WHERE related_record_id = %s LIMIT 1", {event->get("id")});
    if (!money) throw std::runtime_error("the booking's money rows were not found");
    return {event->get("description").to_text(), money->get("description").to_text(),
            sale->get("products_json").to_text(), tax->get("snapshot_json").to_text()};
}

// The same booking by a bare client, as a careful hand-written client
// would make it from the same input: the depot and the customer looked up
// by name, each line's batches found by item name and locked oldest first,
// drawn down, and every table's rows written with one INSERT, with the
// same texts and values the booking stores. Nothing around it.
void plain_booking(varnek::bench::PlainClient& c, const Shop& shop, const StoredTexts& texts) {
    const std::string event_id = c.quoted(varnek::db::new_uuid4()), sale_id = c.quoted(varnek::db::new_uuid4());
    const std::string profile = c.quoted(shop.profile), person = c.quoted("Ayşe Yılmaz");
    const std::string depot_id = c.quoted(c.first_value(
        "SELECT id FROM depots WHERE name = 'Vitrin' AND profile_id = " + profile + " AND is_deleted = 0 LIMIT 1"));
    const std::string person_id =
        c.first_value("SELECT id FROM persons WHERE full_name = " + person + " AND profile_id = " + profile + " LIMIT 1");
    c.run("INSERT INTO customer_history_events (person_full_name, event_date, event_type, description, debt_original, "
          "credit_original, currency, related_id, transaction_amount, id, profile_id, person_id) VALUES (" +
          person + ", NOW(6), 'Product Satis (POS)', " + c.quoted(texts.history_description) + ", 200.0, 0.0, 'TRY', " +
          sale_id + ", 200.0, " + event_id + ", " + profile + ", '')");
    const std::string related_person = person_id.empty() ? "NULL" : c.quoted(person_id);
    std::string money = "INSERT INTO financial_transactions (transaction_date, transaction_type, currency, base_amount, "
                        "description, account_id, id, profile_id, amount, related_person_id, related_record_id) VALUES ";
    bool first = true;
    for (const auto& [account, amount] : {std::pair{shop.cash, "500.0"}, std::pair{shop.card, "300.0"}}) {
        money += std::string(first ? "" : ", ") + "(CURDATE(), 'Income', 'TRY', " + amount + ", " +
                 c.quoted(texts.money_description) + ", " + c.quoted(account) + ", " +
                 c.quoted(varnek::db::new_uuid4()) + ", " + profile + ", " + amount + ", " + related_person + ", " +
                 event_id + ")";
        first = false;
    }
    c.run(money);
    std::string moves = "INSERT INTO stock_movements (date, item_type, product_name, operation_type, quantity, source, "
                        "destination, description, user, id, profile_id) VALUES ";
    for (int i = 0; i < kLines; ++i) {
        const std::string batch = c.first_value(
            "SELECT id, quantity, purchase_price_base FROM stock_items WHERE profile_id = " + profile +
            " AND depot_id = " + depot_id + " AND item_type_name = " + c.quoted(item_name(i)) +
            " AND stock_type = 'Product' AND quantity > 0 AND is_deleted = 0 ORDER BY created_at ASC FOR UPDATE");
        c.run("UPDATE stock_items SET quantity = quantity - 1 WHERE id = " + c.quoted(batch));
        moves += std::string(i ? ", " : "") + "(NOW(6), 'Product', " + c.quoted(item_name(i)) + ", 'Satis', 1.0, " +
                 "'Vitrin', " + person + ", 'Satis Fisi', 'Kasiyer', " + c.quoted(varnek::db::new_uuid4()) + ", " +
                 profile + ")";
    }
    c.run(moves);
    c.run("INSERT INTO sales (sale_date, customer_full_name, total_amount, currency, id, profile_id, products_json, "
          "payment_method_summary) VALUES (CURDATE(), " + person + ", 1000.0, 'TRY', " + sale_id + ", " + profile +
          ", " + c.quoted(texts.products_json) + ", 'Kasa, Banka, On Credit')");
    c.run("INSERT INTO tax_applications (source_table, source_id, subtotal, tax_total, grand_total, currency, "
          "snapshot_json, id, profile_id) VALUES ('sales', " + sale_id + ", 1000.0, 0.0, 1000.0, 'TRY', " +
          c.quoted(texts.snapshot_json) + ", " + c.quoted(varnek::db::new_uuid4()) + ", " + profile + ")");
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

        const StoredTexts texts = texts_of(db, booking.process_pos_transaction(context).get("sale_id").to_text());
        for (int i = 0; i < 20; ++i) {
            plain_booking(plain, shop, texts);
            booking.process_pos_transaction(context);
        }
        // Per booking, over kCounted of them: the redo log also takes what
        // the server's background purge writes meanwhile.
        auto cost_of = [&](auto&& run) {
            const varnek::bench::ServerCounts before = varnek::bench::server_counts(counter);
            for (int i = 0; i < kCounted; ++i) run();
            return (varnek::bench::server_counts(counter) - before) / kCounted;
        };
        const auto plain_cost = cost_of([&] { plain_booking(plain, shop, texts); });
        const auto booking_cost = cost_of([&] { booking.process_pos_transaction(context); });

        std::vector<double> plain_us, booking_us;
        for (int i = 0; i < kBookings; ++i) {
            plain_us.push_back(timed_us([&] { plain_booking(plain, shop, texts); }));
            booking_us.push_back(timed_us([&] { booking.process_pos_transaction(context); }));
        }
        const double p = median(plain_us), b = median(booking_us);
        std::printf("booking of %d lines and 3 payment parts, durable commits\n", kLines);
        auto print_side = [](const char* label, double us, const varnek::bench::ServerCounts& cost) {
            std::printf("%-26s%8.1f us per booking, %lld statements, %lld round trips, %lld rows read, "
                        "%lld buffer pool pages, %lld redo log bytes\n",
                        label, us, cost.statements, cost.round_trips(), cost.rows_read, cost.pages, cost.log_bytes);
        };
        print_side("plain Connector/C client:", p, plain_cost);
        print_side("booking service:", b, booking_cost);
        std::printf("ratio: %.3f (goal: at most 1.6, aim 1.3) %s\n", b / p, b / p <= 1.6 ? "OK" : "OVER");
        db.close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
