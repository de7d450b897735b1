// Adding and removing cart lines, the cart table and its total, and the
// tax box, on the real main window.

#include "counter_fixture.h"
#include "ui/finance/lang_text.h"

namespace varnek::ui::test {
namespace {

// Each test begins with one depot, Merkez, holding 3 coins and 4.5 of scrap. The gold definition
// has no stock row, and gold adds pass without one, because their pieces come from the scripted
// dialog.
class CounterCartTest : public CounterTest {
protected:
    // The window has to be open before the first add_ call, since those helpers reach the depot
    // and definition managers through it. The ids are kept so that tests can compare them or build
    // cart lines by hand without going through the form.
    void SetUp() override {
        CounterTest::SetUp();
        open();
        merkez = add_depot("Merkez");
        gold_id = add_definition("Product", "Bilezik 22", {{"default_sale_price", 1500.0}});
        coin_id = add_definition("Ziynet", "Çeyrek", {{"default_sale_price", 1000.0}});
        scrap_id = add_definition("Scrap", "Hurda 22", {{"default_sale_price", 2000.0}});
        add_stock("Ziynet", merkez, "Çeyrek", 3);
        add_stock("Scrap", merkez, "Hurda 22", 4.5);
        script_gold_dialog();
    }
    std::string merkez, gold_id, coin_id, scrap_id;
};

// Drives _add_to_cart through inputs that must leave the cart empty. Most rows change one thing
// from a form that would otherwise be accepted, so the box shown points to the check that stopped
// it.
TEST_F(CounterCartTest, EveryRefusalShowsItsBoxAndAddsNothing) {
    const config::SafeLangDict& lang = window->lang();
    const std::string warning = lang["warning"].to_text();
    // An empty kind_of_box means the add must be refused silently. An empty text means that a box
    // is expected but its wording is not compared, as with the zero quantity and the unreadable
    // price.
    struct Case {
        const char* name;
        const char* kind;
        const char* dir;
        const char* product;
        const char* depot;
        const char* qty;
        const char* price;
        const char* currency;
        std::string kind_of_box, title, text;
    };
    const std::string missing = lang["missing_info"].to_text();
    // The scrap row asks for 4.501 against a stock of 4.5. That is refused although both figures
    // print as 4.50, so the comparison uses the unformatted quantity. The whole-number rows use
    // both 2.5 and 2,5, so the decimal comma must be read as a fraction too and not as 25.
    const Case cases[] = {
        {"no product", "Ziynet", "Sale", "  ", "Merkez", "1", "5", "TRY", "", "", ""},
        {"no depot", "Ziynet", "Sale", "Çeyrek", "", "1", "5", "TRY", "warning", warning,
         lang["no_depot_selected"].to_text()},
        {"no definition", "Scrap", "Sale", "Hurda 8", "Merkez", "1", "5", "TRY", "warning", warning,
         "Tanım bulunamadı: 'Hurda 8'"},
        {"empty quantity", "Ziynet", "Sale", "Çeyrek", "Merkez", "", "5", "TRY", "warning", missing,
         "'Adet' " + finance::lower(missing) + "."},
        {"zero quantity", "Scrap", "Purchase", "Hurda 22", "Merkez", "0", "5", "TRY", "critical",
         lang["error"].to_text(), ""},
        {"unreadable price", "Ziynet", "Sale", "Çeyrek", "Merkez", "1", "abc", "TRY", "critical",
         lang["error"].to_text(), ""},
        {"gold quantity not whole", "Product", "Sale", "Bilezik 22", "Merkez", "2.5", "5", "TRY", "warning", "Hata",
         "Altın ürünler için miktar tam sayı (Adet) olmalıdır."},
        {"coin quantity not whole", "Ziynet", "Purchase", "Çeyrek", "Merkez", "2,5", "5", "TRY", "warning", "Hata",
         "Ziynet için miktar tam sayı (Adet) olmalıdır."},
        {"scrap beyond the depot", "Scrap", "Sale", "Hurda 22", "Merkez", "4.501", "5", "TRY", "warning",
         "Yetersiz Stok", "Yetersiz Stok!\nMevcut: 4.50\nistenen: 4.50"},
        {"coins beyond the depot", "Ziynet", "Sale", "Çeyrek", "Merkez", "4", "5", "TRY", "warning", "Yetersiz Stok",
         "Yetersiz Stok!\nMevcut: 3.0\nistenen: 4"},
        {"no usable rate", "Ziynet", "Sale", "Çeyrek", "Merkez", "1", "5", "GBP", "warning", "Kur Dönüşüm Hatası",
         "Fiyat dönüştürülemedi:\nKur bulunamadı: GBP -> TRY"},
        {"gold dialog cancelled", "Product", "Purchase", "Bilezik 22", "Merkez", "2", "5", "TRY", "", "", ""},
    };
    // GBP is listed but at a rate of 0, so the "no usable rate" row covers a currency that is
    // present and still cannot convert.
    set_rates(Map{{"USD", Map{{"buy", 32.5}, {"sell", 32.5}}}, {"GBP", Map{{"buy", 0.0}, {"sell", 0.0}}}});
    for (const Case& c : cases) {
        // The prompter collects boxes across the loop, so it is emptied here to let the count of
        // one below refer to this case alone.
        prompter.shown.clear();
        CounterPage& p = page(c.kind, c.dir);
        fill(p, c.product, c.depot, c.qty, c.price, c.currency);
        counter()._add_to_cart(c.kind, c.dir);
        EXPECT_TRUE(cart(c.kind, c.dir).empty()) << c.name;
        if (c.kind_of_box.empty()) {
            EXPECT_TRUE(prompter.shown.empty()) << c.name;
            continue;
        }
        // This has to stop the test on failure, because the lines after it index shown[0].
        ASSERT_EQ(prompter.shown.size(), 1u) << c.name;
        EXPECT_EQ(prompter.shown[0].kind, c.kind_of_box) << c.name;
        EXPECT_EQ(prompter.shown[0].title, c.title) << c.name;
        if (!c.text.empty()) {
            EXPECT_EQ(prompter.shown[0].text, c.text) << c.name;
        }
    }
    // Two rows use gold, but the one with quantity 2.5 must be refused before the piece dialog
    // opens. The single request comes from the last row, where the empty answer queue acts as a
    // cancel.
    EXPECT_EQ(gold_requests.size(), 1u);
}

// Follows lines from the form into the cart, the table, the total and the status bar. Prices are
// converted into lira on the way: 10 USD at 32.5 becomes a unit price of 325, and two coins make
// 650.
TEST_F(CounterCartTest, CoinAndScrapLinesReachTheCartConverted) {
    CounterPage& coins = page("Ziynet", "Sale");
    fill(coins, "Çeyrek", "Merkez", "2", "10", "USD");
    counter()._add_to_cart("Ziynet", "Sale");
    ASSERT_EQ(cart("Ziynet", "Sale").size(), 1u);
    const Map line = cart("Ziynet", "Sale")[0].as_map();
    EXPECT_EQ(line.get("product_id").to_text(), coin_id);
    EXPECT_EQ(line.get("quantity").as_int(), 2);
    // For coins quantity_gr repeats the piece count and is not a weight.
    EXPECT_DOUBLE_EQ(line.get("quantity_gr").as_double(), 2.0);
    EXPECT_DOUBLE_EQ(line.get("unit_price").as_double(), 325.0);
    EXPECT_DOUBLE_EQ(line.get("subtotal").as_double(), 650.0);
    EXPECT_EQ(line.get("currency").to_text(), "TRY");
    EXPECT_EQ(line.get("depot_name").to_text(), "Merkez");
    EXPECT_EQ(status(), "Eklendi: 2 adet Çeyrek");
    EXPECT_EQ(row(coins, 0), (std::vector<std::string>{"Çeyrek", "2", "325", "TRY", "650 TRY"}));
    EXPECT_EQ(coins.total_amount_label->text(), "650 TRY");
    // The form is reset.
    EXPECT_EQ(coins.product_combo->currentText(), "");
    EXPECT_EQ(coins.quantity_entry->text(), "1");
    EXPECT_EQ(coins.price_entry->text(), "");

    // The same product again is a second line; the check looks at the depot
    // alone, so 2 more of 3 still pass.
    fill(coins, "Çeyrek", "Merkez", "2", "300");
    // The second line adds 2 x 300 = 600 to the 650 already there, which gives 1,250. The cart now
    // holds 4 coins although the depot has 3.
    counter()._add_to_cart("Ziynet", "Sale");
    EXPECT_EQ(cart("Ziynet", "Sale").size(), 2u);
    EXPECT_EQ(coins.total_amount_label->text(), "1,250 TRY");

    CounterPage& scrap = page("Scrap", "Sale");
    fill(scrap, "Hurda 22", "Merkez", "1.23456", "2000");
    // 2469.12 is 1.23456 x 2000, the product before rounding. The cart must not take it over: the
    // quantity is first rounded to 1.235, and the subtotal is then worked out as 1.235 x 2000 =
    // 2470.
    scrap.total_price_entry->setText("2469.12");
    counter()._add_to_cart("Scrap", "Sale");
    ASSERT_EQ(cart("Scrap", "Sale").size(), 1u);
    const Map s = cart("Scrap", "Sale")[0].as_map();
    EXPECT_DOUBLE_EQ(s.get("quantity").as_double(), 1.235);
    EXPECT_DOUBLE_EQ(s.get("quantity_gr").as_double(), 1.235);
    EXPECT_DOUBLE_EQ(s.get("subtotal").as_double(), 2470.0);
    EXPECT_EQ(status(), "Eklendi: 1.235 Hurda 22");
    EXPECT_EQ(row(scrap, 0), (std::vector<std::string>{"Hurda 22", "1.235", "2,000", "TRY", "2,470 TRY"}));
    EXPECT_EQ(scrap.total_price_entry->text(), "2469.12");  // left as it was

    // Exactly the depot's stock passes; a purchase checks no stock; a price
    // of 0 is a line of 0.
    fill(scrap, "Hurda 22", "Merkez", "4.5", "0");
    // The stock check must let equality through, 4.5 asked of 4.5. The line of 1.235 already in
    // the cart is not deducted first.
    counter()._add_to_cart("Scrap", "Sale");
    EXPECT_EQ(cart("Scrap", "Sale").size(), 2u);
    EXPECT_DOUBLE_EQ(cart("Scrap", "Sale")[1].as_map().get("subtotal").as_double(), 0.0);
    // 100 is far above the 4.5 in the depot, so this add would fail if purchases went through the
    // stock check.
    fill(page("Scrap", "Purchase"), "Hurda 22", "Merkez", "100", "1900");
    counter()._add_to_cart("Scrap", "Purchase");
    EXPECT_EQ(cart("Scrap", "Purchase").size(), 1u);
}

// A gold add of quantity 3 opens the piece dialog once and turns its three answers into three cart
// lines of quantity 1, each with its own barcode and karat. Every line carries the full unit price
// of 1500, so the total is 4,500.
TEST_F(CounterCartTest, AGoldAddGivesOneLinePerPiece) {
    CounterPage& p = page("Product", "Sale");
    // The answer must be queued before the add, because the scripted dialog replies at once and
    // treats an empty queue as a cancel.
    gold_answers.push_back(pieces({{"B-1", 5.25, "22"}, {"B-2", 6.0, "22"}, {"B-3", 4.125, "18"}}));
    fill(p, "Bilezik 22", "Merkez", "3", "1500");
    p.total_price_entry->setText("4500");
    counter()._add_to_cart("Product", "Sale");
    ASSERT_EQ(gold_requests.size(), 1u);
    // A sale asks the dialog for pieces going out, and the purchase at the end of this test asks
    // for "In".
    EXPECT_EQ(gold_requests[0].mode, "Out");
    EXPECT_EQ(gold_requests[0].product_name, "Bilezik 22");
    EXPECT_EQ(gold_requests[0].quantity, 3);
    EXPECT_EQ(gold_requests[0].stock_manager, window->stock_manager_);
    EXPECT_EQ(gold_requests[0].product_manager, window->product_manager_);
    ASSERT_EQ(cart("Product", "Sale").size(), 3u);
    const Map first = cart("Product", "Sale")[0].as_map();
    // Pins the number of fields in a gold line, so adding or dropping a key in the line builder
    // fails here.
    EXPECT_EQ(first.keys().size(), 11u);
    EXPECT_EQ(first.get("product_id").to_text(), gold_id);
    // The barcode is stored as a list with one entry, not as plain text.
    EXPECT_EQ(first.get("unique_barcode"), Value(List{"B-1"}));
    EXPECT_EQ(first.get("karat").to_text(), "22");
    EXPECT_DOUBLE_EQ(first.get("quantity").as_double(), 1.0);
    EXPECT_DOUBLE_EQ(first.get("subtotal").as_double(), 1500.0);
    // Gold rows have six cells where coin and scrap rows have five. The extra one is the weight,
    // printed with three decimals.
    EXPECT_EQ(row(p, 0), (std::vector<std::string>{"[B-1] Bilezik 22", "1", "5.250", "1,500", "TRY", "1,500 TRY"}));
    EXPECT_EQ(row(p, 2), (std::vector<std::string>{"[B-3] Bilezik 22", "1", "4.125", "1,500", "TRY", "1,500 TRY"}));
    EXPECT_EQ(p.total_amount_label->text(), "4,500 TRY");
    EXPECT_EQ(status(), "3 adet Bilezik 22 detaylarıyla eklendi.");
    // A gold add clears the total price field, whereas the scrap add in the test above leaves it
    // as it was.
    EXPECT_EQ(p.total_price_entry->text(), "");
    EXPECT_EQ(p.product_combo->currentIndex(), -1);
    EXPECT_EQ(p.product_combo->currentText(), "");

    gold_answers.push_back(pieces({{"N-1", 3.0, "14"}}));
    fill(page("Product", "Purchase"), "Bilezik 22", "Merkez", "1", "1200");
    counter()._add_to_cart("Product", "Purchase");
    EXPECT_EQ(gold_requests.back().mode, "In");
    EXPECT_EQ(cart("Product", "Purchase").size(), 1u);
}

// Removal works by row index, so the order matters. With rows 0 and 2 selected, removing 0 first
// would move Dördüncü into index 2, and the wrong line would go.
TEST_F(CounterCartTest, RemovingSelectedRowsTakesTheHighestFirst) {
    // This is a reference to the window's own list, so the removals made by the counter show up in
    // c directly.
    List& c = cart("Ziynet", "Purchase");
    for (const char* name : {"Birinci", "İkinci", "Üçüncü", "Dördüncü"})
        c.push_back(sales::ziynet_line(coin_id, name, 1, 10.0, "TRY", "Merkez"));
    CounterPage& p = page("Ziynet", "Purchase");
    counter()._update_cart_display("Ziynet", "Purchase");
    counter()._remove_from_cart("Ziynet_Purchase");  // nothing selected
    EXPECT_EQ(c.size(), 4u);

    // In this mode the two selectRow calls near the end add up. In Qt's single or extended mode
    // the second would replace the first.
    p.cart_table->setSelectionMode(QAbstractItemView::MultiSelection);
    // Two cells are selected in each of rows 0 and 2. Each row must still be removed once, not
    // once per selected cell.
    for (const auto& [r, col] : {std::pair{0, 0}, {0, 3}, {2, 1}, {2, 4}})
        p.cart_table->selectionModel()->select(p.cart_table->model()->index(r, col), QItemSelectionModel::Select);
    std::vector<std::string> messages;
    // The status bar keeps just its latest message, so the signal is recorded to see both removals
    // and their order. Qt also emits it with an empty text when a message is cleared, and those
    // are skipped.
    QObject::connect(window->statusBar(), &QStatusBar::messageChanged,
                     [&](const QString& m) { if (!m.isEmpty()) messages.push_back(m.toStdString()); });
    counter()._remove_from_cart("Ziynet_Purchase");
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].as_map().get("type").to_text(), "İkinci");
    EXPECT_EQ(c[1].as_map().get("type").to_text(), "Dördüncü");
    EXPECT_EQ(messages, (std::vector<std::string>{"Removed Üçüncü from list.", "Removed Birinci from list."}));
    EXPECT_EQ(p.cart_table->rowCount(), 2);
    EXPECT_EQ(p.total_amount_label->text(), "20 TRY");

