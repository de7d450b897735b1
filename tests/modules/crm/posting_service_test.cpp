// Postings on a person's account against the real server: the rows each
// family writes, the refusals, and a failure at each write leaving the
// database as it was.

#include <gtest/gtest.h>

#include "core/json.h"
#include "modules/crm/ledger_description.h"
#include "modules/crm/statement_texts.h"
#include "posting_fixture.h"

namespace varnek::crm::test {
namespace {


// Posts three cash modes and checks that money coming in lands in credit, money going out in debt,
// and that the line's related_id leads to the money row when there is one.
TEST_F(PostingTest, CashModesWriteTheMoneyRowAndTheLine) {
    struct Case {
        const char* mode;
        Map data;
        const char* title;
        double debt, credit;
        const char* money_type;  // "" for no money row
    };
    // The first case also covers reading the input: "1.250,50" has a dot for thousands and a comma
    // for decimals and becomes 1250.5, and the spaces around the description are cut. account_data
    // is a pair of ledger kind and account id.
    const std::vector<Case> cases = {
        {"CashIn", Map{{"amount", "1.250,50"}, {"currency", "TRY"}, {"account_data", List{"cash", cash_id}},
                       {"description", " Peşinat "}, {"date", "05.03.2026"}},
         "NAKİT GİRİŞ (TAHSİLAT)", 0, 1250.5, "Income"},
        {"CashOut", Map{{"amount", 100}, {"currency", "USD"}, {"account_data", List{"card", card_id}}},
         "NAKİT ÇIKIŞ (ÖDEME)", 100, 0, "Expense"},
        {"CashPaidIn", Map{{"amount", 40}, {"currency", "EUR"}, {"affect_cash", false}}, "NAKİT GİRİŞ (TAHSİLAT)", 0, 40,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const long long before = count("financial_transactions");
        // Removing the lines of the previous case leaves one line after the posting, which makes
        // front() below unambiguous. Money rows stay, so they are compared with the count taken
        // before.
        db().execute("DELETE FROM customer_history_events WHERE profile_id = %s", {profile_});
        service().process_excel_data(c.mode, "Ayşe Kaya", c.data);
        const Row line = rows("customer_history_events").front();
        EXPECT_EQ(line.get("event_type").to_text(), c.title);
        EXPECT_EQ(line.get("debt_original").to_number(), c.debt);
        EXPECT_EQ(line.get("credit_original").to_number(), c.credit);
        // The date is given day first, so 05.03.2026 must be stored as 5 March. Cutting to ten
        // characters leaves out any time of day.
        if (c.data.contains("date")) {
            EXPECT_EQ(line.get("event_date").to_text().substr(0, 10), "2026-03-05");
            EXPECT_EQ(line.get("description").to_text(), "Peşinat");
        }
        // Tests the first character: an empty string means the case expects no money row.
        if (*c.money_type) {
            const auto row = db().fetch_one("SELECT * FROM financial_transactions WHERE id = %s",
                                            {line.get("related_id").to_text()});
            ASSERT_TRUE(row.has_value());
            EXPECT_EQ(row->get("transaction_type").to_text(), c.money_type);
            // One of the two sides is 0 in each case, so the sum is the posted amount, for example
            // 0 + 1250.5.
            EXPECT_EQ(row->get("amount").to_number(), c.debt + c.credit);
            EXPECT_EQ(row->get("description").to_text().rfind("Cari: Ayşe Kaya - ", 0), 0u);
        } else {
            // With affect_cash false the line is still written, but it points to nothing and the
            // number of money rows stays the same.
            EXPECT_TRUE(line.get("related_id").is_null());
            EXPECT_EQ(count("financial_transactions"), before);
        }
    }
    // Sorted by amount, 1250.5 comes before 100, so the first row belongs to the CashIn case, the
    // one with a description of its own.
    EXPECT_EQ(rows("financial_transactions", "amount DESC").front().get("description").to_text(),
              "Cari: Ayşe Kaya - Peşinat");
}

// Each case is a posting that must be turned down with its own text and without a trace in the
// database.
TEST_F(PostingTest, RefusalsLeaveNothingAndGiveTheirText) {
    // The one piece in "Merkez" gives the stock cases their meaning: a sale of 3 asks for more
    // than is there, and selling B-1 out of "Vitrin" names a piece that lies in another depot.
    add_piece(merkez, "B-1", 10);
    // This user may use "Vitrin" and no account. A posting on "Merkez" therefore fails on the
    // depot, while one on "Vitrin" gets past that check and fails on the account for its money.
    const Map employee{{"role", "employee"},
                       {"name", "Kasiyer"},
                       {"allowed_depots", List{vitrin}},
                       {"allowed_cash_accounts", List{}},
                       {"allowed_card_accounts", List{}}};
    const Map admin{{"role", "admin"}, {"name", "Y"}};
    struct Case {
        const char* name;
        const char* mode;
        Map data;
        Map user;
        std::string text;  // the beginning of the refusal
    };
    // Some inputs sit on the edge of a rule. The JSON-like description starts with a space, so the
    // check for '{' must not be misled by leading blanks; stock lines keep JSON in that same
    // column. The currency of 28 characters exceeds the limit of 20, and the amount "abc" is
    // refused with the same text as one that is not above 0.
    const std::vector<Case> cases = {
        {"cash of 0", "CashIn", Map{{"amount", 0}, {"account_data", List{"cash", cash_id}}}, admin,
         "Nakit işlem tutarı 0'dan büyük olmalıdır."},
        {"cash without account", "CashIn", Map{{"amount", 5}}, admin, "Lütfen geçerli bir kasa/banka hesabı seçin."},
        {"cash on an unknown account", "CashIn", Map{{"amount", 5}, {"account_data", List{"cash", "yok"}}}, admin,
         "Seçilen kasa/banka hesabı bulunamadı."},
        {"cash on an account outside the scope", "CashOut", Map{{"amount", 5}, {"account_data", List{"cash", cash_id}}},
         employee, "Bu hesabı kullanma yetkiniz yok."},
        {"cash text read as JSON", "CashIn",
         Map{{"amount", 5}, {"affect_cash", false}, {"description", " {\"mode\": \"ProductIn\"}"}}, admin,
         "Açıklama '{' ile başlayamaz."},
        {"sale of more than the depot holds", "ProductPaidOut",
         Map{{"product", "Bilezik"}, {"depot", "Merkez"}, {"quantity", 3}, {"price", 100}}, admin, "Yetersiz stok"},
        {"piece not in the depot", "ProductPaidOut",
         Map{{"product", "Bilezik"}, {"depot", "Vitrin"}, {"quantity", 1}, {"price", 100},
             {"gold_details", List{piece("B-1", 10, "22")}}},
         admin, "Barkod stok düşümü eksik"},
        {"unknown depot", "ScrapPaidIn", Map{{"product", "Hurda"}, {"depot", "Yok"}, {"quantity", 1}, {"price", 5}},
         admin, "Depo bulunamadı: Yok"},
        {"depot outside the scope", "ScrapPaidIn",
         Map{{"product", "Hurda"}, {"depot", "Merkez"}, {"quantity", 1}, {"price", 5}}, employee,
         "Bu depoyu kullanma yetkiniz yok: Merkez"},
        {"consideration money without an account", "ScrapPaidIn",
         Map{{"product", "Hurda"}, {"depot", "Vitrin"}, {"quantity", 1}, {"price", 5},
             {"exchange_items", List{money("TRY", 5)}}},
         employee, "Lütfen geçerli bir kasa/banka hesabı seçin."},
        {"a long product name", "ScrapPaidIn",
         Map{{"product", "Hurda"}, {"depot", "Merkez"}, {"quantity", 1}, {"price", 5},
             {"currency", "Çok uzun bir para birimi adı"}},
         admin, "Tür en fazla 20 karakter olabilir"},
        {"transfer without target", "VirmanPayable", Map{{"source_asset", "TRY"}, {"amount", 5}}, admin,
         "Virman için hedef kişi seçilmedi."},
        {"transfer to a stranger", "VirmanPayable",
         Map{{"target_person", "Kimse"}, {"source_asset", "TRY"}, {"amount", 5}}, admin, "Hedef kişi bulunamadı: Kimse"},
        {"transfer of nothing", "VirmanReceivable",
         Map{{"target_person", "Veli Can"}, {"source_asset", "TRY"}, {"amount", "abc"}}, admin,
         "Virman tutarı 0'dan büyük olmalıdır."},
        {"mode of no family", "Nakit", Map{{"amount", 5}}, admin, "Bilinmeyen işlem türü: Nakit"},
    };
    for (const Case& c : cases) {
        // Taken anew for each case, so a row left behind is reported under the case that wrote it.
        const auto before = counts();
        const std::string text = refusal(c.mode, c.data, c.user);
        // Compares the beginning alone, because some texts go on with details. A posting that went
        // through returns "", which starts with none of these texts, so it fails here as well.
        EXPECT_EQ(text.rfind(c.text, 0), 0u) << c.name << ": " << text;
        EXPECT_EQ(counts(), before) << c.name;
    }
}

// Follows one purchase of goods paid on the spot through each table it writes: debt, stock,
// movement, money and the person's line.
TEST_F(PostingTest, AConsiderationPurchaseWritesEveryRowOfThePosting) {
    service().process_excel_data("ScrapPaidIn", "Ayşe Kaya",
                                 Map{{"product", "Hurda"}, {"depot", "Merkez"}, {"quantity", 10}, {"price", 2500},
                                     {"currency", "TRY"}, {"exchange_items", List{money("TRY", 25000)}},
                                     {"date", "05.03.2026"}});
    const Rows debts = rows("debt_records");
    ASSERT_EQ(debts.size(), 1u);
    EXPECT_EQ(debts[0].get("record_type").to_text(), "Payable");
    // 10 units at 2500 each give 25000, owed to the seller and therefore "Payable".
    EXPECT_EQ(debts[0].get("original_amount").to_number(), 25000.0);
    EXPECT_EQ(debts[0].get("description").to_text(), "(Hurda)");
    const Rows stock = rows("stock_items");
    ASSERT_EQ(stock.size(), 1u);
    EXPECT_EQ(stock[0].get("quantity").to_number(), 10.0);
    // The stock row keeps the price of one unit, not the total.
    EXPECT_EQ(stock[0].get("purchase_price_base").to_number(), 2500.0);
    EXPECT_EQ(stock[0].get("stock_type").to_text(), "Scrap");
    const Rows moves = rows("stock_movements");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].get("operation_type").to_text(), "Alış");
    // For a purchase the goods go from the person to the depot.
    EXPECT_EQ(moves[0].get("source").to_text(), "Ayşe Kaya");
    EXPECT_EQ(moves[0].get("destination").to_text(), "Merkez");
    const Rows money_rows = rows("financial_transactions");
    ASSERT_EQ(money_rows.size(), 1u);
    // Goods come in, so the money for them goes out. The item named no account, and the row is
    // expected on the cash account.
    EXPECT_EQ(money_rows[0].get("transaction_type").to_text(), "Expense");
    EXPECT_EQ(money_rows[0].get("account_id").to_text(), cash_id);
    EXPECT_EQ(money_rows[0].get("description").to_text(), "Bedelli işlem karşılığı (ScrapPaidIn) - Ayşe Kaya");
    const Rows lines = rows("customer_history_events");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].get("event_type").to_text(), "Bedelli Hurda Girişi");
    // Incoming goods are credited to the person with the full 25000. The money paid does not
    // reduce this figure; it appears in exchange_items.
    EXPECT_EQ(lines[0].get("credit_original").to_number(), 25000.0);
    EXPECT_EQ(lines[0].get("debt_original").to_number(), 0.0);
    // For a stock posting related_id leads to the debt record, even though a money row was written
    // too. In the cash modes it leads to the money row.
    EXPECT_EQ(lines[0].get("related_id"), debts[0].get("id"));
    // Compared as raw text, so key order and the spelling of numbers count: the amount stays the
    // integer 25000, the quantity is written as 10.0, and the description shows it with three
    // decimals.
    EXPECT_EQ(lines[0].get("description").to_text(),
              R"({"main_desc": "10.000 Hurda", "exchange_items": [{"amount": 25000, "type": "TRY"}], "mode": )"
              R"("ScrapPaidIn", "main_product": "Hurda", "main_qty": 10.0, "main_depot": "Merkez", )"
              R"("main_total_gram": 0, "main_karats": [], "barcodes": []})");
    // Each write queued its change event in the same transaction.
    std::set<std::string> tables;
    // Collects table names in a set, so several events of one table count once. The check below
    // asks for membership alone; events of other tables, such as those from the setup, do no harm.
    for (const Row& e : events()) tables.insert(e.get("table_name").to_text());
    for (const char* t : {"customer_history_events", "debt_records", "stock_movements"})
        EXPECT_TRUE(tables.count(t)) << t;
}

