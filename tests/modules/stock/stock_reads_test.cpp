// Stock reads of one kind: all rows, pages with their filters, totals of
// one item in one depot at the weighted average cost, and the row mapping
// with its depot names.

#include <gtest/gtest.h>

#include <map>

#include "core/db/aggregate_data_manager.h"
#include "core/db/records.h"
#include "modules/stock/row_values.h"
#include "modules/stock/stock_manager.h"
#include "stock_fixture.h"

namespace varnek::stock::test {
namespace {

// Reads stock through StockManager and compares it with rows written straight to the database. The
// database tests have two live depots, Vitrin and Kasa, and two managers on one data manager, one
// for Ziynet and one built without a kind, so a row that leaks between kinds shows as a wrong
// count or sum. Depot names travel both ways: reads put a depot_name on the records, and writes
// turn a given depot_name into a depot id. The kind type itself is tested without a database.
class StockReads : public StockDbTest {
protected:
    // The base set-up runs first, since the depots and both managers rest on its profile and data
    // manager.
    void SetUp() override {
        StockDbTest::SetUp();
        depot_ = add_depot("Vitrin");
        kasa_ = add_depot("Kasa");
        ziynet_ = std::make_unique<StockManager>(*data_, StockType::ZIYNET);
        // No kind is given, which makes this the manager of products.
        product_ = std::make_unique<StockManager>(*data_);
    }
    std::string depot_, kasa_;
    std::unique_ptr<StockManager> ziynet_, product_;
};

TEST_F(StockReads, KindsListDisjointRows) {
    add_row(depot_, "Çeyrek", 3, 10, "2026-01-01 09:00:00", "", "Ziynet");
    add_row(depot_, "Çeyrek", 0, 11, "2026-01-01 09:00:00", "", "Ziynet");  // emptied: listed
    add_row(depot_, "Çeyrek", 4, 12, "2026-01-01 09:00:00", "", "Ziynet", 0, true);
    add_row(kasa_, "Yarım", 1, 10, "2026-01-01 09:00:00", "", "Ziynet");
    add_row(depot_, "Çeyrek", 2, 13, "2026-01-01 09:00:00", "", "Product");

    // Four Ziynet rows were written; the deleted one is left out, the emptied one is not.
    EXPECT_EQ(ziynet_->get_all().size(), 3u);
    EXPECT_EQ(product_->get_all().size(), 1u);
    EXPECT_EQ(ziynet_->get_page().total, 3);
    EXPECT_EQ(product_->get_page().total, 1);

    // Page and size are loose values, not integers. With 0 for both, all three rows come back. A
    // null filter value sets no condition: with depot_id null and the item Çeyrek, the two live
    // Çeyrek rows are found although both have a depot.
    struct Case {
        Value page, size;
        std::optional<Map> filters;
        std::size_t rows;
        std::int64_t total;
    } cases[] = {
        {0, 0, std::nullopt, 3, 3},
        {1, 2, std::nullopt, 2, 3},
        {2, 2, std::nullopt, 1, 3},
        {1, 50, Map{{"stock_type", "Product"}}, 3, 3},  // the kind's own filter wins
        {1, 50, Map{{"depot_id", Value()}, {"item_type_name", "Çeyrek"}}, 2, 2},
        {1, 50, Map{{"depot_id", kasa_}}, 1, 1},
    };
    for (const auto& c : cases) {
        const db::Page p = ziynet_->get_page(c.page, c.size, c.filters);
        EXPECT_EQ(p.records.size(), c.rows) << c.page << "/" << c.size;
        EXPECT_EQ(p.total, c.total) << c.page << "/" << c.size;
        // Holds for the case that asks for Product too: a filter cannot lead a manager out of its
        // kind.
        for (const auto& r : p.records) EXPECT_EQ(r.text("stock_type"), "Ziynet");
    }
    // Filter keys stand for column names, so a key that is no plain name is refused with an
    // exception and not merely ignored.
    EXPECT_THROW(ziynet_->get_page(1, 50, Map{{"1=1 OR id", "x"}}), InvalidValueError);
    // The record's field name item_type is accepted here, although the column is called
    // item_type_name.
    EXPECT_EQ(ziynet_->find_by_attribute("item_type", "Yarım")->text("depot_name"), "Kasa");
    // The only Yarım row is Ziynet, so the product manager must not find it.
    EXPECT_FALSE(product_->find_by_attribute("item_type", "Yarım"));
    EXPECT_THROW(ziynet_->find_by_attribute("item_type_name`; --", "x"), InvalidValueError);
}

// Two of the six rows count. The others are emptied, deleted, of another kind or in another depot,
// and their costs of 97 to 99 lie far from the expected average.
TEST_F(StockReads, TotalsAtTheWeightedAverage) {
    add_row(depot_, "Bilezik", 10, 5, "2026-01-01 09:00:00");
    // A weighed piece: its cost of 40 applies to each of its 2.5 grams, not to the piece.
    add_row(depot_, "Bilezik", 1, 40, "2026-01-01 09:00:00", "B/001", "Product", 2.5);
    add_row(depot_, "Bilezik", 0, 98, "2026-01-01 09:00:00");
    add_row(depot_, "Bilezik", 7, 97, "2026-01-01 09:00:00", "", "Product", 0, true);
    add_row(depot_, "Bilezik", 5, 99, "2026-01-01 09:00:00", "", "Ziynet");
    add_row(kasa_, "Bilezik", 5, 99, "2026-01-01 09:00:00");

    auto total = product_->get_stock_by_type_and_depot("Bilezik", "Vitrin");
    ASSERT_TRUE(total);
    // Quantity adds up pieces, 10 + 1, and quantity_gr adds up weights alone, here 2.5.
    EXPECT_DOUBLE_EQ(total->real("quantity"), 11);
    EXPECT_DOUBLE_EQ(total->real("quantity_gr"), 2.5);
    // Worked out as (10 * 5 + 2.5 * 40) / (10 + 2.5) = 150 / 12.5 = 12. Weighted by pieces it
    // would be 90 / 11, about 8.18.
    EXPECT_DOUBLE_EQ(total->real("purchase_price_base"), 12);
    EXPECT_EQ(total->text("depot_name"), "Vitrin");
    EXPECT_EQ(ziynet_->get_stock_by_type_and_depot("Bilezik", "Vitrin")->text("stock_type"), "Product");
    EXPECT_DOUBLE_EQ(ziynet_->get_stock_by_type_and_depot("Bilezik", "Vitrin")->real("quantity"), 5);

    // Stock that is used up gives no record at all, not one with zeros; an unknown item and an
    // unknown depot give the same result, so callers must check before reading.
    add_row(depot_, "Boş", 0, 3, "2026-01-01 09:00:00");
    EXPECT_FALSE(product_->get_stock_by_type_and_depot("Boş", "Vitrin"));
    EXPECT_FALSE(product_->get_stock_by_type_and_depot("Yok", "Vitrin"));
    EXPECT_FALSE(product_->get_stock_by_type_and_depot("Bilezik", "Başka"));
}

TEST_F(StockReads, DepotNamesBothWays) {
    const std::string gone = add_depot("Eski");
    add_row(gone, "Yüzük", 1, 1, "2026-01-01 09:00:00", "Y/1");
    // Deleted only after the row was placed, so the row keeps the id of a depot that is no longer
    // live and reads as Unknown.
    db().execute("UPDATE depots SET is_deleted = 1 WHERE id = %s", {gone});
    // This row has no depot id at all, which is a case apart from a deleted depot: it reads as
    // Merkez.
    db().execute("INSERT INTO stock_items (id, profile_id, stock_type, item_type_name, quantity, unique_barcode) "
                 "VALUES (UUID(), %s, 'Product', 'Küpe', 1, 'K/1')",
                 {profile_});
    EXPECT_EQ(product_->find_by_attribute("unique_barcode", "Y/1")->text("depot_name"), "Unknown");
    EXPECT_EQ(product_->find_by_attribute("unique_barcode", "K/1")->text("depot_name"), "Merkez");
    // A page brings the same names with its rows, whichever way it is read;
    // another profile's depot of the same id is not this profile's.
    add_row(kasa_, "Kolye", 1, 1, "2026-01-01 09:00:00", "KO/0");
    // The stock row belongs to the test's own profile and only its depot is foreign, so the row is
    // listed but the depot's name is not shown.
    const std::string foreign = add_depot("Yabancı", false, add_profile());
    add_row(foreign, "Bileklik", 1, 1, "2026-01-01 09:00:00", "BI/0");
    const std::map<std::string, std::string> expected{
        {"Y/1", "Unknown"}, {"K/1", "Merkez"}, {"KO/0", "Kasa"}, {"BI/0", "Unknown"}};
    // The same four rows are read by page number, forwards from a cursor and backwards from one;
    // all three ways must fill in the names.
    for (const db::Page& p : {product_->get_page(1, 50), product_->get_page_after("", 50),
                              product_->get_page_before("", 50)}) {
        ASSERT_EQ(p.records.size(), expected.size());
        for (const auto& r : p.records)
            EXPECT_EQ(r.text("depot_name"), expected.at(r.text("unique_barcode"))) << r.text("unique_barcode");
    }
    // Jumps by number (pages past the first) give the same rows, names and
    // order as one page of all of them.
    std::vector<std::string> whole, jumped;
    for (const auto& r : product_->get_page(1, 50).records) whole.push_back(r.text("unique_barcode"));
    // Four rows in pages of 2 fill pages 1 and 2. Page 3 is empty but still reports the total of
    // 4.
    for (int page = 1; page <= 3; ++page) {
        const db::Page p = product_->get_page(page, 2);
        EXPECT_EQ(p.total, 4);
        EXPECT_EQ(p.records.size(), page < 3 ? 2u : 0u);
        for (const auto& r : p.records) {
            jumped.push_back(r.text("unique_barcode"));
            EXPECT_EQ(r.text("depot_name"), expected.at(r.text("unique_barcode")));
        }
    }
    // Equal sequences show that no row is skipped, repeated or moved between pages.
    EXPECT_EQ(jumped, whole);

    // Pieces come in through the generic add: the kind is the manager's,
    // and a depot name is written as the live depot's id.
    add_depot("Kasa", true);  // a deleted namesake must not take the piece
    // The record names no kind, so the Scrap stored below can only come from the manager that adds
    // it.
    db::Record piece = db::records::StockItem().make(
        {{"item_type", "Kolye"}, {"quantity", 1.0}, {"depot_name", "Kasa"}, {"unique_barcode", "KO/1"},
         {"quantity_gr", 3.2}, {"purchase_price_base", 2000.0}});
    StockManager scrap(*data_, "Scrap");
    scrap.add_item(piece);
    auto stored = db().fetch_one("SELECT * FROM stock_items WHERE unique_barcode = 'KO/1'");
    // Two depots are called Kasa by now; the id must be that of the live one.
    EXPECT_EQ(stored->get("depot_id").to_text(), kasa_);
    EXPECT_EQ(stored->get("stock_type").to_text(), "Scrap");
    EXPECT_EQ(stored->get("item_type_name").to_text(), "Kolye");

    // The id is taken from a throwaway record, so that the same piece can be added again as a row
    // of its own.
    piece.set("id", db::records::StockItem().make({{"item_type", "x"}, {"quantity", 1.0}, {"depot_name", ""}})["id"]);
    piece.set("unique_barcode", "KO/2");
    piece.set("depot_name", "Yok");
    scrap.add_item(piece);
    // An unknown depot name does not stop the add; the piece is stored without a depot.
    EXPECT_TRUE(db().fetch_one("SELECT depot_id FROM stock_items WHERE unique_barcode = 'KO/2'")->get("depot_id").is_null());
    // Read back, such a piece shows as Merkez, and the name Yok that was given is gone.
    EXPECT_EQ(scrap.find_by_attribute("unique_barcode", "KO/2")->text("depot_name"), "Merkez");
    piece.set("id", db::records::StockItem().make({{"item_type", "x"}, {"quantity", 1.0}, {"depot_name", ""}})["id"]);
    piece.set("unique_barcode", "KO/3");
    piece.set("depot_name", "Eski");  // only a deleted depot bears the name
    scrap.add_item(piece);
    EXPECT_TRUE(db().fetch_one("SELECT depot_id FROM stock_items WHERE unique_barcode = 'KO/3'")->get("depot_id").is_null());

    // Moving a piece by its depot name; its FIFO place stays.
    const auto before = db().fetch_one("SELECT created_at FROM stock_items WHERE unique_barcode = 'KO/1'");
    const std::string id = stored->get("id").to_text();
    // The update takes a depot name just as the add does and must write the id of Vitrin, not the
    // text.
    ASSERT_TRUE(scrap.update_item(id, {{"depot_name", "Vitrin"}}));
    auto moved = db().fetch_one("SELECT depot_id, created_at FROM stock_items WHERE id = %s", {id});
    EXPECT_EQ(moved->get("depot_id").to_text(), depot_);
    EXPECT_EQ(moved->get("created_at"), before->get("created_at"));
}

// A member and its stored text are one kind; any other text is a kind of
// its own, stored as given, that is no member.
TEST(StockKindTest, MembersAndTexts) {
    // The cases build a kind from a member, a constant, a literal and a string. Matching is exact,
    // so "product" in lower case is no member.
    const struct {
        StockKind kind;
        std::string text;
        std::optional<StockType> member;
    } cases[] = {
        {StockType::PRODUCT, "Product", StockType::PRODUCT}, {"Product", "Product", StockType::PRODUCT},
        {StockKind::Ziynet, "Ziynet", StockType::ZIYNET},    {std::string("Scrap"), "Scrap", StockType::SCRAP},
        {"Altın", "Altın", std::nullopt},                    {"product", "product", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.kind.text(), c.text);
        EXPECT_EQ(c.kind.member(), c.member) << c.text;
        // A kind rebuilt from its own text equals the original, so a kind can be stored as text
        // and read back without loss.
        EXPECT_TRUE(c.kind == StockKind(c.text)) << c.text;
    }
    // A kind made from nothing is Product, in line with the manager built without one.
    EXPECT_TRUE(StockKind() == StockKind::Product);
    EXPECT_FALSE(StockKind("product") == StockKind::Product);
    EXPECT_TRUE(StockKind(StockType::SCRAP).is(StockType::SCRAP));
    EXPECT_FALSE(StockKind("Hurda").is(StockType::SCRAP));
}

TEST_F(StockReads, AManagerWithoutAKindServesProducts) {
    EXPECT_EQ(product_->_stock_type_value(), "Product");
    EXPECT_EQ(StockManager(*data_, "Ziynet")._stock_type_value(), "Ziynet");
    // The map of branch names is left empty on purpose, to reach the fallback name checked at the
    // end.
    db::AggregateDataManager all({profile_, add_profile()}, {}, &db());
    add_row(depot_, "Bilezik", 1, 1, "2026-01-01 09:00:00");
    StockManager branches(all);
    // Over several profiles, too, a manager without a kind lists products.
    EXPECT_EQ(branches.get_all().size(), 1u);
    EXPECT_EQ(branches.get_page().records.at(0).attr("_branch_name").to_text(), "Bilinmeyen Şube");
}

}  // namespace
}  // namespace varnek::stock::test
