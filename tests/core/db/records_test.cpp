// Record types: field order, fixed and computed defaults, construction
// errors, equality and the copy of a record's fields.

#include <gtest/gtest.h>

#include <set>

#include "core/db/records.h"
#include "core/errors.h"

namespace varnek::db {
namespace {

std::vector<std::string> field_names(const RecordType& t) {
    std::vector<std::string> out;
    for (const auto& f : t.fields()) out.push_back(f.name);
    return out;
}

// Checks the form and not the value. Index 14 opens the third group, where a random UUID carries
// its version digit 4. The length is asserted first so that the indexing stays in range; a failed
// assertion leaves this helper, not the calling test.
void expect_uuid4_shape(const std::string& id) {
    ASSERT_EQ(id.size(), 36u) << id;
    for (std::size_t pos : {8u, 13u, 18u, 23u}) EXPECT_EQ(id[pos], '-') << id;
    EXPECT_EQ(id[14], '4') << id;
}

// An ISO time has 19 characters, as in 2024-03-01T14:05:09, and 26 with a point and six fraction
// digits. Both lengths are accepted because the fraction may be left out.
void expect_iso_stamp(const std::string& s) {
    ASSERT_TRUE(s.size() == 26 || s.size() == 19) << s;
    EXPECT_EQ(s[10], 'T') << s;
}

TEST(RecordTypes, AllTwentyOneInDeclarationOrder) {
    std::vector<std::string> names;
    for (const auto* t : records::all()) names.push_back(t->name());
    // The comparison covers order as well as content, so a type that is added, removed or moved
    // must be changed here too.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "Category", "ProductDefinition", "TaxDefinition", "TaxProfile", "TaxProfileItem",
                         "TaxApplication", "Person", "StockItem", "StockMovement", "BarcodeHistory",
                         "FinancialTransaction", "DebtRecord", "RepairRecord", "Sale", "CardAccount", "CashAccount",
                         "Depot", "ScheduledTransaction", "CustomerHistoryEvent", "ServiceDefinition",
                         "ServiceJob"}));
    for (const auto* t : records::all()) {
        EXPECT_TRUE(t->has_field("id")) << t->name();
        EXPECT_TRUE(t->has_field("profile_id")) << t->name();
        // Required fields come first.
        bool seen_default = false;
        for (const auto& f : t->fields()) {
            if (f.default_kind != DefaultKind::Required) seen_default = true;
            else EXPECT_FALSE(seen_default) << t->name() << "." << f.name;
        }
    }
}

TEST(RecordTypes, FieldOrderWhereItMatters) {
    EXPECT_EQ(field_names(records::Person()),
              (std::vector<std::string>{"full_name", "phone_number", "address", "notes", "id", "profile_id",
                                        "created_at", "updated_at"}));
    const auto debt = field_names(records::DebtRecord());
    // id stands between paid_quantity and due_date; person_id is last.
    auto at = [&](const std::string& n) { return std::find(debt.begin(), debt.end(), n) - debt.begin(); };
    // A name that is not found gives the list's size as its position. A lost field therefore
    // breaks this chain too, since no position can be one past that size.
    EXPECT_EQ(at("id"), at("paid_quantity") + 1);
    EXPECT_EQ(at("due_date"), at("id") + 1);
    EXPECT_EQ(debt.back(), "person_id");
    // Category puts profile_id before id, while Person has them the other way round, so the order
    // cannot be assumed from one type to the next.
    EXPECT_EQ(field_names(records::Category()), (std::vector<std::string>{"name", "profile_id", "id"}));
}

TEST(RecordTypes, TimeStampFieldsByType) {
    // Types in neither set are expected to have both stamps, so a new type with fewer has to be
    // entered in one of them.
    const std::set<std::string> created_only{"TaxApplication", "StockMovement", "CustomerHistoryEvent"};
    const std::set<std::string> none{"Category", "ServiceDefinition", "ServiceJob"};
    for (const auto* t : records::all()) {
        const bool c = t->has_field("created_at"), u = t->has_field("updated_at");
        if (none.contains(t->name())) {
            EXPECT_FALSE(c || u) << t->name();
        } else if (created_only.contains(t->name())) {
            EXPECT_TRUE(c && !u) << t->name();
        } else {
            EXPECT_TRUE(c && u) << t->name();
        }
    }
}

