// The sold-barcode list: sales of a day and depot from the movement
// histories, cancelled sales left out, duplicates folded, newest first.

#include <gtest/gtest.h>

#include "modules/stock/barcode_history_manager.h"
#include "stock_fixture.h"

namespace varnek::stock::test {
namespace {

// Rows reach the table in two ways here: through the manager's own register calls, and through
// insert(), which stores a movement list as raw text. The second way lets a test give the reader
// duplicates, odd dates or a list that is no list.
class SoldBarcodes : public StockDbTest {
protected:
    void SetUp() override {
        StockDbTest::SetUp();
        history_ = std::make_unique<BarcodeHistoryManager>(*data_);
    }
    // With the defaults, sell_date is stored as NULL and buyer and method as empty text, so such a
    // record has nothing of its own to stand in for a field its movements lack.
    void insert(const std::string& barcode, bool sold, const std::string& movements_json,
                const Value& sell_date = Value(), const std::string& sell_to = "", const std::string& method = "") {
        db().execute("INSERT INTO barcode_history (id, profile_id, barcode, product_type, is_sold, sell_date, sell_to, "
                     "sell_method, movements_json) VALUES (UUID(), %s, %s, 'Bilezik', %s, %s, %s, %s, %s)",
                     {profile_, barcode, sold ? 1 : 0, sell_date, sell_to, method, movements_json});
    }
    // "barcode@sell_date>sell_to/method#depot" for each entry, in order.
    std::vector<std::string> listed(const std::optional<std::string>& day = std::nullopt,
                                    const std::optional<std::string>& depot = std::nullopt) {
        std::vector<std::string> out;
        for (const auto& e : history_->get_sold_entries(day, depot)) {
            // The key order is checked on each entry, so a test that compares the short text form
            // also pins the shape of the full one. EXPECT lets the list still be returned when it
            // fails.
            EXPECT_EQ(e.keys(), (std::vector<std::string>{"sell_date", "barcode", "product_type", "sell_to",
                                                          "sell_method", "depot"}));
            out.push_back(e.get("barcode").to_text() + "@" + e.get("sell_date").to_text() + ">" +
                          e.get("sell_to").to_text() + "/" + e.get("sell_method").to_text() + "#" +
                          e.get("depot").to_text());
        }
        return out;
    }
    std::unique_ptr<BarcodeHistoryManager> history_;
};

using List_ = std::vector<std::string>;

TEST_F(SoldBarcodes, ResoldAndCancelledSales) {
    history_->register_buy("B/1", "Bilezik", 5, "22", "Ali", 100, "POS Alis");
    history_->register_sell("B/1", "Veli", 150, "POS Satis", nullptr, "Merkez", "01.03.2026 10:00");
    history_->register_buy("B/1", "Bilezik", 5, "22", "Veli", 140, "Cari Alış");
    history_->register_sell("B/1", "Ayşe", 160, "Peşin Satış", nullptr, "Kasa", "02.03.2026 11:30");
    // One barcode sold twice gives two entries, each with the buyer, method and depot of its own
    // sale and not those of the latest one.
    EXPECT_EQ(listed("01.03.2026"), (List_{"B/1@01.03.2026 10:00>Veli/POS Satis#Merkez"}));
    EXPECT_EQ(listed("02.03.2026"), (List_{"B/1@02.03.2026 11:30>Ayşe/Peşin Satış#Kasa"}));
    EXPECT_EQ(listed(), (List_{"B/1@02.03.2026 11:30>Ayşe/Peşin Satış#Kasa",
                               "B/1@01.03.2026 10:00>Veli/POS Satis#Merkez"}));
    EXPECT_TRUE(listed("1.03.2026").empty());  // days are compared as text

    // A statement sale cancelled: the flag cleared, no movement added.
    db().execute("UPDATE barcode_history SET is_sold = 0 WHERE barcode = 'B/1'");
    // Clearing the flag takes away the last sale alone. The sale of 01.03. stays, because the
    // piece was bought back after it.
    EXPECT_EQ(listed(), (List_{"B/1@01.03.2026 10:00>Veli/POS Satis#Merkez"}));
    EXPECT_TRUE(listed("02.03.2026").empty());

    // Here the cancelled sale is the first and last one of the piece, so nothing is left to list.
    history_->register_buy("B/2", "Yüzük", 5, "22", "Ali", 100, "POS Alis");
    history_->register_sell("B/2", "Veli", 150, "POS Satis", nullptr, "Merkez", "03.03.2026 09:00");
    db().execute("UPDATE barcode_history SET is_sold = 0 WHERE barcode = 'B/2'");
    EXPECT_TRUE(listed("03.03.2026").empty());
}

TEST_F(SoldBarcodes, DuplicatesDepotsAndStandIns) {
    insert("D/1", true,
           R"J([{"date": "05.03.2026 10:00", "event": "sell", "depot": "Merkez", "target": "Ali", "method": "m"},
               {"date": "05.03.2026 10:00", "event": "sell", "depot": "Merkez", "target": "Ali", "method": "m"},
               {"date": "05.03.2026 10:01", "event": "sell", "depot": " depo ", "target": "Ali", "method": "m"},
               {"date": "05.03.2026 10:02", "desc": "Satış/Çıkış ()", "to": "Can"}])J",
           "2026-03-05 10:02:00", "Can", "kayıt");
    // Neither movement sales nor a list: the record's own fields stand in.
    insert("S/1", true, R"J({"not": "a list"})J", "2026-03-05 08:00:00", "Deniz", "Peşin Satış");
    insert("S/2", true, "[]", "2026-03-04 08:00:00", "Ece", "Cari Satış");
    // A transfer whose description happens to read as a sale counts as one.
    insert("T/1", false,
           R"J([{"date": "05.03.2026 09:00", "from": "Merkez", "to": "Kasa", "desc": "Depo Transferi (Satranç)"},
               {"date": "05.03.2026 09:30", "from": "Kasa", "to": "Merkez", "desc": "Depo Transferi (Yüzük)"}])J");
    // The two equal 10:00 movements of D/1 fold into one entry, and " depo " counts as no depot.
    // The 10:02 line names no method, so the record's "kayıt" fills in. T/1 is listed although its
    // flag is clear, since another movement follows the one that reads as a sale; its buyer is the
    // "to" side and its depot the "from" side.
    EXPECT_EQ(listed("05.03.2026"), (List_{"D/1@05.03.2026 10:02>Can/kayıt#", "D/1@05.03.2026 10:01>Ali/m#",
                                          "D/1@05.03.2026 10:00>Ali/m#Merkez", "T/1@05.03.2026 09:00>Kasa/#Merkez",
                                          "S/1@05.03.2026 08:00>Deniz/Peşin Satış#"}));
    // The depot filter ignores case and outer blanks. Entries without a depot, such as S/1, drop
    // out as soon as a depot is asked for.
    EXPECT_EQ(listed("05.03.2026", " merkez "),
              (List_{"D/1@05.03.2026 10:00>Ali/m#Merkez", "T/1@05.03.2026 09:00>Kasa/#Merkez"}));
    EXPECT_EQ(listed("04.03.2026"), (List_{"S/2@04.03.2026 08:00>Ece/Cari Satış#"}));
    // S/2 does have a sale on this day, but a record standing in for its movements carries no
    // depot, so no depot filter can match it.
    EXPECT_TRUE(listed("04.03.2026", "Merkez").empty());
}

