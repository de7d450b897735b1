// The zakat calculator's books read through the host: the stock and
// definitions of each kind from its own managers, the balances from the
// account ledgers, the display currency from the shell.

#include <gtest/gtest.h>

#include "core/db/records.h"
#include "modules/cash/cash_db_fixture.h"
#include "support/fake_host.h"
#include "ui/host/host_books.h"

namespace varnek::ui {
namespace {

using varnek::test::new_id;

// Each test writes its data first, either as rows in the fixture database or through the fake
// host's managers, and then reads it back through HostBooks. Every expectation therefore depends
// on the books choosing the right source for a stock kind or an account id. The books are built
// over the host's screen and the host over the fixture's data, which fixes the order of SetUp and
// TearDown.
class HostBooksTest : public cash::test::CashDbTest {
protected:
    void SetUp() override {
        CashDbTest::SetUp();
        host = std::make_unique<test::FakeHost>(*data_);
        books = std::make_unique<HostBooks>(host->screen);
    }
    void TearDown() override {
        // The reverse of SetUp: the books go before the host whose screen they were given, and the
        // host before the fixture's data.
        books.reset();
        host.reset();
        CashDbTest::TearDown();
    }
    std::string depot() {
        const std::string id = new_id();
        db().execute("INSERT INTO depots (id, profile_id, name) VALUES (%s, %s, %s)", {id, profile_, "Kasa " + id});
        return id;
    }
    void stock_row(const std::string& depot_id, const std::string& kind, const std::string& item) {
        db().execute(
            "INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, quantity, is_deleted) "
            "VALUES (%s, %s, %s, %s, %s, 1, 0)",
            {new_id(), profile_, depot_id, kind, item});
    }

    std::unique_ptr<test::FakeHost> host;
    std::unique_ptr<HostBooks> books;
};

TEST_F(HostBooksTest, EachKindReadsItsOwnStockAndDefinitions) {
    const std::string d = depot();
    stock_row(d, "Product", "Bilezik");
    stock_row(d, "Scrap", "Hurda 22");
    stock_row(d, "Ziynet", "Çeyrek");
    // Only the ziynet manager gets this definition, so the same name looked up under Product at
    // the end has to come back empty.
    host->managers.ziynet_definitions.add_item(
        db::records::ProductDefinition().make({{"product_name", "Çeyrek"}, {"karat_purity", "22"}}));
    const std::pair<zakat::StockKind, const char*> cases[] = {
        {zakat::StockKind::Product, "Bilezik"}, {zakat::StockKind::Scrap, "Hurda 22"},
        {zakat::StockKind::Ziynet, "Çeyrek"}};
    for (const auto& [kind, item] : cases) {
        // All three rows lie in one depot, so a read that ignored the kind would return three rows
        // here instead of one.
        const Rows rows = books->stock_items(kind);
        ASSERT_EQ(rows.size(), 1u) << item;
        EXPECT_EQ(rows[0].get("item_type").to_text(), item);
    }
    EXPECT_TRUE(books->find_definition(zakat::StockKind::Ziynet, "Çeyrek").has_value());
    EXPECT_FALSE(books->find_definition(zakat::StockKind::Product, "Çeyrek").has_value());
}

TEST_F(HostBooksTest, BalancesComeFromTheLedgersAndTheCurrencyFromTheShell) {
    const std::string cash = add_cash_account("Ana Kasa");
    const std::string card = add_card_account("POS");
    // The movements below reach a ledger by its account id, so both ledgers have to be registered
    // first.
    host->managers.add_ledger("cash", cash);
    host->managers.add_ledger("card", card);
    host->managers.cash_managers.at(cash)->add_item(movement("01.01.2026", "Income", 100, "TRY"));
    host->managers.card_managers.at(card)->add_item(movement("01.01.2026", "Income", 5, "USD"));

    EXPECT_EQ(books->account_balance(cash)->get("TRY").to_number(), 100.0);
    EXPECT_EQ(books->account_balance(card)->get("USD").to_number(), 5.0);
    EXPECT_FALSE(books->account_balance(new_id()).has_value());  // no ledger
    EXPECT_EQ(books->cash_accounts().size(), 1u);
    EXPECT_EQ(books->card_accounts().size(), 1u);

    // Changed after SetUp built the books, so they must ask the shell at each call and not keep
    // the value from construction.
    host->display_currency_ = "EUR";
    EXPECT_EQ(books->display_currency(), "EUR");
}

}  // namespace
}  // namespace varnek::ui