// Runs the 12 stock modes, three kinds by four actions, and checks for each one the direction of
// stock, line, debt and movement.
TEST_F(PostingTest, EveryStockModeMovesItsKindAndWritesItsRows) {
    // Each kind starts with 100 units without barcode, so the outgoing modes have something to
    // take and no gold_details are needed.
    for (const char* kind : {"Product", "Ziynet", "Scrap"})
        db().execute("INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, quantity, "
                     "purchase_price_base, is_deleted) VALUES (%s, %s, %s, %s, %s, 100, 50, 0)",
                     {new_id(), profile_, merkez, kind, std::string("Mal ") + kind});
    struct Case {
        std::string mode;
        bool outgoing;
    };
    std::vector<Case> cases;
    // Builds the mode names from kind and action, from "ProductIn" to "ScrapPaidOut"; the flag
    // tells whether goods leave the depot.
    for (const char* kind : {"Product", "Ziynet", "Scrap"})
        for (const auto& [action, out] : {std::pair{"In", false}, std::pair{"Out", true}, std::pair{"PaidIn", false},
                                          std::pair{"PaidOut", true}})
            cases.push_back({std::string(kind) + action, out});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string kind = stock_kind_of_mode(c.mode);
        // Read again in each pass because the effects add up: after "In" the kind stands at 102,
        // and "Out" brings it back to 100.
        const double held = unbarcoded(merkez, kind);
        // Position in the event list from which this posting's events begin.
        const std::size_t events_before = events().size();
        // Leaves this pass's movement as the single row, so the size check and moves[0] below
        // refer to it.
        db().execute("DELETE FROM stock_movements WHERE profile_id = %s", {profile_});
        service().process_excel_data(c.mode, "Ayşe Kaya",
                                     Map{{"product", "Mal " + kind}, {"depot", "Merkez"}, {"quantity", 2},
                                         {"price", 100}});
        EXPECT_EQ(unbarcoded(merkez, kind), held + (c.outgoing ? -2.0 : 2.0));
        const db::Record line = last_line();
        // 2 units at 100 make 200: debt for goods handed out, credit for goods taken in. The other
        // side must be 0.
        EXPECT_EQ(line.get("debt_original").to_number(), c.outgoing ? 200.0 : 0.0);
        EXPECT_EQ(line.get("credit_original").to_number(), c.outgoing ? 0.0 : 200.0);
        // The expected title comes from the same helper for titles, so this proves that the line
        // carries the mode's title but not what the title says.
        EXPECT_EQ(line.text("event_type"), stock_event_title_for_mode(config::SafeLangDict(), c.mode));
        const auto debt = db().fetch_one("SELECT record_type FROM debt_records WHERE id = %s", {line.text("related_id")});
        // The modes without "Paid" in their name must write a debt record as well.
        ASSERT_TRUE(debt.has_value());
        EXPECT_EQ(debt->get("record_type").to_text(), c.outgoing ? "Receivable" : "Payable");
        const Rows moves = rows("stock_movements");
        ASSERT_EQ(moves.size(), 1u);
        const Row& move = moves[0];
        EXPECT_EQ(move.get("item_type").to_text(), kind);
        EXPECT_EQ(move.get("operation_type").to_text(), c.outgoing ? "Satış" : "Alış");
        // One change event per table written, in the posting's transaction.
        std::set<std::string> tables;
        const Rows all = events();
        // Relies on events() listing older events first, so those from events_before on belong to
        // this posting.
        for (std::size_t i = events_before; i < all.size(); ++i) tables.insert(all[i].get("table_name").to_text());
        // An exact match: a missing event fails, and so does an extra one. No money table appears
        // because these postings carry no exchange_items.
        EXPECT_EQ(tables, (std::set<std::string>{"customer_history_events", "debt_records", "stock_items",
                                                 "stock_movements"}));
    }
    // The fourth cash mode: a payment out against a deal.
    service().process_excel_data("CashPaidOut", "Ayşe Kaya",
                                 Map{{"amount", 300}, {"currency", "TRY"}, {"account_data", List{"cash", cash_id}}});
    // The loop called last_line() after each of its postings, so the cash line is the one new line
    // here.
    const db::Record paid = last_line();
    EXPECT_EQ(paid.text("event_type"), "NAKİT ÇIKIŞ (ÖDEME)");
    EXPECT_EQ(db().fetch_one("SELECT transaction_type FROM financial_transactions WHERE id = %s",
                             {paid.text("related_id")})
                  ->get("transaction_type")
                  .to_text(),
              "Expense");
}