TEST_F(SoldBarcodes, UnreadableDatesSortLast) {
    insert("U/1", true, R"J([{"date": "sometime", "event": "sell", "depot": "Kasa"}])J");
    insert("U/2", true, R"J([{"date": "06.03.2026 10:00", "event": "sell", "depot": "Kasa"},
                            {"date": "", "event": "sell", "depot": "Kasa"}])J");
    // A date that can't be read is kept as its raw text and put after the readable ones. The
    // second sale of U/2 has an empty date and no sell_date to fall back on, so it gives no entry.
    EXPECT_EQ(listed(), (List_{"U/2@06.03.2026 10:00>/#Kasa", "U/1@sometime>/#Kasa"}));
}

// Either sign is enough: the event, compared without case and outer blanks, or a sale word in the
// description, which counts even beside the event "buy". Null fields and a value that is no map
// must give false and not raise.
TEST(SellMovement, RecognisedByEventOrDescription) {
    struct Case {
        Value movement;
        bool sale;
    } cases[] = {
        {Map{{"event", " SELL "}}, true},
        {Map{{"event", "buy"}, {"desc", "Satış/Çıkış (POS)"}}, true},
        {Map{{"desc", "ÇIKIŞ"}}, true},   // "I" lower-cases to a dotted "i"
        {Map{{"desc", "Çıkış"}}, false},  // a dotless "ı" stays
        {Map{{"desc", "Stok cikisi"}}, true},
        {Map{{"desc", "İlk Giriş (POS Alis)"}}, false},
        {Map{{"event", Value()}, {"desc", Value()}}, false},
        {Value("sell"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(BarcodeHistoryManager::_is_sell_movement(c.movement), c.sale) << c.movement;
}

}  // namespace
}  // namespace varnek::stock::test
