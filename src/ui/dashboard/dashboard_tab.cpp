// The dashboard page: its layout, the theme restyle of a button panel, the
// rendering of a snapshot and the snapshot gathered on the GUI thread.
//
// A snapshot is a plain map: `cards` (id, title, subtitle, balances per
// currency), `recent_transactions` (at most 15, newest first), `rates`
// (a copy of the currency manager's rate cache) and `display_currency`.
// The renderer reads it leniently and does no database or network work.

#include <QColor>
#include <QFileInfo>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/config/app_config.h"
#include "core/config/formats.h"
#include "core/datetime.h"
#include "core/db/settings_manager.h"
#include "core/text.h"
#include "modules/cash/currency_manager.h"
#include "modules/cash/financial_transaction_manager.h"
#include "ui/main_window/interface_builder.h"
#include "ui/main_window/main_window.h"

namespace varnek::ui {

namespace {

// The cut is made in gather_dashboard_snapshot, after the ledgers are merged.
// render_dashboard_snapshot has no limit of its own and makes a row for every entry it is handed.
constexpr int MAX_RECENT_TRANSACTIONS = 15;
// Balances within this of zero are left off a card.
constexpr double CARD_BALANCE_TOLERANCE = 0.01;

// Keys into the rate cache, in the order the rate table shows them. A key with no map in the cache
// gets no row, so an entry may stand here before rates for it exist.
const char* const INSTRUMENTS[] = {"USD",         "EUR",          "GBP",       "gram-altin",        "ceyrek-altin",
                                   "yarim-altin", "tam-altin",    "cumhuriyet-altini", "22-ayar-bilezik"};

QString q(const std::string& s) { return QString::fromStdString(s); }

// The label has no parent; the layout it is added to hands it to the widget that owns that layout.
// A style that depends on the theme is set by the caller afterwards, as the page title does.
QLabel* plain_label(const std::string& text, const char* style) {
    auto* label = new QLabel(q(text));
    // Stored names are shown as they are, never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

// Starts with no rows and one column per header. Editing is off because the cells are a view of
// the snapshot: the next render overwrites them and nothing here reads them back.
QTableWidget* dashboard_table(const QStringList& headers) {
    auto* table = new QTableWidget(0, static_cast<int>(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return table;
}

// Lets the renderer walk a snapshot with missing or mistyped parts as if they were empty. The
// result is a reference, into v or to the static map, so v must outlive its use; a local empty map
// would be gone on return.
const Map& as_map_or_empty(const Value& v) {
    static const Map empty;
    return v.is_map() ? v.as_map() : empty;
}

// Same contract as as_map_or_empty: a null or a value of another type is iterated zero times.
const List& as_list_or_empty(const Value& v) {
    static const List empty;
    return v.is_list() ? v.as_list() : empty;
}

// The balance text of a card: the non-zero balances joined by " | ", or
// "0.00".
std::string balance_text(const Map& balances) {
    std::string out;
    for (const auto& [currency, value] : balances) {
        double amount = 0.0;
        // Null and the empty string count as 0.0 and fall to the tolerance test below; a boolean
        // or a text that is no number is skipped here.
        if (!value.is_null() && !(value.is_string() && value.as_string().empty())) {
            const std::optional<double> n = value.is_bool() ? std::nullopt : value.to_number();
            if (!n) continue;
            amount = *n;
        }
        // The absolute value is tested so that a negative balance stays visible. Of 1500, 0.005
        // and -20 the middle one is dropped; an amount of exactly 0.01 goes too. Testing before
        // the separator is added keeps a dropped amount from leaving a stray bar.
        if (std::abs(amount) <= CARD_BALANCE_TOLERANCE) continue;
        if (!out.empty()) out += " | ";
        out += config::format_number(amount) + " " + currency;
    }
    return out.empty() ? "0.00" : out;
}

// "22-ayar-bilezik" → "22 Ayar Bilezik", "USD" → "USD".
std::string instrument_name(const std::string& key) {
    QStringList words = q(key).split('-');
    for (QString& w : words)
        if (!w.isEmpty()) w = w.left(1).toUpper() + w.mid(1).toLower();
    std::string name = words.join(' ').toStdString();
    // Title-casing has turned "USD" into "Usd". The loop builds that form from each code and puts
    // the code back wherever it stands; without it the currency rows would read Usd, Eur and Gbp.
    for (const char* code : {"USD", "EUR", "GBP"}) {
        std::string shown = code;
        shown = shown.substr(0, 1) + QString::fromStdString(shown.substr(1)).toLower().toStdString();
        name = text::replace_all(name, shown, code);
    }
    return name;
}

// The hour and minute of a stored time stamp, "-" when it does not read.
std::string time_of(const std::string& created_at) {
    // The Z is removed before parsing, so "2024-05-01T14:05:00Z" reads as 14:05, with no shift to
    // local time.
    const std::optional<DateTime> t = parse_iso_datetime(text::replace_all(created_at, "Z", ""));
    return t ? t->format("%H:%M") : "-";
}

}  // namespace

QWidget* InterfaceBuilder::create_dashboard_tab() {
    // The page already exists in the window's page set; this method fills it and stores in it the
    // widgets that the render methods look up later. Qt accepts one layout per widget, so run it
    // once for a given page.
    DashboardPage* page = main_app.page_set.dashboard;
    auto* page_layout = new QVBoxLayout(page);
    page_layout->setContentsMargins(20, 20, 20, 20);
    page_layout->setSpacing(0);
    // A plain pointer to this builder stays behind in the window, so the builder has to live as
    // long as the window may use it.
    main_app.dashboard_ui_helper = this;
    page->dashboard_widgets.clear();

    auto* top = new QWidget();
    auto* bottom = new QWidget();
    page_layout->addWidget(top, 50);
    page_layout->addWidget(bottom, 50);

    auto* top_layout = new QHBoxLayout(top);
    auto* left_panel = new QWidget();
    auto* left_layout = new QVBoxLayout(left_panel);
    auto* shop_info = new QVBoxLayout();

    const std::string shop_name =
        main_app.settings_manager->get_setting("shop_name", "VARNEK KUYUMCU MUHASEBE PROGRAMI").to_text();
    const std::string primary = active_theme_colour(main_app, "primary", "#2c3e50");
    QLabel* title = plain_label(shop_name, "");
    title->setStyleSheet(q("font-size: 32px; font-weight: bold; color: " + primary + ";"));
    page->dashboard_date_label = plain_label("", "font-size: 16px; color: #7f8c8d;");
    shop_info->addWidget(title);
    shop_info->addWidget(page->dashboard_date_label);
    left_layout->addLayout(shop_info);

    auto* scroll = new QScrollArea();
    // Without this flag the scroll area would keep the card holder at its own size, and the
    // expanding cards could not fill the width of the panel.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet("background: transparent;");
    page->cards_area = new QWidget();
    page->cards_area->setStyleSheet("background: transparent;");
    page->cards_layout = new QGridLayout(page->cards_area);
    page->cards_layout->setSpacing(20);
    scroll->setWidget(page->cards_area);
    left_layout->addWidget(scroll);

    page->dashboard_logo_label = new QLabel();
    const QString logo = q(config::paths().resources_dir + "/varnek.png");
    // With no picture file the label stays empty but is still added below with its share of 35, so
    // the left panel keeps its proportion.
    if (QFileInfo::exists(logo)) {
        const QPixmap picture(logo);
        page->dashboard_logo_label->setPixmap(picture.scaledToWidth(350, Qt::SmoothTransformation));
        page->dashboard_logo_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    top_layout->addWidget(left_panel, 65);
    top_layout->addWidget(page->dashboard_logo_label, 35);

    const auto& lang = main_app.lang();
    const auto t = [&](const char* key, const char* fallback) { return q(lang.text(key, fallback)); };
    auto* bottom_layout = new QHBoxLayout(bottom);

    auto* trans_group = new QGroupBox(t("recent_transactions_live", "Recent Transactions (Live)"));
    auto* trans_layout = new QVBoxLayout(trans_group);
    page->dash_trans_table = dashboard_table({t("time_col", "Time"), t("type_col", "Type"),
                                              t("amount_col", "Amount"), t("description_col", "Description")});
    QHeaderView* header = page->dash_trans_table->horizontalHeader();
    const int widths[] = {60, 110, 130};
    for (int c = 0; c < 3; ++c) {
        // Fixed stops the user from dragging these three columns, while resizeSection can still
        // set their width from code. The description column takes what is left.
        header->setSectionResizeMode(c, QHeaderView::Fixed);
        header->resizeSection(c, widths[c]);
    }
    header->setSectionResizeMode(3, QHeaderView::Stretch);
    page->dash_trans_table->setSelectionMode(QAbstractItemView::NoSelection);
    page->dash_trans_table->setAlternatingRowColors(true);
    trans_layout->addWidget(page->dash_trans_table);

    auto* rates_group = new QGroupBox(t("market_rates", "Market / Exchange Rates"));
    auto* rates_layout = new QVBoxLayout(rates_group);
    page->dash_rates_table = dashboard_table({t("unit_col", "Unit"), t("buy_rate", "Buy"), t("sell_rate", "Sell")});
    page->dash_rates_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    rates_layout->addWidget(page->dash_rates_table);

    bottom_layout->addWidget(trans_group, 65);
    bottom_layout->addWidget(rates_group, 35);

    // The first snapshot is gathered once control is back in the event
    // loop, by the window's background refresh.
    VaridorAzazuZav* window = &main_app;
    // The window is the timer's context object, so the call is dropped if the window is destroyed
    // first. The lambda holds the window and not the builder, so it does not depend on the
    // builder's lifetime.
    QTimer::singleShot(0, window, [window] { window->_safe_ui_call(Step::refresh_dashboard_widgets); });
    return page;
}

void InterfaceBuilder::refresh_dashboard_theme(QWidget* dashboard_widget) {
    // The panel is found by object name among the direct children of the given widget. A null
    // widget, or one without such a child, ends the restyle quietly.
    QWidget* panel =
        dashboard_widget ? dashboard_widget->findChild<QWidget*>("left_panel", Qt::FindDirectChildrenOnly) : nullptr;
    if (!panel) return;
    const config::ColourMap colours = theme_colours_or_first(main_app);
    const auto colour = [&](const char* key, const char* fallback) { return colour_or(colours, key, fallback); };
    const std::string primary = colour("primary", "#285430");
    const std::string secondary = colour("secondary", "#5F8D4E");
    const std::string text_dark = colour("text_dark", "#000000");
    const std::string text_light = colour("text_light", "#FFFFFF");

    std::string hover_bg = secondary, hover_text = text_light;
    // lighter(120) raises the HSV value by a fifth. The fallback #5F8D4E goes from 141 to about
    // 169 in green, which gives a lightness near 131 and so the dark hover text; below 128 the
    // light text is used. If the colour cannot be read the result is invalid, and the hover keeps
    // the values set above.
    const QColor lighter = QColor(q(secondary)).lighter(120);
    if (lighter.isValid()) {
        hover_bg = lighter.name().toStdString();
        hover_text = lighter.lightness() < 128 ? text_light : text_dark;
    }
    const QString style = q("QPushButton { background-color: " + secondary + "; color: " + text_light +
                            "; border: 2px solid " + secondary +
                            "; font-size: 16px; font-weight: bold; border-radius: 4px; text-align: left;"
                            " padding-left: 20px; }"
                            "QPushButton:hover { background-color: " +
                            hover_bg + "; color: " + hover_text + "; border: 2px solid " + primary +
                            "; }"
                            "QPushButton:pressed { background-color: " +
                            primary + "; color: " + text_light + "; border: 2px solid " + primary + "; }");
    QLayout* layout = panel->layout();
    if (!layout) return;
    // Works on the direct items of the panel's layout. Spacers and nested layouts have a null
    // widget, and the cast turns null or a widget of another type into null, so they are passed
    // over. Buttons inside a nested layout are not reached.
    for (int i = 0; i < layout->count(); ++i)
        if (auto* button = qobject_cast<QPushButton*>(layout->itemAt(i)->widget())) button->setStyleSheet(style);
}

void InterfaceBuilder::_update_or_create_card(const std::string& card_id, const std::string& title,
                                              const std::string& subtitle, const std::string& value, int row,
                                              int col) {
    // Adds a new card on every call and looks for no earlier one, since render_dashboard_snapshot
    // empties the grid first. A missing page or grid is thrown rather than ignored, so the caller
    // learns of it.
    DashboardPage* page = main_app.page_set.dashboard;
    if (!page || !page->cards_layout) throw StaleWidgetError("the dashboard's card grid is gone");
    // The id decides the colour. gather_dashboard_snapshot puts "cash_" or "card_" before the
    // account id, so "cash_3" takes the primary colour and "card_3" the secondary one.
    const bool cash = card_id.find("cash") != std::string::npos;
    const std::string base = active_theme_colour(main_app, cash ? "primary" : "secondary", "#285430");
    // darker(140) divides the HSV value by 1.4: the fallback #285430 goes from 84 to 60 in green.
    // This shade is the far end of the gradient.
    const std::string darker = QColor(q(base)).darker(140).name().toStdString();

    auto* card = new QFrame();
    card->setMinimumHeight(110);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    card->setStyleSheet(q("QFrame { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 " + base +
                          ", stop:1 " + darker +
                          "); border-radius: 12px; color: white; }"
                          " QLabel { color: white; background: transparent; }"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(15, 15, 15, 15);
    layout->addWidget(plain_label(title, "font-size: 15px; font-weight: bold;"));
    layout->addWidget(plain_label(subtitle, "font-size: 11px; opacity: 0.8;"));
    layout->addStretch();
    QLabel* shown = plain_label(value, "font-size: 16px; font-weight: bold;");
    // The object name lets findChild tell the balance from the other two labels of the card.
    shown->setObjectName("val");
    shown->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    shown->setWordWrap(true);
    layout->addWidget(shown);

    page->cards_layout->addWidget(card, row, col);
    // The grid's parent widget owns the card and the map holds a plain pointer, which has to be
    // dropped when the cards are deleted. A repeated id would replace the entry while both cards
    // stay in the grid.
    page->dashboard_widgets[card_id] = card;
}

void InterfaceBuilder::render_dashboard_snapshot(const Value& snapshot) {
    DashboardPage* page = main_app.page_set.dashboard;
    if (!page) throw StaleWidgetError("the dashboard page is gone");
    const Map& snap = as_map_or_empty(snapshot);
    const auto& lang = main_app.lang();

    if (page->cards_layout) {
        // takeAt hands over the layout item but not the widget in it, so both are disposed of. The
        // widget is hidden at once because deleteLater waits for the event loop, and until then
        // the old card would still be drawn along with the new ones.
        while (QLayoutItem* item = page->cards_layout->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
    }
    // The pointers in the map now lead to cards that await deletion, so they go before new ones
    // are entered.
    page->dashboard_widgets.clear();

    if (page->cards_layout) {
        int row = 0, col = 0;
        for (const Value& entry : as_list_or_empty(snap.get("cards"))) {
            const Map& card = as_map_or_empty(entry);
            _update_or_create_card(card.get("id").to_text(), card.get("title").to_text(),
                                   card.get("subtitle").to_text(), balance_text(as_map_or_empty(card.get("balances"))),
                                   row, col);
            // Two cards to a row: in snapshot order they land on (0,0), (0,1), (1,0), (1,1) and so
            // on.
            if (++col == 2) {
                col = 0;
                ++row;
            }
        }
    }

    if (QTableWidget* table = page->dash_trans_table) {
        const List& entries = as_list_or_empty(snap.get("recent_transactions"));
        // Setting the count to the new length removes rows left over from a longer list. In the
        // rows that stay, setItem deletes the item it replaces.
        table->setRowCount(static_cast<int>(entries.size()));
        QFont type_font("Segoe UI", 9);
        type_font.setBold(true);
        for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
            const Map& tx = as_map_or_empty(entries[static_cast<std::size_t>(i)]);
            table->setItem(i, 0, new QTableWidgetItem(q(time_of(tx.get("created_at").to_text()))));
            // Any text other than exactly "Income" is shown as an exit, in red.
            const bool income = tx.get("transaction_type").to_text() == "Income";
            auto* type = new QTableWidgetItem(
                q(income ? lang.text("entry_income", "Entry") : lang.text("exit_expense", "Exit")));
            type->setForeground(QColor(income ? "green" : "#D32F2F"));
            type->setFont(type_font);
            table->setItem(i, 1, type);
            const double amount = tx.get("original_amount").to_number().value_or(0.0);
            auto* shown = new QTableWidgetItem(q(config::format_number(amount) + " " + tx.get("currency").to_text()));
            shown->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(i, 2, shown);
            table->setItem(i, 3, new QTableWidgetItem(q(tx.get("description").to_text())));
        }
    }

    if (QTableWidget* table = page->dash_rates_table) {
        const Map& rates = as_map_or_empty(snap.get("rates"));
        table->setRowCount(0);
        // The table is already empty here, so losing the cache leaves no stale prices on screen.
        // The return leaves the whole method: a section added below this block would be skipped
        // whenever there are no rates.
        if (rates.empty()) return;
        std::string currency = snap.get("display_currency").to_text();
        if (currency.empty()) currency = main_app.display_currency();
        // Feed prices are in lira; another display currency divides them by
        // its own lira price.
        double divisor = 1.0;
        if (currency != "TRY" && rates.get(currency).truthy()) {
            try {
                const auto [buy, sell] = cash::CurrencyManager::_extract_buy_sell(rates.get(currency));
                // The buy price is preferred, then the sell price, then 1. One divisor serves both
                // columns: with a dollar bought at 40, gold at 4000 and 4100 comes to 100 and
                // 102.5. An infinite or NaN price passes the tests against zero, so the next line
                // resets it to 1.
                divisor = buy != 0 ? buy : sell != 0 ? sell : 1.0;
                if (!std::isfinite(divisor)) divisor = 1.0;
            } catch (const std::exception&) {
                divisor = 1.0;
            }
        }
        // The price cells carry no unit, so the first header names it, as in "Unit (USD)". It is
        // written again on each render that has rates because the display currency can change.
        table->setHorizontalHeaderLabels({q(lang.text("unit_col", "Unit") + " (" + currency + ")"),
                                          q(lang.text("buy_rate", "Buy")), q(lang.text("sell_rate", "Sell"))});
        for (const char* key : INSTRUMENTS) {
            // The display currency's buy price divided by itself is just 1, so its row is left
            // out.
            if (currency == key) continue;
            const Value& item = rates.get(key);
            if (!item.is_map()) continue;
            std::pair<double, double> prices;
            // A rate that cannot be read costs its own row and no other. The row is inserted after
            // the prices are known, so a skipped instrument leaves no gap.
            try {
                prices = cash::CurrencyManager::_extract_buy_sell(item);
            } catch (const std::exception&) {
                continue;
            }
            const int row = table->rowCount();
            table->insertRow(row);
            table->setItem(row, 0, new QTableWidgetItem(q(instrument_name(key))));
            table->setItem(row, 1, new QTableWidgetItem(q(config::format_number(prices.first / divisor))));
            table->setItem(row, 2, new QTableWidgetItem(q(config::format_number(prices.second / divisor))));
        }
    }
}

Map InterfaceBuilder::gather_dashboard_snapshot() {
    // Reads accounts, balances and ledgers and touches no widget. With no rate cache the rates
    // become an empty map, which the renderer shows as an empty table.
    const cash::CurrencyManager::Snapshot cache = main_app.services().currency_manager.rates_cache();
    Map snapshot{{"cards", List{}},
                 {"recent_transactions", List{}},
                 {"rates", cache ? *cache : Map{}},
                 {"display_currency", main_app.display_currency()}};
    const auto& lang = main_app.lang();
    List cards;
    std::vector<std::shared_ptr<cash::FinancialTransactionManager>> ledgers;
    // Run once for cash and once for card accounts. Besides the cards it collects the ledgers of
    // the accounts it is given, and the recent transactions are read from that collection, so they
    // cover the same accounts as the cards.
    const auto add_cards = [&](const std::vector<db::Record>& accounts, cash::AccountLedgers& managers,
                               const std::string& prefix, const std::string& subtitle) {
        for (const db::Record& account : accounts) {
            const std::string id = account.text("id");
            Map balances;
            const auto it = managers.find(id);
            // An account without a ledger still gets a card; its balances stay empty and
            // balance_text shows "0.00".
            if (it != managers.end() && it->second) {
                ledgers.push_back(it->second);
                for (const auto& [currency, amount] : it->second->calculate_balance().entries)
                    balances.set(currency, amount);
            }
            // The prefix keeps a cash and a card account with the same id apart in
            // dashboard_widgets, and _update_or_create_card picks the colour by it.
            cards.push_back(
                Map{{"id", prefix + id}, {"title", account.text("name")}, {"subtitle", subtitle}, {"balances", balances}});
        }
    };
    ScreenHost& host = main_app.host();
    // Cash comes first because the renderer fills the grid in list order, which puts the cash
    // cards above the bank card accounts.
    add_cards(host._get_accessible_cash_accounts(), host.services.cash_managers, "cash_",
              lang.text("cash", "Nakit"));
    add_cards(host._get_accessible_card_accounts(), host.services.card_managers, "card_",
              lang.text("card", "Kart"));

    std::vector<Map> entries;
    for (const auto& ledger : ledgers)
        for (const db::Record& r : ledger->get_all()) {
            // Asking has_field first turns a column the record lacks into a null value, so one
            // incomplete record does not need a case of its own below.
            const auto field = [&r](const char* name) { return r.has_field(name) ? r.get(name) : Value(); };
            entries.push_back(Map{{"created_at", field("created_at").to_text()},
                                  {"transaction_type", field("transaction_type").to_text()},
                                  {"original_amount", field("original_amount").to_number().value_or(0.0)},
                                  {"currency", field("currency").to_text()},
                                  {"description", field("description").to_text()}});
        }
    // Stamps are compared as text, which is time order as long as they share one ISO layout:
    // "2024-05-02T09:00" ranks above "2024-05-01T18:00". Entries with equal stamps keep the order
    // in which the ledgers were read, cash before card.
    std::stable_sort(entries.begin(), entries.end(), [](const Map& a, const Map& b) {
        return a.get("created_at").to_text() > b.get("created_at").to_text();
    });
    List recent;
    // Cutting after the sort gives the 15 newest of all the ledgers together, not 15 per account.
    for (std::size_t i = 0; i < entries.size() && i < MAX_RECENT_TRANSACTIONS; ++i) recent.push_back(entries[i]);
    snapshot.set("cards", cards);
    snapshot.set("recent_transactions", recent);
    return snapshot;
}

// Gathering comes first, so a failure there leaves the cards and tables as they were. A missing
// page is reported by the renderer, after the data has been read.
void InterfaceBuilder::update_dashboard_data() { render_dashboard_snapshot(gather_dashboard_snapshot()); }

}  // namespace varnek::ui