    p.cart_table->clearSelection();
    p.cart_table->selectRow(0);
    p.cart_table->selectRow(1);
    counter()._remove_from_cart("Ziynet_Purchase");
    EXPECT_TRUE(c.empty());
    EXPECT_EQ(p.cart_table->rowCount(), 0);
    EXPECT_EQ(p.total_amount_label->text(), "0 TRY");
}

// Shows that a redraw converts the stored cart lines themselves: 2 x 350 TRY is 700, which at 35
// is 20 EUR. The table catches up one redraw later than the total.
TEST_F(CounterCartTest, ACartFollowsTheDisplayCurrencyOnItsNextRedraw) {
    List& c = cart("Scrap", "Sale");
    c.push_back(sales::scrap_line(scrap_id, "Hurda 22", 2.0, 350.0, "TRY", "Merkez"));
    CounterPage& p = page("Scrap", "Sale");
    window->display_currency_ = "EUR";
    set_rates(Map{{"EUR", Map{{"buy", 35.0}, {"sell", 35.0}}}});
    counter()._update_cart_display("Scrap", "Sale");
    // The rows were drawn before the total normalised the cart.
    EXPECT_EQ(row(p, 0)[3], "TRY");
    EXPECT_EQ(p.total_amount_label->text(), "20 EUR");
    // The lines are already in euros now, so this redraw gives rows and total in the same
    // currency, at a unit price of 350 / 35 = 10.
    counter()._update_cart_display("Scrap", "Sale");
    EXPECT_EQ(row(p, 0), (std::vector<std::string>{"Hurda 22", "2.000", "10", "EUR", "20 EUR"}));

    // Without a rate back to lira the cart keeps its euros, whole.
    window->display_currency_ = "USD";
    // EUR keeps its rate while USD, now the display currency, drops to 0. The conversion from EUR
    // to USD then fails, which is logged and leaves both the line and the total at 20 EUR.
    set_rates(Map{{"EUR", Map{{"buy", 35.0}, {"sell", 35.0}}}, {"USD", Map{{"buy", 0.0}, {"sell", 0.0}}}});
    counter()._update_cart_display("Scrap", "Sale");
    EXPECT_EQ(c[0].as_map().get("currency").to_text(), "EUR");
    EXPECT_EQ(p.total_amount_label->text(), "20 EUR");
    EXPECT_TRUE(logs.any_contains("Sepet para birimi normalize edilemedi: Kur bulunamadı: EUR -> USD"));
}

