// The dashboard page: its state after the build, the first fill through
// the window's background refresh, the rendering of snapshots (cards,
// recent transactions, rates), the snapshot gathered from the real
// ledgers, and the theme restyle of a button panel.

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/db/records.h"
#include "modules/cash/financial_transaction_manager.h"
#include "main_window_fixture.h"
#include "ui/dashboard/dashboard_page.h"
#include "ui/main_window/interface_builder.h"

namespace varnek::ui::test {
namespace {

// Checks how the interface builder turns a snapshot map into cards, a transaction table and a
// rates table on the dashboard page. Most tests hand hand-written maps straight to
// render_dashboard_snapshot and read the widgets back, which keeps ledgers and worker threads out
// of the picture; one gathers from real ledgers and compares the drawn page. The window is built
// in SetUp and its page is shared by the helpers. A render replaces what the one before it drew,
// so a test can render several times on the same page.
class DashboardTest : public MainWindowTest {
protected:
    // The base set-up has to come first, as make_window builds on it. page belongs to this window,
    // so a test that calls make_window again must not go on using it for the new one.
    void SetUp() override {
        MainWindowTest::SetUp();
        make_window();
        page = window->page_set.dashboard;
    }
    InterfaceBuilder& builder() { return *window->ui_builder; }
    // The subtitle is "Nakit" even for ids starting with "card_", so a difference in the look of
    // two cards can only come from the id.
    static Map card(const std::string& id, const std::string& title, Map balances) {
        return Map{{"id", id}, {"title", title}, {"subtitle", "Nakit"}, {"balances", std::move(balances)}};
    }
    // Finds the balance label by its object name "val". at() throws for an id without a card,
    // which fails the test with no null pointer involved.
    std::string value_of(const std::string& id) {
        return page->dashboard_widgets.at(id)->findChild<QLabel*>("val")->text().toStdString();
    }
    // Reads the cells from top to bottom. A cell must have an item even when its text is empty,
    // because item() gives null for an unset one.
    std::vector<std::string> column(QTableWidget* t, int c) {
        std::vector<std::string> out;
        for (int r = 0; r < t->rowCount(); ++r) out.push_back(t->item(r, c)->text().toStdString());
        return out;
    }
    std::string header(QTableWidget* t, int c) { return t->horizontalHeaderItem(c)->text().toStdString(); }

