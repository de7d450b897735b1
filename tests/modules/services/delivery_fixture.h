/*
 * Every test starts from SetUp, which seeds rows and then marks the change events, so that
 * new_events() later reports just what the test itself caused. A test builds payment parts as
 * Maps, wraps them in a Delivery with delivery_of() and sends it with deliver(), where JobKind
 * picks the service or the repair path. The readers then query the tables afresh and join the
 * columns of each row with " | ", so expectations are plain string lists. The ids made in SetUp
 * stay in members, and the readers turn several of them back into fixed words, because a new id
 * can't be written into an expected line.
 */
#pragma once
// Deliveries of service jobs and repairs over a fresh profile with change
// capture on: the profile's managers as the window holds them, a showroom
// depot beside the default one, one cash and one card account with their
// ledgers, a gold definition with a purchase price, one service job and one
// repair record of 500 TRY; builders of the payment dialog's parts and
// readers that print the rows a delivery writes.

#include <memory>
#include <string>
#include <vector>

#include "core/config/language.h"
#include "core/datetime.h"
#include "core/db/records.h"
#include "core/number_text.h"
#include "modules/services/delivery_booking.h"
#include "services_db_fixture.h"
#include "support/fake_host.h"

namespace varnek::services::test {

// One value picks the seeded id, the table and the delivery function together, so a test body can
// run for both kinds. Here and in the choices below, whatever is not service counts as repair; a
// third kind would need its own branch in each.
enum class JobKind { service, repair };

inline const char* kind_name(JobKind k) { return k == JobKind::service ? "service" : "repair"; }

class DeliveryDbTest : public ServicesDbTest {
protected:
    void SetUp() override {
        // The base part goes first, because the lines below use its data_, profile_ and manager_.
        ServicesDbTest::SetUp();
        // Must exist before add_account() and add_repair(), which register ledgers and store the
        // repair through m_.
        m_ = std::make_unique<varnek::test::ProfileManagers>(*data_);
        vitrin_ = new_id();
        insert_row("depots", {{"id", vitrin_}, {"profile_id", profile_}, {"name", "Vitrin"}});
        cash_ = add_account("cash", "Kasa");
        card_ = add_account("card", "Banka");
        m_->products.add_item(db::records::ProductDefinition().make(
            Map{{"product_name", "22 Ayar Bilezik"}, {"karat_purity", "22"}, {"default_purchase_price", 2000.0}}));
        // The type comes before the job: add_service_job() writes type_id_ into service_def_id.
        type_id_ = add_type("Saat Bakımı");
        // Job and repair share customer, fee and currency so that delivery_of() can fill the same
        // constants for both. Their ready states differ in wording, "Hazir" for the job and
        // "Ready" for the repair.
        job_ = add_service_job("Ayşe Demir", 500.0, "TRY", "Hazir");
        repair_ = add_repair("Ayşe Demir", 500.0, "TRY", "Ready");
        // Same day.month.year form as job_state() prints, so a delivery date can be compared with
        // it as text.
        today_ = Date::today().format("%d.%m.%Y");
        // A person whose full name equals the customer's. incomes() compares related_person_id
        // with this id to show whether an income row was tied to that person.
        person_ = new_id();
        insert_row("persons", {{"id", person_}, {"profile_id", profile_}, {"full_name", "Ayşe Demir"}, {"is_deleted", 0}});
        // Has to stay last: rows seeded after the mark would turn up in new_events() as if the
        // delivery had written them.
        mark_events();
    }

