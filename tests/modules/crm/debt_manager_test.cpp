// Debt records: the date texts, the column mapping in both directions with
// the person's id, and the two queries.

#include <gtest/gtest.h>

#include "crm_db_fixture.h"

namespace varnek::crm::test {
namespace {

// Covers how debt records travel between their field names and the columns of debt_records. The
// first test checks the function that turns stored values into date text and needs no database;
// the others use a fixture that builds a record, writes it with debts_ and looks at it twice, once
// as a raw row and once through the manager. Two fields have other names in the table, dates are
// text in the record but dates in the table, and the person's id is looked up from the name on
// writing. The remaining tests cover the pending and by-type queries and updates.
TEST(DebtDateText, StoredValuesBecomeDayMonthYear) {
    struct Case {
        Value stored;
        std::string shown;
    };
    // Text holding a "-" is split on it before any time is cut off. "2024-03-05T10:20:30Z" gives
    // three parts and is converted, but the offset in "2024-03-05T10:20:30-05:00" adds a fourth,
    // so that text comes back unchanged. Empty, zero and false values give an empty text, while
    // another number is shown as its digits.
    const std::vector<Case> cases = {
        {Value(), ""},
        {Value(""), ""},
        {Value(0), ""},
        {Value(false), ""},
        {Value(Date{2024, 3, 5}), "05.03.2024"},
        {Value(*DateTime::from_parts(2024, 3, 5, 10, 20)), "05.03.2024"},
        {Value("2024-03-05"), "05.03.2024"},
        {Value(" 2024-03-05 "), "05.03.2024"},
        {Value("2024-03-05T10:20:30Z"), "05.03.2024"},
        {Value("2024-03-05 10:20:30"), "05.03.2024"},
        {Value("2024-3-5"), "05.03.2024"},
        {Value("05.03.2024"), "05.03.2024"},
        {Value(" 05.03.2024 "), " 05.03.2024 "},        // no "-": as it is, untrimmed
        {Value(" 2024-13-01 "), "2024-13-01"},          // three parts but no date: trimmed
        {Value("2024-03-05T10:20:30-05:00"), "2024-03-05T10:20:30-05:00"},  // four parts
        {Value(20240305), "20240305"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.to_text());
        EXPECT_EQ(debt_date_text(c.stored), c.shown);
    }
}

class DebtTest : public CrmDbTest {
protected:
    // Builds a goods debt in memory only; a test has to pass it to add_item before it can be
    // queried.
    db::Record debt(const std::string& person, const std::string& type = "Receivable",
                    const std::string& date = "05.03.2024", Map more = {}) {
        Map args{{"record_type", type},
                 {"person_full_name", person},
                 {"transaction_date", date},
                 {"debt_type", "Product"},
                 {"product_type", "22 Ayar Bilezik"},
                 {"original_amount", 1500.25},
                 {"product_quantity", 2.5},
                 {"due_date", "10.04.2024"}};
        // The extra fields go in after the defaults and before the record is made, so a value such
        // as is_paid is part of it from the start.
        for (const auto& [k, v] : more) args.set(k, v);
        return db::records::DebtRecord().make(args);
    }
    Row row_of(const db::Record& r) {
        auto row = db().fetch_one("SELECT * FROM debt_records WHERE id = %s", {r.text("id")});
        EXPECT_TRUE(row.has_value());
        // EXPECT_TRUE does not stop the test, so a missing row gives an empty Row here instead of
        // dereferencing an empty optional.
        return row.value_or(Row{});
    }
};

TEST_F(DebtTest, WritingRenamesTheTwoFieldsParsesDatesAndLooksThePersonUp) {
    const std::string ali = insert_person("Ali Veli");
    const db::Record r = debt("Ali Veli");
    debts_->add_item(r);
    const Row row = row_of(r);
    // The raw row shows the renaming: debt_type is stored as debt_category and product_type as
    // product_name.
    EXPECT_EQ(row.get("debt_category").to_text(), "Product");
    EXPECT_EQ(row.get("product_name").to_text(), "22 Ayar Bilezik");
    EXPECT_EQ(row.get("person_id").to_text(), ali);
    EXPECT_EQ(row.get("profile_id").to_text(), profile_);
    EXPECT_EQ(row.get("transaction_date"), Value(Date{2024, 3, 5}));
    EXPECT_EQ(row.get("due_date"), Value(Date{2024, 4, 10}));
    // The record was given no payment date. That is stored as NULL, and the read further down
    // turns it back into an empty text.
    EXPECT_TRUE(row.get("payment_date").is_null());

    // Read back through the mapping: the same values, with empty profile and
    // person ids and the dates as day.month.year text.
    auto back = debts_->find_by_id(r.text("id"));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->text("debt_type"), "Product");
    EXPECT_EQ(back->text("product_type"), "22 Ayar Bilezik");
    EXPECT_EQ(back->text("transaction_date"), "05.03.2024");
    EXPECT_EQ(back->text("due_date"), "10.04.2024");
    EXPECT_EQ(back->get("payment_date"), Value(""));
    EXPECT_DOUBLE_EQ(back->real("original_amount"), 1500.25);
    EXPECT_DOUBLE_EQ(back->real("product_quantity"), 2.5);
    // The stored row does hold both ids, as checked above, but the mapping back leaves them empty.
    // Code that needs them cannot take them from a record it has read.
    EXPECT_EQ(back->text("profile_id"), "");
    EXPECT_EQ(back->text("person_id"), "");
    EXPECT_FALSE(back->flag("is_paid"));
}

TEST_F(DebtTest, PersonIdIsNullForAStrangerAndTheDeletedPersonsIdOtherwise) {
    const db::Record stranger = debt("Yabancı");
    debts_->add_item(stranger);
    // An unknown name does not stop the debt from being stored; the row simply has no person to
    // point to.
    EXPECT_TRUE(row_of(stranger).get("person_id").is_null());

    // The lookup by name also finds deleted persons, so a debt entered after the deletion is still
    // tied to the old person row.
    const std::string gone = insert_person("Silinen", "", true);
    const db::Record of_deleted = debt("Silinen");
    debts_->add_item(of_deleted);
    EXPECT_EQ(row_of(of_deleted).get("person_id").to_text(), gone);
}

TEST_F(DebtTest, NullAmountsReadAsZeroAndPaidAsTrue) {
    const std::string id = new_id();
    // Plain SQL puts NULL straight into the amount columns, which shows what reading makes of them
    // without the write mapping in between.
    db().execute("INSERT INTO debt_records (id, profile_id, person_full_name, record_type, original_amount, "
                 "total_amount_base, product_quantity, paid_amount_base, paid_quantity, is_paid, due_date) "
                 "VALUES (%s, %s, 'Ali', 'Payable', NULL, NULL, NULL, NULL, NULL, 1, NULL)",
                 {id, profile_});
    auto r = debts_->find_by_id(id);
    ASSERT_TRUE(r.has_value());
    // Amounts left NULL become 0.0, so sums over records need no null check.
    for (const char* f : {"original_amount", "total_amount_base", "product_quantity", "paid_amount_base",
                          "paid_quantity"})
        EXPECT_EQ(r->get(f), Value(0.0)) << f;
    EXPECT_EQ(r->get("is_paid"), Value(true));
    EXPECT_EQ(r->get("due_date"), Value(""));
}

TEST_F(DebtTest, PendingDebtsAreTheLiveUnpaidRecordsOfThePersonOldestFirst) {
    // Added before the earlier debt, so insertion order cannot pass for date order.
    const db::Record later = debt("Ali", "Receivable", "07.03.2024");
    const db::Record earlier = debt("ALI", "Payable", "01.03.2024");
    const db::Record paid = debt("Ali", "Receivable", "02.03.2024", {{"is_paid", true}});
    const db::Record deleted = debt("Ali", "Receivable", "03.03.2024");
    const db::Record other = debt("Veli");
    for (const auto* r : {&later, &earlier, &paid, &deleted, &other}) debts_->add_item(*r);
    ASSERT_TRUE(debts_->delete_item(deleted.text("id")));

    EXPECT_EQ(texts(debts_->get_pending_debts_by_person("Ali"), "id"),
              (std::vector<std::string>{earlier.text("id"), later.text("id")}));
    // An empty type means no filter, the same as leaving the argument out.
    EXPECT_EQ(texts(debts_->get_pending_debts_by_person("Ali", ""), "id"),
              (std::vector<std::string>{earlier.text("id"), later.text("id")}));
    EXPECT_EQ(texts(debts_->get_pending_debts_by_person("Ali", "Payable"), "id"),
              (std::vector<std::string>{earlier.text("id")}));

    // This query is not limited to one person or to unpaid debts: 02.03, 05.03 and 07.03 are
    // listed, oldest first. The payable and the deleted record are left out.
    EXPECT_EQ(texts(debts_->get_debts_by_type("Receivable"), "id"),
              (std::vector<std::string>{paid.text("id"), other.text("id"), later.text("id")}));
}

TEST_F(DebtTest, UpdatingKeepsTheColumnMapping) {
    insert_person("Ali");
    const db::Record r = debt("Ali");
    debts_->add_item(r);
    // Updates use the record's field names too, so product_type has to reach the column
    // product_name and the date text has to be parsed, as on insert.
    EXPECT_TRUE(debts_->update_item(r.text("id"), {{"paid_amount_base", 500.0}, {"payment_date", "12.03.2024"},
                                                   {"product_type", "Çeyrek"}}));
    const Row row = row_of(r);
    EXPECT_EQ(row.get("paid_amount_base").to_number(), 500.0);
    EXPECT_EQ(row.get("payment_date"), Value(Date{2024, 3, 12}));
    EXPECT_EQ(row.get("product_name").to_text(), "Çeyrek");
    // Fields that the update does not mention keep their stored value.
    EXPECT_EQ(row.get("transaction_date"), Value(Date{2024, 3, 5}));
    // Nothing changed: false, as the generic manager reports it.
    EXPECT_FALSE(debts_->update_item(r.text("id"), {{"paid_amount_base", 500.0}}));
}

}  // namespace
}  // namespace varnek::crm::test