    DashboardPage* page = nullptr;
};

TEST_F(DashboardTest, EmptyAfterTheBuildAndFirstFilledByTheBackgroundRefresh) {
    EXPECT_EQ(window->dashboard_ui_helper, window->ui_builder.get());
    EXPECT_EQ(window->dashboard_tab_widget.data(), page);
    // No event has been processed since the window was made, so this is the bare build: headers
    // and column widths are in place, but no rows, cards or clock text.
    EXPECT_EQ(page->dash_trans_table->rowCount(), 0);
    EXPECT_EQ(page->dash_trans_table->columnCount(), 4);
    EXPECT_EQ(header(page->dash_trans_table, 3), "Description");
    EXPECT_EQ(page->dash_trans_table->horizontalHeader()->sectionSize(1), 110);
    EXPECT_EQ(page->dash_rates_table->rowCount(), 0);
    EXPECT_EQ(header(page->dash_rates_table, 0), "Unit");
    EXPECT_EQ(page->cards_layout->count(), 0);
    EXPECT_TRUE(page->dashboard_widgets.empty());
    EXPECT_TRUE(page->dashboard_date_label->text().isEmpty());
    EXPECT_EQ(window->widget("dashboard_date_label"), page->dashboard_date_label.data());

    // Recording starts before the event loop gets its turn, so the refresh that is still waiting
    // there is caught.
    record_steps({"_refresh_dashboard_widgets"});
    EXPECT_TRUE(steps.empty());  // deferred to the event loop
    QCoreApplication::processEvents();
    EXPECT_EQ(steps, std::vector<std::string>{"_refresh_dashboard_widgets"});
}

TEST_F(DashboardTest, CardsShowTheirBalancesInATwoWideGrid) {
    // Whole amounts lose their decimals and others keep two, so 1500 and 10.5 give "1,500 TRY |
    // 10.50 USD". Amounts as small as 0.004 and -0.01 are left out, and a card with nothing left
    // shows "0.00". The text "12.5" counts as a number, while "abc" and a null are skipped without
    // spoiling the rest of the card.
    const std::pair<Map, std::string> balances[] = {
        {Map{{"TRY", 1500}, {"USD", 10.5}}, "1,500 TRY | 10.50 USD"},
        {Map{{"TRY", 0.004}, {"USD", -0.01}}, "0.00"},
        {Map{{"TRY", -250}}, "-250 TRY"},
        {Map{{"TRY", "abc"}, {"EUR", "12.5"}, {"GBP", Value()}}, "12.50 EUR"},
        {Map{}, "0.00"},
    };
    List cards;
    // Even positions become cash cards and odd ones card accounts: cash_0, card_1, cash_2, card_3,
    // cash_4. The loop below rebuilds the ids by the same rule.
    for (std::size_t i = 0; i < std::size(balances); ++i)
        cards.push_back(card(i % 2 ? "card_" + std::to_string(i) : "cash_" + std::to_string(i), "Kasa <b>" + std::to_string(i) + "</b>",
                             balances[i].first));
    builder().render_dashboard_snapshot(Map{{"cards", cards}});
    ASSERT_EQ(page->dashboard_widgets.size(), std::size(balances));
    // Filled row by row, so card i sits at row i / 2 and column i % 2: the fifth, i = 4, opens row
    // 2.
    const std::pair<int, int> cells[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}};
    for (std::size_t i = 0; i < std::size(balances); ++i) {
        const std::string id = (i % 2 ? "card_" : "cash_") + std::to_string(i);
        EXPECT_EQ(value_of(id), balances[i].second) << id;
        QFrame* frame = page->dashboard_widgets.at(id);
        // A frame missing from the layout leaves these at -1, which matches no expected cell.
        int row = -1, col = -1, rs = 0, cs = 0;
        page->cards_layout->getItemPosition(page->cards_layout->indexOf(frame), &row, &col, &rs, &cs);
        EXPECT_EQ(std::make_pair(row, col), cells[i]) << id;
        // A stored name is shown as it stands, never read as markup.
        auto* title = frame->findChildren<QLabel*>().front();
        EXPECT_EQ(title->textFormat(), Qt::PlainText);
        EXPECT_EQ(title->text().toStdString(), "Kasa <b>" + std::to_string(i) + "</b>");
    }
    // Cash cards take the theme's primary colour, card accounts its
    // secondary, each darkened for the gradient's end.
    const config::Theme& theme = *window->all_themes.find("Green Harmony");
    for (const auto& [id, role] : {std::pair<std::string, std::string>{"cash_0", "primary"}, {"card_1", "secondary"}}) {
        const std::string base = theme.colour(role);
        // darker(140) divides the colour's brightness by 1.4. The result is compared as the
        // #rrggbb text from name(), while the gradient's start must be the theme's own text.
        const std::string darker = QColor(QString::fromStdString(base)).darker(140).name().toStdString();
        EXPECT_NE(page->dashboard_widgets.at(id)->styleSheet().toStdString().find("stop:0 " + base + ", stop:1 " + darker),
                  std::string::npos)
            << id;
    }
    // A new render replaces every card.
    builder().render_dashboard_snapshot(Map{{"cards", List{card("cash_9", "Yeni", Map{{"TRY", 5}})}}});
    // Deferred deletions normally wait for the event loop. Delivering them here makes sure that no
    // old frame is still around when the layout is counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(page->dashboard_widgets.size(), 1u);
    EXPECT_EQ(page->cards_layout->count(), 1);
    EXPECT_EQ(value_of("cash_9"), "5 TRY");
}

TEST_F(DashboardTest, RecentTransactionsShowTimeTypeAndAmount) {
    // One plain entry, one in ISO form with T and Z, one almost empty and one with an unreadable
    // time and amount. None may drop out or shift the rows after it.
    const List entries = {
        Map{{"created_at", "2024-05-01 14:05:09"}, {"transaction_type", "Expense"}, {"original_amount", 1500},
            {"currency", "TRY"}, {"description", "Kira"}},
        Map{{"created_at", "2024-05-01T14:05:09Z"}, {"transaction_type", "Income"}, {"original_amount", 10.5},
            {"currency", "USD"}, {"description", ""}},
        Map{{"created_at", ""}, {"transaction_type", ""}},
        Map{{"created_at", "yesterday"}, {"transaction_type", "Income"}, {"original_amount", "x"}, {"currency", "EUR"}},
    };
    builder().render_dashboard_snapshot(Map{{"recent_transactions", entries}});
    QTableWidget* t = page->dash_trans_table;
    // The hour and minute are shown as stored, with no shift for the Z. An empty or unreadable
    // time becomes "-".
    EXPECT_EQ(column(t, 0), (std::vector<std::string>{"14:05", "14:05", "-", "-"}));
    // "Income" reads as Entry. The empty type of the third row falls to Exit, the same as
    // "Expense".
    EXPECT_EQ(column(t, 1), (std::vector<std::string>{"Exit", "Entry", "Exit", "Entry"}));
    // A missing or unreadable amount counts as 0. The blank after the number stays even without a
    // currency, hence "0 " in the third row.
    EXPECT_EQ(column(t, 2), (std::vector<std::string>{"1,500 TRY", "10.50 USD", "0 ", "0 EUR"}));
    EXPECT_EQ(column(t, 3), (std::vector<std::string>{"Kira", "", "", ""}));
    EXPECT_EQ(t->item(0, 1)->foreground().color(), QColor("#D32F2F"));
    EXPECT_EQ(t->item(1, 1)->foreground().color(), QColor("green"));
    EXPECT_TRUE(t->item(0, 1)->font().bold());
    EXPECT_EQ(t->item(0, 2)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
}

TEST_F(DashboardTest, RatesAreDividedByTheDisplayCurrencysLiraPrice) {
    // The last rate is text where a map is expected, and it gets no row in any of the cases below.
    const Map rates{{"USD", Map{{"buy", 32.5}, {"sell", 33.0}}},
                    {"gram-altin", Map{{"buy", 2600}, {"sell", 2665}}},
                    {"22-ayar-bilezik", Map{{"buy", 2400}, {"sell", 2500}}},
                    {"tam-altin", "broken"}};
    QTableWidget* t = page->dash_rates_table;
    struct Case {
        const char* currency;
        std::string header;
        std::vector<std::string> names, buys, sells;
    } cases[] = {
        {"USD", "Unit (USD)", {"Gram Altin", "22 Ayar Bilezik"}, {"80", "73.85"}, {"82", "76.92"}},
        {"TRY", "Unit (TRY)", {"USD", "Gram Altin", "22 Ayar Bilezik"}, {"32.50", "2,600", "2,400"},
         {"33", "2,665", "2,500"}},
        // No rate of its own: the lira figures under its name.
        {"EUR", "Unit (EUR)", {"USD", "Gram Altin", "22 Ayar Bilezik"}, {"32.50", "2,600", "2,400"},
         {"33", "2,665", "2,500"}},
    };
    for (const Case& c : cases) {
        builder().render_dashboard_snapshot(Map{{"rates", rates}, {"display_currency", c.currency}});
        EXPECT_EQ(header(t, 0), c.header);
        EXPECT_EQ(column(t, 0), c.names) << c.currency;
        EXPECT_EQ(column(t, 1), c.buys) << c.currency;
        EXPECT_EQ(column(t, 2), c.sells) << c.currency;
    }
    // No display currency in the snapshot: the window's.
    window->display_currency_ = "USD";
    builder().render_dashboard_snapshot(Map{{"rates", rates}});
    EXPECT_EQ(header(t, 0), "Unit (USD)");

    // Empty rates: no rows, the headers of the last render stay.
    builder().render_dashboard_snapshot(Map{{"rates", Map{}}, {"display_currency", "TRY"}});
    EXPECT_EQ(t->rowCount(), 0);
    EXPECT_EQ(header(t, 0), "Unit (USD)");
}

TEST_F(DashboardTest, SnapshotThatIsNoMapLeavesEverythingEmpty) {
    // Fills all three areas first, since the checks below would pass on a page that was empty
    // anyway.
    builder().render_dashboard_snapshot(Map{{"cards", List{card("cash_1", "K", Map{{"TRY", 5}})}},
                                            {"recent_transactions", List{Map{{"transaction_type", "Income"}}}},
                                            {"rates", Map{{"gram-altin", Map{{"buy", 1}, {"sell", 2}}}}}});
    // Text, a list and a null are each taken as an empty snapshot: they clear the page and do not
    // throw.
    for (const Value& odd : {Value("junk"), Value(List{1, 2}), Value()}) {
        builder().render_dashboard_snapshot(odd);
        EXPECT_TRUE(page->dashboard_widgets.empty());
        EXPECT_EQ(page->dash_trans_table->rowCount(), 0);
        EXPECT_EQ(page->dash_rates_table->rowCount(), 0);
    }
    // Malformed members count as empty ones.
    builder().render_dashboard_snapshot(Map{{"cards", "x"}, {"recent_transactions", 3}, {"rates", List{}}});
    EXPECT_TRUE(page->dashboard_widgets.empty());
}

TEST_F(DashboardTest, RenderOverAPageThatWentAwayIsAStaleWidget) {
    // Deletes the page while the window and its builder live on, as when a render arrives late.
    // The fixture's page pointer must not be used after this.
    delete page;
    // Even an empty snapshot throws, so the missing page is noticed without any content to draw.
    EXPECT_THROW(builder().render_dashboard_snapshot(Map{}), StaleWidgetError);
    // The refresh wrapper ignores it silently.
    window->_safe_ui_call("render", [&] { builder().render_dashboard_snapshot(Map{}); });
    EXPECT_FALSE(logs.any_contains("UI refresh call failed (render)"));
}

TEST_F(DashboardTest, GatheredSnapshotHoldsTheUsersAccountsAndTheNewestFifteen) {
    auto& ledgers = window->services().cash_managers;
    ASSERT_FALSE(ledgers.empty());
    const std::string account = ledgers.begin()->first;
    // 17 entries, two more than the list takes, so the limit of 15 is really reached. Numbers 0
    // and 1 are the ones to fall out.
    for (int i = 0; i < 17; ++i)
        ledgers.begin()->second->add_item(db::records::FinancialTransaction().make(
            {{"transaction_date", "01.01.2026"},
             {"transaction_type", i % 2 ? "Expense" : "Income"},
             {"original_amount", 100.0 + i},
             {"currency", "TRY"},
             {"base_amount", 100.0 + i},
             {"description", "kayıt " + std::to_string(i)}}));
    // Creation times a minute apart, the last booked the newest.
    for (int i = 0; i < 17; ++i)
        db().execute("UPDATE financial_transactions SET created_at = %s WHERE description = %s",
                     {"2026-01-01 10:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ":00",
                      "kayıt " + std::to_string(i)});
    const Map snap = builder().gather_dashboard_snapshot();
    const List& cards = snap.get("cards").as_list();
    // At least one card, not exactly one: the test relies only on the first cash account leading
    // the list.
    ASSERT_GE(cards.size(), 1u);
    EXPECT_EQ(cards[0].as_map().get("id").to_text(), "cash_" + account);
    EXPECT_EQ(cards[0].as_map().get("subtitle").to_text(), "Nakit");
    const List& recent = snap.get("recent_transactions").as_list();
    ASSERT_EQ(recent.size(), 15u);
    EXPECT_EQ(recent.front().as_map().get("description").to_text(), "kayıt 16");
    EXPECT_EQ(recent.back().as_map().get("description").to_text(), "kayıt 2");
    EXPECT_EQ(snap.get("display_currency").to_text(), "TRY");

    // Gathers and draws in a single call. The rows are there on return, with no turn of the event
    // loop in between.
    builder().update_dashboard_data();
    EXPECT_EQ(page->dash_trans_table->rowCount(), 15);
    EXPECT_EQ(page->dashboard_widgets.count("cash_" + account), 1u);

    // A user who may see no account gets no cards and no transactions.
    make_window(Map{{"role", "employee"}, {"permissions", "ALL"}, {"allowed_cash_accounts", List{}}});
    const Map none = window->ui_builder->gather_dashboard_snapshot();
    EXPECT_TRUE(none.get("cards").as_list().empty());
    EXPECT_TRUE(none.get("recent_transactions").as_list().empty());
}

TEST_F(DashboardTest, ThemeRestyleTouchesOnlyTheButtonsOfALeftPanel) {
    // Must pass over a page without a left panel and leave its widgets unstyled.
    builder().refresh_dashboard_theme(page);  // the dashboard has no such panel
    EXPECT_TRUE(page->dash_trans_table->styleSheet().isEmpty());

    QWidget host;
    auto* panel = new QWidget(&host);
    // The panel is recognised by this object name, so the page around it can be a plain widget.
    panel->setObjectName("left_panel");
    auto* layout = new QVBoxLayout(panel);
    auto* button = new QPushButton("Git");
    auto* label = new QLabel("Etiket");
    layout->addWidget(button);
    layout->addWidget(label);
    // The text colour under the mouse follows the brightness of the secondary colour: white on the
    // dark green, black on the light grey.
    const struct {
        const char* secondary;
        const char* hover_text;
    } cases[] = {{"#204020", "#FFFFFF"}, {"#E0E0E0", "#000000"}};
    for (const auto& c : cases) {
        // Overwrites the theme under its existing name, and the restyle must pick up the new
        // colours on the next call.
        window->all_themes.set(config::Theme{"Green Harmony", {{"primary", "#285430"}, {"secondary", c.secondary}}});
        builder().refresh_dashboard_theme(&host);
        const std::string style = button->styleSheet().toStdString();
        // lighter(120) multiplies the brightness by 1.2 and stops at the maximum: for #E0E0E0, 224
        // x 1.2 is above 255, so the hover colour is white and needs the black text.
        const std::string hover = QColor(c.secondary).lighter(120).name().toStdString();
        EXPECT_NE(style.find("QPushButton:hover { background-color: " + hover + "; color: " + c.hover_text),
                  std::string::npos)
            << style;
        // The label shares the panel and the layout with the button, so only its type keeps it
        // from being styled.
        EXPECT_TRUE(label->styleSheet().isEmpty());
    }
}

}  // namespace
}  // namespace varnek::ui::test