// The line is pushed straight into the cart without a redraw, so the row and the 200 TRY total can
// only come from the window's refresh. Empty carts must read 0 TRY afterwards.
TEST_F(CounterCartTest, TheRefreshRedrawsEveryBuiltPage) {
    cart("Ziynet", "Sale").push_back(sales::ziynet_line(coin_id, "Çeyrek", 2, 100.0, "TRY", "Merkez"));
    window->tabs->setCurrentIndex(1);
    window->update_all_displays(false);
    EXPECT_EQ(page("Ziynet", "Sale").cart_table->rowCount(), 1);
    EXPECT_EQ(page("Ziynet", "Sale").total_amount_label->text(), "200 TRY");
    EXPECT_EQ(page("Product", "Purchase").total_amount_label->text(), "0 TRY");
    // A page that was not built is passed over.
    EXPECT_NO_THROW(window->run_step(Step::update_cart_display, {"Gem", "Sale"}));
    // "Gem" has no page, so the price calculation has to answer 0.0 instead of reaching for a
    // missing one.
    EXPECT_EQ(counter().fiyat_hesapla("Gem", "Sale"), 0.0);
}

// ---- taxes --------------------------------------------------------------------------

List chosen(std::initializer_list<std::tuple<const char*, const char*, double, const char*>> taxes) {
    // Gives the list the shape a tax choice has in these tests. It serves both as a scripted
    // dialog answer and as the expected value of selected_taxes.
    List out;
    for (const auto& [id, name, rate, type] : taxes) out.push_back(Map{{"id", id}, {"name", name}, {"rate", rate}, {"type", type}});
    return out;
}

