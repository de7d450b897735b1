// Editing a posted line: the old line replaced by the edited values, its
// money and goods undone and the new ones booked with the cash switch on,
// refusals and a failure at any write leaving everything as it was.

#include <gtest/gtest.h>

#include "posting_fixture.h"

namespace varnek::crm::test {
namespace {

class EditTest : public PostingTest {
protected:
    // Posts through the normal import path instead of inserting rows by hand, so the history line
    // and its money row are linked through related_id just as an edit expects to find them.
    db::Record cash_line(const std::string& account_kind, const std::string& account) {
        service().process_excel_data("CashIn", "Ayşe Kaya",
                                     Map{{"amount", 100}, {"currency", "TRY"}, {"account_data", List{account_kind, account}},
                                         {"description", "Tahsilat"}});
        return last_line();
    }
    // Turns the outcome of an edit into text: the exception's message when it was refused, an
    // empty string when it went through. The user is passed in because several refusals depend on
    // role and permitted accounts.
    std::string edit_refusal(const db::Record& line, const Map& edited, bool affect, Map user) {
        try {
            service(std::move(user)).edit_line(line, edited, affect);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
    // Does not filter on is_deleted. A money row that was undone is flagged and not removed, so
    // tests can still fetch it here and check the flag.
    std::optional<Row> money_row(const std::string& id) {
        return db().fetch_one("SELECT * FROM financial_transactions WHERE id = %s", {id});
    }
    // Counts just the rows not flagged as deleted, which tells a replaced money row (same count)
    // from one that was undone without a successor (one less).
    long long live_money_rows() {
        return static_cast<long long>(
            db().fetch_all("SELECT id FROM financial_transactions WHERE profile_id = %s AND is_deleted = 0", {profile_})
                .size());
    }
};

// The switch decides whether money follows the edit. When off, the old money row stays live and
// the new line has no link to one. When on, the old row is undone, and a new one is booked only if
// the edit names an account.
TEST_F(EditTest, ACashLineIsReplacedWithItsMoneyOnTheChosenAccount) {
    struct Case {
        const char* name;
        bool affect;
        List account;  // the edited account_data
        bool old_row_kept;
        const char* new_row_account;  // "" for none
    };
    const std::vector<Case> cases = {
        {"switch off", false, List{"card", card_id}, true, ""},
        {"another account", true, List{"card", card_id}, false, "card"},
        {"no account", true, List{}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The line is posted before the count is taken, so live_before already includes its money
        // row. A replacement therefore leaves the number unchanged, and removal without a new row
        // lowers it by one.
        const db::Record old = cash_line("cash", cash_id);
        const long long live_before = live_money_rows();
        const std::string id = service().edit_line(
            old,
            Map{{"date", "05.03.2026"}, {"description", " Düzeltme "}, {"type", "Cash"}, {"account_data", c.account},
                {"amount", 120.0}, {"currency", "USD"}},
            c.affect);
        seen.insert(id);
        // An edit does not update in place: the old history line disappears and the new one has
        // its own id, so a caller holding the old id has to switch to the returned one.
        EXPECT_FALSE(m->history.find_by_id(old.text("id")).has_value());
        const Row line = *db().fetch_one("SELECT * FROM customer_history_events WHERE id = %s", {id});
        EXPECT_EQ(line.get("event_type").to_text(), "DÜZENLENDİ (NAKİT)");
        // The line started as money received, and the edited one stays on that side: 120 is booked
        // as credit and the debt is 0.
        EXPECT_EQ(line.get("credit_original").to_number(), 120.0);
        EXPECT_EQ(line.get("debt_original").to_number(), 0.0);
        EXPECT_EQ(line.get("currency").to_text(), "USD");
        // The description was passed with blanks around it and is stored trimmed.
        EXPECT_EQ(line.get("description").to_text(), "Düzeltme");
        // Only the first 19 characters are compared, which covers date and time to the second and
        // ignores whatever follows them.
        EXPECT_EQ(line.get("event_date").to_text().substr(0, 19), "2026-03-05 00:00:00");
        EXPECT_EQ(money_row(old.text("related_id"))->get("is_deleted").to_number(), c.old_row_kept ? 0.0 : 1.0);
        // Tests the first character of the string, so the empty text in the table means that no
        // new money row is expected.
        if (*c.new_row_account) {
            const auto row = money_row(line.get("related_id").to_text());
            ASSERT_TRUE(row.has_value());
            EXPECT_EQ(row->get("account_id").to_text(), card_id);
            EXPECT_EQ(row->get("transaction_type").to_text(), "Income");
            EXPECT_EQ(row->get("amount").to_number(), 120.0);
            // The money row carries the person's name in front of the trimmed description, while
            // the history line holds the description alone.
            EXPECT_EQ(row->get("description").to_text(), "Ayşe Kaya - Düzeltme");
            EXPECT_EQ(live_money_rows(), live_before);
        } else {
            EXPECT_TRUE(line.get("related_id").is_null());
            EXPECT_EQ(live_money_rows(), live_before - (c.old_row_kept ? 0 : 1));
        }
    }
}

// Undoing and rebooking touch different depots here: the pieces return to Merkez, where they were
// sold from, and the new quantity leaves Vitrin. Keeping the two apart shows that the old line's
// depot is used for the undo.
TEST_F(EditTest, ASoldGoldLineGivesBackItsPiecesAndTakesTheNewQuantityOut) {
    add_piece(merkez, "B-1", 10.25);
    add_piece(merkez, "B-2", 8.5);
    // A batch without barcodes, from which the edited line takes its goods, since an edit names a
    // quantity but no pieces.
    db().execute("INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, quantity, "
                 "purchase_price_base, is_deleted) VALUES (%s, %s, %s, 'Product', 'Bilezik', 5, 1500, 0)",
                 {new_id(), profile_, vitrin});
    service().process_excel_data("ProductPaidOut", "Ayşe Kaya",
                                 Map{{"product", "Bilezik"}, {"depot", "Merkez"}, {"quantity", 2}, {"price", 9000},
                                     {"gold_details", List{piece("B-1", 10.25, "22"), piece("B-2", 8.5, "22")}}});
    const db::Record old = last_line();
    // Guards the starting point: unless both pieces are really marked as sold, the empty list
    // checked after the edit would prove nothing.
    ASSERT_EQ(sold_codes().size(), 2u);

    const std::string id = service().edit_line(
        old, Map{{"date", "06.03.2026"}, {"description", "iki bilezik"}, {"type", "Product"}, {"depot", "Vitrin"},
                 {"product", "Bilezik"}, {"quantity", 2.0}},
        true);
    // A returned piece has to be restored in two places: its sold mark is cleared here, and the
    // query below finds its stock row live again in the original depot.
    EXPECT_TRUE(sold_codes().empty());
    EXPECT_EQ(db().fetch_all("SELECT id FROM stock_items WHERE profile_id = %s AND depot_id = %s AND is_deleted = 0 "
                             "AND unique_barcode IN ('B-1', 'B-2')",
                             {profile_, merkez})
                  .size(),
              2u);
    // The batch of 5 loses the 2 of the edited line.
    EXPECT_EQ(unbarcoded(vitrin), 3.0);
    // The old line's debt record goes with its effect.
    EXPECT_EQ(db().fetch_one("SELECT is_deleted FROM debt_records WHERE id = %s", {old.text("related_id")})
                  ->get("is_deleted")
                  .to_number(),
              1.0);
    const Row line = *db().fetch_one("SELECT * FROM customer_history_events WHERE id = %s", {id});
    EXPECT_EQ(line.get("event_type").to_text(), "DÜZENLENDİ (ÇIKIŞ)");
    // A goods line is booked in the goods themselves: the debt is the quantity 2 and the currency
    // is the product name, so the 9000 price of the old line no longer appears in it.
    EXPECT_EQ(line.get("debt_original").to_number(), 2.0);
    EXPECT_EQ(line.get("currency").to_text(), "Bilezik");
    // The depot's name is put in front of the typed description.
    EXPECT_EQ(line.get("description").to_text(), "Vitrin - iki bilezik");
}

// A counter sale stores its pieces under details_json with the key "barkod", not in the form the
// other goods lines use. The undo must find the barcode there, or B-7 would stay marked as sold.
TEST_F(EditTest, ACounterSalesLineGivesBackThePieceItNames) {
    add_piece(merkez, "B-7", 6.5);
    // The sold state is set by hand because no posting call made this sale. Both updates reach the
    // whole profile, so the Vitrin batch has to be inserted after them; otherwise it would be
    // emptied and flagged as deleted too.
    db().execute("UPDATE barcode_history SET is_sold = 1, sell_date = NOW() WHERE profile_id = %s", {profile_});
    db().execute("UPDATE stock_items SET is_deleted = 1, quantity = 0 WHERE profile_id = %s", {profile_});
    const std::string id = new_id();
    db().execute(
        "INSERT INTO customer_history_events (id, profile_id, person_full_name, event_date, event_type, "
        "description, debt_original, credit_original, currency) VALUES (%s, %s, 'Ayşe Kaya', NOW(), "
        "'Product Satış (POS)', %s, 9000, 0, 'TRY')",
        {id, profile_,
         R"j({"mode": "ProductSale (POS)", "main_product": "Bilezik", "main_qty": 1, "main_depot": "Merkez", )j"
         R"j("details_json": [{"barkod": "B-7"}]})j"});
    db().execute("INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, quantity, "
                 "purchase_price_base, is_deleted) VALUES (%s, %s, %s, 'Product', 'Bilezik', 5, 1500, 0)",
                 {new_id(), profile_, vitrin});
    service().edit_line(*m->history.find_by_id(id),
                        Map{{"type", "Product"}, {"depot", "Vitrin"}, {"product", "Bilezik"}, {"quantity", 1.0}}, true);
    EXPECT_TRUE(sold_codes().empty());
    EXPECT_EQ(db().fetch_all("SELECT id FROM stock_items WHERE profile_id = %s AND depot_id = %s AND is_deleted = 0 "
                             "AND unique_barcode = 'B-7'",
                             {profile_, merkez})
                  .size(),
              1u);
    // The edited line takes 1 from the batch of 5, while B-7 goes back to Merkez and does not
    // change this number.
    EXPECT_EQ(unbarcoded(vitrin), 4.0);
}

// Undoing a purchase means taking the goods out of stock again. Most of them have been sold, so
// too little is left and the edit stops there, even though the new quantity on its own would be
// harmless.
TEST_F(EditTest, AnIncomingLineWhoseGoodsWereSoldIsRefused) {
    const db::Record bought = scrap_bought_then_mostly_sold();
    const auto before = counts();
    // The admin role rules out a permission refusal, so the message can only come from the stock
    // check.
    const std::string text = edit_refusal(
        bought, Map{{"type", "Product"}, {"depot", "Merkez"}, {"product", "Hurda"}, {"quantity", 5.0}}, true,
        Map{{"role", "admin"}});
    EXPECT_NE(text.find("Yetersiz stok"), std::string::npos) << text;
    // Equal counts and the still existing line show that nothing of the attempted edit was kept.
    EXPECT_EQ(counts(), before);
    EXPECT_TRUE(m->history.find_by_id(bought.text("id")).has_value());
}

// The edit form sends "Product" for scrap as well, so the kind has to come from the line being
// edited. If the form's type were used, the goods would land in Product stock and the second edit
// would look for them in the wrong place.
TEST_F(EditTest, AGoodsLineOfAnEarlierEditIsUndoneInItsOwnKind) {
    // The defined price of 2400 differs from the 2500 paid below, which makes it visible where the
    // rebooked batch takes its cost from.
    m->scrap_definitions.add_item(db::records::ProductDefinition().make(
        {{"product_name", "Hurda"}, {"default_purchase_price", 2400.0}, {"stock_type", "Scrap"}}));
    service().process_excel_data("ScrapPaidIn", "Ayşe Kaya",
                                 Map{{"product", "Hurda"}, {"depot", "Merkez"}, {"quantity", 10}, {"price", 2500}});
    const Map edited{{"type", "Product"}, {"depot", "Merkez"}, {"product", "Hurda"}, {"quantity", 4.0}};
    const std::string first = service().edit_line(last_line(), edited, true);
    // The 10 of the original purchase are taken back before the 4 are booked, so 4 remain and not
    // 14.
    EXPECT_EQ(unbarcoded(merkez, "Scrap"), 4.0);
    const auto batch = db().fetch_one(
        "SELECT purchase_price_base FROM stock_items WHERE profile_id = %s AND quantity > 0 AND is_deleted = 0",
        {profile_});
    // An edited line carries no price, so the new batch is valued at the product definition's
    // purchase price.
    EXPECT_EQ(batch->get("purchase_price_base").to_number(), 2400.0);

    Map again = edited;
    again.set("quantity", 6.0);
    // Edits the line that the first edit created. Its 4 are undone and 6 are booked, giving 6 in
    // Scrap; a missed undo would leave 10.
    service().edit_line(*m->history.find_by_id(first), again, true);
    EXPECT_EQ(unbarcoded(merkez, "Scrap"), 6.0);
    EXPECT_EQ(unbarcoded(merkez, "Product"), 0.0);
    // Two edits still leave one history line, because each one replaces its predecessor.
    EXPECT_EQ(count("customer_history_events"), 1);
}

// The same cash line is tried with each invalid edit, including goods edits, since a refused one
// must leave it usable for the next case.
TEST_F(EditTest, RefusalsLeaveTheLineAsItWas) {
    const db::Record old = cash_line("cash", cash_id);
    const Map admin{{"role", "admin"}};
    // The clerk may use the cash account, so the old money row raises no objection. That leaves
    // the card account or the Merkez depot as the reason for a refusal.
    const Map clerk{{"role", "employee"},
                    {"allowed_depots", List{vitrin}},
                    {"allowed_cash_accounts", List{cash_id}},
                    {"allowed_card_accounts", List{}}};
    // Has a depot but no account lists. Not even the old line's cash account is within reach, so
    // undoing its money is refused although the edit names no new account.
    const Map stranger{{"role", "employee"}, {"allowed_depots", List{merkez}}};
    const Map cash{{"type", "Cash"}, {"amount", 50.0}, {"currency", "TRY"}, {"account_data", List{"cash", cash_id}}};
    const Map goods{{"type", "Product"}, {"depot", "Merkez"}, {"product", "Bilezik"}, {"quantity", 1.0}};
    const auto with = [](Map base, const char* key, const Value& value) {
        base.set(key, value);
        return base;
    };
    struct Case {
        const char* name;
        Map edited;
        Map user;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"cash of 0", with(cash, "amount", 0.0), admin, "Nakit işlem tutarı 0'dan büyük olmalıdır."},
        {"goods of 0", with(goods, "quantity", 0.0), admin, "Miktar 0'dan büyük olmalıdır."},
        {"no product", with(goods, "product", " "), admin, "Lütfen bir ürün seçin."},
        {"unknown account", with(cash, "account_data", List{"card", "yok"}), admin,
         "Seçilen kasa/banka hesabı bulunamadı."},
        {"account outside the scope", with(cash, "account_data", List{"card", card_id}), clerk,
         "Bu hesabı kullanma yetkiniz yok."},
        {"old money row outside the scope", with(cash, "account_data", List{}), stranger,
         "Bu hesabı kullanma yetkiniz yok."},
        {"depot outside the scope", goods, clerk, "Bu depoyu kullanma yetkiniz yok: Merkez"},
        {"text read as JSON", with(cash, "description", "{\"mode\": 1}"), admin, "Açıklama '{' ile başlayamaz."},
        {"long product name", with(goods, "product", "Yirmi karakterden uzun bir ürün"), admin,
         "Tür en fazla 20 karakter olabilir"},
        {"no type", with(cash, "type", "Nakit"), admin, "Bilinmeyen düzenleme türü: Nakit"},
    };
    for (const Case& c : cases) {
        // Counted anew for each case, so a failure is reported under the case that caused it.
        const auto before = counts();
        const std::string text = edit_refusal(old, c.edited, true, c.user);
        // Matches the start of the message only, because some refusals, such as the one for the
        // long product name, may go on after the quoted text.
        EXPECT_EQ(text.rfind(c.text, 0), 0u) << c.name << ": " << text;
        EXPECT_EQ(counts(), before) << c.name;
        EXPECT_TRUE(m->history.find_by_id(old.text("id")).has_value()) << c.name;
    }
}

// Each case makes one kind of write fail while the edit is running. Writes that came before it in
// the same edit must be undone as well, which works only if the whole edit shares one transaction.
TEST_F(EditTest, AFailureAtAnyWriteOfAnEditLeavesTheDatabaseAsItWas) {
    add_piece(merkez, "B-1", 10);
    db().execute("INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, quantity, "
                 "purchase_price_base, is_deleted) VALUES (%s, %s, %s, 'Product', 'Bilezik', 5, 1500, 0)",
                 {new_id(), profile_, vitrin});
    service().process_excel_data("ProductPaidOut", "Ayşe Kaya",
                                 Map{{"product", "Bilezik"}, {"depot", "Merkez"}, {"quantity", 1}, {"price", 9000},
                                     {"gold_details", List{piece("B-1", 10, "22")}}});
    const db::Record sold = last_line();
    const db::Record cash = cash_line("cash", cash_id);
    const Map goods{{"type", "Product"}, {"depot", "Vitrin"}, {"product", "Bilezik"}, {"quantity", 2.0}};
    const Map money_edit{{"type", "Cash"}, {"amount", 70.0}, {"currency", "TRY"}, {"account_data", List{"card", card_id}}};
    struct Case {
        const db::Record* line;
        const Map* edited;
        const char* table;
        const char* event;
    };
    // The goods edit is stopped at its barcode, stock, debt and history writes, the cash edit at
    // undoing the old money row and at booking the new one. A table that the edit starts writing
    // to should get a row here.
    const std::vector<Case> cases = {
        {&sold, &goods, "barcode_history", "UPDATE"},           {&sold, &goods, "stock_items", "INSERT"},
        {&sold, &goods, "debt_records", "UPDATE"},              {&sold, &goods, "customer_history_events", "DELETE"},
        {&sold, &goods, "stock_items", "UPDATE"},               {&sold, &goods, "customer_history_events", "INSERT"},
        {&cash, &money_edit, "financial_transactions", "UPDATE"}, {&cash, &money_edit, "financial_transactions", "INSERT"},
    };
    // Taken once for the whole loop: anything left behind by one failed edit would also show up in
    // the cases after it.
    const auto before = counts();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.event);
        // Lives for one pass of the loop, so the refusal applies to this table and event alone and
        // is gone when the next case begins.
        FailingWrites failing(c.table, c.event);
        const std::string text = edit_refusal(*c.line, *c.edited, true, Map{{"role", "admin"}});
        // Makes sure the edit failed at the planned write and not earlier through an ordinary
        // refusal, which would leave the counts unchanged too.
        EXPECT_NE(text.find("write refused"), std::string::npos) << text;
        EXPECT_EQ(counts(), before);
        // Row counts alone would miss a changed flag, so the sold mark of B-1 is checked
        // separately.
        EXPECT_EQ(sold_codes(), std::vector<std::string>{"B-1"});
    }
    // The same two edits succeed once nothing blocks the writes. This shows that they were valid
    // all along and that the failed attempts left the lines in an editable state.
    EXPECT_EQ(edit_refusal(sold, goods, true, Map{{"role", "admin"}}), "");
    EXPECT_EQ(edit_refusal(cash, money_edit, true, Map{{"role", "admin"}}), "");
    EXPECT_TRUE(sold_codes().empty());
    // 5 - 2 = 3: the quantity went out once, despite the earlier failed attempts.
    EXPECT_EQ(unbarcoded(vitrin), 3.0);
}

// The account is returned as a pair of kind and id, in the order that account_data uses. A user
// without access gets no value instead of an error: the employee here may use the cash account,
// but the line's money lies on the card.
TEST_F(EditTest, TheLinesAccountIsItsMoneyRowsWhenTheUserMayUseIt) {
    const db::Record on_card = cash_line("card", card_id);
    EXPECT_EQ(service().line_account(on_card), (std::pair<std::string, std::string>{"card", card_id}));
    EXPECT_FALSE(service(Map{{"role", "employee"}, {"allowed_cash_accounts", List{cash_id}}})
                     .line_account(on_card)
                     .has_value());
    service().process_excel_data("ScrapPaidIn", "Ayşe Kaya",
                                 Map{{"product", "Hurda"}, {"depot", "Merkez"}, {"quantity", 1}, {"price", 5}});
    // A goods line has no money row, so there is no account to return even without a restriction
    // on the user.
    EXPECT_FALSE(service().line_account(last_line()).has_value());
}

}  // namespace
}  // namespace varnek::crm::test