// Sells two pieces and then buys two others, checking that barcoded goods are handled piece by
// piece and separately from loose stock of the same product.
TEST_F(PostingTest, PiecesSoldAndBoughtMoveByTheirBarcodes) {
    add_piece(merkez, "B-1", 10.25);
    add_piece(merkez, "B-2", 8.5);
    // Five loose units of the same product in the same depot. A sale that took its quantity from
    // them instead of from the named pieces would show in the check for 5 below.
    db().execute("INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, quantity, "
                 "is_deleted) VALUES (%s, %s, %s, 'Product', 'Bilezik', 5, 0)",
                 {new_id(), profile_, merkez});
    service().process_excel_data("ProductPaidOut", "Ayşe Kaya",
                                 Map{{"product", "Bilezik"}, {"depot", "Merkez"}, {"quantity", 2}, {"price", 9000},
                                     {"gold_details", List{piece("B-2", 8.5, "22"), piece("B-1", 10.25, "22")}}});
    // The query does not filter on is_deleted, so an empty result means the rows of sold pieces
    // are really gone and not just flagged.
    EXPECT_TRUE(db().fetch_all("SELECT id FROM stock_items WHERE profile_id = %s AND unique_barcode IN ('B-1', 'B-2')",
                               {profile_})
                    .empty());
    EXPECT_EQ(db().fetch_one("SELECT quantity FROM stock_items WHERE profile_id = %s AND unique_barcode IS NULL",
                             {profile_})
                  ->get("quantity")
                  .to_number(),
              5.0);
    // Sorted by barcode, so sold[0] is B-1 although the posting listed B-2 first.
    const Rows sold = db().fetch_all(
        "SELECT * FROM barcode_history WHERE profile_id = %s AND is_sold = 1 ORDER BY barcode", {profile_});
    ASSERT_EQ(sold.size(), 2u);
    EXPECT_EQ(sold[0].get("sell_method").to_text(), "Cari Satış");
    EXPECT_EQ(sold[0].get("sell_to").to_text(), "Ayşe Kaya");
    const Map d = json::parse(rows("customer_history_events").front().get("description").to_text()).as_map();
    // The line keeps the barcodes in the order in which the posting gave them, not sorted.
    EXPECT_EQ(d.get("barcodes"), Value(List{"B-2", "B-1"}));
    // 8.5 + 10.25 grams. These values are exact in binary, so a plain comparison works.
    EXPECT_EQ(d.get("main_total_gram"), Value(18.75));

    service().process_excel_data("ProductPaidIn", "Veli Can",
                                 Map{{"product", "Bilezik"}, {"depot", "Vitrin"}, {"quantity", 2}, {"price", 1500},
                                     {"gold_details", List{piece("N-1", 5, "22"), piece("N-2", 6, "14")}}});
    const Rows bought = db().fetch_all(
        "SELECT * FROM stock_items WHERE profile_id = %s AND unique_barcode LIKE 'N-%' ORDER BY unique_barcode",
        {profile_});
    // A purchase of two pieces makes two stock rows of quantity 1 each, with the weight taken from
    // its own entry: bought[1] is N-2 with 6 grams.
    ASSERT_EQ(bought.size(), 2u);
    EXPECT_EQ(bought[0].get("quantity").to_number(), 1.0);
    EXPECT_EQ(bought[1].get("quantity_gr").to_number(), 6.0);
    EXPECT_EQ(db().fetch_all("SELECT id FROM barcode_history WHERE profile_id = %s AND buy_method = 'Cari Alış'",
                             {profile_})
                  .size(),
              2u);
}

