// The report page of the real window against the test server: which
// filters each report type shows and what it runs, the presets, the depot
// chooser, the user's scope, and the reports over stored rows.

#include <QHeaderView>
#include <QTimer>
#include <functional>

#include "modules/services/service_manager.h"
#include "report_fixture.h"

namespace varnek::ui::test {
namespace {

// The usual path is to seed rows through the fixture, open the window, pick an entry of the type
// combo and read back the table, the three cards and the filter widgets. Seeding comes before
// open(), and choosing an entry already runs its report; after changing dates or the person the
// tests call _filter_report themselves. The fixture's day stands for today and drives the presets.
// Where a test sets no dates, its expectations rest on a range of 1 to 16 December 2026, so rows
// are placed just inside and just outside those two days.
TEST_F(ReportPageTest, EachItemShowsItsFiltersAndHeadersKeepThePreviousReport) {
    depot("Vitrin");
    sale("05.12.2026", 100, "Ayşe");
    open();
    // The test profile has no language file: the items are their keys and
    // are still recognised.
    EXPECT_EQ(tools->report_type_combo->itemText(PROFIT), "profit_loss_report");

    // One row per combo entry, visited in this order. The order matters: a header row is checked
    // against the table that the row before it left behind.
    struct Case {
        Item item;
        bool dates, customer, depot;
        std::string first_header;  // "" for a header item: the previous table stays
    };
    const Case cases[] = {
        {PROFIT, true, false, false, "Tarih"},
        {FIN_HEADER, true, false, false, ""},
        {CASH_FLOW, true, false, false, "date"},
        {STOCK_HEADER, true, false, false, ""},
        {PRODUCT_STOCK, false, false, true, "product_type"},
        {SCRAP_STOCK, false, false, true, "product_type"},
        {ZIYNET_STOCK, false, false, true, "product_type"},
        {CUSTOMER_HEADER, true, false, false, ""},
        {STATEMENT, true, true, false, "product_type"},  // no person chosen: the table is only emptied
        {SERVICE_HEADER, true, false, false, ""},
        {SERVICE, true, false, false, "Tarih"},
        {OTHER_HEADER, true, false, false, ""},
        {TAX, true, false, false, "Tarih"},
    };
    for (const Case& c : cases) {
        // Taken before the choice, because a header entry has to leave exactly this table
        // standing.
        const std::string before = header(0);
        const int columns = table()->columnCount();
        choose(c.item);
        const std::string what = tools->report_type_combo->currentText().toStdString();
        // isHidden reads the widget's own flag, so the check holds even while a parent is not on
        // screen, where isVisible would be false.
        EXPECT_EQ(!tools->report_date_filter_widget->isHidden(), c.dates) << what;
        EXPECT_EQ(!tools->report_customer_combo->isHidden(), c.customer) << what;
        EXPECT_EQ(!tools->report_depot_combo->isHidden(), c.depot) << what;
        if (c.first_header.empty()) {
            // A header entry hides the cards although the table under them stays, so cards and
            // table are checked separately.
            EXPECT_TRUE(cards_hidden()) << what;
            EXPECT_EQ(header(0), before) << what;
            EXPECT_EQ(table()->columnCount(), columns) << what;
        } else {
            // For the statement this is still the stock heading: the ziynet report set it, the
            // customer header kept it, and without a person no new headings are written.
            EXPECT_EQ(header(0), c.first_header) << what;
        }
    }
    EXPECT_EQ(header(1), "İşlem");  // the tax report's
    // Checked once after the loop, so it covers the refreshes of all the rows above.
    EXPECT_FALSE(logs.any_contains("UI refresh call failed"));
}

// Runs each preset on a chosen day and reads both date editors. The week case shows the Monday
// rule: 16 December 2026 is a Wednesday, so the week starts on the 14th. Week, month and year end
// today, not at the end of the period.
TEST_F(ReportPageTest, PresetsSetTheDatesFromToday) {
    open();
    using Preset = std::function<void(ReportManager&)>;
    // The lambdas wrap the member functions so that the case table can store and call them
    // uniformly.
    const Preset today = [](ReportManager& r) { r._report_today(); };
    const Preset yesterday = [](ReportManager& r) { r._report_yesterday(); };
    const Preset week = [](ReportManager& r) { r._report_this_week(); };
    const Preset month = [](ReportManager& r) { r._report_this_month(); };
    const Preset year = [](ReportManager& r) { r._report_this_year(); };
    struct Case {
        Date today;
        Preset preset;
        QDate start, end;
    };
    const Case cases[] = {
        {{2026, 12, 16}, today, {2026, 12, 16}, {2026, 12, 16}},
        {{2026, 12, 16}, yesterday, {2026, 12, 15}, {2026, 12, 15}},
        {{2026, 12, 16}, week, {2026, 12, 14}, {2026, 12, 16}},
        {{2026, 12, 16}, month, {2026, 12, 1}, {2026, 12, 16}},
        {{2026, 12, 16}, year, {2026, 1, 1}, {2026, 12, 16}},
        // A Monday that is the 1st of its month.
        {{2026, 6, 1}, week, {2026, 6, 1}, {2026, 6, 1}},
        {{2026, 6, 1}, month, {2026, 6, 1}, {2026, 6, 1}},
        {{2026, 1, 1}, yesterday, {2025, 12, 31}, {2025, 12, 31}},
    };
    // A report that shows cards must be selected first. On a header entry the cards would stay
    // hidden and the refresh after a preset could not be seen.
    choose(TAX);
    for (const Case& c : cases) {
        // Set before the preset runs, since the preset works out its dates from this day.
        day = c.today;
        c.preset(*report);
        EXPECT_EQ(tools->report_start_date_entry->date(), c.start) << c.today.iso();
        EXPECT_EQ(tools->report_end_date_entry->date(), c.end) << c.today.iso();
        EXPECT_FALSE(cards_hidden());  // each preset ended with a refresh
    }
    // The last case left both editors on 31 December 2025. Both ends come back as midnight, so the
    // end is the start of the last day; a report that needs that whole day has to extend it
    // itself.
    const auto [start, end] = report->_get_report_date_range();
    ASSERT_TRUE(start && end);
    EXPECT_EQ(*start, DateTime::at_midnight({2025, 12, 31}));
    EXPECT_EQ(*end, DateTime::at_midnight({2025, 12, 31}));
}

TEST_F(ReportPageTest, AChosenDepotIsKeptAcrossTheRebuildWithOneRefreshAndADeletedOneFallsBackToShowAll) {
    // The id is kept because the depot is deleted by id further down.
    const std::string arka = depot("Arka");
    depot("Vitrin");
    rows->stock.add_or_update_stock("Bilezik", 2, 1000, "Arka");
    rows->stock.add_or_update_stock("Yüzük", 1, 500, "Vitrin");
    open();
    int refreshes = 0;
    // Puts a counting wrapper in place of the page's refresh step. It still calls _filter_report,
    // so the page behaves as usual while the calls are counted.
    window->register_ui_step(Step::report_filter_report, [&](const List&) {
        ++refreshes;
        report->_filter_report();
    });
    // Chosen while another report shows: the first stock report keeps to it.
    tools->report_depot_combo->setCurrentText("Arka");
    // Shows that the choice took effect before any stock report was opened; the checks below would
    // mean little if the combo had not accepted the name.
    ASSERT_EQ(tools->report_depot_combo->currentText(), "Arka");
    choose(PRODUCT_STOCK);
    EXPECT_EQ(column(0), std::vector<std::string>{"Bilezik"});
    EXPECT_EQ(card_title(1), "Arka - Variety");

    // Cleared because choosing the report above may have counted too; from here one change of
    // depot is measured.
    refreshes = 0;
    tools->report_depot_combo->setCurrentText("Vitrin");
    // The refresh empties and refills this same combo. If the refill were taken for a new choice
    // by the user, a further refresh would be counted here.
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(tools->report_depot_combo->currentText(), "Vitrin");
    EXPECT_EQ(column(0), std::vector<std::string>{"Yüzük"});
    QStringList items;
    for (int i = 0; i < tools->report_depot_combo->count(); ++i) items << tools->report_depot_combo->itemText(i);
    // The profile's default depot is there too.
    EXPECT_EQ(items, (QStringList{"Tümünü Göster", "Arka", "Merkez", "Vitrin"}));

    tools->report_depot_combo->setCurrentText("Arka");
    rows->depots.delete_item(arka);
    // The depot was deleted directly in the store, so the page learns of it in this refresh: the
    // rebuilt list no longer holds the chosen name and the selection falls back to the first
    // entry.
    report->_filter_report();
    EXPECT_EQ(tools->report_depot_combo->currentIndex(), 0);
    // Show all covers the remaining depots, so the Bilezik that lay in Arka is gone as well.
    EXPECT_EQ(column(0), std::vector<std::string>{"Yüzük"});
    EXPECT_EQ(card_title(1), "All Authorized Depots - Variety");
}

TEST_F(ReportPageTest, StockReportsReadTheirOwnKindWithinTheUsersDepots) {
    // These two ids become the user's depots. Gizli gets stock but its id is not passed on, so its
    // Kolye must not turn up in the rows or the totals.
    const std::string a = depot("Arka"), b = depot("Vitrin");
    depot("Gizli");
    rows->stock.add_or_update_stock("Bilezik", 2, 1250, "Arka");
    rows->stock.add_or_update_stock("Bilezik", 1, 12.5, "Vitrin");
    rows->stock.add_or_update_stock("Kolye", 4, 100, "Gizli");
    rows->ziynet_stock.add_or_update_stock("Çeyrek", 3, 2000, "Vitrin");
    rows->scrap_stock.add_or_update_stock("Hurda", 1.5, 900, "Arka");
    open(staff(List{a, b}));

    choose(PRODUCT_STOCK);
    // The same item in two depots gives two rows; they are not merged by name.
    EXPECT_EQ(column(0), (std::vector<std::string>{"Bilezik", "Bilezik"}));
    EXPECT_EQ(column(1), (std::vector<std::string>{"Arka", "Vitrin"}));
    // Whole prices lose their decimals and get a thousands separator, others show two decimals:
    // 1250 becomes 1,250 and 12.5 becomes 12.50.
    EXPECT_EQ(column(3), (std::vector<std::string>{"1,250", "12.50"}));
    EXPECT_EQ(column(2), (std::vector<std::string>{"2.000", "1.000"}));
    EXPECT_EQ(card_title(1), "All Authorized Depots - Variety");
    // Variety counts rows, not different names: both rows are Bilezik and the card says 2.
    EXPECT_EQ(card_value(1), "2");
    EXPECT_EQ(card_value(2), "3.000");
    // Quantity times price over both rows: 2 x 1250 + 1 x 12.5 = 2512.50. Kolye would have added
    // 400.
    EXPECT_EQ(card_value(3), "2,512.50 TRY");
    EXPECT_NE(card_style(3).find("#D4AF37"), std::string::npos);
    QStringList items;
    for (int i = 0; i < tools->report_depot_combo->count(); ++i) items << tools->report_depot_combo->itemText(i);
    // Besides Gizli the profile's default depot Merkez is missing too, as it is not among the
    // user's depots.
    EXPECT_EQ(items, (QStringList{"Tümünü Göster", "Arka", "Vitrin"}));

    choose(ZIYNET_STOCK);
    EXPECT_EQ(column(0), std::vector<std::string>{"Çeyrek"});
    choose(SCRAP_STOCK);
    EXPECT_EQ(column(0), std::vector<std::string>{"Hurda"});
    EXPECT_EQ(column(2), std::vector<std::string>{"1.500"});
}

// Covers a refresh requested from inside a running one. The outer fill must not be restarted
// halfway, yet the request must not be lost either, so it is made up for once afterwards.
TEST_F(ReportPageTest, ARefreshAskedForWhileTheStockListFillsRunsOnceAfterIt) {
    depot("Vitrin");
    for (int i = 0; i < 45; ++i) rows->stock.add_or_update_stock("Ürün " + std::to_string(i), 1, 10 + i, "Vitrin");
    open();
    int rebuilds = 0;
    // Each rebuild of the depot combo inserts a row at position 0 once, so counting those
    // insertions counts the rebuilds.
    QObject::connect(tools->report_depot_combo->model(), &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int) { rebuilds += first == 0; });
    int nested = 0;
    for (int i = 0; i < 3; ++i)
        QTimer::singleShot(0, window.get(), [&] {
            // Compared around the call itself: a nested request has to return without having
            // rebuilt anything, and the repeat comes later.
            const int before = rebuilds;
            report->_filter_report();
            nested += rebuilds != before;
        });
    // The three timers above are due at once, so they fire as soon as the fill lets the event loop
    // run, which is inside this call.
    choose(PRODUCT_STOCK);
    // One rebuild for the choice and one for the three nested requests together, not four.
    EXPECT_EQ(rebuilds, 2);
    EXPECT_EQ(nested, 0);
    // Still 45 and not 90: the second run replaces the rows of the first instead of adding to
    // them.
    EXPECT_EQ(table()->rowCount(), 45);
    EXPECT_EQ(card_value(1), "45");
}

TEST_F(ReportPageTest, ProfitAndCashFlowCountOnlyTheAccountsTheUserMayUse) {
    // The user opened below gets kasa and card. The other cash account holds an expense of 5000,
    // large enough to spoil every total if it slipped in.
    const std::string kasa = account("cash", "Kasa"), other = account("cash", "Şube Kasası");
    const std::string card = account("card", "Banka");
    transaction("cash", kasa, "01.12.2026", "Expense", 100, "kira");
    transaction("cash", kasa, "16.12.2026", "Income", 1000, "satış");
    transaction("cash", other, "05.12.2026", "Expense", 5000, "başka şube");
    transaction("card", card, "10.12.2026", "Expense", 50, "pos");
    transaction("cash", kasa, "17.12.2026", "Expense", 7, "sonra");
    sale("30.11.2026", 999, "Önce");
    sale("01.12.2026", 1500, "Ayşe");
    sale("16.12.2026", 500, "Fatma");
    sale("17.12.2026", 999, "Sonra");
    sale("10.12.2026", 999, "Tarihsiz");
    // The sale is first stored with a date and then stripped of it, which gives a row with NULL in
    // sale_date. Such a sale belongs to no range and must not be counted.
    db().execute_non_query("UPDATE sales SET sale_date = NULL WHERE customer_full_name = 'Tarihsiz'");

    open(staff(List{}, List{kasa}, List{card}));
    choose(PROFIT);
    EXPECT_EQ(column(1), (std::vector<std::string>{"Ayşe", "Fatma"}));
    EXPECT_EQ(card_value(1), "2,000 TRY");
    // Expenses are 100 from kasa and 50 from the card. The 7 of 17 December is out of range, and
    // the income of 1000 is not part of the profit: 2000 in sales less 150 leaves 1850.
    EXPECT_EQ(card_title(3), "NET PROFIT (Expenses: 150)");
    EXPECT_EQ(card_value(3), "1,850 TRY");
    EXPECT_NE(card_style(1).find("#1976D2"), std::string::npos);

    choose(CASH_FLOW);
    // Cash and card entries are merged into one list by date: the 1st, the 10th and the 16th.
    EXPECT_EQ(column(3), (std::vector<std::string>{"kira", "pos", "satış"}));
    EXPECT_EQ(column(2), (std::vector<std::string>{"100 TRY", "50 TRY", "1,000 TRY"}));
    EXPECT_EQ(table()->item(2, 2)->foreground().color(), QColor("green"));
    EXPECT_EQ(table()->item(0, 2)->foreground().color(), QColor("red"));
    EXPECT_EQ(card_value(1), "1,000");
    EXPECT_EQ(card_value(2), "150");
    // 1000 in less 150 out. Sales do not enter the cash flow, only the account entries do.
    EXPECT_EQ(card_value(3), "850");
    EXPECT_EQ(table()->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
}

TEST_F(ReportPageTest, TaxReportTakesTheWholeFirstAndLastDay) {
    // The amounts tell the rows apart in the sum: 10 + 20 + 30 = 60, while the second before the
    // range would add 1 and the midnight after it 40.
    tax_record("2026-11-30 23:59:59", 1);
    tax_record("2026-12-01 00:00:00", 10);
    tax_record("2026-12-16 23:59:30", 20);
    tax_record("2026-12-16 23:59:59", 30);
    tax_record("2026-12-17 00:00:00", 40);
    open();
    choose(TAX);
    EXPECT_EQ(table()->rowCount(), 3);
    EXPECT_EQ(card_value(1), "60");
    EXPECT_EQ(card_value(2), "3");
    EXPECT_EQ(card_title(3), "-");

    tools->report_start_date_entry->setDate(QDate(2025, 1, 1));
    tools->report_end_date_entry->setDate(QDate(2025, 1, 31));
    report->_filter_report();
    EXPECT_EQ(table()->rowCount(), 0);
    // An empty range writes zeros, so the figures of the previous run do not stay on the cards.
    EXPECT_EQ(card_value(1), "0");
    EXPECT_EQ(card_value(2), "0");
    EXPECT_EQ(card_value(3), "-");
}

TEST_F(ReportPageTest, StatementReadsOnlyThePersonNamedExactly) {
    const auto add_line = [&](const std::string& person, const std::string& date, double debt, double credit) {
        rows->history.add_item(records::CustomerHistoryEvent().make({{"person_full_name", person},
                                                                     {"event_date", date},
                                                                     {"event_type", "Satış"},
                                                                     {"description", "not"},
                                                                     {"debt_original", debt},
                                                                     {"credit_original", credit},
                                                                     {"currency", "TRY"}}));
    };
    // Lies before the range, so it gets no row of its own, but its 200 is carried into the
    // balance.
    add_line("Ali Veli", "2026-11-20 10:00:00", 200, 0);
    add_line("Ali Veli", "2026-12-02 10:00:00", 1000, 0);
    add_line("Ali Veli", "2026-12-03 10:00:00", 0, 400);
    // Differs in case alone. A comparison that ignores case would let its 9999 into the balance.
    add_line("ali veli", "2026-12-04 10:00:00", 9999, 0);
    open();
    choose(STATEMENT);
    EXPECT_TRUE(cards_hidden());
    tools->report_customer_combo->setCurrentText("Ali Veli");
    report->_filter_report();
    EXPECT_EQ(column(4), (std::vector<std::string>{"400 TRY", ""}));
    // The balance runs from the oldest line although the newest is shown first: 200 + 1000 = 1200,
    // then 1200 - 400 = 800.
    EXPECT_EQ(column(5), (std::vector<std::string>{"800 TRY", "1,200 TRY"}));
    EXPECT_EQ(column(0), (std::vector<std::string>{"03.12.2026 10:00", "02.12.2026 10:00"}));
    EXPECT_EQ(card_value(3), "800 TRY");
    EXPECT_EQ(table()->item(0, 5)->font().bold(), true);
}

TEST_F(ReportPageTest, ServiceReportListsTheJobsStartedInTheRange) {
    services::ServiceManager services(*data_);
    // The record has its id from make() on, so the jobs can refer to the definition by it.
    const db::Record def = records::ServiceDefinition().make({{"name", "Tamir"}});
    services.add_definition(def);
    const auto add_job = [&](const std::string& start, const std::string& status, const std::string& customer) {
        services.add_job(records::ServiceJob().make({{"service_def_id", def.text("id")},
                                                     {"customer_name", customer},
                                                     {"description", "lehim"},
                                                     {"status", status},
                                                     {"fee", 250.0},
                                                     {"currency", "TRY"},
                                                     {"start_date", start}}));
    };
    // The four jobs sit on both sides of each end of the range. Their dates are stored as
    // day.month.year text, and the two inside come back newest first.
    add_job("30.11.2026", "Alindi", "önce");
    add_job("01.12.2026", "Hazır", "ilk");
    add_job("16.12.2026", "Teslim Edildi", "son");
    add_job("17.12.2026", "Alindi", "sonra");
    open();
    choose(SERVICE);
    EXPECT_EQ(column(2), (std::vector<std::string>{"son", "ilk"}));
    EXPECT_EQ(column(1), (std::vector<std::string>{"Tamir", "Tamir"}));
    EXPECT_EQ(table()->item(0, 5)->foreground().color(), QColor("gray"));
    EXPECT_EQ(table()->item(1, 5)->foreground().color(), QColor("green"));
    EXPECT_EQ(card_value(1), "2");
    EXPECT_EQ(card_value(2), "1");
    // Two jobs at a fee of 250 each, whatever their status.
    EXPECT_EQ(card_value(3), "500 TRY");
}

TEST_F(ReportPageTest, CardsKeepTheirColourWithoutANewOneAndThePageNotBuiltDoesNothing) {
    open();
    // The first call sets a colour and the second leaves it out: title and value change while the
    // red stays.
    report->_update_card(tools->card1, "A", "1", "#D32F2F");
    report->_update_card(tools->card1, "B", "2");
    EXPECT_NE(card_style(1).find("#D32F2F"), std::string::npos);
    EXPECT_EQ(card_title(1), "B");
    EXPECT_FALSE(tools->card1->isHidden());

    // Deleting the combo clears the pointer the page holds to it, which makes the page look as if
    // it had not been built.
    delete tools->report_depot_combo.data();
    report->_filter_report();
    EXPECT_FALSE(tools->card1->isHidden());  // returned before hiding the cards
}

}  // namespace
}  // namespace varnek::ui::test
