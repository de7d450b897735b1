// The home balance grid over a test window that holds its two tables: the
// currency columns, one row per account, and the ten newest movements.

#include <QHeaderView>
#include <QTableWidget>

#include "core/db/records.h"
#include "support/fake_host.h"
#include "support/profile_db.h"
#include "ui/dashboard/home_balance_grid.h"

namespace varnek::test {
namespace {

// Fills two bare tables through ui::update_home_tab_display and compares their cells with text. A
// test opens accounts with account(), posts movements to them with book(), runs the update once
// and reads the result back through headers() and row(). The accounts and ledgers live in the
// host's managers, and the update reaches them through the host's screen. The ids that account()
// returns are the link between the two helpers, so an account has to exist before anything is
// booked on it.
class HomeGridTest : public ProfileDbTest {
protected:
    void SetUp() override {
        ProfileDbTest::SetUp();
        host = std::make_unique<FakeHost>(*data_);
        host->user_ = Map{{"role", "admin"}, {"permissions", "ALL"}};
        // Both tables are children of the host, so Qt deletes them with it and the raw pointers
        // own nothing.
        grid = new QTableWidget(host.get());
        recent = new QTableWidget(host.get());
        // row() reads as many cells as the table has columns, and the tests compare five cells per
        // movement.
        recent->setColumnCount(5);
    }
    void TearDown() override {
        // The host was built on *data_, so it goes before the base class tears the profile down.
        // grid and recent dangle from here on.
        host.reset();
        ProfileDbTest::TearDown();
    }
    // Any kind other than "cash" makes a card account.
    std::string account(const std::string& kind, const std::string& name) {
        const db::Record a = kind == "cash" ? db::records::CashAccount().make({{"name", name}})
                                            : db::records::CardAccount().make({{"name", name}});
        (kind == "cash" ? static_cast<db::BaseManager&>(host->managers.cash_accounts)
                        : static_cast<db::BaseManager&>(host->managers.card_accounts))
            .add_item(a);
        // book() finds the ledger by this id with at(), so it must be registered before the first
        // movement.
        host->managers.add_ledger(kind, a.text("id"));
        return a.text("id");
    }
    // The amount is stored both as original and as base amount: 20 USD also has a base of 20, with
    // no exchange rate involved.
    void book(const std::string& kind, const std::string& id, const std::string& date, double amount,
              const std::string& currency, const std::string& description) {
        auto& ledgers = kind == "cash" ? host->managers.cash_managers : host->managers.card_managers;
        ledgers.at(id)->add_item(db::records::FinancialTransaction().make({{"transaction_date", date},
                                                                          {"transaction_type", "Income"},
                                                                          {"original_amount", amount},
                                                                          {"currency", currency},
                                                                          {"base_amount", amount},
                                                                          {"description", description}}));
    }
    // A cell without an item reads as "", the same as a cell with empty text.
    std::vector<std::string> row(QTableWidget* t, int r) {
        std::vector<std::string> out;
        for (int c = 0; c < t->columnCount(); ++c) out.push_back(t->item(r, c) ? t->item(r, c)->text().toStdString() : "");
        return out;
    }
    std::vector<std::string> headers() {
        std::vector<std::string> out;
        for (int c = 0; c < grid->columnCount(); ++c) out.push_back(grid->horizontalHeaderItem(c)->text().toStdString());
        return out;
    }

    std::unique_ptr<FakeHost> host;
    QTableWidget* grid = nullptr;
    QTableWidget* recent = nullptr;
};

TEST_F(HomeGridTest, OneColumnPerCurrencyAndOneRowPerAccount) {
    const std::string kasa = account("cash", "Kasa"), banka = account("card", "Banka");
    book("cash", kasa, "01.12.2026", 1500, "TRY", "satış");
    book("cash", kasa, "02.12.2026", 20, "USD", "döviz");
    book("card", banka, "03.12.2026", 300.5, "EUR", "pos");
    ui::update_home_tab_display(host->screen, grid, recent);
    // The currencies come sorted, not in booking order: TRY, USD, EUR were booked and EUR, TRY,
    // USD are expected.
    EXPECT_EQ(headers(), (std::vector<std::string>{"account_name_col_header", "EUR", "TRY", "USD"}));
    ASSERT_EQ(grid->rowCount(), 2);
    // Whole amounts show no decimals and get a thousands comma, 300.5 shows two decimals, and a
    // currency the account never used shows "0".
    EXPECT_EQ(row(grid, 0), (std::vector<std::string>{"Kasa (cash)", "0", "1,500", "20"}));
    EXPECT_EQ(row(grid, 1), (std::vector<std::string>{"Banka (card)", "300.50", "0", "0"}));
    EXPECT_EQ(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
    EXPECT_EQ(grid->columnWidth(1), 150);
    // The newest day first, with the account named.
    ASSERT_EQ(recent->rowCount(), 3);
    EXPECT_EQ(row(recent, 0), (std::vector<std::string>{"03.12.2026", "Income", "300.50 EUR", "pos", "card - Banka"}));
    EXPECT_EQ(row(recent, 2)[4], "cash - Kasa");
}

TEST_F(HomeGridTest, WithoutAccountsTheDisplayCurrencyIsTheOnlyColumnAndWithoutTheGridNothingIsRead) {
    ui::update_home_tab_display(host->screen, grid, recent);
    EXPECT_EQ(headers(), (std::vector<std::string>{"account_name_col_header", "TRY"}));
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_EQ(recent->rowCount(), 0);

    account("cash", "Kasa");
    // The four blank rows are a marker: an update that ran would set the count to 0, as above,
    // because Kasa has no movements.
    recent->setRowCount(4);
    ui::update_home_tab_display(host->screen, nullptr, recent);
    EXPECT_EQ(recent->rowCount(), 4);
}

}  // namespace
}  // namespace varnek::test