    // The same kind is stored as the account's type and handed to add_ledger() with the same id,
    // so the account row and its ledger agree. The row is written first, then the ledger is added.
    std::string add_account(const std::string& kind, const std::string& name) {
        const std::string id = new_id();
        insert_row("financial_accounts", {{"id", id}, {"profile_id", profile_}, {"name", name}, {"type", kind}});
        m_->add_ledger(kind, id);
        return id;
    }
    // Goes through the manager instead of insert_row(), so the job is stored in the manager's own
    // form. It needs type_id_ to be set already.
    std::string add_service_job(const std::string& customer, double fee, const std::string& currency,
                                const std::string& status) {
        db::Record job = db::records::ServiceJob().make({{"service_def_id", type_id_},
                                                         {"customer_name", customer},
                                                         {"description", "Pil değişimi"},
                                                         {"status", status},
                                                         {"fee", fee},
                                                         {"currency", currency}});
        manager_->add_job(job);
        return job.text("id");
    }
    // The repair counterpart of add_service_job(): the fee goes into estimated_fee and
    // fee_currency, and there is no type to refer to. The receipt date is fixed, so it does not
    // depend on the day of the run.
    std::string add_repair(const std::string& customer, double fee, const std::string& currency,
                           const std::string& status) {
        db::Record r = db::records::RepairRecord().make({{"customer_full_name", customer},
                                                         {"product_description", "Altın kolye"},
                                                         {"complaint_request", "Kilit kırık"},
                                                         {"receipt_date", "01.12.2026"},
                                                         {"estimated_fee", fee},
                                                         {"fee_currency", currency},
                                                         {"status", status}});
        m_->repairs.add_item(r);
        return r.text("id");
    }

    // --- the payment dialog's parts ---------------------------------------------
    Map cash_part(double amount, const std::string& currency = "TRY", double base = -1) const {
        return money_part("cash", cash_, "Kasa", amount, currency, base);
    }
    Map card_part(double amount) const { return money_part("card", card_, "Banka", amount, "TRY", -1); }
    // A negative base means "same as amount". A given base changes base_amount and nothing else:
    // cash_part(100, "USD", 3500) has base_amount 3500, while amount, original_amount, total_val
    // and amount_base stay 100.
    static Map money_part(const std::string& kind, const std::string& id, const std::string& name, double amount,
                          const std::string& currency, double base) {
        return Map{{"method_type", kind},       {"account_id", id},
                   {"account_name", name},      {"amount", amount},
                   {"original_amount", amount}, {"currency", currency},
                   {"total_val", amount},       {"amount_base", amount},
                   {"base_amount", base < 0 ? amount : base}};
    }
    // A credit part names no account and no currency; it carries just the remainder, under
    // amount_base.
    static Map credit_part(double remainder) { return Map{{"method_type", "On Credit"}, {"amount_base", remainder}}; }
    // The product id stands in account_id. Unlike in money_part(), amount is a count here, equal
    // to quantity, and the money is value, repeated under total_val, amount_base and base_amount.
    // The pieces are Maps made by piece().
    static Map gold_part(const std::string& product, double quantity, double value, const std::string& depot,
                         const List& pieces) {
        return Map{{"method_type", "product"}, {"account_id", product},   {"amount", quantity},
                   {"quantity", quantity},     {"currency", "TRY"},       {"total_val", value},
                   {"amount_base", value},     {"base_amount", value},    {"depot_name", depot},
                   {"gold_details", pieces}};
    }
    static Map piece(const std::string& barcode, double grams, const std::string& karat = "22") {
        return Map{{"barcode", barcode}, {"gram", grams}, {"karat", karat}};
    }

    // --- deliveries -------------------------------------------------------------------
    DeliveryBooks books() {
        // The values are given by position, so their order has to follow DeliveryBooks; a new
        // member there means a new entry at the same place here.
        return DeliveryBooks{*data_,         m_->history,     m_->debts,           m_->currency, m_->cash_managers,
                             m_->card_managers, m_->stock,    m_->products,        m_->barcode_history,
                             m_->depots};
    }
    // Describes the job or repair seeded by SetUp; fee, currency and customer repeat the values
    // used there. A test that delivers another job has to overwrite the id and whatever else
    // differs before calling deliver().
    Delivery delivery_of(JobKind kind, const List& parts, bool collect = true) const {
        Delivery d;
        d.id = kind == JobKind::service ? job_ : repair_;
        d.customer = "Ayşe Demir";
        d.description = kind == JobKind::service ? "Pil değişimi" : "Altın kolye";
        d.type_name = "Saat Bakımı";
        d.fee = 500.0;
        d.fee_currency = "TRY";
        d.display_currency = "TRY";
        d.payment_parts = parts;
        d.collect = collect;
        return d;
    }
    // The kind must be the one given to delivery_of(): there it chose the id, here it chooses the
    // function and the manager that will look for that id. The books are put together anew for
    // each call.
    DeliveryOutcome deliver(JobKind kind, const Delivery& d, const Map& user = admin()) {
        DeliveryBooks b = books();
        return kind == JobKind::service ? deliver_service_job(b, manager_->job_manager(), user, d)
                                        : deliver_repair(b, m_->repairs, user, d);
    }
    DeliveryOutcome deliver(JobKind kind, const List& parts) { return deliver(kind, delivery_of(kind, parts)); }
    static Map admin() { return Map{{"username", "admin"}, {"role", "admin"}}; }

