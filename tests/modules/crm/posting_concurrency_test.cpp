// A statement sale and a counter sale of the same barcoded piece at the
// same moment, each on its own data context as two screens would run
// them: the piece's stock row lock lets one through, the other is refused
// whole, and nothing of the refused one stays.

#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "modules/sales/sale_manager.h"
#include "modules/sales/transaction_service.h"
#include "modules/tax/tax_managers.h"
#include "posting_fixture.h"

namespace varnek::crm::test {
namespace {

// Races two sale paths for one piece, round after round: PostingService on one thread,
// TransactionService on another, released together by a latch. Each thread reports through its own
// error string, which is empty after success and is read once both threads are joined. The winner
// of each round is tallied, and at the end the growth of the tables is checked against the
// tallies. The class adds nothing to PostingTest; it gives the race its own suite name.
class PostingConcurrency : public PostingTest {};

TEST_F(PostingConcurrency, AStatementSaleAndACounterSaleOfOnePieceStoreOneOfThem) {
    // Every round has a fresh piece, P-0 at 10 grams up to P-5 at 15, so no round depends on who
    // won the one before.
    constexpr int kRounds = 6;
    for (int i = 0; i < kRounds; ++i) add_piece(merkez, "P-" + std::to_string(i), 10.0 + i);
    // Taken after the pieces are added, so the differences at the end come from the sales alone.
    const auto counts_before = counts();

    // Each side has its own data context and managers.
    db::DataManager statement_context(profile_, &db());
    db::DataManager counter_context(profile_, &db());
    varnek::test::ProfileManagers statement_books(statement_context);
    varnek::test::ProfileManagers counter_books(counter_context);
    // Both sides use the same two accounts. The ledgers have to be added before counter_managers
    // is filled, because its ledger collections are built from what the books hold at that moment.
    for (auto* books : {&statement_books, &counter_books}) {
        books->add_ledger("cash", cash_id);
        books->add_ledger("card", card_id);
    }
    sales::SaleManager sale_manager(counter_context);
    tax::TaxApplicationManager tax_manager(counter_context);
    // Most members are plain pointers into counter_books and to the two managers above, which
    // therefore have to outlive it; being declared earlier in the same scope, they do.
    sales::TransactionManagers counter_managers;
    counter_managers.stock_manager = &counter_books.stock;
    counter_managers.product_manager = &counter_books.products;
    counter_managers.ziynet_stock_manager = &counter_books.ziynet_stock;
    counter_managers.scrap_stock_manager = &counter_books.scrap_stock;
    counter_managers.customer_history_manager = &counter_books.history;
    counter_managers.cash_managers = std::make_shared<cash::AccountLedgers>(counter_books.cash_managers);
    counter_managers.card_managers = std::make_shared<cash::AccountLedgers>(counter_books.card_managers);
    counter_managers.barcode_history_manager = &counter_books.barcode_history;
    counter_managers.stock_movement_manager = &counter_books.movements;
    counter_managers.sale_manager = &sale_manager;
    counter_managers.tax_application_manager = &tax_manager;

    int statement_wins = 0, counter_wins = 0;
    for (int i = 0; i < kRounds; ++i) {
        SCOPED_TRACE(i);
        const std::string code = "P-" + std::to_string(i);
        const Map posting{{"product", "Bilezik"},
                          {"depot", "Merkez"},
                          {"quantity", 1},
                          {"price", 9000},
                          {"gold_details", List{piece(code, 10.0 + i, "22")}},
                          {"exchange_items", List{money("TRY", 9000)}}};
        // The counter's cart names the same barcode, weight and depot as the statement posting, so
        // both sales want the same stock row.
        const List cart{Map{{"type", "Bilezik"},
                            {"quantity", 1},
                            {"quantity_gr", 10.0 + i},
                            {"unique_barcode", List{code}},
                            {"unit_price", 9000.0},
                            {"currency", "TRY"},
                            {"subtotal", 9000.0},
                            {"depot_name", "Merkez"},
                            {"karat", "22"}}};
        const Map sale{{"cart", cart},
                       {"person_name", "Veli Can"},
                       {"stock_type", "Product"},
                       {"is_sale", true},
                       {"payment_breakdown",
                        List{Map{{"method_type", "cash"}, {"account_id", cash_id}, {"account_name", "Kasa"},
                                 {"amount", 9000.0}, {"original_amount", 9000.0}, {"total_val", 9000.0},
                                 {"amount_base", 9000.0}, {"base_amount", 9000.0}, {"currency", "TRY"}}}},
                       {"products_sold_data", cart},
                       {"display_currency", "TRY"}};

        // Starting with a text instead of an empty string means that success has to be earned: the
        // string is cleared after the sale returns, so an empty one proves the call completed.
        std::string statement_error = "not run", counter_error = "not run";
        // A latch cannot be reset, so each round makes its own. Both threads build their service
        // before arriving, which leaves just the sale calls to overlap.
        std::latch start(2);
        std::thread statement([&] {
            PostingService s = service(Map{{"role", "admin"}, {"name", "Yönetici"}}, &statement_books);
            start.arrive_and_wait();
            // An exception leaving a thread's function would end the whole process, so the refusal
            // is caught here and passed on as text; the counter thread does the same.
            try {
                s.process_excel_data("ProductPaidOut", "Ayşe Kaya", posting);
                statement_error.clear();
            } catch (const std::exception& e) {
                statement_error = e.what();
            }
        });
        std::thread counter([&] {
            sales::TransactionService s(counter_context, counter_managers, counter_books.currency,
                                        Map{{"role", "admin"}, {"name", "Kasiyer"}});
            start.arrive_and_wait();
            try {
                s.process_pos_transaction(sale);
                counter_error.clear();
            } catch (const std::exception& e) {
                counter_error = e.what();
            }
        });
        // Joining makes the strings that the threads wrote visible here. It also has to come
        // before the ASSERT below, which may return early and would otherwise destroy threads that
        // are still joinable.
        statement.join();
        counter.join();
        // Exactly one side must have succeeded: two wins would mean the piece was sold twice, two
        // refusals that both sides blocked each other.
        ASSERT_NE(statement_error.empty(), counter_error.empty())
            << "statement: " << statement_error << " / counter: " << counter_error;
        (statement_error.empty() ? statement_wins : counter_wins)++;
        // The piece was sold once, to the winner.
        const Rows history = db().fetch_all(
            "SELECT sell_to, is_sold FROM barcode_history WHERE profile_id = %s AND barcode = %s", {profile_, code});
        ASSERT_EQ(history.size(), 1u);
        EXPECT_EQ(history[0].get("is_sold").to_number(), 1.0);
        EXPECT_EQ(history[0].get("sell_to").to_text(), statement_error.empty() ? "Ayşe Kaya" : "Veli Can");
    }

    // Every table holds the rows of the winners alone: one line, one money
    // row and one movement each, a debt record per statement sale and a
    // sale per counter sale.
    auto after = counts();
    // With 6 rounds the growth must be exactly 6; a single row left by a refused sale would make
    // it 7.
    EXPECT_EQ(after["customer_history_events"] - counts_before.at("customer_history_events"), kRounds);
    EXPECT_EQ(after["financial_transactions"] - counts_before.at("financial_transactions"), kRounds);
    EXPECT_EQ(after["stock_movements"] - counts_before.at("stock_movements"), kRounds);
    // Counter sales create no debt record here, so this growth follows the statement's wins alone,
    // just as the sales table follows the counter's.
    EXPECT_EQ(after["debt_records"] - counts_before.at("debt_records"), statement_wins);
    EXPECT_EQ(count("sales"), counter_wins);
    // Compared as a total, not a difference, because the pieces all start unsold.
    EXPECT_EQ(after["sold"], kRounds);
    // Catches a refused sale that put a stock row back after the winner had taken the piece.
    EXPECT_TRUE(db().fetch_all("SELECT id FROM stock_items WHERE profile_id = %s AND is_deleted = 0 AND quantity > 0 "
                               "AND unique_barcode LIKE 'P-%'",
                               {profile_})
                    .empty());
}

}  // namespace
}  // namespace varnek::crm::test
