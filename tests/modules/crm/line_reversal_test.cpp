// Reversing a posted line: its goods come back or go out again, its row
// elsewhere goes, a transfer line goes alone, and a reversal that cannot
// take its goods back leaves everything as it was.

#include <gtest/gtest.h>

#include "posting_fixture.h"

namespace varnek::crm::test {
namespace {

using ReversalTest = PostingTest;

// The tests post goods or money with process_excel_data, fetch the stored line with last_line() or
// the history manager, and hand that record to reverse_line, whose result says how far the
// reversal went: Reversed, TransferLine or LineOnly. They then read stock, barcode history, debt
// and money rows straight from the database. Where a reversal must fail, counts() taken just
// before it is compared with counts() after it. This first case sells pieces to two persons, so
// that undoing one sale can be told apart from undoing both.
TEST_F(ReversalTest, ASoldGoldLineBringsBackItsOwnPiecesAndTheirHistory) {
    for (const auto& [code, gram] : {std::pair{"B-1", 10.25}, {"B-2", 8.5}, {"B-3", 7.0}}) add_piece(merkez, code, gram);
    service().process_excel_data("ProductPaidOut", "Veli Can",
                                 Map{{"product", "Bilezik"}, {"depot", "Merkez"}, {"quantity", 1}, {"price", 100},
                                     {"gold_details", List{piece("B-3", 7, "22")}}});
    last_line();
    service().process_excel_data("ProductPaidOut", "Ayşe Kaya",
                                 Map{{"product", "Bilezik"}, {"depot", "Merkez"}, {"quantity", 2}, {"price", 9000},
                                     {"gold_details", List{piece("B-1", 10.25, "22"), piece("B-2", 8.5, "22")}},
                                     {"exchange_items", List{Map{{"amount", 5000}, {"type", "TRY"}}}}});
    // All three pieces must be sold at this point, otherwise finding B-3 alone sold after the
    // reversal would prove nothing.
    ASSERT_EQ(sold_codes(), (std::vector<std::string>{"B-1", "B-2", "B-3"}));
    const db::Record line = last_line();
    // Makes sure the line picked is the two-piece sale and not Veli Can's, which must survive.
    ASSERT_EQ(line.text("person_full_name"), "Ayşe Kaya");

    EXPECT_EQ(service().reverse_line(line, true), PostingService::Reversal::Reversed);
    // Exactly its pieces are unsold again, B-3 (sold to another) stays sold.
    EXPECT_EQ(sold_codes(), std::vector<std::string>{"B-3"});
    // The query filters on neither quantity nor deletion, so a stock row brought back for B-3
    // would raise the count to 3. The order by barcode puts B-1 at index 0 and B-2 at index 1.
    const Rows back = db().fetch_all(
        "SELECT unique_barcode, quantity, quantity_gr, depot_id FROM stock_items WHERE profile_id = %s "
        "ORDER BY unique_barcode",
        {profile_});
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].get("unique_barcode").to_text(), "B-1");
    EXPECT_EQ(back[0].get("quantity_gr").to_number(), 10.25);
    EXPECT_EQ(back[1].get("depot_id").to_text(), merkez);
    // The line itself goes, and with it the debt record that its related_id points to.
    EXPECT_FALSE(m->history.find_by_id(line.text("id")).has_value());
    EXPECT_FALSE(db().fetch_one("SELECT id FROM debt_records WHERE id = %s", {line.text("related_id")}).has_value());
    // The consideration money rows carry no link to the line and stay.
    EXPECT_EQ(count("financial_transactions"), 1);
}

// B-9 is marked sold by hand, without a sale behind it, so a reversal that picked pieces by
// product instead of by the line's own list would wrongly unsell it.
TEST_F(ReversalTest, ALineNamingNoPiecesComesBackUnbarcodedAndTouchesNoHistory) {
    add_piece(merkez, "B-9", 5);
    db().execute("UPDATE barcode_history SET is_sold = 1 WHERE profile_id = %s", {profile_});
    // This row has no barcode, so the sale below, which lists no gold_details, takes its 3 from
    // the 5 and leaves 2; the reversal adds 3 and is back at 5.
    db().execute("INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, quantity, "
                 "purchase_price_base, is_deleted) VALUES (%s, %s, %s, 'Product', 'Bilezik', 5, 1500, 0)",
                 {new_id(), profile_, vitrin});
    service().process_excel_data("ProductPaidOut", "Ayşe Kaya",
                                 Map{{"product", "Bilezik"}, {"depot", "Vitrin"}, {"quantity", 3}, {"price", 100}});
    EXPECT_EQ(unbarcoded(vitrin), 2.0);
    service().reverse_line(last_line(), true);
    EXPECT_EQ(unbarcoded(vitrin), 5.0);
    EXPECT_EQ(sold_codes(), std::vector<std::string>{"B-9"});
}