// Adds a cart of 2 x 500 = 1,000 TRY, so a 20 percent tax shows as 1,200 and a further fixed 50 as
// 1,250.
class CounterTaxTest : public CounterCartTest {
protected:
    CounterPage& p() { return page("Ziynet", "Sale"); }
    // Qt's setChecked does not emit clicked, so the handler is called by hand. The box must be set
    // first, because the handler acts on its state.
    void click_box(bool ticked) {
        p().apply_taxes_checkbox->setChecked(ticked);
        counter()._on_tax_checkbox_clicked("Ziynet", "Sale");
    }
    void SetUp() override {
        CounterCartTest::SetUp();
        cart("Ziynet", "Sale").push_back(sales::ziynet_line(coin_id, "Çeyrek", 2, 500.0, "TRY", "Merkez"));
        counter()._update_cart_display("Ziynet", "Sale");
    }
};

// With no tax defined, ticking must not open the choice dialog at all. The box goes back to
// unticked and the total stays without tax.
TEST_F(CounterTaxTest, NoDefinitionWarnsAndUnticks) {
    click_box(true);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "warning");
    EXPECT_EQ(prompter.shown[0].title, window->lang().text("warning", "Warning"));
    EXPECT_EQ(prompter.shown[0].text,
              window->lang().text("defined_tax_missing", "No tax definition found. Add one from Settings > Taxes."));
    EXPECT_FALSE(p().apply_taxes_checkbox->isChecked());
    EXPECT_TRUE(tax_dialog_calls.empty());
    EXPECT_EQ(p().total_amount_label->text(), "1,000 TRY");
}