TEST(RecordTypes, NewRecordsGetFreshIdsAndStampsOfTheirKind) {
    // The id and both stamps are left out on purpose, so make() has to compute them.
    Record a = records::Sale().make({{"sale_date", "05.03.2024"}, {"customer_full_name", "A"},
                                     {"products_sold", List{}}, {"total_amount", 1.0}, {"currency", "TRY"},
                                     {"payment_method", "Nakit"}});
    Record b = records::Category().make({{"name", "Altin"}});
    Record c = records::Category().make({{"name", "Altin"}});
    expect_uuid4_shape(a.text("id"));
    expect_uuid4_shape(b.text("id"));
    // Two records built from the same values still differ in id, which shows that the default is
    // computed for each record and not once for the type.
    EXPECT_NE(b.text("id"), c.text("id"));
    expect_iso_stamp(a.text("created_at"));
    expect_iso_stamp(a.text("updated_at"));

    Record p = records::Person().make({{"full_name", "Ayşe Yılmaz"}});
    // Person stamps use a space between date and time and have no fraction, unlike the Sale stamps
    // with their T. The two forms must not be mixed, because as text they sort differently.
    for (const char* f : {"created_at", "updated_at"}) {
        ASSERT_EQ(p.text(f).size(), 19u);
        EXPECT_EQ(p.text(f)[10], ' ');
    }
    Record job = records::ServiceJob().make({{"service_def_id", "s"}, {"customer_name", "c"}, {"description", ""},
                                             {"status", "Alindi"}, {"fee", 0.0}, {"currency", "TRY"}});
    // This default is a day in day.month.year form, not a time stamp.
    EXPECT_EQ(job.text("start_date"), Date::today().format("%d.%m.%Y"));

    // A given value takes the place of the computed default.
    Record given = records::Category().make({{"name", "x"}, {"id", "fixed-id"}});
    EXPECT_EQ(given.text("id"), "fixed-id");
}

TEST(RecordTypes, FixedDefaults) {
    Record pd = records::ProductDefinition().make({{"product_name", "Bilezik"}});
    EXPECT_EQ(pd.text("category"), "Altin");
    EXPECT_EQ(pd.text("stock_type"), "Product");
    for (const char* f : {"workmanship_fee", "default_purchase_price", "default_sale_price", "default_weight_gr"})
        EXPECT_EQ(pd.get(f), Value(0.0)) << f;
    for (const char* f : {"workmanship_currency", "purchase_currency", "sale_currency"})
        EXPECT_EQ(pd.text(f), "TRY") << f;
    EXPECT_EQ(pd.get("is_active"), Value(true));
    // An optional link that was not given is null, which differs from empty text; Person notes,
    // for example, default to "".
    EXPECT_TRUE(pd.get("category_id").is_null());

    Record debt = records::DebtRecord().make(
        {{"record_type", "Receivable"}, {"person_full_name", "A"}, {"transaction_date", "01.01.2024"},
         {"debt_type", "Cash"}});
    // Default currencies depend on the type: debts and repair fees start in EUR, product
    // definitions in TRY. A caller that leaves the currency out gets the one of that record type.
    EXPECT_EQ(debt.text("currency"), "EUR");
    EXPECT_EQ(debt.text("status"), "Active");
    EXPECT_EQ(debt.get("is_paid"), Value(false));
    EXPECT_TRUE(debt.get("due_date").is_null());
    EXPECT_TRUE(debt.get("payment_date").is_null());
    EXPECT_TRUE(debt.get("product_type").is_null());

    Record repair = records::RepairRecord().make({{"customer_full_name", "A"}, {"product_description", "Yüzük"},
                                                  {"complaint_request", "Lehim"}, {"receipt_date", "01.01.2024"}});
    EXPECT_EQ(repair.text("fee_currency"), "EUR");
    EXPECT_EQ(repair.text("status"), "Received");
    // Each required field is given, mostly as empty text, because presence is what make() demands.
    // The user is left out and falls back to its fixed default.
    EXPECT_EQ(records::StockMovement()
                  .make({{"date", ""}, {"item_type", ""}, {"product_name", ""}, {"operation_type", ""},
                         {"quantity", 1.0}, {"source", ""}, {"destination", ""}, {"description", ""}})
                  .text("user"),
              "Admin");
    // The two account types differ in the default of their type field, so a record carries its
    // kind even when the caller does not state it.
    EXPECT_EQ(records::CashAccount().make({{"name", "Kasa"}}).text("type"), "cash");
    EXPECT_EQ(records::CardAccount().make({{"name", "Kart"}}).text("type"), "card");
}

