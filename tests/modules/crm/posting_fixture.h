/*
 * Wires the real posting service to a test profile in the database and gives tests the means to
 * seed stock, post and read back. SetUp builds the managers, tax objects, depots, product,
 * accounts and people; service() then makes a new PostingService over those same managers on each
 * call, so what one posting leaves for the next sits in the database and the managers, not in the
 * service. refusal() posts through service() and turns an exception into text, while counts()
 * gives a snapshot to compare before and after. last_line() remembers in seen which lines it has
 * met, so it has to be called in step with the postings.
 */
#pragma once
// Postings over the real managers of a test profile: a depot "Merkez", a
// gold product "Bilezik", a cash and a card account with their ledgers,
// and helpers that write stock and read back the rows a posting wrote.

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "core/db/records.h"
#include "modules/crm/crm_db_fixture.h"
#include "modules/crm/posting_service.h"
#include "modules/tax/tax_engine.h"
#include "modules/tax/tax_managers.h"
#include "support/fake_host.h"

namespace varnek::crm::test {

// One entry of a posting's "gold_details" list; the service reads the keys by these exact names.
inline Map piece(const std::string& barcode, double gram, const std::string& karat) {
    return Map{{"barcode", barcode}, {"gram", gram}, {"karat", karat}};
}
// One entry of "exchange_items". The amount stays a Value so that an integer remains one: 25000 is
// stored as 25000 in the line's JSON, not as 25000.0.
inline Map money(const std::string& type, const Value& amount) { return Map{{"amount", amount}, {"type", type}}; }

class PostingTest : public CrmDbTest {
protected:
    // The base SetUp has to run first, since the managers are built on data_ and the inserts use
    // profile_. The managers must in turn exist before add_account, which registers a ledger in
    // them.
    void SetUp() override {
        CrmDbTest::SetUp();
        m = std::make_unique<varnek::test::ProfileManagers>(*data_);
        tax_engine = std::make_unique<tax::TaxEngine>(*data_);
        tax_applications = std::make_unique<tax::TaxApplicationManager>(*data_);
        merkez = add_depot("Merkez");
        vitrin = add_depot("Vitrin");
        m->products.add_item(db::records::ProductDefinition().make(
            {{"product_name", "Bilezik"}, {"karat_purity", "22"}, {"default_purchase_price", 1500.0},
             {"default_sale_price", 1800.0}}));
        cash_id = add_account("Kasa", "cash");
        card_id = add_account("Banka", "card");
        insert_person("Ayşe Kaya");
        insert_person("Veli Can");
    }
    // Releases the objects built on *data_ in the reverse order of their creation, before the base
    // class takes down what they refer to.
    void TearDown() override {
        tax_applications.reset();
        tax_engine.reset();
        m.reset();
        CrmDbTest::TearDown();
    }
    // Returns the id of a live depot of that name if the profile has one, so asking twice for the
    // same name makes no second row. A deleted depot is not matched and a new one is inserted.
    std::string add_depot(const std::string& name) {
        if (auto row = db().fetch_one("SELECT id FROM depots WHERE profile_id = %s AND name = %s AND is_deleted = 0",
                                      {profile_, name}))
            return row->get("id").to_text();
        const std::string id = new_id();
        db().execute("INSERT INTO depots (id, profile_id, name) VALUES (%s, %s, %s)", {id, profile_, name});
        return id;
    }
    // Unlike add_depot this does not look for an existing row: the same name twice gives two
    // accounts. The ledger is added to m alone, so managers passed to service() as "over" do not
    // get it from here.
    std::string add_account(const std::string& name, const std::string& kind) {
        const std::string id = new_id();
        db().execute("INSERT INTO financial_accounts (id, profile_id, name, type) VALUES (%s, %s, %s, %s)",
                     {id, profile_, name, kind});
        m->add_ledger(kind, id);
        return id;
    }
    // A barcoded piece needs both records: the stock row that a sale removes and the barcode
    // history entry that a sale marks as sold. Product, karat 22 and price 1500 are fixed and
    // agree with the "Bilezik" made in SetUp; depot, barcode and weight vary.
    void add_piece(const std::string& depot_id, const std::string& barcode, double grams) {
        db().execute(
            "INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, quantity, quantity_gr, "
            "purchase_price_base, unique_barcode, is_deleted) VALUES (%s, %s, %s, 'Product', 'Bilezik', 1, %s, "
            "1500, %s, 0)",
            {new_id(), profile_, depot_id, grams, barcode});
        m->barcode_history.register_buy(barcode, "Bilezik", grams, "22", "Toptancı", 1500, "Alış");
    }
    // The service for an admin (every depot and account), or for an
    // employee with the given scopes.
    PostingService service(Map user = Map{{"role", "admin"}, {"name", "Yönetici"}},
                           varnek::test::ProfileManagers* over = nullptr) {
        // With "over" the books come from another set of managers, but the tax engine and tax
        // applications are still the fixture's own.
        varnek::test::ProfileManagers& pm = over ? *over : *m;
        PostingUser who{user, {}, {}};
        const bool admin = user.get("role").to_text() == "admin";
        // An admin passes for any id. For others the id must be in the user's list under that key,
        // and a missing key counts as an empty list, so it grants nothing.
        const auto allowed = [&](const char* key, const std::string& id) {
            if (admin) return true;
            for (const Value& v : user.get(key).is_list() ? user.get(key).as_list() : List{})
                if (v.to_text() == id) return true;
            return false;
        };
        // Just the two accounts from SetUp can enter the scope; one added later by a test is left
        // out even for an admin. Depot scopes are not resolved here, they travel inside the user
        // map.
        if (allowed("allowed_cash_accounts", cash_id)) who.cash_accounts.push_back(cash_id);
        if (allowed("allowed_card_accounts", card_id)) who.card_accounts.push_back(card_id);
        return PostingService(PostingBooks{pm.dm, pm.history, pm.debts, pm.persons, pm.stock, pm.ziynet_stock,
                                           pm.scrap_stock, pm.products, pm.depots, pm.barcode_history, pm.movements,
                                           pm.currency, pm.cash_managers, pm.card_managers, tax_engine.get(),
                                           tax_applications.get(), &pm.ziynet_definitions, &pm.scrap_definitions},
                              std::move(who), config::SafeLangDict());
    }
    // Table and order are pasted into the SQL text, so pass literals. Deleted rows are returned
    // too, and rows with equal order values come in no fixed order.
    Rows rows(const std::string& table, const std::string& order = "created_at") {
        return db().fetch_all("SELECT * FROM " + table + " WHERE profile_id = %s ORDER BY " + order, {profile_});
    }
    long long count(const std::string& table) { return static_cast<long long>(rows(table, "id").size()); }
    // Every row count a posting may change.
    std::map<std::string, long long> counts() {
        std::map<std::string, long long> out;
        // The sync queue is read through events(), the other tables by their profile rows.
        for (const char* t : {"customer_history_events", "debt_records", "stock_items", "barcode_history",
                              "stock_movements", "financial_transactions", "local_sync_queue"})
            out[t] = t == std::string("local_sync_queue") ? static_cast<long long>(events().size()) : count(t);
        // A soft delete keeps the row, so the totals above would not show it; these entries do.
        for (const char* t : {"debt_records", "stock_items", "financial_transactions"})
            out[std::string(t) + " deleted"] = static_cast<long long>(
                db().fetch_all("SELECT id FROM " + std::string(t) + " WHERE profile_id = %s AND is_deleted = 1",
                               {profile_})
                    .size());
        // Marking a barcode as sold is an update and leaves the number of history rows unchanged,
        // hence a count of its own.
        out["sold"] = static_cast<long long>(
            db().fetch_all("SELECT id FROM barcode_history WHERE profile_id = %s AND is_sold = 1", {profile_}).size());
        const auto qty = db().fetch_one("SELECT COALESCE(SUM(quantity), 0) AS q FROM stock_items WHERE profile_id = %s",
                                        {profile_});
        // Kept in thousandths as an integer so that maps compare exactly: 2.5 becomes 2500. A
        // change below one thousandth is not seen.
        out["quantity"] = static_cast<long long>(qty->get("q").to_number().value_or(0) * 1000);
        return out;
    }
    // The error text a posting raises, or "" when it was stored.
    std::string refusal(const std::string& mode, const Map& data, Map user = Map{{"role", "admin"}, {"name", "Y"}}) {
        try {
            service(std::move(user)).process_excel_data(mode, "Ayşe Kaya", data);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }

    // The line the latest posting wrote (lines of one second share their
    // creation time, so by what is new since the last call).
    db::Record last_line() {
        // Marks each unknown line as seen and keeps the last one met. After two postings without a
        // call in between, both are new and the order within one second decides which is returned,
        // so call it after each posting whose line matters.
        std::optional<db::Record> found;
        for (const Row& r : rows("customer_history_events"))
            if (seen.insert(r.get("id").to_text()).second) found = m->history.find_by_id(r.get("id").to_text());
        if (!found) throw std::runtime_error("no new line");
        return *found;
    }
    // 10 grams of scrap bought from Ayşe Kaya into "Merkez", 8 of them sold
    // to Veli Can since: the purchase's line.
    db::Record scrap_bought_then_mostly_sold() {
        service().process_excel_data("ScrapPaidIn", "Ayşe Kaya",
                                     Map{{"product", "Hurda"}, {"depot", "Merkez"}, {"quantity", 10}, {"price", 2500}});
        // Taken before the sale writes its own line. The sale's line stays unseen, so the next
        // last_line() call still counts it as new.
        const db::Record bought = last_line();
        service().process_excel_data("ScrapPaidOut", "Veli Can",
                                     Map{{"product", "Hurda"}, {"depot", "Merkez"}, {"quantity", 8}, {"price", 2600}});
        return bought;
    }
    // Sorted by barcode, not by the order of sale, so tests can compare with a fixed list.
    std::vector<std::string> sold_codes() {
        std::vector<std::string> out;
        for (const Row& r : db().fetch_all(
                 "SELECT barcode FROM barcode_history WHERE profile_id = %s AND is_sold = 1 ORDER BY barcode",
                 {profile_}))
            out.push_back(r.get("barcode").to_text());
        return out;
    }
    // The live quantity without barcode of a depot (of one stock kind when
    // given).
    double unbarcoded(const std::string& depot_id, const std::string& kind = "") {
        // The kind is bound twice: when it is empty the first comparison is true and the type
        // filter drops out, otherwise the second one selects, for example, "Scrap" rows alone.
        const auto row = db().fetch_one(
            "SELECT COALESCE(SUM(quantity), 0) AS q FROM stock_items WHERE profile_id = %s AND depot_id = %s AND "
            "is_deleted = 0 AND (unique_barcode IS NULL OR unique_barcode = '') AND (%s = '' OR stock_type = %s)",
            {profile_, depot_id, kind, kind});
        return *row->get("q").to_number();
    }

    // Ids of the lines last_line() has met. It starts empty in each test, because GoogleTest
    // builds a new fixture object per test.
    std::set<std::string> seen;

    // The error text a call raises, or "" when it returned.
    static std::string error_of(const std::function<void()>& call) {
        try {
            call();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }

    std::unique_ptr<varnek::test::ProfileManagers> m;
    std::unique_ptr<tax::TaxEngine> tax_engine;
    std::unique_ptr<tax::TaxApplicationManager> tax_applications;
    std::string merkez, vitrin, cash_id, card_id;
};

}  // namespace varnek::crm::test