// Runs a chain of clicks in which each step starts from the state the previous one left, so the
// order of the table matters.
TEST_F(CounterTaxTest, ChoosingTaxesNamesThemAndRaisesTheTotal) {
    add_tax("KDV", 20.0, "percent");
    add_tax("Harç", 50.0, "fixed");
    add_tax("Eski", 5.0, "percent", false);
    // A nullopt answer is a cancelled dialog, while an empty list is one accepted with nothing
    // ticked. Both must end with the box unticked when no choice stood before.
    struct Step {
        const char* name;
        bool tick;
        std::optional<List> answer;
        bool ticked_after;
        std::string label, total;
        std::vector<std::string> ids_offered;
    };
    const std::vector<Step> steps{
        {"two chosen", true, chosen({{"t1", "KDV", 20.0, "percent"}, {"t2", "Harç", 50.0, "fixed"}}), true,
         "Selected: KDV, Harç", "1,250 TRY", {}},
        {"unticked empties the choice", false, std::nullopt, false, "Selected: None", "1,000 TRY", {}},
        {"ticked again starts empty, cancelled", true, std::nullopt, false, "Selected: None", "1,000 TRY", {}},
        {"accepted with nothing ticked", true, List{}, false, "Selected: None", "1,000 TRY", {}},
        {"one chosen", true, chosen({{"t1", "KDV", 20.0, "percent"}}), true, "Selected: KDV", "1,200 TRY", {}},
    };
    std::size_t dialogs = 0;
    for (const Step& s : steps) {
        // An answer is queued only for ticks, as unticking must not open the dialog. If it did,
        // the dialog count checked at the next tick would be one too high.
        if (s.tick) tax_answers.push_back(s.answer);
        click_box(s.tick);
        if (s.tick) {
            ASSERT_EQ(tax_dialog_calls.size(), ++dialogs) << s.name;
            EXPECT_EQ(tax_dialog_calls.back().first, 3u) << s.name;  // every definition; the dialog lists active ones
            EXPECT_EQ(tax_dialog_calls.back().second, s.ids_offered) << s.name;
        }
        EXPECT_EQ(p().apply_taxes_checkbox->isChecked(), s.ticked_after) << s.name;
        EXPECT_EQ(p().tax_info_label->text().toStdString(), s.label) << s.name;
        EXPECT_EQ(p().total_amount_label->text().toStdString(), s.total) << s.name;
    }
    // The row keeps the line's subtotal without tax.
    EXPECT_EQ(row(p(), 0)[4], "1,000 TRY");
    // A choice made keeps applying with the rate it was chosen with.
    EXPECT_EQ(p().selected_taxes, chosen({{"t1", "KDV", 20.0, "percent"}}));
    // Cancelling while a choice stands keeps it.
    p().apply_taxes_checkbox->setChecked(true);
    tax_answers.push_back(std::nullopt);
    counter()._on_tax_checkbox_clicked("Ziynet", "Sale");
    // The standing choice is handed to the dialog by id. The steps in the table passed no ids
    // because each tick there began with an empty choice.
    EXPECT_EQ(tax_dialog_calls.back().second, std::vector<std::string>{"t1"});
    EXPECT_TRUE(p().apply_taxes_checkbox->isChecked());
    EXPECT_EQ(p().tax_info_label->text(), "Selected: KDV");
}

