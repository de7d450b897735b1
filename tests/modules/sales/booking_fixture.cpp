/*
 * Lays out one store profile for the booking tests and reads back what a booking left in it. SetUp
 * builds the managers first and then adds depot, accounts and definition. Tests add their stock,
 * book through what service() returns and look at the tables with rows, count and quantity_of. For
 * a before-and-after check footprint gives one text to compare, while new_events hands out the
 * changes queued since its last call and remembers its place in last_event_ for the whole test.
 */
#include "booking_fixture.h"

#include <filesystem>

#include "core/db/records.h"
#include "core/tenant_manager.h"
#include "modules/stock/row_values.h"
#include "support/test_env.h"

namespace varnek::sales::test {

namespace {

using varnek::test::set_profile_sync;

// footprint passes each of these names to count, which filters on profile_id, so a table added
// here needs that column.
const char* const kBookingTables[] = {"customer_history_events", "financial_transactions", "stock_items",
                                      "barcode_history",         "stock_movements",        "sales",
                                      "tax_applications"};

}  // namespace

// The three stock managers share one data manager and differ in the stock type they are given.
// Both account maps start empty and are filled by add_account. The data manager is kept by
// reference and must outlive this object.
BookingManagers::BookingManagers(db::DataManager& d)
    : dm(d),
      product_manager(d, "Product"),
      stock_manager(d, "Product"),
      ziynet_stock_manager(d, "Ziynet"),
      scrap_stock_manager(d, "Scrap"),
      customer_history_manager(d),
      cash_managers(std::make_shared<cash::AccountLedgers>()),
      card_managers(std::make_shared<cash::AccountLedgers>()),
      barcode_history_manager(d),
      stock_movement_manager(d),
      sale_manager(d),
      tax_application_manager(d) {}

void BookingManagers::add_account(const std::string& kind, const std::string& account_id) {
    // Whatever is not cash lands among the card accounts. The kind also goes into the ledger's
    // name: cash with id 7 gives cash_transactions_7. Adding the same id again replaces its
    // manager.
    auto& target = kind == "cash" ? *cash_managers : *card_managers;
    target[account_id] =
        std::make_unique<cash::FinancialTransactionManager>(dm, kind + "_transactions_" + account_id);
}

TransactionManagers BookingManagers::map() const {
    TransactionManagers t;
    // The result holds plain pointers into this object, so it must not be used once this object is
    // gone.
    auto* self = const_cast<BookingManagers*>(this);
    t.stock_manager = &self->stock_manager;
    t.product_manager = &self->product_manager;
    t.ziynet_stock_manager = &self->ziynet_stock_manager;
    t.scrap_stock_manager = &self->scrap_stock_manager;
    t.customer_history_manager = &self->customer_history_manager;
    t.cash_managers = cash_managers;
    t.card_managers = card_managers;
    t.barcode_history_manager = &self->barcode_history_manager;
    t.stock_movement_manager = &self->stock_movement_manager;
    t.sale_manager = &self->sale_manager;
    t.tax_application_manager = &self->tax_application_manager;
    return t;
}

void BookingDbTest::SetUp() {
    set_profile_sync(true);
    ProfileDbTest::SetUp();
    currency_ = std::make_unique<cash::CurrencyManager>();
    // Has to exist before the accounts are added, since add_account registers a ledger in it.
    m_ = std::make_unique<BookingManagers>(*data_);
    vitrin_ = add_depot("Vitrin");
    cash_ = add_account("cash", "Kasa");
    card_ = add_account("card", "Banka");
    m_->product_manager.add_item(db::records::ProductDefinition().make(
        Map{{"product_name", "Hurda Altın"}, {"karat_purity", "14"}, {"default_purchase_price", 750.0}}));
    // Moves last_event_ past what the set-up queued, so that a later call starts after it.
    new_events();
}

void BookingDbTest::TearDown() { set_profile_sync(false); }

std::string BookingDbTest::add_depot(const std::string& name) {
    const std::string id = new_id();
    db().execute("INSERT INTO depots (id, profile_id, name) VALUES (%s, %s, %s)", {id, profile_, name});
    return id;
}

std::string BookingDbTest::add_account(const std::string& kind, const std::string& name) {
    const std::string id = new_id();
    db().execute("INSERT INTO financial_accounts (id, profile_id, name, type) VALUES (%s, %s, %s, %s)",
                 {id, profile_, name, kind});
    m_->add_account(kind, id);
    return id;
}

std::string BookingDbTest::add_batch(const std::string& depot_id, const std::string& item, double qty, double cost,
                                     const std::string& stock_type) {
    const std::string id = new_id();
    db().execute(
        "INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, quantity, "
        "purchase_price_base, unique_barcode) VALUES (%s, %s, %s, %s, %s, %s, %s, '')",
        {id, profile_, depot_id, stock_type, item, qty, cost});
    return id;
}

void BookingDbTest::add_piece(const std::string& depot_id, const std::string& item, const std::string& barcode,
                              double grams) {
    // One row is one piece: the quantity is fixed at 1 and the weight goes to quantity_gr. The
    // cost of 1000 matches the price given to the barcode history below.
    db().execute(
        "INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, quantity, quantity_gr, "
        "purchase_price_base, unique_barcode) VALUES (%s, %s, %s, 'Product', %s, 1, %s, 1000, %s)",
        {new_id(), profile_, depot_id, item, grams, barcode});
    m_->barcode_history_manager.register_buy(barcode, item, grams, "22", "Toptancı", 1000.0, "Alış");
}

TransactionService BookingDbTest::service(const Map& user) {
    return TransactionService(*data_, m_->map(), *currency_, user);
}

Rows BookingDbTest::rows(const std::string& table, const std::string& order) {
    return db().fetch_all("SELECT * FROM `" + table + "` WHERE profile_id = %s ORDER BY " + order, {profile_});
}

long long BookingDbTest::count(const std::string& table) {
    return db().fetch_one("SELECT COUNT(*) AS n FROM `" + table + "` WHERE profile_id = %s", {profile_})
        ->get("n")
        .as_int();
}

double BookingDbTest::quantity_of(const std::string& stock_id) {
    auto row = db().fetch_one("SELECT quantity FROM stock_items WHERE id = %s", {stock_id});
    return row ? stock::to_float(row->get("quantity")) : -1.0;
}

std::vector<std::pair<std::string, std::string>> BookingDbTest::new_events() {
    std::vector<std::pair<std::string, std::string>> out;
    // Ids are read in ascending order, so after the loop last_event_ is the highest one returned;
    // with no new events it stays where it was.
    for (const Row& r : db().fetch_all(
             "SELECT id, table_name, action_type FROM local_sync_queue WHERE id > %s AND "
             "JSON_VALUE(payload_json, '$.profile_id') = %s ORDER BY id",
             {last_event_, profile_})) {
        out.emplace_back(r.get("table_name").to_text(), r.get("action_type").to_text());
        last_event_ = r.get("id").as_int();
    }
    return out;
}

std::string BookingDbTest::footprint() {
    std::string out;
    for (const char* table : kBookingTables) out += std::string(table) + "=" + std::to_string(count(table)) + " ";
    // The sum catches a batch that was drawn down, which leaves the row counts as they were.
    auto stock = db().fetch_one("SELECT COALESCE(SUM(quantity), 0) AS q FROM stock_items WHERE profile_id = %s",
                                {profile_});
    out += "stock=" + stock->get("q").to_text();
    // Counts the whole queue, not just this profile's events.
    out += " events=" + std::to_string(db().fetch_one("SELECT COUNT(*) AS n FROM local_sync_queue")->get("n").as_int());
    return out;
}

}  // namespace varnek::sales::test
