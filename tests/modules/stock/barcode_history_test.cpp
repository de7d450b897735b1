// The barcode history: first entry, re-entry, sale and transfer with their
// movement entries, the tolerant row mapping, event times, and the
// caller's transaction deciding.

#include <gtest/gtest.h>

#include "core/db/aggregate_data_manager.h"
#include "core/json.h"
#include "modules/stock/barcode_history_manager.h"
#include "modules/stock/row_values.h"
#include "stock_fixture.h"
#include "support/counting_cursor.h"

namespace varnek::stock::test {
namespace {

// Drives BarcodeHistoryManager against the test database and reads the outcome back as mapped
// records, movement lists, raw rows and change events. SetUp builds a new manager for the running
// test, and the helpers read the stored row anew on every call, so an assertion sees what the last
// write left. Purchases, sales and transfers of one barcode meet in a single row, whose movement
// list grows by one entry per call. Later tests hand in a cursor, directly or through an Intake,
// to check that history writes follow the surrounding transaction.
class History : public StockDbTest {
protected:
    void SetUp() override {
        StockDbTest::SetUp();
        history_ = std::make_unique<BarcodeHistoryManager>(*data_);
    }
    // A missing row marks the test as failed and then yields a record mapped from an empty Row, so
    // callers can go on reading fields. EXPECT is needed here because the ASSERT macros return
    // without a value and do not compile in a function that returns one.
    db::Record get(const std::string& barcode) {
        auto r = history_->get_history(barcode);
        EXPECT_TRUE(r) << barcode;
        return r ? *r : db::Record(*history_->_custom_map_from_sql(Row{}));
    }
    // Entries come in the order they were written, so index 0 is the first entry. The list is a
    // temporary: keep an element beyond the statement by copying it into a Value, as the tests
    // below do.
    List moves(const std::string& barcode) { return get(barcode).get("movements").as_list(); }
    static std::string now_minute() { return DateTime::now().format("%d.%m.%Y %H:%M"); }
    std::unique_ptr<BarcodeHistoryManager> history_;
};

TEST_F(History, ALifeFromFirstEntryToResale) {
    history_->register_buy("B/001", "Bilezik", "12.5", "22", "Ali", 1000, "POS Alis");
    db::Record r = get("B/001");
    EXPECT_DOUBLE_EQ(r.real("gram"), 12.5);
    EXPECT_EQ(r.text("buy_from"), "Ali");
    EXPECT_FALSE(r.flag("is_sold"));
    ASSERT_EQ(moves("B/001").size(), 1u);
    // The purchase is stamped by the clock, so the expected text borrows the record's own
    // buy_date. Comparing the whole dump also fixes the key order and shows that a first entry has
    // no event key.
    EXPECT_EQ(json::dump(moves("B/001")[0]),
              "{\"date\": \"" + r.text("buy_date") +
                  "\", \"from\": \"Ali\", \"to\": \"Merkez\", \"desc\": \"İlk Giriş (POS Alis)\", \"user\": \"Sistem\"}");

    // Buyer, method and depot are padded on purpose and must come back trimmed. The nullptr stands
    // in the cursor's place so that a depot and a sale time can follow it.
    history_->register_sell("B/001", " Veli ", "1500.5", " POS Satis ", nullptr, " Vitrin ", "2026-03-04T10:20:30Z");
    r = get("B/001");
    EXPECT_TRUE(r.flag("is_sold"));
    // The seconds are cut and the Z moves nothing: 10:20:30Z is kept as 10:20.
    EXPECT_EQ(r.text("sell_date"), "04.03.2026 10:20");
    EXPECT_EQ(r.text("sell_to"), "Veli");
    EXPECT_DOUBLE_EQ(r.real("sell_price"), 1500.5);
    // A sale's entry has the five common keys and then event, depot, target, method and price, so
    // the sale can be read from the entry without parsing its desc.
    EXPECT_EQ(json::dump(moves("B/001")[1]),
              "{\"date\": \"04.03.2026 10:20\", \"from\": \"Vitrin\", \"to\": \"Veli\", \"desc\": \"Satış/Çıkış (POS "
              "Satis)\", \"user\": \"Sistem\", \"event\": \"sell\", \"depot\": \"Vitrin\", \"target\": \"Veli\", "
              "\"method\": \"POS Satis\", \"price\": 1500.5}");

    // Bought back: in stock again, the first purchase and the last sale kept.
    history_->register_buy("B/001", "Başka", 99, "14", "Ayşe", 5, "Cari Alış");
    r = get("B/001");
    EXPECT_FALSE(r.flag("is_sold"));
    // Of the purchase fields checked here only the date follows the re-entry. Type, seller and
    // price stay Bilezik, Ali and 1000, although the call gave Başka, Ayşe and 5.
    EXPECT_EQ(r.text("buy_date"), now_minute());
    EXPECT_EQ(r.text("product_type"), "Bilezik");
    EXPECT_EQ(r.text("buy_from"), "Ali");
    EXPECT_DOUBLE_EQ(r.real("buy_price"), 1000);
    EXPECT_EQ(r.text("sell_to"), "Veli");
    const Value third = moves("B/001")[2];
    // A re-entry goes to Depo, whereas the first entry went to Merkez.
    EXPECT_EQ(third["to"].to_text(), "Depo");
    EXPECT_EQ(third["desc"].to_text(), "Tekrar Giriş (Cari Alış)");

    history_->log_movement("B/001", "Merkez", "Kasa", "Depo Transferi (Bilezik)", "Zeynep");
    const Value fourth = moves("B/001")[3];
    EXPECT_EQ(fourth["from"].to_text(), "Merkez");
    EXPECT_EQ(fourth["user"].to_text(), "Zeynep");
    // log_movement writes a plain entry; the event key seen on the sale is absent.
    EXPECT_FALSE(fourth.as_map().contains("event"));
    EXPECT_EQ(rows("SELECT id FROM barcode_history WHERE barcode = 'B/001'").size(), 1u);
    // Purchase, sale, re-entry and transfer each leave one change event, while the row count above
    // stays at one.
    EXPECT_EQ(events("barcode_history").size(), 4u);
}

TEST_F(History, SalesWithoutDetailsAndBarcodesWithoutRows) {
    // Neither call may throw or create a row for an unknown barcode; in these tests a row begins
    // with a purchase.
    history_->register_sell("X/404", "Veli", 10, "POS Satis");
    history_->log_movement("X/404", "A", "B", "d");
    EXPECT_FALSE(history_->get_history("X/404"));

    history_->register_buy("B/002", "Yüzük", 3, "14", "Ali", 10, "POS Alis");
    // Every detail is null, blank or unreadable, yet the sale is recorded: the depot becomes Depo,
    // the price 0.0, the method an empty pair of brackets and the time the current minute.
    history_->register_sell("B/002", Value(), "çok", Value(), nullptr, "   ");
    const db::Record r = get("B/002");
    const Value sale = r.get("movements").as_list().back();
    EXPECT_EQ(sale["from"].to_text(), "Depo");
    EXPECT_EQ(sale["depot"].to_text(), "Depo");
    EXPECT_DOUBLE_EQ(*sale["price"].to_number(), 0.0);
    EXPECT_EQ(sale["desc"].to_text(), "Satış/Çıkış ()");
    EXPECT_EQ(r.text("sell_date"), now_minute());

    // A weight that is no number writes nothing at all.
    EXPECT_THROW(history_->register_buy("B/003", "Yüzük", "ağır", "14", "Ali", 10, "POS Alis"), InvalidValueError);
    // A null purchase price is refused like the bad weight, unlike the sale above, where an
    // unreadable price counts as 0.
    EXPECT_THROW(history_->register_buy("B/003", "Yüzük", 1, "14", "Ali", Value(), "POS Alis"), InvalidValueError);
    EXPECT_FALSE(history_->get_history("B/003"));
}

TEST_F(History, TolerantRowsAndDatesToTheMinute) {
    // The row is inserted by SQL to hold NULLs and a movements text that is not JSON, which the
    // mapping has to read without failing.
    db().execute("INSERT INTO barcode_history (id, profile_id, barcode, product_type, gram, is_sold, sell_date, "
                 "movements_json, buy_date) VALUES (UUID(), %s, 'R/1', 'Kolye', NULL, NULL, NULL, 'not json', "
                 "'2026-05-06 07:08:09')",
                 {profile_});
    db::Record r = get("R/1");
    EXPECT_DOUBLE_EQ(r.real("gram"), 0.0);
    EXPECT_FALSE(r.flag("is_sold"));
    EXPECT_EQ(r.text("sell_date"), "");
    EXPECT_TRUE(r.get("movements").as_list().empty());
    EXPECT_EQ(r.text("buy_date"), "06.05.2026 07:08");

    // The next write keeps a list holding only its entry; dates lose seconds.
    history_->log_movement("R/1", "A", "B", "Depo Transferi (Kolye)");
    EXPECT_EQ(moves("R/1").size(), 1u);
    // Seconds are cut, not rounded: 07:08:59 is stored as 07:08:00.
    history_->register_sell("R/1", "Veli", 1, "POS Satis", nullptr, "Vitrin", "06.05.2026 07:08:59");
    auto stored = db().fetch_one("SELECT sell_date, buy_date FROM barcode_history WHERE barcode = 'R/1'");
    EXPECT_EQ(stored->get("sell_date").as_datetime().format("%Y-%m-%d %H:%M:%S"), "2026-05-06 07:08:00");
    // The transfer and the sale must leave buy_date alone. Writing the mapped text 06.05.2026
    // 07:08 back would turn the stored 07:08:09 into 07:08:00.
    EXPECT_EQ(stored->get("buy_date").as_datetime().format("%Y-%m-%d %H:%M:%S"), "2026-05-06 07:08:09");
}

TEST(EventTimes, ParseAndFormat) {
    // A date in day-first form without a time takes the current time of day, so that case's
    // expected text is built from the clock.
    const std::string today_hm = DateTime::now().format("%H:%M");
    struct Case {
        Value in;
        std::string formatted;  // "" = the current minute
    } cases[] = {
        {*DateTime::from_parts(2026, 1, 2, 3, 4, 5), "02.01.2026 03:04"},
        {"02.01.2026 03:04:05", "02.01.2026 03:04"},
        {" 02.01.2026 03:04 ", "02.01.2026 03:04"},
        {"02.01.2026", "02.01.2026 " + today_hm},
        {"2026-01-02T03:04:05Z", "02.01.2026 03:04"},
        {"2026-01-02T03:04:05+03:00", "02.01.2026 03:04"},
        {"2026-01-02", ""},
        {"yarın", ""},
        {Value(), ""},
        {"", ""},
        {0, ""},
    };
    // Z and +03:00 both keep 03:04, so an offset is accepted but not applied. An ISO date without
    // a time is not accepted and gives the current minute, like null, blank text and the number 0.
    for (const auto& c : cases) {
        const std::string now = DateTime::now().format("%d.%m.%Y %H:%M");
        EXPECT_EQ(BarcodeHistoryManager::_format_event_datetime(c.in), c.formatted.empty() ? now : c.formatted)
            << c.in;
    }
    // The parser itself reports no value; replacing that with the current time is the formatter's
    // part.
    EXPECT_FALSE(BarcodeHistoryManager::_parse_event_datetime("2026-01-02"));
}

// The pieces of one stage taken in together: new rows with one INSERT,
// each piece read as its own entry would read it, so a barcode given again
// (or stored already) is a re-entry of its one row.
TEST_F(History, AnIntakeWritesItsNewRowsTogetherAndEachPieceAsItsOwnEntry) {
    history_->register_buy("S/1", "Künye", 3, "22", "Ali", 100, "Cari Alış");
    // The intake works on the cursor it is given, so the counting wrapper around the transaction's
    // cursor sees its statements.
    db().transaction_scope([&](db::Cursor& real) {
        varnek::test::CountingCursor cursor(real);
        BarcodeHistoryManager::Intake intake(*history_, cursor);
        intake.add("N/1", "Bilezik", 10.5, "22", "Ayşe", 1000, "POS Alis");
        intake.add("N/2", "Bilezik", 11, "22", "Ayşe", 1100, "POS Alis");
        intake.add("s/1", "Yüzük", 2, "14", "Ayşe", 50, "POS Alis");  // the stored S/1, by the database's comparison
        intake.add("N/3", "Kolye", 4, "18", "Ayşe", 400, "POS Alis");
        intake.add("n/2", "Kolye", 4, "18", "Ayşe", 400, "POS Alis");  // N/2 again: the kept rows go first
        // The bad weight is thrown by add itself, and the intake must stay usable: write() still
        // follows, and N/4 leaves neither row nor event.
        EXPECT_THROW(intake.add("N/4", "Kolye", "abc", "18", "Ayşe", 400, "POS Alis"), InvalidValueError);
        intake.write();
        EXPECT_EQ(cursor.count("INSERT INTO `barcode_history`"), 1u) << "N/1, N/2 and N/3, before n/2 is read";
    });
    // The database matches s/1 with S/1, so a second row differing only in case would show up here
    // as a count of 2.
    for (const char* barcode : {"N/1", "N/2", "N/3", "S/1"}) {
        SCOPED_TRACE(barcode);
        EXPECT_EQ(rows("SELECT id FROM barcode_history WHERE profile_id = %s AND barcode = %s", {profile_, barcode}).size(),
                  1u);
    }
    EXPECT_DOUBLE_EQ(get("N/1").real("gram"), 10.5);
    EXPECT_EQ(get("N/3").text("product_type"), "Kolye");
    for (const char* barcode : {"N/2", "S/1"}) {
        SCOPED_TRACE(barcode);
        ASSERT_EQ(moves(barcode).size(), 2u);
        EXPECT_EQ(moves(barcode)[1]["desc"].to_text(), "Tekrar Giriş (POS Alis)");
    }
    EXPECT_EQ(get("S/1").text("product_type"), "Künye");
    EXPECT_FALSE(history_->get_history("N/4"));
    // Sharing one INSERT must not merge the events: N/1, N/2 and N/3 still have one each, next to
    // S/1 and the two re-entries.
    EXPECT_EQ(events("barcode_history").size(), 6u) << "four first entries and two re-entries";
    EXPECT_EQ(json::dump(moves("N/2")[0]["desc"]), "\"İlk Giriş (POS Alis)\"");
}

TEST_F(History, TheCallersTransactionDecides) {
    history_->register_buy("B/010", "Bilezik", 5, "22", "Ali", 1000, "POS Alis");
    // Sale and purchase both run on c, so the exception leaving the scope has to undo them
    // together.
    EXPECT_THROW(db().transaction_scope([&](db::Cursor& c) {
        history_->register_sell("B/010", "Veli", 10, "POS Satis", &c, "Vitrin");
        history_->register_buy("B/011", "Bilezik", 5, "22", "Ali", 1000, "POS Alis", &c);
        EXPECT_TRUE(history_->get_history("B/011", &c));  // seen on the cursor only
        EXPECT_FALSE(history_->get_history("B/011"));
        throw std::runtime_error("booking failed");
    }),
                 std::runtime_error);
    EXPECT_FALSE(get("B/010").flag("is_sold"));
    EXPECT_FALSE(history_->get_history("B/011"));
    // Only the first purchase's event remains, because change events are rolled back with the rows
    // they describe.
    EXPECT_EQ(events("barcode_history").size(), 1u);

    // A history update that cannot be written fails the caller's operation.
    db().execute("CREATE TRIGGER bh_fail_" + profile_.substr(0, 8) +
                 " BEFORE UPDATE ON barcode_history FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
                 "'history locked'");
    // This must equal the name built for CREATE TRIGGER. The trigger fires for every updated row
    // of the table, whatever its profile, until it is dropped.
    const std::string trigger = "bh_fail_" + profile_.substr(0, 8);
    EXPECT_THROW(db().transaction_scope([&](db::Cursor& c) {
        history_->register_sell("B/010", "Veli", 10, "POS Satis", &c, "Vitrin");
    }),
                 DatabaseError);
    // Without a cursor it is logged and the call returns.
    LogCapture log;
    EXPECT_NO_THROW(history_->register_sell("B/010", "Veli", 10, "POS Satis"));
    EXPECT_TRUE(log.any_contains("history locked"));
    db().execute("DROP TRIGGER " + trigger);
    EXPECT_FALSE(get("B/010").flag("is_sold"));
    EXPECT_EQ(moves("B/010").size(), 1u);

    db::AggregateDataManager all({profile_}, {}, &db());
    BarcodeHistoryManager read_only(all);
    // The refusal needs a row to change: B/010 exists and raises PermissionError, while X/404
    // matches nothing and returns quietly.
    EXPECT_THROW(read_only.register_sell("B/010", "Veli", 10, "POS Satis"), PermissionError);
    EXPECT_NO_THROW(read_only.register_sell("X/404", "Veli", 10, "POS Satis"));
}

}  // namespace
}  // namespace varnek::stock::test