// Two transfers write a line for each of the two people and the exchange writes one, 2 + 2 + 1 =
// 5.
TEST_F(PostingTest, TransfersPostTwoLinesAndExchangesOne) {
    service().process_excel_data("VirmanPayable", "Ayşe Kaya",
                                 Map{{"target_person", "Veli Can"}, {"source_asset", "TRY"}, {"amount", 500}});
    // A transfer of goods: the product name takes the place of the currency in the lines, which is
    // how the loop below tells it from the TRY transfer.
    service().process_excel_data("VirmanReceivable", "Ayşe Kaya",
                                 Map{{"target_person", "Veli Can"}, {"source_asset", "Bilezik"}, {"amount", 2},
                                     {"source_gram", 10}, {"source_karat", "22"}});
    // The in_type has blanks around it and the in_amount is text; the stored line must show "TRY"
    // and 3500.0.
    service().process_excel_data("ExchangePayable", "Ayşe Kaya",
                                 Map{{"out_type", "USD"}, {"out_amount", 100}, {"in_type", " TRY "},
                                     {"in_amount", "3500"}, {"description", "Dolar borcu"}});
    const Rows lines = rows("customer_history_events", "created_at, event_type");
    ASSERT_EQ(lines.size(), 5u);
    // Veli Can must have exactly two lines, one from each transfer; the exchange concerns Ayşe
    // Kaya alone.
    std::map<std::string, std::vector<Row>> by_person;
    for (const Row& l : lines) by_person[l.get("person_full_name").to_text()].push_back(l);
    ASSERT_EQ(by_person["Veli Can"].size(), 2u);
    // Recognises each line by currency and title, so the result does not depend on the order of
    // lines that share a creation time.
    for (const Row& l : lines) {
        const std::string type = l.get("event_type").to_text();
        const std::string currency = l.get("currency").to_text();
        const double debt = *l.get("debt_original").to_number(), credit = *l.get("credit_original").to_number();
        // VirmanPayable: the sending side is credited with 500 and the receiving side debited with
        // the same amount, each description naming the other person.
        if (currency == "TRY" && type == "VİRMAN (GÖNDERİLEN)") {
            EXPECT_EQ(l.get("description").to_text(), "VİRMAN ÇIKIŞ -> Veli Can");
            EXPECT_EQ(credit, 500.0);
        } else if (currency == "TRY") {
            EXPECT_EQ(l.get("description").to_text(), "VİRMAN GİRİŞ <- Ayşe Kaya");
            EXPECT_EQ(debt, 500.0);
        } else if (currency == "Bilezik") {
            // Lines of a goods transfer hold JSON with a direction, where those of a currency
            // transfer hold plain text.
            const Map d = json::parse(l.get("description").to_text()).as_map();
            const bool sender = type == "VİRMAN (GÖNDERİLEN)";
            EXPECT_EQ(d.get("direction").to_text(), sender ? "outgoing_virman" : "incoming_virman");
            // VirmanReceivable turns the sides round: here the sender is debited with 2 and the
            // receiver credited.
            EXPECT_EQ(sender ? debt : credit, 2.0);
        } else {
            EXPECT_EQ(type, "ÇEVİRİ İŞLEMİ (BORÇ)");
            // An exchange has two currencies in one line, so its currency column says "Karma" and
            // the two amounts are in the JSON, marked as source and dest.
            EXPECT_EQ(currency, "Karma");
            EXPECT_EQ(l.get("description").to_text(),
                      R"({"main_desc": "Dolar borcu", "exchange_items": [{"type": "USD", "amount": 100.0, )"
                      R"("account": null, "side": "source"}, {"type": "TRY", "amount": 3500.0, "account": null, )"
                      R"("side": "dest"}], "mode": "ExchangePayable"})");
        }
    }
    // Transfers and exchanges stay on the people's accounts: no money moves through a ledger and
    // no debt record is made.
    EXPECT_EQ(count("financial_transactions"), 0);
    EXPECT_EQ(count("debt_records"), 0);
}

