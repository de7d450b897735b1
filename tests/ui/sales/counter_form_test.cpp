// The entry form of the counter: product choice, the price triangle and
// the workmanship fee.

#include "counter_fixture.h"

namespace varnek::ui::test {
namespace {

// Drives the form through its own widgets and compares the text they end up showing. A page keeps
// its state between cases, so text left by one case is still there for the next until it is
// overwritten or cleared.
class CounterFormTest : public CounterTest {};

TEST_F(CounterFormTest, PriceTriangle) {
    open();
    struct Case {
        const char* name;
        const char* qty;
        const char* unit;
        const char* total;
        const char* source;
        const char* unit_after;
        const char* total_after;
    };
    // The source names the field that was just changed, and the other side follows it: 2 times
    // 7,25 gives 14.5, and 100 over 3 gives 33.33, rounded to two decimals. A zero or empty
    // quantity cannot divide, so the unit price stays at 7. An unreadable number or an unknown
    // source leaves both prices as they were.
    const Case cases[] = {
        {"quantity times unit price", "2", "7,25", "", "qty", "7,25", "14.5"},
        {"a whole total", "3", "5", "", "unit", "5", "15"},
        {"zero", "0", "5", "9", "unit", "5", "0"},
        {"total over quantity", "3", "", "100", "total", "33.33", "100"},
        {"total with quantity zero", "0", "7", "100", "total", "7", "100"},
        {"total with quantity empty", "", "7", "100", "total", "7", "100"},
        {"a field that is no number", "2", "x", "1", "qty", "x", "1"},
        {"another source", "2", "3", "1", "other", "3", "1"},
    };
    CounterPage& p = page("Ziynet", "Sale");
    for (const Case& c : cases) {
        p.quantity_entry->setText(c.qty);
        p.price_entry->setText(c.unit);
        p.total_price_entry->setText(c.total);
        counter()._pos_update_prices("Ziynet", "Sale", c.source);
        EXPECT_EQ(p.price_entry->text().toStdString(), c.unit_after) << c.name;
        EXPECT_EQ(p.total_price_entry->text().toStdString(), c.total_after) << c.name;
        // A block left on after the update would mute the field's later signals, so both must be
        // released, also in the cases that write nothing.
        EXPECT_FALSE(p.price_entry->signalsBlocked());
        EXPECT_FALSE(p.total_price_entry->signalsBlocked());
    }
}

TEST_F(CounterFormTest, ChoosingAProductFillsTheFormForTheDirection) {
    open();
    // The weight of 2.5 becomes the quantity 2,500, so the sale total is 2.5 times 2100 = 5250.
    // The empty purchase currency falls back to TRY.
    add_definition("Scrap", "Hurda 22", {{"default_sale_price", 2100.0}, {"default_purchase_price", 2000.5},
                                         {"sale_currency", "USD"}, {"purchase_currency", ""},
                                         {"default_weight_gr", 2.5}});
    add_definition("Scrap", "Hurda 14", {{"default_sale_price", 15.0}});
    struct Case {
        const char* product;
        const char* dir;
        const char* qty;
        const char* price;
        const char* currency;
        const char* total;
    };
    const Case cases[] = {
        {"Hurda 22", "Sale", "2,500", "2100.00", "USD", "5250"},
        {"Hurda 22", "Purchase", "2,500", "2000.50", "TRY", "5001.25"},
        {"Hurda 14", "Sale", "1", "15.00", "TRY", "15"},
    };
    for (const Case& c : cases) {
        CounterPage& p = page("Scrap", c.dir);
        // No case expects EUR, so a match below proves that choosing the product wrote the
        // currency.
        p.price_currency_combo->setCurrentText("EUR");
        p.product_combo->setEditText("Hurda");  // a partial name changes nothing
        EXPECT_EQ(p.price_entry->text(), "") << c.product << c.dir;
        p.product_combo->setEditText(c.product);
        EXPECT_EQ(p.quantity_entry->text().toStdString(), c.qty) << c.product << c.dir;
        EXPECT_EQ(p.price_entry->text().toStdString(), c.price) << c.product << c.dir;
        EXPECT_EQ(p.price_currency_combo->currentText().toStdString(), c.currency);
        EXPECT_EQ(p.total_price_entry->text().toStdString(), c.total);
        // The quantity is left selected, so the next typed digit replaces it.
        EXPECT_EQ(p.quantity_entry->selectedText(), p.quantity_entry->text());
        p.product_combo->setEditText("");
        // The third case returns to the page of the first, and its check after the partial name
        // needs an empty price.
        p.price_entry->clear();
    }
}

TEST_F(CounterFormTest, BarcodePrefixNamesTheProductOnGoldPagesOnly) {
    open();
    add_definition("Product", "Bilezik 22", {{"barcode", "BLZ"}, {"default_sale_price", 1800.0}});
    add_definition("Ziynet", "Çeyrek", {{"barcode", "CYR"}, {"default_sale_price", 900.0}});
    CounterPage& gold = page("Product", "Sale");
    // The text equals the stored barcode; it is swapped for the product's name, and the price and
    // quantity follow.
    gold.product_combo->setEditText("BLZ");
    EXPECT_EQ(gold.product_combo->currentText(), "Bilezik 22");
    EXPECT_EQ(gold.price_entry->text(), "1800.00");
    EXPECT_EQ(gold.quantity_entry->text(), "1");
    CounterPage& coins = page("Ziynet", "Sale");
    // The same setup under Ziynet: the code stays as typed and no price is filled in.
    coins.product_combo->setEditText("CYR");
    EXPECT_EQ(coins.product_combo->currentText(), "CYR");
    EXPECT_EQ(coins.price_entry->text(), "");
}

TEST_F(CounterFormTest, WorkmanshipFeeOnAndOff) {
    open();
    add_definition("Product", "Yüzük", {{"default_sale_price", 800.0}, {"workmanship_fee", 150.0},
                                        {"workmanship_currency", "USD"}});
    CounterPage& p = page("Product", "Sale");
    // Ticked before a product is chosen, so the fill itself has to add the fee: 800 + 150 = 950.
    p.workmanship_checkbox->setChecked(true);
    p.product_combo->setEditText("Yüzük");
    EXPECT_EQ(p.price_entry->text(), "950.00");
    EXPECT_EQ(p.total_price_entry->text(), "950");
    EXPECT_EQ(p.current_workmanship_fee, 150.0);
    EXPECT_EQ(p.current_workmanship_currency, "USD");
    p.workmanship_checkbox->setChecked(false);
    EXPECT_EQ(p.price_entry->text(), "800.00");
    EXPECT_EQ(p.total_price_entry->text(), "800");
    p.workmanship_checkbox->setChecked(true);
    EXPECT_EQ(p.price_entry->text(), "950.00");
    p.price_entry->setText("100");
    // 100 - 150 would be negative, so the price stops at 0.00; ticking again then gives 0 + 150 =
    // 150.00.
    p.workmanship_checkbox->setChecked(false);
    EXPECT_EQ(p.price_entry->text(), "0.00");
    // Emptying the product text unticks the box and takes the fee off.
    p.workmanship_checkbox->setChecked(true);
    EXPECT_EQ(p.price_entry->text(), "150.00");
    p.product_combo->setEditText("");
    EXPECT_FALSE(p.workmanship_checkbox->isChecked());
    EXPECT_EQ(p.price_entry->text(), "0.00");
    // The stored fee survives the emptied product text, though the price has given it up.
    EXPECT_EQ(p.current_workmanship_fee, 150.0);
    // An empty or unreadable price only recomputes or stays.
    p.price_entry->setText("abc");
    counter()._toggle_workmanship("Product", "Sale", true);
    EXPECT_EQ(p.price_entry->text(), "abc");
}

}  // namespace
}  // namespace varnek::ui::test