    // --- what was written --------------------------------------------------------------
    static std::string num(const Value& v) {
        // Null prints as "-", and text that is no number prints as -1, so the two can be told
        // apart. Going through text and back lets columns of different number types print in one
        // form.
        return v.is_null() ? "-" : number::repr_float(number::read_c(v.to_text()).value_or(-1));
    }
    // Null gives "-" while empty text gives nothing between the bars, so an expectation can tell
    // the two apart.
    static std::string txt(const Value& v) { return v.is_null() ? "-" : v.to_text(); }
    // The table name is joined into the statement because a placeholder can't stand for an
    // identifier. The table needs profile_id, created_at and id columns. Rows with an equal
    // created_at come in id order, which need not be the order of writing.
    Rows of(const std::string& table) {
        return db().fetch_all("SELECT * FROM `" + table + "` WHERE profile_id = %s ORDER BY created_at, id",
                              {profile_});
    }
    // The account lines in writing order: type | debt | credit | currency |
    // description | what related_id points at ("job", "income" or "-").
    std::vector<std::string> lines(JobKind kind) {
        // Does not use of(), because event_date has to lead the order here, with created_at
        // deciding between events of the same date.
        Rows rows = db().fetch_all(
            "SELECT * FROM customer_history_events WHERE profile_id = %s ORDER BY event_date, created_at", {profile_});
        std::vector<std::string> out;
        const std::string job = kind == JobKind::service ? job_ : repair_;
        for (const Row& r : rows) {
            const std::string related = txt(r.get("related_id"));
            // "?" is provisional: an id that is neither null nor the job's own is looked up among
            // the financial transactions next and becomes "income" if found. A "?" left in a line
            // means the id points at neither.
            std::string points = related == "-" ? "-" : related == job ? "job" : "?";
            if (points == "?" && db().fetch_one("SELECT id FROM financial_transactions WHERE id = %s", {related}))
                points = "income";
            out.push_back(txt(r.get("event_type")) + " | " + num(r.get("debt_original")) + " | " +
                          num(r.get("credit_original")) + " | " + txt(r.get("currency")) + " | " +
                          txt(r.get("description")) + " | " + points);
        }
        return out;
    }
    // Income rows: account | type | amount | currency | base | description | person.
    std::vector<std::string> incomes() {
        // Whatever account is not cash_ prints as "card", which holds while a test uses the two
        // seeded accounts. The seeded person prints by name, another person as the raw id, and
        // null as "-".
        std::vector<std::string> out;
        for (const Row& r : of("financial_transactions"))
            out.push_back(std::string(r.get("account_id").to_text() == cash_ ? "cash" : "card") + " | " +
                          txt(r.get("transaction_type")) + " | " + num(r.get("amount")) + " | " +
                          txt(r.get("currency")) + " | " + num(r.get("base_amount")) + " | " +
                          txt(r.get("description")) + " | " +
                          (r.get("related_person_id").to_text() == person_ ? "Ayşe Demir" : txt(r.get("related_person_id"))));
        return out;
    }
    // Debt rows: type | person | category | base total | original amount | currency | description
    // | status | due date. The due date is the stored text, not reformatted as in job_state().
    std::vector<std::string> receivables() {
        std::vector<std::string> out;
        for (const Row& r : of("debt_records"))
            out.push_back(txt(r.get("record_type")) + " | " + txt(r.get("person_full_name")) + " | " +
                          txt(r.get("debt_category")) + " | " + num(r.get("total_amount_base")) + " | " +
                          num(r.get("original_amount")) + " | " + txt(r.get("currency")) + " | " +
                          txt(r.get("description")) + " | " + txt(r.get("status")) + " | " + txt(r.get("due_date")));
        return out;
    }
    // Stock rows: item | quantity | grams | barcode | depot | unit cost.
    std::vector<std::string> stock() {
        std::vector<std::string> out;
        const std::string fallback = default_depot_id();
        for (const Row& r : of("stock_items")) {
            // The checks run in order and end in "other", so a row in an unexpected depot shows up
            // in the comparison instead of passing as the default one.
            const Value& depot = r.get("depot_id");
            const std::string where = depot.is_null()                ? "-"
                                      : depot.to_text() == vitrin_   ? "Vitrin"
                                      : depot.to_text() == fallback ? "default"
                                                                    : "other";
            out.push_back(txt(r.get("item_type_name")) + " | " + num(r.get("quantity")) + " | " +
                          num(r.get("quantity_gr")) + " | " + txt(r.get("unique_barcode")) + " | " + where + " | " +
                          num(r.get("purchase_price_base")));
        }
        return out;
    }
    // Looks the depot up by its configured name, so the helper follows the configuration instead
    // of a fixed text. The profile must already have that depot, since the row is used directly.
    std::string default_depot_id() {
        return db().fetch_one("SELECT id FROM depots WHERE profile_id = %s AND name = %s",
                              {profile_, config::get_default_depot_name()})
            ->get("id")
            .to_text();
    }
    // Barcode histories: barcode | type | grams | karat | bought from | price | method.
    std::vector<std::string> histories() {
        std::vector<std::string> out;
        for (const Row& r : of("barcode_history"))
            out.push_back(txt(r.get("barcode")) + " | " + txt(r.get("product_type")) + " | " + num(r.get("gram")) +
                          " | " + txt(r.get("karat")) + " | " + txt(r.get("buy_from")) + " | " +
                          num(r.get("buy_price")) + " | " + txt(r.get("buy_method")));
        return out;
    }
    // The delivered job: status | delivery date.
    std::string job_state(JobKind kind) {
        const auto row = kind == JobKind::service
                             ? db().fetch_one("SELECT status, delivery_date FROM service_jobs WHERE id = %s", {job_})
                             : db().fetch_one("SELECT status, delivery_date FROM repair_records WHERE id = %s",
                                              {repair_});
        const Value& date = row->get("delivery_date");
        // Stays "-" for a null date and also for text that does not parse. A stored 2026-12-19
        // prints as 19.12.2026, the form of today_.
        std::string shown = "-";
        if (!date.is_null()) {
            if (auto d = parse_with_format(date.to_text(), "%Y-%m-%d")) shown = d->date.format("%d.%m.%Y");
        }
        return txt(row->get("status")) + " | " + shown;
    }
    // Every table a delivery writes, counted, and the change events.
    std::string footprint() {
        // Taken before and after a refused delivery, two equal strings show that nothing was
        // added. Row counts alone would not notice a row changed in place; the event count at the
        // end is there for that.
        std::string out;
        for (const char* t : {"customer_history_events", "financial_transactions", "debt_records", "stock_items",
                              "barcode_history"})
            out += std::string(t) + "=" + std::to_string(of(t).size()) + " ";
        return out + "events=" + std::to_string(events().size());
    }
    // (table, action) of the change events since the last mark.
    std::vector<std::string> new_events() {
        // Reads all events but starts at the mark, then moves the mark to the end, so a second
        // call straight after returns an empty list. With 7 events seen and 9 present, it returns
        // the entries at index 7 and 8.
        std::vector<std::string> out;
        Rows all = events();
        for (std::size_t i = seen_events_; i < all.size(); ++i)
            out.push_back(all[i].get("table_name").to_text() + " " + all[i].get("action_type").to_text());
        seen_events_ = all.size();
        return out;
    }
    // Skips what has happened so far without reporting it, for tests that do more setup of their
    // own.
    void mark_events() { seen_events_ = events().size(); }

    // A pointer because the managers need data_, so they are built in SetUp and not with the
    // fixture object.
    std::unique_ptr<varnek::test::ProfileManagers> m_;
    // Filled by SetUp for each test. All but today_ are row ids.
    std::string vitrin_, cash_, card_, type_id_, job_, repair_, today_, person_;
    std::size_t seen_events_ = 0;
};

}  // namespace varnek::services::test