TEST(RecordTypes, ListAndMapDefaultsAreNotShared) {
    Record a = records::ServiceDefinition().make({{"name", "Tamir"}});
    Record b = records::ServiceDefinition().make({{"name", "Cila"}});
    EXPECT_EQ(a.get("stages"), (Value(List{"Alindi", "Islemde", "Hazir", "Teslim Edildi"})));
    // The list is copied out, extended to five entries and put back into the first record. The
    // second must still have four, which would fail if both records held the same default list.
    List stages = a.get("stages").as_list();
    stages.emplace_back("Ekstra");
    a.set("stages", stages);
    EXPECT_EQ(b.get("stages").as_list().size(), 4u);

    Record h1 = records::BarcodeHistory().make({{"barcode", "B/001"}, {"product_type", "x"}, {"gram", 1.0}, {"karat", "22"}});
    Record h2 = records::BarcodeHistory().make({{"barcode", "B/002"}, {"product_type", "x"}, {"gram", 1.0}, {"karat", "22"}});
    h1.set("movements", List{Map{{"event", "buy"}}});
    EXPECT_TRUE(h2.get("movements").as_list().empty());
    // The source of the default is checked as well: had the extra stage reached it, later service
    // definitions would start with five stages.
    EXPECT_TRUE(default_service_stages().size() == 4);
}

TEST(RecordTypes, ConstructionErrors) {
    EXPECT_THROW(records::TaxDefinition().make({{"name", "KDV"}, {"type", "percent"}}), InvalidValueError);
    // An unknown field name is refused at construction, so a misspelt field cannot be lost
    // silently.
    EXPECT_THROW(records::Category().make({{"name", "x"}, {"colour", "red"}}), InvalidValueError);
    Record c = records::Category().make({{"name", "x"}});
    // Reading or setting an undeclared field throws as well, instead of returning null or adding
    // it. Extra values have a separate way in, set_attr, used in the tests below.
    EXPECT_THROW(c.get("colour"), InvalidValueError);
    EXPECT_THROW(c.set("colour", 1), InvalidValueError);
    // Values are not validated.
    EXPECT_NO_THROW(records::Category().make({{"name", ""}}));
}

TEST(RecordTypes, EqualityIsPerTypeAndOverAllFields) {
    // Id and stamps are fixed here because their computed defaults would make the two records
    // differ on their own.
    Record cash = records::CashAccount().make({{"name", "A"}, {"id", "1"}, {"created_at", "t"}, {"updated_at", "t"}});
    // The type field is set to "cash" so that the values listed here match the other record. What
    // is left to tell them apart is the record type.
    Record card = records::CardAccount().make({{"name", "A"}, {"id", "1"}, {"created_at", "t"}, {"updated_at", "t"},
                                               {"type", "cash"}});
    EXPECT_NE(cash, card);
    Record same = cash;
    // An extra attribute such as a branch label is not a declared field and does not count in the
    // comparison; the changed name further down does.
    same.set_attr("_branch_name", "Merkez");
    EXPECT_EQ(cash, same);
    same.set("name", "B");
    EXPECT_NE(cash, same);
}

TEST(RecordTypes, PersonToDictIsACopyOfTheEightFields) {
    Record p = records::Person().make({{"full_name", "Ali"}});
    // The attribute is set to show that to_dict() leaves it out: the keys below are the declared
    // fields alone, in declaration order.
    p.set_attr("_branch_name", "Merkez");
    Map d = p.to_dict();
    EXPECT_EQ(d.keys(), (std::vector<std::string>{"full_name", "phone_number", "address", "notes", "id",
                                                  "profile_id", "created_at", "updated_at"}));
    EXPECT_EQ(d.get("notes"), Value(""));
    EXPECT_EQ(d.get("profile_id"), Value(""));
    // Changing the returned map must not reach back into the record, so callers may edit it
    // freely.
    d.set("full_name", "Veli");
    EXPECT_EQ(p.text("full_name"), "Ali");
}

}  // namespace
}  // namespace varnek::db