// Makes each write of one sale fail in turn and checks that the whole posting is undone, whichever
// write it was.
TEST_F(PostingTest, AFailureAtAnyWriteLeavesTheDatabaseAsItWas) {
    add_piece(merkez, "B-1", 10);
    // Chosen so that one posting reaches all six tables below: a barcoded piece for stock and
    // barcode history, and two payments for the money table.
    const Map sale{{"product", "Bilezik"},
                   {"depot", "Merkez"},
                   {"quantity", 1},
                   {"price", 9000},
                   {"gold_details", List{piece("B-1", 10, "22")}},
                   {"exchange_items", List{money("TRY", 4000), money("USD", 50)}}};
    const auto before = counts();
    // Each table stands with the kind of write this sale does on it. The piece's stock row is
    // deleted and its history entry updated; the others receive new rows.
    const std::pair<const char*, const char*> writes[] = {
        {"debt_records", "INSERT"},       {"stock_items", "DELETE"},     {"barcode_history", "UPDATE"},
        {"stock_movements", "INSERT"},    {"financial_transactions", "INSERT"},
        {"customer_history_events", "INSERT"}};
    for (const auto& [table, event] : writes) {
        SCOPED_TRACE(table);
        // Must stay alive during the call below and end with the pass, or the failure would carry
        // over to the next table and to the final sale.
        FailingWrites failing(table, event);
        // Looks for the forced error's own text, so a sale turned down by an ordinary check, such
        // as missing stock, does not pass for the failure under test.
        EXPECT_NE(refusal("ProductPaidOut", sale).find("write refused"), std::string::npos);
        // Covers updates and deletes too, since counts() includes the sold barcodes and the summed
        // quantity.
        EXPECT_EQ(counts(), before);
    }
    // The second money row failing takes the first with it.
    {
        // The condition lets the TRY row through and stops the USD row, so the failure comes when
        // one money row has already been written.
        FailingWrites failing("financial_transactions", "INSERT", "NEW.currency = 'USD'");
        EXPECT_NE(refusal("ProductPaidOut", sale).find("write refused"), std::string::npos);
        EXPECT_EQ(counts(), before);
    }
    // The same sale now succeeds, which needs B-1 still in stock and unsold after all the failed
    // attempts.
    EXPECT_EQ(refusal("ProductPaidOut", sale), "");
    // One row for TRY and one for USD. A row left by a failed attempt would raise the count above
    // 2.
    EXPECT_EQ(count("financial_transactions"), 2);
}

}  // namespace
}  // namespace varnek::crm::test