// When the tax engine throws, the display falls back to the sum without tax, but a cart with
// chosen taxes must not go on at that sum.
TEST_F(CounterTaxTest, AFailedTaxComputationShowsThePlainSumAndBlocksTheCart) {
    add_tax("KDV", 20.0, "percent");
    tax_answers.push_back(chosen({{"t1", "KDV", 20.0, "percent"}}));
    click_box(true);
    EXPECT_EQ(p().total_amount_label->text(), "1,200 TRY");
    // The engine is replaced after the first total was computed, so 1,200 shows the tax working
    // and the next redraw shows the fallback.
    counter().snapshot_engine = [](const List&, const std::string&, const List&, const std::string&,
                                   const std::string&) -> Map { throw std::runtime_error("bad rate"); };
    counter()._update_cart_display("Ziynet", "Sale");
    EXPECT_EQ(p().total_amount_label->text(), "1,000 TRY");
    const sales::CartSnapshot snap =
        counter()._build_pos_tax_snapshot("Ziynet", "Sale", cart("Ziynet", "Sale"), &p());
    EXPECT_EQ(snap.snapshot.get("version").as_int(), 1);
    // Cleared so that the single box expected below is the one refuse_untaxed_cart shows.
    prompter.shown.clear();
    EXPECT_TRUE(counter().refuse_untaxed_cart(snap));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "Vergi Hatası");
    EXPECT_EQ(prompter.shown[0].text, "Vergi hesaplanamadı:\nbad rate");

    // Without chosen taxes the plain sum is what is paid.
    click_box(false);
    // The throwing engine is still in place here, so it is the absence of chosen taxes that lets
    // this cart through.
    EXPECT_FALSE(counter().refuse_untaxed_cart(
        counter()._build_pos_tax_snapshot("Ziynet", "Sale", cart("Ziynet", "Sale"), &p())));
}

// The customer name is trimmed on its way into the snapshot, and the note is made from the kind
// and the direction.
TEST_F(CounterTaxTest, SnapshotCarriesTheCustomerAndTheNote) {
    p().person_combo->setEditText("  Ayşe Demir ");
    const sales::CartSnapshot snap =
        counter()._build_pos_tax_snapshot("Ziynet", "Sale", cart("Ziynet", "Sale"), &p());
    EXPECT_EQ(snap.snapshot.get("customer_name").to_text(), "Ayşe Demir");
    EXPECT_EQ(snap.snapshot.get("note").to_text(), "Ziynet Satış");
    EXPECT_EQ(snap.snapshot.get("currency").to_text(), "TRY");
    // The ticked box alone, without a choice, applies nothing; taxes held
    // while the box is unticked apply nothing either.
    p().selected_taxes = chosen({{"t1", "KDV", 20.0, "percent"}});
    // The box was never ticked in this test, so the result is 1000 and not the 1200 that the held
    // 20 percent would give.
    EXPECT_DOUBLE_EQ(counter().fiyat_hesapla("Ziynet", "Sale"), 1000.0);
}

}  // namespace
}  // namespace varnek::ui::test
