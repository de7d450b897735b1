/*
 * Writes sales through SaleManager and compares two views of them: the raw table row and the
 * record the manager reads back. The sale() helper builds a complete record, stored() fetches a
 * row without going through the manager, and insert_raw() plants rows that the manager would not
 * write itself. Each test makes its manager over the fixture's data_, so its sales belong to
 * profile_. Together the tests fix which fields have a column, which defaults stand in for missing
 * values, and what stays in the table after a failed or deleted sale.
 */
#include "modules/sales/sale_manager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/db/records.h"
#include "core/json.h"
#include "sales_db_fixture.h"

namespace varnek::sales::test {
namespace {

class SaleManagerTest : public ProfileDbTest {
protected:
    // Overrides replace the defaults key by key. The time stamps of 1999 are bait: if one came
    // back from the table, the record's own stamp would have been stored instead of the
    // database's.
    db::Record sale(Map overrides = {}) {
        Map args{{"sale_date", "05.03.2026"},
                 {"customer_full_name", "Ayşe Yılmaz"},
                 {"products_sold", List{Map{{"type", "Bilezik"}, {"quantity", 2.0}, {"cost_price_base", 1000}}}},
                 {"total_amount", 2500.5},
                 {"currency", "TRY"},
                 {"payment_method", "Kasa, On Credit"},
                 {"created_at", "1999-01-01T00:00:00"},
                 {"updated_at", "1999-01-01T00:00:00"}};
        for (const auto& [k, v] : overrides) args.set(k, v);
        return db::records::Sale().make(args);
    }
    Row stored(const std::string& id) {
        // The row must exist, since the result is dereferenced without a check. Soft deleted rows
        // are found too, because the query does not filter on the flag.
        return *db().fetch_one("SELECT * FROM sales WHERE id = %s", {id});
    }
    // A row written directly, to read what other writers or damage left.
    std::string insert_raw(const Value& products_json, const Value& total, const Value& sale_date,
                           const Value& created_at = Value()) {
        const std::string id = new_id();
        // Customer, currency and payment method are fixed at NULL, so a row made here also tests
        // how missing texts are read.
        db().execute(
            "INSERT INTO sales (id, profile_id, sale_date, customer_full_name, total_amount, currency, "
            "payment_method_summary, products_json) VALUES (%s, %s, %s, NULL, %s, NULL, NULL, %s)",
            {id, profile_, sale_date, total, products_json});
        // Set in a second statement so that without a given value the column keeps what the
        // database put there.
        if (!created_at.is_null()) db().execute("UPDATE sales SET created_at = %s WHERE id = %s", {created_at, id});
        return id;
    }
};

TEST_F(SaleManagerTest, WritesTheColumnsAndReadsTheSameSaleBack) {
    SaleManager manager(*data_);
    // Two fields that must not reach the table as given: a foreign profile_id, which gives way to
    // the manager's own, and person_id, which has no column and reads back as an empty text.
    const db::Record s = sale({{"profile_id", "another-profile"}, {"person_id", "p-1"}});
    manager.add_item(s);

    const Row row = stored(s.text("id"));
    EXPECT_EQ(row.get("profile_id").as_string(), profile_);
    EXPECT_EQ(row.get("payment_method_summary").as_string(), "Kasa, On Credit");
    EXPECT_EQ(json::parse(row.get("products_json").as_string()), Value(s.get("products_sold")));
    // The cost price is kept in the stored products, not only in the record in memory.
    EXPECT_NE(row.get("products_json").as_string().find("cost_price_base"), std::string::npos);
    EXPECT_FALSE(row.contains("person_id"));

    const auto all = manager.get_all();
    // Stops the test here if the count is wrong, because the next line indexes the list.
    ASSERT_EQ(all.size(), 1u);
    const db::Record& back = all[0];
    EXPECT_EQ(back.text("sale_date"), "05.03.2026");
    EXPECT_EQ(back.text("customer_full_name"), "Ayşe Yılmaz");
    EXPECT_EQ(back.get("products_sold"), s.get("products_sold"));
    EXPECT_EQ(back.real("total_amount"), 2500.5);
    EXPECT_EQ(back.text("payment_method"), "Kasa, On Credit");
    EXPECT_EQ(back.text("person_id"), "");
    EXPECT_EQ(back.text("profile_id"), profile_);
    // The time stamps are the database's, in "YYYY-MM-DD HH:MM:SS".
    EXPECT_NE(back.text("created_at"), "1999-01-01T00:00:00");
    // Ten characters of date, one blank and eight of time make 19; position 10 is where an ISO
    // stamp would have its T.
    EXPECT_EQ(back.text("created_at").size(), 19u);
    EXPECT_EQ(back.text("created_at")[10], ' ');
}

TEST_F(SaleManagerTest, EmptyProductsAndPaymentMethodAreStoredAsEmptyForms) {
    SaleManager manager(*data_);
    const db::Record s = sale({{"products_sold", List{}}, {"payment_method", ""}});
    manager.add_item(s);
    const Row row = stored(s.text("id"));
    // An empty list is written as "[]" and not as NULL, so a sale without products differs in the
    // table from a row that lost them.
    EXPECT_EQ(row.get("products_json").as_string(), "[]");
    EXPECT_EQ(row.get("payment_method_summary").as_string(), "");
    EXPECT_EQ(manager.find_by_id(s.text("id"))->get("products_sold"), Value(List{}));
}

TEST_F(SaleManagerTest, IncompleteOrDamagedRowsReadWithDefaults) {
    SaleManager manager(*data_);
    // NULL, an empty text, broken JSON, and then three values that parse well but are no list: all
    // must read as an empty product list without an exception.
    const Value damaged[] = {Value(), Value(""), Value("{not json"), Value("null"), Value("{}"), Value("\"\"")};
    for (const Value& products : damaged) {
        const std::string id = insert_raw(products, Value(), Value());
        const auto read = manager.find_by_id(id);
        ASSERT_TRUE(read.has_value()) << products;
        EXPECT_EQ(read->get("products_sold"), Value(List{})) << products;
        EXPECT_EQ(read->real("total_amount"), 0.0);
        EXPECT_EQ(read->text("sale_date"), "");
        EXPECT_EQ(read->text("customer_full_name"), "");
        EXPECT_EQ(read->text("currency"), "");
        EXPECT_EQ(read->text("payment_method"), "");
        // Nothing rewrote the damaged column.
        EXPECT_EQ(stored(id).get("products_json"), products);
    }
}

TEST_F(SaleManagerTest, FormatsDatesAndTimeStamps) {
    SaleManager manager(*data_);
    // The two dates are treated differently: sale_date turns from 2026-03-05 into 05.03.2026,
    // while created_at keeps the year first.
    const std::string id = insert_raw(Value("[{\"type\": \"Yüzük\"}]"), Value(12.25), Value("2026-03-05"),
                                      Value("2026-03-05 14:07:09"));
    const auto read = manager.find_by_id(id);
    EXPECT_EQ(read->text("sale_date"), "05.03.2026");
    EXPECT_EQ(read->text("created_at"), "2026-03-05 14:07:09");
    EXPECT_EQ(read->real("total_amount"), 12.25);
    EXPECT_EQ(read->get("products_sold"), Value(List{Map{{"type", "Yüzük"}}}));
}

TEST_F(SaleManagerTest, SoftlyDeletedSalesAreLeftOutAndOtherProfilesUnseen) {
    SaleManager manager(*data_);
    const db::Record kept = sale(), gone = sale();
    manager.add_item(kept);
    manager.add_item(gone);
    ASSERT_TRUE(manager.delete_item(gone.text("id")));
    // The row is still in the table with its flag set; get_all() is what leaves it out.
    EXPECT_EQ(stored(gone.text("id")).get("is_deleted").as_int(), 1);

    // A second profile on the same database connection, so the empty list can only come from the
    // filter on the profile.
    db::DataManager other(new_profile(), &db());
    SaleManager other_manager(other);
    EXPECT_TRUE(other_manager.get_all().empty());
    const auto all = manager.get_all();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].text("id"), kept.text("id"));
}

TEST_F(SaleManagerTest, AValueJsonCannotHoldFailsBeforeAnythingIsWritten) {
    SaleManager manager(*data_);
    // JSON has no form for NaN. The record itself can be built with it, so the error has to come
    // from add_item.
    const db::Record s = sale({{"products_sold", List{Map{{"quantity", std::nan("")}}}}});
    EXPECT_ANY_THROW(manager.add_item(s));
    // Looked up directly in the table, so a partly written row could not hide behind the manager's
    // defaults.
    EXPECT_FALSE(db().fetch_one("SELECT id FROM sales WHERE id = %s", {s.text("id")}).has_value());
}

}  // namespace
}  // namespace varnek::sales::test
