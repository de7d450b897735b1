// Completing a sale or purchase on the real window: what is booked for
// each page, every stop that books nothing, a failed booking and a second
// try, the booking worker's one-at-a-time rule and its copies, two
// windows selling the same piece at once, and the cart details.

#include <QLabel>

#include "completion_fixture.h"
#include "core/json.h"
#include "modules/sales/transaction_service.h"
#include "modules/container/service_container.h"
#include "ui/dialogs/loading_dialog.h"

namespace varnek::ui::test {
namespace {

// A cart is filled through its page or set directly, then complete() checks the lines, asks for
// missing barcodes, settles the customer and the taxes, and opens the payment dialog. The booking
// itself runs on a worker, so complete() returns before anything is certain and wait_booking() has
// to come before the database, the cart or the status line is read. Dialogs are answered by
// scripts queued in the fixture's prompter beforehand, in the order in which they will open. A
// stop before the worker starts needs no wait. The last test checks the cart details without a
// window.
TEST_F(CompletionTest, GoldSaleWithPiecesFromThePerPieceDialog) {
    add_piece(vitrin, "B1", 5.5);
    add_piece(vitrin, "B2", 6.25);
    add_piece(vitrin, "B3", 7);
    CounterPage& p = page("Product", "Sale");
    fill(p, "Bilezik", "Vitrin", "2", "1000");
    enter_pieces({{"B1", ""}, {"B3", ""}});
    p.add_button->click();
    ASSERT_EQ(cart("Product", "Sale").size(), 2u);

    pay_in_cash();
    complete("Product", "Sale");
    // The booking runs on its worker behind the loading dialog.
    EXPECT_TRUE(completion().worker());
    EXPECT_EQ(window->_tx_worker != nullptr, completion().worker() != nullptr);
    ASSERT_TRUE(wait_booking());

    ASSERT_EQ(paid.size(), 1u);
    EXPECT_DOUBLE_EQ(paid[0].total, 2000);
    EXPECT_EQ(paid[0].currency, "TRY");
    EXPECT_EQ(paid[0].person, "N/A");  // a blank customer, no question asked
    EXPECT_EQ(paid[0].direction, "in");
    EXPECT_EQ(count("sales"), 1);
    EXPECT_EQ(in_stock("B1") + in_stock("B3"), 0);
    EXPECT_EQ(in_stock("B2"), 1);
    EXPECT_TRUE(window->barcode_history_manager->get_history("B1")->flag("is_sold"));
    EXPECT_TRUE(cart("Product", "Sale").empty());
    EXPECT_EQ(p.cart_table->rowCount(), 0);
    EXPECT_EQ(status(), "İşlem tamamlandı: Bilezik, Bilezik...");
    EXPECT_EQ(window->_tx_worker, nullptr);
    EXPECT_EQ(window->_loading_depth, 0);
    EXPECT_TRUE(boxes("warning").empty());
    EXPECT_TRUE(boxes("critical").empty());
}

// Here the cart line is set directly with an empty barcode list and a quantity of 2, so completion
// itself has to ask which pieces are meant.
TEST_F(CompletionTest, GoldLineWithoutBarcodeGoesThroughTheChoiceDialog) {
    add_piece(vitrin, "C1", 5);
    add_piece(vitrin, "C2", 5);
    add_piece(vitrin, "C3", 5);
    cart("Product", "Sale").push_back(gold_line(List{}, 2));
    // Queued before the payment script, because the pieces are chosen before the payment dialog
    // opens.
    prompter.dialogs.push_back([](QDialog& shown) {
        auto& d = dynamic_cast<barcodes::BarcodeSaleSelectionDialog&>(shown);
        EXPECT_EQ(d.product_name, "Bilezik");
        EXPECT_EQ(d.depot_name, "Vitrin");
        EXPECT_EQ(d.required_qty, 2);
        // The rows are ticked from the bottom up on purpose: the sale below still stores C1 before
        // C3, so the order of the table counts and not that of the ticks.
        qobject_cast<QCheckBox*>(d.table->cellWidget(2, 0))->setChecked(true);
        qobject_cast<QCheckBox*>(d.table->cellWidget(0, 0))->setChecked(true);
        d.verify_selection();
        return d.result();
    });
    pay_in_cash();
    complete("Product", "Sale");
    ASSERT_TRUE(wait_booking());
    EXPECT_EQ(in_stock("C1") + in_stock("C3"), 0);
    EXPECT_EQ(in_stock("C2"), 1);
    const Rows sales = db().fetch_all("SELECT products_json FROM sales WHERE profile_id = %s", {profile_id});
    ASSERT_EQ(sales.size(), 1u);
    const Value sold = json::parse(sales[0].get("products_json").to_text());
    // One cart line stays one sold line, and the chosen barcodes are stored in it as a list.
    EXPECT_EQ(sold.as_list().at(0).as_map().get("unique_barcode"), Value(List{"C1", "C3"}));
}

// Runs through the reasons that end a completion before the booking starts. After each one the
// cart keeps its lines, no sale exists and S1 is still in stock, so the cases can share the same
// stock.
TEST_F(CompletionTest, EveryStopBooksNothing) {
    add_piece(vitrin, "S1", 5);
    add_piece(kasa, "S2", 5);
    // Its barcode exists but its quantity is 0. It must neither be sold by barcode nor counted as
    // available: the case with too few pieces asks for 2 and finds 1, which is S1 alone.
    add_piece(vitrin, "S0", 5, "Bilezik", 0);  // no longer in stock
    struct Case {
        const char* name;
        List cart;
        std::function<void()> script;
        std::vector<std::string> expected;  // boxes shown (title|text), dialogs by title
    };
    // Built from the window's language with the same fallbacks, so the case holds whether or not a
    // translation is loaded.
    const std::string empty_box =
        window->lang().text("warning", "Warning") + "|" + window->lang().text("empty_cart", "Cart is empty!");
    // The line that fails later comes after a good one, to show that one bad line stops the whole
    // cart. The cancelled choice queues no script; its dialog appears and the sale ends there
    // without reaching the payment.
    const std::vector<Case> cases = {
        {"empty cart", List{}, [] {}, {empty_box}},
        {"barcode not in stock", List{gold_line(List{"ZZ"})}, [] {}, {"Hata|Girdiğiniz barkod stokta bulunamadı!"}},
        {"barcode in another depot", List{gold_line(List{"S2"})}, [] {},
         {"Hata|Girdiğiniz barkod stokta bulunamadı!"}},
        {"piece with no quantity", List{gold_line(Value("S0"))}, [] {},
         {"Hata|Girdiğiniz barkod stokta bulunamadı!"}},
        {"no piece in the depot", List{gold_line(List{}, 1, "Merkez")}, [] {}, {"Hata|Bu ürün stokta yok!"}},
        {"too few pieces", List{gold_line(List{}, 2)}, [] {}, {"Hata|Yetersiz barkodlu stok! İstenen: 2, Mevcut: 1"}},
        {"a later line fails", List{gold_line(List{"S1"}), gold_line(List{"S2"})}, [] {},
         {"Hata|Girdiğiniz barkod stokta bulunamadı!"}},
        {"choice cancelled", List{gold_line(Value(""), 1, "Kasa Arkasi")}, [] {}, {"Barkod Secimi: Bilezik|"}},
        {"payment cancelled", List{gold_line(List{"S1"})}, [this] { cancel_payment(); },
         {window->lang()["payment_details"].to_text() + "|"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The prompter keeps adding to this list, so it is cleared to see the boxes of one case
        // alone.
        prompter.shown.clear();
        cart("Product", "Sale") = c.cart;
        c.script();
        complete("Product", "Sale");
        std::vector<std::string> seen;
        // A dialog is compared by title alone, a message box by its title and text.
        for (const auto& s : prompter.shown) seen.push_back(s.title + "|" + (s.kind == "dialog" ? "" : s.text));
        EXPECT_EQ(seen, c.expected);
        // Checked right after the call: these stops happen before a worker is made, so there is
        // nothing to wait for.
        EXPECT_FALSE(completion().worker());
        EXPECT_EQ(cart("Product", "Sale").size(), c.cart.size());
        EXPECT_EQ(count("sales"), 0);
        EXPECT_EQ(in_stock("S1"), 1);
    }
    // A line matched before a later one failed keeps its list of barcodes.
    cart("Product", "Sale") = List{gold_line(Value(" S1 ")), gold_line(List{"NO"})};
    complete("Product", "Sale");
    // The checks write into the cart line by line. The text with spaces around it was trimmed and
    // turned into a list before the unknown barcode of the next line stopped the sale.
    EXPECT_EQ(cart("Product", "Sale")[0].as_map().get("unique_barcode"), Value(List{"S1"}));
}

TEST_F(CompletionTest, AFailureBeforeTheBookingIsShownAndBooksNothing) {
    add_piece(vitrin, "F1", 5);
    // The second entry is a text where a line is expected, so handling it throws instead of giving
    // one of the ordinary refusals. The first line is valid and must not be booked alone.
    cart("Product", "Sale") = List{gold_line(List{"F1"}), Value("not a line")};
    complete("Product", "Sale");
    const std::vector<std::string> critical = boxes("critical");
    ASSERT_EQ(critical.size(), 1u);
    // rfind with position 0 tests for a prefix. The text of the error follows it and is left open.
    EXPECT_EQ(critical[0].rfind("Hata|İşlem tamamlanamadı:\n", 0), 0u);
    EXPECT_TRUE(logs.any_contains("Satış tamamlanamadı: "));
    EXPECT_FALSE(completion().worker());
    // Back at 0, so no loading dialog is left over the window after the error.
    EXPECT_EQ(window->_loading_depth, 0);
    EXPECT_EQ(count("sales"), 0);
    EXPECT_EQ(in_stock("F1"), 1);
}

TEST_F(CompletionTest, AnUnknownCustomerIsAddedOnlyWhenAgreedAndAllowed) {
    add_piece(vitrin, "P1", 5);
    CounterPage& p = page("Product", "Sale");
    // The spaces around the name are dropped before the lookup; the question below shows the name
    // without them.
    p.person_combo->setEditText("  Yeni Müşteri ");
    cart("Product", "Sale") = List{gold_line(List{"P1"})};

    // Answer no: the sale ends at the question, before the payment dialog, and nobody is added.
    prompter.answers = {false};
    complete("Product", "Sale");
    ASSERT_EQ(boxes("question").size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "Kişi 'Yeni Müşteri' bulunamadı. Eklensin mi?");
    EXPECT_EQ(prompter.shown[0].title, window->lang()["info"].to_text());
    EXPECT_FALSE(window->person_manager_->find_by_attribute("full_name", "Yeni Müşteri"));
    EXPECT_TRUE(paid.empty());

    // Yes: the person stays even though the payment is then cancelled.
    prompter.answers = {true};
    // Queued before the second try, which gets past the question this time and reaches the
    // payment.
    cancel_payment();
    complete("Product", "Sale");
    EXPECT_TRUE(window->person_manager_->find_by_attribute("full_name", "Yeni Müşteri"));
    // One entry for both tries: the refused one never opened the payment dialog, while a cancelled
    // payment is recorded as well.
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(paid[0].person, "Yeni Müşteri");
    EXPECT_EQ(count("sales"), 0);
}

TEST_F(CompletionTest, AUserWithoutTheContactsRightCannotAddTheCustomer) {
    // The first window belongs to the user from SetUp and has to go before one is opened for
    // another user. The depots created there stay in the database, so their ids remain valid.
    window.reset();
    open(Map{{"username", "kasa"}, {"name", "Kasa"}, {"role", "employee"}, {"permissions", List{"perm_sales"}}});
    add_piece(vitrin, "P1", 5);
    page("Product", "Sale").person_combo->setEditText("Yabancı");
    cart("Product", "Sale") = List{gold_line(List{"P1"})};
    // A yes is ready but must not be asked for: the single box expected below is a warning, not a
    // question.
    prompter.answers = {true};
    complete("Product", "Sale");
    EXPECT_EQ(boxes(), std::vector<std::string>{"Uyarı|Kişi 'Yabancı' bulunamadı."});
    EXPECT_FALSE(window->person_manager_->find_by_attribute("full_name", "Yabancı"));
    EXPECT_EQ(cart("Product", "Sale").size(), 1u);
}

TEST_F(CompletionTest, ZiynetAndScrapSalesAndTheStatusLine) {
    add_stock("Ziynet", vitrin, "Çeyrek", 5);
    add_stock("Scrap", vitrin, "Hurda 22", 10);
    cart("Ziynet", "Sale") = List{sales::ziynet_line("z", "Çeyrek", 2, 4000, "TRY", "Vitrin")};
    pay_in_cash();
    complete("Ziynet", "Sale");
    ASSERT_TRUE(wait_booking());
    // 5 in stock less the 2 sold.
    EXPECT_DOUBLE_EQ(quantity_of("Ziynet", "Çeyrek"), 3);
    EXPECT_EQ(status(), "İşlem tamamlandı: Çeyrek...");

    // Names joined and cut after the 30th character.
    cart("Scrap", "Sale") = List{sales::scrap_line("s", "Hurda 22", 2.5, 2000, "TRY", "Vitrin"),
                                 sales::scrap_line("s", "Hurda 22", 1.5, 2000, "TRY", "Vitrin"),
                                 sales::scrap_line("s", "Hurda 22", 1, 2000, "TRY", "Vitrin")};
    pay_in_cash();
    complete("Scrap", "Sale");
    ASSERT_TRUE(wait_booking());
    // Three lines of the same item are each taken off: 10 - 2.5 - 1.5 - 1 = 5.
    EXPECT_DOUBLE_EQ(quantity_of("Scrap", "Hurda 22"), 5);
    EXPECT_EQ(status(), "İşlem tamamlandı: Hurda 22, Hurda 22, Hurda 22...");  // exactly 30 characters
    cart("Scrap", "Sale") = List{sales::scrap_line("s", "Hurda 22", 1, 2000, "TRY", "Vitrin"),
                                 sales::scrap_line("s", "Hurda 22 Çok Uzun Bir Ad", 1, 2000, "TRY", "Vitrin")};
    // The cart line above merely names the item; definition and stock have to exist by the time
    // the sale is completed.
    add_definition("Scrap", "Hurda 22 Çok Uzun Bir Ad");
    add_stock("Scrap", vitrin, "Hurda 22 Çok Uzun Bir Ad", 3);
    pay_in_cash();
    complete("Scrap", "Sale");
    ASSERT_TRUE(wait_booking());
    // The first name and its separator take 10 characters, which leaves 20 for the second: Hurda
    // 22 Çok Uzun Bi. Characters are counted, not bytes, as Ç takes two bytes in UTF-8. The dots
    // are added even when nothing was cut, as for Çeyrek above.
    EXPECT_EQ(status(), "İşlem tamamlandı: Hurda 22, Hurda 22 Çok Uzun Bi...");
    // One sale per completed cart, however many lines it had.
    EXPECT_EQ(count("sales"), 3);
}

TEST_F(CompletionTest, GoldPurchaseListsTheNewBarcodes) {
    add_person("Toptancı Ahmet");
    // Refreshed by hand so that the person just added is on offer in the page's combo.
    window->crm_manager_->update_person_comboboxes(true);
    CounterPage& p = page("Product", "Purchase");
    p.person_combo->setEditText("Toptancı Ahmet");
    fill(p, "Bilezik", "Vitrin", "2", "900");
    // On a purchase the pieces are new, so each needs its weight as well; a decimal comma is
    // accepted.
    enter_pieces({{"N1", "5,5"}, {"N2", "6"}});
    p.add_button->click();
    ASSERT_EQ(cart("Product", "Purchase").size(), 2u);
    pay_in_cash();
    std::vector<std::string> listed;
    // This dialog opens after the booking, while wait_booking() runs the event loop, so the
    // variable it fills has to live until then. The list is copied out because the dialog does not
    // outlast the call.
    prompter.dialogs.push_back([&listed](QDialog& shown) {
        listed = dynamic_cast<barcodes::BarcodeCreatedDialog&>(shown).barcode_data;
        return int(QDialog::Accepted);
    });
    complete("Product", "Purchase");
    ASSERT_TRUE(wait_booking());
    // Money leaves the till on a purchase; the sale in the first test had the direction in.
    EXPECT_EQ(paid.at(0).direction, "out");
    EXPECT_EQ(listed, (std::vector<std::string>{"N1", "N2"}));
    EXPECT_EQ(in_stock("N1") + in_stock("N2"), 2);
    EXPECT_EQ(prompter.shown.back().title, "Generated Barcodes");
    EXPECT_EQ(status(), "İşlem tamamlandı: Bilezik, Bilezik...");  // after the dialog
    EXPECT_TRUE(cart("Product", "Purchase").empty());
    EXPECT_EQ(count("sales"), 0);  // a purchase books no sale
}

// For coins the missing stock shows up during the booking, after the payment dialog, so the
// failure comes from the worker. The cart has to survive it, since the second try uses the same
// lines.
TEST_F(CompletionTest, AFailedBookingKeepsTheCartAndASecondTryBooks) {
    add_stock("Ziynet", vitrin, "Çeyrek", 1);
    cart("Ziynet", "Sale") = List{sales::ziynet_line("z", "Çeyrek", 2, 4000, "TRY", "Vitrin")};
    pay_in_cash();
    complete("Ziynet", "Sale");
    ASSERT_TRUE(wait_booking());
    const std::vector<std::string> critical = boxes("critical");
    ASSERT_EQ(critical.size(), 1u);
    EXPECT_EQ(critical[0].rfind("Hata|İşlem kaydedilemedi:\n", 0), 0u);
    // The message carries the reason given by the booking after its fixed first line.
    EXPECT_NE(critical[0].find("Yetersiz stok"), std::string::npos);
    EXPECT_TRUE(logs.any_contains("Transaction worker error: "));
    EXPECT_EQ(cart("Ziynet", "Sale").size(), 1u);
    EXPECT_EQ(window->_loading_depth, 0);
    EXPECT_EQ(window->_tx_worker, nullptr);
    EXPECT_EQ(count("sales"), 0);

    add_stock("Ziynet", kasa, "Çeyrek", 0);
    // Sets every Ziynet row of the profile to 4, so Vitrin now covers the 2 coins that failed
    // before.
    db().execute("UPDATE stock_items SET quantity = 4 WHERE profile_id = %s AND stock_type = 'Ziynet'", {profile_id});
    // The first script was used up by the failed try, so the payment needs a new one. The cart is
    // not filled again.
    pay_in_cash();
    complete("Ziynet", "Sale");
    ASSERT_TRUE(wait_booking());
    EXPECT_EQ(count("sales"), 1);
    EXPECT_TRUE(cart("Ziynet", "Sale").empty());
}

TEST_F(CompletionTest, OneBookingAtATimeOnCopiesOfTheCart) {
    add_piece(vitrin, "W1", 5);
    add_piece(vitrin, "W2", 5);
    cart("Product", "Sale") = List{gold_line(List{"W1"})};
    pay_in_cash();
    // Taken before the completion starts. The booking has to wait for these rows, which keeps it
    // running long enough to look at the loading dialog and to press the button again.
    hold_stock_lock(1500);
    complete("Product", "Sale");
    ASSERT_TRUE(completion().booking_running());
    // A QPointer turns null when its object is deleted, so the dialog can still be asked about
    // after the booking has removed it.
    QPointer<LoadingDialog> loading = window->findChild<LoadingDialog*>();
    ASSERT_TRUE(loading);
    EXPECT_TRUE(loading->isVisible());
    EXPECT_EQ(loading->message(), BOOKING_LOADING_MESSAGE);

    // A second press meanwhile is refused; changing the cart changes
    // nothing of what is booked.
    complete("Product", "Sale");
    EXPECT_EQ(boxes("information"), std::vector<std::string>{"Bilgi|Devam eden bir işlem var. Lütfen bitmesini bekleyin."});
    // Points the line at W2 and adds another line while W1 is being booked. If the worker read the
    // live cart, W2 would leave the stock.
    cart("Product", "Sale")[0].as_map().set("unique_barcode", List{"W2"});
    cart("Product", "Sale").push_back(gold_line(List{"W2"}));
    ASSERT_TRUE(wait_booking());
    EXPECT_EQ(in_stock("W1"), 0);
    EXPECT_EQ(in_stock("W2"), 1);
    // The second press was refused before it came to a payment.
    EXPECT_EQ(paid.size(), 1u);
    EXPECT_TRUE(!loading || !loading->isVisible());  // closed, and deleted by now
}

// A sale with taxes chosen must not go through untaxed when the calculation fails: the error is
// shown and the payment dialog never opens.
TEST_F(CompletionTest, ChosenTaxesThatCannotBeComputedStopTheSale) {
    add_stock("Ziynet", vitrin, "Çeyrek", 5);
    cart("Ziynet", "Sale") = List{sales::ziynet_line("z", "Çeyrek", 1, 4000, "TRY", "Vitrin")};
    CounterPage& p = page("Ziynet", "Sale");
    p.apply_taxes_checkbox->setChecked(true);
    p.selected_taxes = List{Map{{"id", "t1"}, {"name", "KDV"}, {"rate", 20}, {"type", "percent"}}};
    // Replaces the tax calculation with one that throws. Stock is sufficient, so this is the sole
    // reason for the stop.
    counter().snapshot_engine = [](const List&, const std::string&, const List&, const std::string&,
                                   const std::string&) -> Map { throw std::runtime_error("vergi motoru yok"); };
    complete("Ziynet", "Sale");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, sales::TAX_ERROR_TITLE);
    EXPECT_TRUE(paid.empty());
    EXPECT_FALSE(completion().worker());
}

TEST_F(CompletionTest, TwoWindowsSellTheSamePieceOnce) {
    add_piece(vitrin, "ONE", 5);
    // The second window gets its own data and settings managers over the same database, as a
    // second workplace would. It holds plain pointers to them, so they are declared before it and
    // outlive it.
    auto data2 = std::make_unique<db::DataManager>(profile, &db());
    auto settings2 = std::make_unique<db::SettingsManager>(*data2);
    MainWindowOptions options;
    options.start_runtime = false;
    auto second = std::make_unique<VaridorAzazuZav>(profile, profile, std::nullopt, data2.get(), settings2.get(),
                                                    tenant.get(), false, options);
    // Both carts hold the same piece, and one payment script is queued for each window.
    for (VaridorAzazuZav* w : {window.get(), second.get()}) {
        w->pos_carts["Product_Sale"] = List{gold_line(List{"ONE"})};
        pay_in_cash();
    }
    hold_stock_lock(300);  // both start before either can write
    window->_complete_transaction("Product", "Sale");
    // The piece is still in stock when this window checks it, so both get as far as the booking,
    // and it is there that one of them has to lose.
    second->_complete_transaction("Product", "Sale");
    ASSERT_TRUE(wait_booking());
    ASSERT_TRUE(wait_for(*second->sale_completion));
    // Either window may win, so the checks look at what both leave behind together and not at
    // which one booked.
    EXPECT_EQ(count("sales"), 1);
    EXPECT_EQ(in_stock("ONE"), 0);
    const std::vector<std::string> critical = boxes("critical");
    ASSERT_EQ(critical.size(), 1u);
    EXPECT_EQ(critical[0].rfind("Hata|İşlem kaydedilemedi:\n", 0), 0u);
    // Exactly one cart was booked and emptied; the other is kept.
    EXPECT_EQ(window->pos_carts["Product_Sale"].size() + second->pos_carts["Product_Sale"].size(), 1u);
    // Closes the second window before the fixture is torn down and before the managers it points
    // to are destroyed.
    second.reset();
}

TEST(CartDetails, OneDetailPerLineWithTheOptionalKeysWhenGiven) {
    // The three lines stand for a full line, one whose optional keys are present but blank, and an
    // empty one.
    const List cart = {
        Map{{"type", "Bilezik"}, {"quantity", 1.0}, {"quantity_gr", 5.25}, {"unique_barcode", List{"B1", "B2"}},
            {"unit_price", "1.234,50"}, {"currency", "USD"}, {"karat", " 22 "}},
        Map{{"type", "Çeyrek"}, {"quantity", 2}, {"unit_price", 100}, {"unique_barcode", List{}}, {"karat", "  "}},
        Map{},
    };
    // The second argument is the display currency, used where a line names none.
    const List details = SaleCompletion::_serialize_cart_details(cart, "TRY");
    ASSERT_EQ(details.size(), 3u);
    // The price text 1.234,50 is read as 1234.5, the first of the two barcodes is taken and the
    // karat is trimmed. Net and total are 1 x 1234.5.
    EXPECT_EQ(json::dump(details[0]),
              json::dump(Value(Map{{"urun", "Bilezik"}, {"miktar", 1.0}, {"birim_fiyat", 1234.5}, {"para_birimi", "USD"},
                                   {"net", 1234.5}, {"toplam", 1234.5}, {"barkod", "B1"}, {"gram", 5.25},
                                   {"saflik", "22"}})));
    // Net and total are 2 x 100. An empty barcode list, a blank karat and an absent weight leave
    // their keys out instead of writing empty values.
    EXPECT_EQ(json::dump(details[1]),
              json::dump(Value(Map{{"urun", "Çeyrek"}, {"miktar", 2.0}, {"birim_fiyat", 100.0}, {"para_birimi", "TRY"},
                                   {"net", 200.0}, {"toplam", 200.0}})));
    // Missing values read as 0, the currency as the display currency.
    EXPECT_EQ(json::dump(details[2]),
              json::dump(Value(Map{{"urun", ""}, {"miktar", 0.0}, {"birim_fiyat", 0.0}, {"para_birimi", "TRY"},
                                   {"net", 0.0}, {"toplam", 0.0}})));
}

}  // namespace
}  // namespace varnek::ui::test