TEST_F(ReversalTest, AnIncomingLineWhoseGoodsWereSoldIsRefused) {
    const db::Record bought = scrap_bought_then_mostly_sold();
    // Taken after the set-up postings, so the comparison below covers the reversal alone.
    const auto before = counts();
    try {
        service().reverse_line(bought, true);
        ADD_FAILURE() << "reversed";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Yetersiz stok"), std::string::npos) << e.what();
    }
    EXPECT_EQ(counts(), before);
    // Equal counts would also result from deleting and re-inserting a row, so the line is looked
    // up by its own id as well.
    EXPECT_TRUE(m->history.find_by_id(bought.text("id")).has_value());
}

TEST_F(ReversalTest, TransferLinesAndLinesWithoutTheSwitchGoAlone) {
    service().process_excel_data("VirmanPayable", "Ayşe Kaya",
                                 Map{{"target_person", "Veli Can"}, {"source_asset", "TRY"}, {"amount", 500}});
    const Rows lines = rows("customer_history_events");
    ASSERT_EQ(lines.size(), 2u);
    for (const Row& r : lines) seen.insert(r.get("id").to_text());
    const db::Record first = *m->history.find_by_id(lines[0].get("id").to_text());
    // Even with the switch on, one of the two lines goes and the other stays, taking the count
    // from 2 to 1.
    EXPECT_EQ(service().reverse_line(first, true), PostingService::Reversal::TransferLine);
    EXPECT_EQ(count("customer_history_events"), 1);

    service().process_excel_data("CashIn", "Ayşe Kaya",
                                 Map{{"amount", 100}, {"currency", "TRY"}, {"account_data", List{"cash", cash_id}}});
    const db::Record cash = last_line();
    EXPECT_EQ(service().reverse_line(cash, false), PostingService::Reversal::LineOnly);
    // The one money row is the cash-in's own: the transfer wrote none, and with the switch off the
    // reversal leaves it behind its deleted line.
    EXPECT_EQ(count("financial_transactions"), 1);

    // A type written with a lower-case i is no transfer: its money row goes.
    service().process_excel_data("CashIn", "Ayşe Kaya",
                                 Map{{"amount", 100}, {"currency", "TRY"}, {"account_data", List{"cash", cash_id}}});
    db::Record odd = last_line();
    db().execute("UPDATE customer_history_events SET event_type = 'Virman' WHERE id = %s", {odd.text("id")});
    // reverse_line works on the record it is given, so the line is read again to carry the changed
    // event_type.
    odd = *m->history.find_by_id(odd.text("id"));
    const std::size_t events_before = events().size();
    EXPECT_EQ(service().reverse_line(odd, true), PostingService::Reversal::Reversed);
    // The second cash-in made it 2 money rows; its reversal takes one, and the row left over from
    // the LineOnly case remains.
    EXPECT_EQ(count("financial_transactions"), 1);
    bool delete_event = false;
    // No earlier step of this test removes a money row, so a DELETE event for that table comes
    // from this reversal.
    for (const Row& e : events())
        if (e.get("table_name").to_text() == "financial_transactions" && e.get("action_type").to_text() == "DELETE")
            delete_event = true;
    EXPECT_TRUE(delete_event);
    EXPECT_GT(events().size(), events_before);
}

TEST_F(ReversalTest, AFailureAtAnyWriteOfAReversalLeavesTheDatabaseAsItWas) {
    add_piece(merkez, "B-1", 10);
    service().process_excel_data("ProductPaidOut", "Ayşe Kaya",
                                 Map{{"product", "Bilezik"}, {"depot", "Merkez"}, {"quantity", 1}, {"price", 9000},
                                     {"gold_details", List{piece("B-1", 10, "22")}}});
    const db::Record line = last_line();
    const auto before = counts();
    // One entry for each kind of write this reversal makes: unselling the piece, restoring its
    // stock row, and deleting the debt record and the line.
    const std::pair<const char*, const char*> writes[] = {{"barcode_history", "UPDATE"},
                                                          {"stock_items", "INSERT"},
                                                          {"debt_records", "DELETE"},
                                                          {"customer_history_events", "DELETE"}};
    for (const auto& [table, event] : writes) {
        SCOPED_TRACE(table);
        // Lives for one pass of the loop, so each pass has a single failing write and the reversal
        // after the loop has none.
        FailingWrites failing(table, event);
        EXPECT_THROW(service().reverse_line(line, true), std::exception);
        EXPECT_EQ(counts(), before);
    }
    // The same record reverses normally after four failed attempts, which shows that none of them
    // left a partial change in the way.
    service().reverse_line(line, true);
    EXPECT_TRUE(sold_codes().empty());
}

}  // namespace
}  // namespace varnek::crm::test
