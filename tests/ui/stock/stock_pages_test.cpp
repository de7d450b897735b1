// The stock status pages as a person sees them: widgets, columns, button
// states, the stock list's cells, groups and totals, the movement log and
// the day's sold barcodes, against the real server.

#include <QDate>

#include "modules/stock/barcode_history_manager.h"
#include "stock_screens_fixture.h"

namespace varnek::ui::test {
namespace {

using Texts = std::vector<std::string>;

// Each case builds a fresh page and compares its whole header row, so a renamed, missing or
// reordered column fails. In the all-branches cases one extra column, "Branch (Profile)", comes
// first and the rest keep their order.
TEST_F(StockScreensTest, EachKindsPageHasItsWidgetsAndColumnsAlsoInTheAllBranchesView) {
    struct Case {
        const char* kind;
        bool boss;
        Texts columns;
    } cases[] = {
        {"Product", false,
         {"product_type", "Barcode", "depot", "Total Pieces", "Total Quantity (gr)", "average_purchase (TRY)",
          "total_value (TRY)", "Action"}},
        {"Product", true,
         {"Branch (Profile)", "product_type", "Barcode", "depot", "Total Pieces", "Total Quantity (gr)",
          "average_purchase (TRY)", "total_value (TRY)", "Action"}},
        {"Ziynet", false, {"ziynet", "depot", "Total Pieces", "average_purchase", "total_value (TRY)"}},
        {"Scrap", false, {"scrap", "depot", "Total quantity", "average_purchase", "total_value (TRY)"}},
        {"Scrap", true, {"Branch (Profile)", "scrap", "depot", "Total quantity", "average_purchase", "total_value (TRY)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.boss ? " all branches" : ""));
        // The flag has to be set before build(), because the headers are read straight after it
        // with no reload in between.
        host->boss_mode = c.boss;
        StockStatusPage& p = build(c.kind);
        EXPECT_EQ(headers(p.stock_table), c.columns);
        EXPECT_FALSE(p.update_price_btn->isEnabled());
        EXPECT_FALSE(p.delete_stock_btn->isEnabled());
        EXPECT_EQ(p.delete_stock_btn->objectName(), "dangerButton");
        const auto& map = host->page_set.stock->stock_widgets[c.kind];
        // c.kind is a const char*, so it is wrapped in a std::string to compare characters rather
        // than pointers.
        const bool gold = std::string(c.kind) == "Product";
        for (const char* key : {"depot_filter_combo", "stock_table", "delete_stock_btn", "update_price_btn"})
            EXPECT_TRUE(map.contains(key)) << key;
        // Comparing contains() with gold checks both directions: these keys must exist for Product
        // and must be absent for the other kinds. The next loop does the reverse for the movement
        // log and the total label.
        for (const char* key : {"type_filter_combo", "sold_barcodes_table", "sold_depot_filter"})
            EXPECT_EQ(map.contains(key), gold) << key;
        for (const char* key : {"movement_table", "movement_depot_filter", "movement_date_filter",
                                "movement_date_filter_enabled", "total_stock_value_label"})
            EXPECT_EQ(map.contains(key), !gold) << key;
        if (gold) {
            EXPECT_EQ(headers(p.sold_barcodes_table),
                      (Texts{"Sale Time", "Barcode", "Product Name", "Sold To", "Sale Method"}));
        } else {
            EXPECT_EQ(headers(p.movement_table),
                      (Texts{"Date/Time", "Product", "Action", "Quantity", "Source", "Target", "User"}));
            // This is the label's text before any list has been loaded. A reload that finds no
            // rows writes "0 TRY" instead, so the two texts tell the states apart.
            EXPECT_EQ(p.total_stock_value_label->text().toStdString(), "0.00 TRY");
            // The date box stays disabled until its checkbox is ticked, so a new page shows
            // movements of every day.
            EXPECT_FALSE(p.movement_date_filter->isEnabled());
            EXPECT_EQ(p.movement_depot_filter->itemText(0).toStdString(), "Show All");
        }
    }
}

TEST_F(StockScreensTest, FiltersListTheUsersDepotsAndReloadTheFirstPageButtonsFollowTheSelection) {
    add_depot("Vitrin");
    add_definition("Product", "Bilezik");
    // An empty list means a user with no depots, which is not the same as leaving the scope unset.
    // Only the leading entry is then left in each depot filter.
    as_staff({});
    StockStatusPage& empty = build("Scrap");
    EXPECT_EQ(empty.depot_filter_combo->count(), 1);
    EXPECT_EQ(empty.movement_depot_filter->count(), 1);

    // Clearing the optional brings back the full depot list. as_staff() also replaced the user, so
    // both have to be put back before the second page is built.
    host->depots.reset();
    host->user_ = Map{{"role", "admin"}, {"name", "Yönetici"}};
    StockStatusPage& p = build("Product");
    ASSERT_GE(p.depot_filter_combo->count(), 2);
    // The first entry carries no data, which marks it as "no filter". Each real depot entry
    // carries its own name as data.
    EXPECT_FALSE(p.depot_filter_combo->itemData(0).isValid());
    EXPECT_EQ(p.depot_filter_combo->itemData(1).toString(), p.depot_filter_combo->itemText(1));
    EXPECT_EQ(p.type_filter_combo->itemText(1).toStdString(), "Bilezik");
    // The name is read back from the combo's last entry, so the test need not assume how the
    // depots are sorted or which others exist.
    const std::string vitrin = p.depot_filter_combo->itemText(p.depot_filter_combo->count() - 1).toStdString();
    // The row is added after the page was built, so it can only appear through the reload that the
    // filter change sets off.
    add_row("Product", *host->managers.depots.get_id_by_name(vitrin), "Bilezik", 1, 10, 2, "B-1");

    host->statuses.clear();
    // Page 7 is a deliberately wrong starting value. Finding 1 afterwards proves that a filter
    // change goes back to the first page instead of keeping the old number.
    screens->current_stock_page = 7;
    p.depot_filter_combo->setCurrentIndex(p.depot_filter_combo->count() - 1);
    EXPECT_EQ(screens->current_stock_page, 1);
    EXPECT_EQ(last_status(), "Veriler yüklendi. Sayfa: 1/1 (Toplam: 1)");
    // The message is sent with a timeout of 0, which in a Qt status bar means it stays until
    // another message replaces it.
    EXPECT_EQ(host->status_timeouts.back(), 0);
    p.type_filter_combo->setCurrentIndex(1);
    ASSERT_EQ(p.stock_table->rowCount(), 1);

    // Both buttons follow the table's selection alone: selecting a row enables them and clearing
    // the selection disables them, with no reload needed.
    select_row(p.stock_table, 0);
    EXPECT_TRUE(p.update_price_btn->isEnabled());
    EXPECT_TRUE(p.delete_stock_btn->isEnabled());
    p.stock_table->clearSelection();
    EXPECT_FALSE(p.update_price_btn->isEnabled());
}

// The three rows differ in creation time, which matches the order they are expected in. The first
// has grams, so its cost is per gram: 5.2 x 2,500 = 13,000. The second has none, so its cost is
// per piece: 3 x 900.50 = 2,701.50. The missing barcode shows as "-".
TEST_F(StockScreensTest, GoldListShowsOneLinePerRowWithPiecesGramsUnitPriceAndValue) {
    const std::string d = add_depot("Vitrin");
    const std::string piece = add_row("Product", d, "Bilezik", 1, 2500, 5.2, "B-1");
    add_row("Product", d, "Kolye", 3, 900.5, 0, "", "2026-01-02 10:00:00");
    add_row("Product", d, "Yuzuk", 2.9, 10, 0, "", "2026-01-03 10:00:00");
    StockStatusPage& p = build("Product");
    screens->_update_generic_stock_list("Product");

    ASSERT_EQ(p.stock_table->rowCount(), 3);
    EXPECT_EQ(row_texts(p.stock_table, 0), (Texts{"Bilezik", "B-1", "Vitrin", "1", "5.200", "2,500 TRY /gr", "13,000", ""}));
    EXPECT_EQ(row_texts(p.stock_table, 1), (Texts{"Kolye", "-", "Vitrin", "3", "0.000", "900.50 TRY", "2,701.50", ""}));
    // Pieces are cut down to a whole number, not rounded: 2.9 shows as "2".
    EXPECT_EQ(row_texts(p.stock_table, 2)[3], "2");
    // The first cell carries the stock row's id under Qt::UserRole, which ties the visible line to
    // its database row.
    EXPECT_EQ(p.stock_table->item(0, 0)->data(Qt::UserRole).toString().toStdString(), piece);
    EXPECT_EQ(last_status(), "Veriler yüklendi. Sayfa: 1/1 (Toplam: 3)");

    host->boss_mode = true;
    // The page is built again because the branch column is part of the table's layout, not
    // something a reload of the old page is shown to add.
    StockStatusPage& boss = build("Product");
    screens->_update_generic_stock_list("Product");
    QTableWidgetItem* branch = boss.stock_table->item(0, 0);
    ASSERT_TRUE(branch);
    // "Bilinmeyen" means "unknown": in this setup the branch cell shows that word and not a
    // profile name.
    EXPECT_EQ(branch->text().toStdString(), "Bilinmeyen");
    EXPECT_EQ(branch->background().color(), QColor("#4CAF50"));
    EXPECT_EQ(branch->foreground().color(), QColor("white"));
    // With the branch column in front, the row id moves to column 1 along with the product cell.
    // Code that reads the id must allow for this shift.
    EXPECT_EQ(boss.stock_table->item(0, 1)->data(Qt::UserRole).toString().toStdString(), piece);
}

// Rows of the same item and depot become one line with a weighted average cost. For "Hurda 22"
// that is (10 x 2,000 + 30 x 2,400) / 40 = 2,300, with a value of 92,000. "Hurda 14" cost nothing
// but is still listed, since only an empty quantity drops a row.
TEST_F(StockScreensTest, ScrapAndZiynetListsSumEachItemAndDepotAndTotalIt) {
    const std::string d = add_depot("Vitrin"), e = add_depot("Atölye");
    add_row("Scrap", d, "Hurda 22", 10, 2000);
    add_row("Scrap", d, "Hurda 22", 30, 2400, 0, "", "2026-01-02 10:00:00");
    add_row("Scrap", e, "Hurda 14", 1, 0);
    add_row("Scrap", e, "Hurda 0", 0, 100);  // emptied: not listed
    add_row("Ziynet", d, "Ata", 2, 100, 14.0);
    add_row("Ziynet", d, "Ata", 1, 110, 7.0, "", "2026-01-02 10:00:00");
    StockStatusPage& scrap = build("Scrap");
    StockStatusPage& ziynet = build("Ziynet");
    screens->_update_generic_stock_list("Scrap");
    ASSERT_EQ(scrap.stock_table->rowCount(), 2);
    EXPECT_EQ(row_texts(scrap.stock_table, 0), (Texts{"Hurda 14", "Atölye", "1.000", "0 TRY", "0"}));
    EXPECT_EQ(row_texts(scrap.stock_table, 1), (Texts{"Hurda 22", "Vitrin", "40.000", "2,300 TRY", "92,000"}));
    EXPECT_EQ(scrap.total_stock_value_label->text().toStdString(), "92,000 TRY");
    // The count in the message is of stock rows, not of lines shown: three rows with stock make
    // two lines here.
    EXPECT_EQ(last_status(), "Veriler yüklendi. Sayfa: 1/1 (Toplam: 3)");

    screens->_update_generic_stock_list("Ziynet");
    ASSERT_EQ(ziynet.stock_table->rowCount(), 1);
    // Per gram: (14 x 100 + 7 x 110) / 21 grams; three pieces.
    EXPECT_EQ(row_texts(ziynet.stock_table, 0), (Texts{"Ata", "Vitrin", "3", "103.33 TRY", "2,170"}));

    // The page is not rebuilt after the user changes, so this shows that the depot scope is read
    // again on each reload.
    as_staff({"Atölye"});
    screens->_update_generic_stock_list("Scrap");
    ASSERT_EQ(scrap.stock_table->rowCount(), 1);
    EXPECT_EQ(row_texts(scrap.stock_table, 0)[0], "Hurda 14");
    EXPECT_EQ(last_status(), "Veriler yüklendi. Sayfa: 1/1 (Toplam: 1)");
    // With no depots the list must come out empty, not unfiltered. The page count still reads 1/1,
    // never 1/0.
    as_staff({});
    screens->_update_generic_stock_list("Scrap");
    EXPECT_EQ(scrap.stock_table->rowCount(), 0);
    EXPECT_EQ(scrap.total_stock_value_label->text().toStdString(), "0 TRY");
    EXPECT_EQ(last_status(), "Veriler yüklendi. Sayfa: 1/1 (Toplam: 0)");
}

// A page holds 50 rows, so 51 is the smallest number that needs a second page. The message counts
// all 51 although the table holds only 50.
TEST_F(StockScreensTest, FiftyOneRowsShowTheFirstFiftyOnPageOneOfTwo) {
    const std::string d = add_depot("Vitrin");
    for (int i = 0; i < 51; ++i) add_row("Product", d, "Bilezik", 1, 10, 1, "B-" + std::to_string(100 + i));
    StockStatusPage& p = build("Product");
    screens->_update_generic_stock_list("Product");
    EXPECT_EQ(p.stock_table->rowCount(), 50);
    EXPECT_EQ(screens->total_stock_pages, 2);
    EXPECT_EQ(last_status(), "Veriler yüklendi. Sayfa: 1/2 (Toplam: 51)");
}

class MovementLogTest : public StockScreensTest {
protected:
    // Writes a log line straight into the table, so a test controls its date and depots. The date
    // is a Value and not a string so that a line can also be given no date.
    void line(const std::string& kind, const std::string& product, const std::string& from, const std::string& to,
              const Value& when, double qty = 5) {
        db().execute(
            "INSERT INTO stock_movements (id, profile_id, date, item_type, product_name, operation_type, quantity, "
            "source, destination, description, user) VALUES (%s, %s, %s, %s, %s, 'Transfer', %s, %s, %s, '', 'Ali')",
            {db::new_uuid4(), profile_, when, kind, product, qty, from, to});
    }
    // Reads column 1, "Product", from top to bottom. The tests give each line its own product
    // name, so the result shows both which lines are listed and their order.
    Texts products(QTableWidget* t) {
        Texts out;
        for (int r = 0; r < t->rowCount(); ++r) out.push_back(t->item(r, 1)->text().toStdString());
        return out;
    }
};

// The first two dates straddle a month end: sorted by the displayed text, 31.01.2026 would come
// before 01.02.2026, so the expected order needs real dates. The undated line comes last.
TEST_F(MovementLogTest, ListsTheKindsLinesNewestFirstByDepotAndDay) {
    line("Scrap", "Ocak", "A", "B", "2026-01-31 09:00:00");
    line("Scrap", "Subat", "B", "C", "2026-02-01 08:30:00");
    line("Scrap", "Tarihsiz", "A", "Dışarı", Value());
    line("Ziynet", "Ata", "A", "B", "2026-02-02 10:00:00");
    // The lower-case "a" must not match the filter entry "A", so depot names have to be compared
    // exactly, case included.
    line("Scrap", "kucuk harf", "a", "Dışarı", "2026-02-03 10:00:00");
    StockStatusPage& p = build("Scrap");
    // A depot filter entry for "A".
    p.movement_depot_filter->addItem("A", "A");

    screens->_update_stock_movement_table("Scrap");
    EXPECT_EQ(products(p.movement_table), (Texts{"kucuk harf", "Subat", "Ocak", "Tarihsiz"}));
    EXPECT_EQ(row_texts(p.movement_table, 1), (Texts{"01.02.2026 08:30", "Subat", "Transfer", "5.000", "B", "C", "Ali"}));
    EXPECT_EQ(p.movement_table->item(3, 0)->text().toStdString(), "");

    // Changing the filter reloads the log by itself. Both remaining lines have "A" as their
    // source, and the undated one passes because no day filter is on.
    p.movement_depot_filter->setCurrentIndex(p.movement_depot_filter->count() - 1);
    EXPECT_EQ(products(p.movement_table), (Texts{"Ocak", "Tarihsiz"}));
    p.movement_depot_filter->setCurrentIndex(0);
    // The day is chosen while its filter is still off, and ticking the box then applies it. An
    // undated line belongs to no day, so it drops out here and returns when the box is cleared.
    p.movement_date_filter->setDate(QDate(2026, 1, 31));
    p.movement_date_filter_enabled->setChecked(true);
    EXPECT_TRUE(p.movement_date_filter->isEnabled());
    EXPECT_EQ(products(p.movement_table), (Texts{"Ocak"}));
    p.movement_date_filter_enabled->setChecked(false);
    EXPECT_FALSE(p.movement_date_filter->isEnabled());
    EXPECT_EQ(p.movement_table->rowCount(), 4);

    // The staff scope matches on the destination too: "Subat" goes from B to C, and C is the only
    // depot allowed.
    as_staff({"C"});
    screens->_update_stock_movement_table("Scrap");
    EXPECT_EQ(products(p.movement_table), (Texts{"Subat"}));
    // The gold page has no log: nothing to do.
    EXPECT_NO_THROW(screens->_update_stock_movement_table("Product"));
}

TEST_F(StockScreensTest, SoldListShowsTheDaysSalesOfTheChosenDepotWithTheirTimes) {
    stock::BarcodeHistoryManager& history = host->managers.barcode_history;
    // The product name is given only at the buy. register_sell() takes none, so the "Bilezik"
    // shown in the sold list comes from this earlier record.
    for (const char* b : {"G-1", "G-2", "G-3"}) history.register_buy(b, "Bilezik", 5.0, "22", "Toptancı", 100.0, "Nakit");
    history.register_sell("G-1", "Ayşe", 150.0, "Nakit", nullptr, "Vitrin", "12.03.2025 14:35");
    history.register_sell("G-2", "", 150.0, "", nullptr, "Atölye", "12.03.2025 09:05");
    history.register_sell("G-3", "Ali", 150.0, "Kart", nullptr, "Vitrin", "13.03.2025 10:00");
    StockStatusPage& p = build("Product");
    // This test creates no depot named "Vitrin", so the filter entry is added by hand. Its data is
    // matched against the depot name given at the sale.
    p.sold_depot_filter->addItem("Vitrin", "Vitrin");
    // Choosing a day reloads the list without a call from the test. G-3 was sold on the 13th and
    // stays out, and the later of the two remaining sales is expected first.
    p.sold_barcode_date_edit->setDate(QDate(2025, 3, 12));
    ASSERT_EQ(p.sold_barcodes_table->rowCount(), 2);
    EXPECT_EQ(row_texts(p.sold_barcodes_table, 0), (Texts{"14:35", "G-1", "Bilezik", "Ayşe", "Nakit"}));
    // A sale without a buyer or method leaves those cells empty, unlike the stock list, which
    // shows "-" for a missing barcode.
    EXPECT_EQ(row_texts(p.sold_barcodes_table, 1), (Texts{"09:05", "G-2", "Bilezik", "", ""}));

    p.sold_depot_filter->setCurrentIndex(p.sold_depot_filter->count() - 1);
    ASSERT_EQ(p.sold_barcodes_table->rowCount(), 1);
    EXPECT_EQ(row_texts(p.sold_barcodes_table, 0)[1], "G-1");
    p.sold_barcode_date_edit->setDate(QDate(2025, 3, 14));
    EXPECT_EQ(p.sold_barcodes_table->rowCount(), 0);

    // Both filters go back to their earlier values, so that only the staff scope can narrow the
    // next result.
    p.sold_depot_filter->setCurrentIndex(0);
    p.sold_barcode_date_edit->setDate(QDate(2025, 3, 12));
    as_staff({"Atölye"});
    // Changing the user sends no widget signal, so the reload has to be called directly.
    screens->_update_sold_barcodes_table();
    ASSERT_EQ(p.sold_barcodes_table->rowCount(), 1);
    EXPECT_EQ(row_texts(p.sold_barcodes_table, 0)[1], "G-2");
}

}  // namespace
}  // namespace varnek::ui::test
