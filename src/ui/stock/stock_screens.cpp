// The stock status pages: building and wiring them, and the three lists
// they show (the stock list, the movement log, the sold barcodes).

#include "ui/stock/stock_screens.h"

#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/config/formats.h"
#include "core/datetime.h"
#include "core/db/data_manager.h"
#include "core/logging.h"
#include "core/text.h"
#include "modules/cash/currency_manager.h"
#include "modules/stock/barcode_history_manager.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_list.h"
#include "modules/stock/stock_manager.h"
#include "modules/stock/stock_movement_manager.h"
#include "ui/host/page_set.h"
#include "ui/host/title_columns.h"
#include "ui/server_watch.h"

namespace varnek::ui {
namespace {

Logger log() { return get_logger("ui.stock"); }
QString q(const std::string& s) { return QString::fromStdString(s); }

// A refresh or action a control starts: nothing may cross the event loop.
template <typename F>
void slot_guard(const char* name, F&& f) {
    // What derives from std::exception ends here, so a failed refresh leaves the window running.
    // Anything else thrown would still pass into Qt.
    try {
        f();
    } catch (const std::exception& e) {
        log().exception(std::string("Stock handler failed (") + name + "): " + e.what(), e);
        // A lost server is the watch's to handle.
        notice_database_error(e);
    }
}

// The column count comes from the headers, and the parent owns the table. In-place editing is off
// but selecting still works, which the price and delete buttons depend on.
QTableWidget* read_only_table(const QStringList& headers, QWidget* parent) {
    auto* t = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    t->setHorizontalHeaderLabels(headers);
    stretch_keeping_titles(t->horizontalHeader());
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return t;
}

QDateEdit* today_edit(QWidget* parent) {
    // The day is taken once, when the page is built, and then stays until it is changed in the
    // control.
    auto* d = new QDateEdit(QDate::currentDate(), parent);
    d->setCalendarPopup(true);
    d->setDisplayFormat("dd.MM.yyyy");
    return d;
}

// The show-all item (no data), then one item per name carrying the name.
void fill_filter(QComboBox* combo, const std::string& first, const std::vector<std::string>& names) {
    // Adding the first item to an empty combo makes it current, so a filter starts on show-all.
    // The combos are filled before wire() connects them, so this starts no refresh.
    combo->addItem(q(first));
    for (const auto& n : names) combo->addItem(q(n), q(n));
}

std::optional<std::string> filter_value(const QComboBox* combo) {
    // No value means no filter: a combo this kind of page lacks, an empty combo, the show-all item
    // and an empty name all end there. The item data is tested, not the label, so the translation
    // of show-all doesn't matter.
    if (!combo) return std::nullopt;
    const QVariant d = combo->currentData();
    if (!d.isValid() || d.isNull() || d.toString().isEmpty()) return std::nullopt;
    return d.toString().toStdString();
}

// The item has no owner until setItem hands it to a table, which then deletes it.
QTableWidgetItem* cell(const std::string& text) { return new QTableWidgetItem(q(text)); }

QTableWidgetItem* branch_cell(const std::string& branch) {
    auto* item = cell(branch);
    item->setBackground(QColor("#4CAF50"));
    item->setForeground(QColor("white"));
    return item;
}

// Cuts toward zero instead of rounding: 2.9 gives "2" and -2.9 gives "-2". The value must fit a
// long long.
std::string whole(double v) { return std::to_string(static_cast<long long>(std::trunc(v))); }

// A log line's time: a time stamp as stored, or its text in ISO form or
// one of the shop's day-first forms.
std::optional<DateTime> parse_log_datetime(const Value& raw) {
    if (raw.is_datetime()) return raw.as_datetime();
    // A bare date becomes midnight, so the log shows it with 00:00.
    if (raw.is_date()) return DateTime::at_midnight(raw.as_date());
    const std::string t = raw.is_null() ? std::string() : text::strip(raw.to_text());
    if (t.empty()) return std::nullopt;
    // The UTC mark is dropped without shifting the time: "2024-05-01T10:00:00Z" is read as 10:00
    // on that day.
    if (auto iso = parse_iso_datetime(text::replace_all(t, "Z", ""))) return iso;
    // The first form that parses wins; in both the day-first and the year-first group, forms with
    // a time come before the bare date.
    for (const char* fmt : {"%d.%m.%Y %H:%M:%S", "%d.%m.%Y %H:%M", "%d.%m.%Y", "%Y-%m-%d %H:%M:%S", "%Y-%m-%d"})
        if (auto d = parse_with_format(t, fmt)) return d;
    // With no result the caller can still show the stored text as it is.
    return std::nullopt;
}

// The time of a sale stamp: what follows its first blank, up to the next.
std::string time_part(const std::string& stamp) {
    // For "01.02.2024 14:30:05 x" the blanks are at 10 and 19, so 8 characters from 11 on give
    // "14:30:05". A stamp without a blank comes back whole, and two blanks in a row give an empty
    // text.
    const auto first = stamp.find(' ');
    if (first == std::string::npos) return stamp;
    const auto next = stamp.find(' ', first + 1);
    return stamp.substr(first + 1, next == std::string::npos ? std::string::npos : next - first - 1);
}

}  // namespace

// Keeps a reference, so the host must outlive this object.
StockScreens::StockScreens(ScreenHost& h) : host(h) {}

// May be null; the movement log checks this before it reads.
stock::StockMovementManager* StockScreens::movements() const { return host.services.stock_movement_manager; }

// An exact, case-sensitive match; any other role is held to its depot scope.
bool StockScreens::is_admin() const { return shell().current_user().get("role").to_text() == "admin"; }

// No value and an empty list are opposites here: the first means no depot limit, the second means
// the user has no depot at all. Callers must keep them apart.
std::optional<std::vector<std::string>> StockScreens::depot_scope() {
    if (is_admin()) return std::nullopt;
    return shell()._get_accessible_depots();
}

std::string StockScreens::text(const char* key) const { return shell().lang()[key].to_text(); }
std::string StockScreens::text(const char* key, const char* fallback) const {
    return shell().lang().text(key, fallback);
}

void StockScreens::register_steps(PageSet& pages) {
    // The steps capture this, so the object must live as long as they can be run. Unlike the
    // handlers in wire() they run outside slot_guard, and what they throw reaches whoever runs the
    // step.
    pages.provide(Step::update_generic_stock_list, [this](const List& args) {
        const std::string kind = args.empty() ? std::string() : args[0].to_text();
        // A page number that is absent or not numeric becomes 1, and a fraction is cut off.
        const int n = args.size() > 1 ? static_cast<int>(args[1].to_number().value_or(1)) : 1;
        _update_generic_stock_list(kind, n);
    });
    pages.provide(Step::update_stock_movement_table, [this](const List& args) {
        _update_stock_movement_table(args.empty() ? std::string() : args[0].to_text());
    });
    pages.provide(Step::update_sold_barcodes_table, [this](const List&) { _update_sold_barcodes_table(); });
}

StockStatusPage* StockScreens::page(const std::string& stock_type) const {
    // Looks up with find so that asking for an unknown kind adds no entry. A page Qt has destroyed
    // reads as nullptr through its QPointer.
    const auto it = pages_.find(stock_type);
    return it == pages_.end() ? nullptr : it->second.data();
}

// ---- building ---------------------------------------------------------------------

StockStatusPage* StockScreens::create_stock_status_subtab(const std::string& stock_type) {
    // The page has no parent yet; the caller's tab set takes ownership when it is added. The stock
    // list is not loaded here: it stays empty until a refresh step runs or a filter changes.
    auto* p = new StockStatusPage(stock_type);
    auto* layout = new QVBoxLayout(p);
    const std::vector<std::string> depots = shell()._get_accessible_depots();

    auto* filters = new QHBoxLayout();
    filters->addWidget(new QLabel(q(text("depot") + ":"), p));
    p->depot_filter_combo = new QComboBox(p);
    fill_filter(p->depot_filter_combo, text("show_all"), depots);
    filters->addWidget(p->depot_filter_combo, 1);
    if (p->is_product()) {
        filters->addWidget(new QLabel(q(text("product_type_lbl", "Product Type:")), p));
        p->type_filter_combo = new QComboBox(p);
        fill_filter(p->type_filter_combo, text("all_items", "All"), host.services.product_manager.get_product_names());
        filters->addWidget(p->type_filter_combo, 1);
    }
    layout->addLayout(filters);

    // The group builders append to the page's layout, so that layout must already exist, and the
    // order of these calls is the order from top to bottom on screen.
    build_stock_group(*p);
    if (p->is_product()) {
        build_sold_group(*p);
    } else {
        build_movement_group(*p);
        auto* summary = new QGroupBox(q(text("stock_summary")), p);
        auto* form = new QFormLayout(summary);
        p->total_stock_value_label = new QLabel(q("0.00 " + shell().display_currency()), summary);
        p->total_stock_value_label->setStyleSheet("font-weight: bold;");
        form->addRow(q(text("overall_stock_value")), p->total_stock_value_label);
        layout->addWidget(summary);
        // The page may be closed in the half second before the timer fires. As the timer's context
        // it cancels the call, and the guard is tested as well. The capture of this has no such
        // guard, so the screens must outlive the page.
        QPointer<StockStatusPage> guard(p);
        // The log's first fill, deferred: it must not bring back a database
        // that is gone meanwhile (a read would start it again), so it waits
        // for the next refresh then.
        QTimer::singleShot(500, p, [this, guard, stock_type] {
            if (!guard || !host.services.data_manager.db().is_connected()) return;
            slot_guard("_update_stock_movement_table", [&] { _update_stock_movement_table(stock_type); });
        });
    }
    // Must come before the button update below, which finds the page through this map. Building
    // the same kind again replaces the entry but does not delete the earlier widget.
    pages_[stock_type] = p;
    store_widgets(*p);
    // Comes after the controls are built and filled, since wire() skips null members and filling a
    // connected combo would start refreshes.
    wire(*p);
    // The new table has no selection, so this disables the price and delete buttons from the
    // start.
    _update_stock_button_states(stock_type);
    return p;
}

void StockScreens::build_stock_group(StockStatusPage& p) {
    auto* group = new QGroupBox(q(text("stock_status")), &p);
    auto* layout = new QVBoxLayout(group);
    const std::string currency = " (" + shell().display_currency() + ")";
    QStringList headers;
    // Boss mode puts a branch column in front, and the row fillers shift their columns by one to
    // match. They ask for the mode again, so it must be the same when a page is built and when it
    // is filled.
    if (shell().is_boss_mode()) headers << q(text("branch_profile", "Branch (Profile)"));
    // The short title falls back to the long one. The temporary string behind c_str() lives until
    // the end of this statement, long enough for the call.
    const std::string average_short = text("average_purchase_short", text("average_purchase").c_str());
    // Eight columns for products, five for the other kinds, plus the branch column in boss mode.
    // The cells are set by position, in fill_product_rows and in the grouped part of
    // _update_generic_stock_list, so a column moved here must move there too.
    if (p.is_product())
        headers << q(text("product_type")) << q(text("barcode", "Barcode")) << q(text("depot"))
                << q(text("total_pieces", "Total Pieces")) << q(text("total_quantity_gr", "Total Quantity (gr)"))
                << q(text("average_purchase") + currency) << q(text("total_value") + currency)
                << q(text("action", "Action"));
    else
        headers << q(text(p.stock_type == "Ziynet" ? "ziynet" : "scrap")) << q(text("depot"))
                << q(p.stock_type == "Ziynet" ? text("total_pieces", "Total Pieces")
                                              : text("total_quantity", "Total") + " " + text("quantity"))
                << q(average_short) << q(text("total_value") + currency);
    p.stock_table = read_only_table(headers, group);
    layout->addWidget(p.stock_table);

    auto* buttons = new QHBoxLayout();
    p.manual_entry_btn = new QPushButton(shell()._get_icon("SP_ArrowDown"), q(text("manual_entry", "Manual Entry")), group);
    p.manual_entry_btn->setStyleSheet("background-color: #2E7D32; color: white;");
    p.manual_exit_btn = new QPushButton(shell()._get_icon("SP_ArrowUp"), q(text("manual_exit", "Manual Exit")), group);
    p.manual_exit_btn->setStyleSheet("background-color: #C62828; color: white;");
    p.update_price_btn = new QPushButton(shell()._get_icon("SP_BrowserReload"), q(text("update_stock_price")), group);
    p.delete_stock_btn = new QPushButton(shell()._get_icon("SP_TrashIcon"), q(text("delete_selected_stock")), group);
    p.delete_stock_btn->setObjectName("dangerButton");
    buttons->addWidget(p.manual_entry_btn);
    buttons->addWidget(p.manual_exit_btn);
    buttons->addStretch();
    buttons->addWidget(p.update_price_btn);
    buttons->addWidget(p.delete_stock_btn);
    layout->addLayout(buttons);
    // Needs the layout that create_stock_status_subtab sets on the page before it calls this.
    p.layout()->addWidget(group);
}

void StockScreens::build_sold_group(StockStatusPage& p) {
    auto* group = new QGroupBox(q(text("daily_sold_barcodes", "Daily Sold Barcodes")), &p);
    auto* layout = new QVBoxLayout(group);
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(q("<b>" + text("date", "Date") + ":</b>"), group));
    // Connected later to the list's refresh. Nothing is read while building, so the table stays
    // empty until the date or depot changes or the refresh step runs.
    p.sold_barcode_date_edit = today_edit(group);
    row->addWidget(p.sold_barcode_date_edit);
    row->addWidget(new QLabel(q("<b>" + text("depot", "Depot") + ":</b>"), group));
    p.sold_depot_filter = new QComboBox(group);
    fill_filter(p.sold_depot_filter, text("all_items", "All"), shell()._get_accessible_depots());
    row->addWidget(p.sold_depot_filter);
    row->addStretch();
    layout->addLayout(row);
    // _update_sold_barcodes_table fills these five columns by position, so both orders must agree.
    p.sold_barcodes_table =
        read_only_table({q(text("sale_time", "Sale Time")), q(text("barcode", "Barcode")),
                         q(text("product_name_type", "Product Name")), q(text("sold_to", "Sold To")),
                         q(text("sale_method", "Sale Method"))},
                        group);
    layout->addWidget(p.sold_barcodes_table);
    p.layout()->addWidget(group);
}

void StockScreens::build_movement_group(StockStatusPage& p) {
    auto* group = new QGroupBox(q(text("stock_movement_history", "Stock Movement History (Log)")), &p);
    auto* layout = new QVBoxLayout(group);
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(q(text("depot_filter", "Depot Filter:")), group));
    p.movement_depot_filter = new QComboBox(group);
    fill_filter(p.movement_depot_filter, text("show_all", "Show All"), shell()._get_accessible_depots());
    row->addWidget(p.movement_depot_filter);
    p.movement_date_filter_enabled = new QCheckBox(q(text("date_filter", "Date Filter:")), group);
    row->addWidget(p.movement_date_filter_enabled);
    p.movement_date_filter = today_edit(group);
    // Matches the unchecked box beside it; the toggled handler in wire() keeps the two in step.
    p.movement_date_filter->setEnabled(false);
    row->addWidget(p.movement_date_filter);
    row->addStretch();
    layout->addLayout(row);
    // The seven columns are filled by position in _update_stock_movement_table.
    p.movement_table = read_only_table({q(text("date_time", "Date/Time")), q(text("product", "Product")),
                                        q(text("action", "Action")), q(text("quantity", "Quantity")),
                                        q(text("source", "Source")), q(text("target", "Target")),
                                        q(text("user", "User"))},
                                       group);
    p.movement_table->setAlternatingRowColors(true);
    layout->addWidget(p.movement_table);
    p.layout()->addWidget(group);
}

void StockScreens::store_widgets(StockStatusPage& p) {
    // Without the stock category the page still works through its typed members; it just can't be
    // found by name.
    if (!shell().pages().stock) return;
    // Creates the kind's map if it has none. Entries under other names, such as those of the
    // definition form, are left alone.
    auto& map = shell().pages().stock->stock_widgets[p.stock_type];
    // These strings are the lookup names. The manual entry and exit buttons and the sold list's
    // date edit are not among them, so they are reached through the page's members.
    const std::pair<const char*, QObject*> named[] = {
        {"depot_filter_combo", p.depot_filter_combo},
        {"type_filter_combo", p.type_filter_combo},
        {"sold_barcodes_table", p.sold_barcodes_table},
        {"sold_depot_filter", p.sold_depot_filter},
        {"movement_table", p.movement_table},
        {"movement_depot_filter", p.movement_depot_filter},
        {"movement_date_filter", p.movement_date_filter},
        {"movement_date_filter_enabled", p.movement_date_filter_enabled},
        {"total_stock_value_label", p.total_stock_value_label},
        {"stock_table", p.stock_table},
        {"delete_stock_btn", p.delete_stock_btn},
        {"update_price_btn", p.update_price_btn},
    };
    // Members that this kind of page does not build are null and get no entry, while a rebuilt
    // page overwrites the entries of the one before.
    for (const auto& [name, w] : named)
        if (w) map[name] = w;
}

void StockScreens::wire(StockStatusPage& p) {
    // The handlers run long after this call, so they capture this copy and not a reference to the
    // argument.
    const std::string kind = p.stock_type;
    // Skipping null senders lets one wiring serve both page layouts. The page is the context
    // object, so the connections end with it. The inner lambda takes no arguments, so the index or
    // checked flag a signal carries is dropped.
    const auto on = [&p](auto* sender, auto signal, std::function<void()> call) {
        if (sender) QObject::connect(sender, signal, &p, [call] { call(); });
    };
    // Passes no page number, so changing a filter returns the list to page 1, where the new result
    // is sure to start.
    const auto list = [this, kind] { slot_guard("_update_generic_stock_list", [&] { _update_generic_stock_list(kind); }); };
    on(p.depot_filter_combo.data(), &QComboBox::currentIndexChanged, list);
    on(p.type_filter_combo.data(), &QComboBox::currentIndexChanged, list);
    on(p.stock_table.data(), &QTableWidget::itemSelectionChanged,
       [this, kind] { slot_guard("_update_stock_button_states", [&] { _update_stock_button_states(kind); }); });
    on(p.update_price_btn.data(), &QPushButton::clicked,
       [this, kind] { slot_guard("_update_stock_item_price", [&] { _update_stock_item_price(kind); }); });
    on(p.delete_stock_btn.data(), &QPushButton::clicked,
       [this, kind] { slot_guard("_delete_stock_item", [&] { _delete_stock_item(kind); }); });
    on(p.manual_entry_btn.data(), &QPushButton::clicked,
       [this, kind] { slot_guard("_manual_stock_action", [&] { _manual_stock_action(kind, "In"); }); });
    on(p.manual_exit_btn.data(), &QPushButton::clicked,
       [this, kind] { slot_guard("_manual_stock_action", [&] { _manual_stock_action(kind, "Out"); }); });
    // Needs no kind: the sold list belongs to the Product page alone.
    const auto sold = [this] { slot_guard("_update_sold_barcodes_table", [&] { _update_sold_barcodes_table(); }); };
    on(p.sold_barcode_date_edit.data(), &QDateEdit::dateChanged, sold);
    on(p.sold_depot_filter.data(), &QComboBox::currentIndexChanged, sold);
    const auto log_refresh = [this, kind] {
        slot_guard("_update_stock_movement_table", [&] { _update_stock_movement_table(kind); });
    };
    on(p.movement_depot_filter.data(), &QComboBox::currentIndexChanged, log_refresh);
    on(p.movement_date_filter.data(), &QDateEdit::dateChanged, log_refresh);
    if (p.movement_date_filter_enabled) {
        QPointer<QDateEdit> date = p.movement_date_filter;
        // The refresh reads the box's checked state, not whether the date edit is enabled, so it
        // may run first. As slot_guard holds back a failed refresh, the date edit still follows
        // the box.
        QObject::connect(p.movement_date_filter_enabled, &QCheckBox::toggled, &p, [log_refresh, date](bool on_now) {
            log_refresh();
            if (date) date->setEnabled(on_now);
        });
    }
}

void StockScreens::_update_stock_button_states(const std::string& stock_type) {
    StockStatusPage* p = page(stock_type);
    if (!p || !p->stock_table) return;
    // Price and delete act on a chosen row and need a selection; manual entry and exit are left
    // enabled.
    const bool selected = !p->stock_table->selectedItems().isEmpty();
    for (QPushButton* b : {p->delete_stock_btn.data(), p->update_price_btn.data()})
        if (b) b->setEnabled(selected);
}

// ---- the stock list ---------------------------------------------------------------

void StockScreens::fill_product_rows(StockStatusPage& p, const std::vector<db::Record>& rows, double& total) {
    QTableWidget* t = p.stock_table;
    const bool boss = shell().is_boss_mode();
    // Offset of the first column after the optional branch column.
    const int c0 = boss ? 1 : 0;
    const std::string currency = shell().display_currency();
    cash::CurrencyManager& money = host.services.currency_manager;
    t->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const db::Record& row = rows[static_cast<std::size_t>(r)];
        // Guards one row at a time, so a bad record is logged and the rest still appear. Cells set
        // before the failure stay, and the row's value may already be in the total.
        try {
            if (boss) {
                const Value& b = row.attr("_branch_name");
                t->setItem(r, 0, branch_cell(b.is_null() ? std::string("Bilinmeyen") : b.to_text()));
            }
            const double pieces = row.get("quantity").to_number().value_or(0);
            const double grams = row.get("quantity_gr").to_number().value_or(0);
            const double price = row.get("purchase_price_base").to_number().value_or(0);
            // The value is worked out and summed from the base price; conversion to the display
            // currency happens only in the cell texts, so the total is not built from rounded
            // figures.
            const double value = stock::pricing_basis(pieces, grams) * price;
            total += value;
            const std::string barcode = row.text("unique_barcode");
            auto* first = cell(row.text("item_type"));
            // Keeps the record's id with the item without showing it.
            first->setData(Qt::UserRole, q(row.text("id")));
            t->setItem(r, c0, first);
            t->setItem(r, c0 + 1, cell(barcode.empty() ? "-" : barcode));
            t->setItem(r, c0 + 2, cell(row.text("depot_name")));
            t->setItem(r, c0 + 3, cell(whole(pieces)));
            t->setItem(r, c0 + 4, cell(config::format_number(grams, 3)));
            // The suffix marks a price per gram and appears when the row has a weight: 12.5 grams
            // adds " /gr", 0 grams adds nothing.
            t->setItem(r, c0 + 5, cell(config::format_number(money._convert_to_display_currency(price, currency)) +
                                       " " + currency + (grams > 0 ? " /gr" : "")));
            t->setItem(r, c0 + 6, cell(config::format_number(money._convert_to_display_currency(value, currency))));
            t->setItem(r, c0 + 7, cell(""));
        } catch (const std::exception& e) {
            log().error(std::string("Tablo satır hatası (Product): ") + e.what());
        }
    }
}

void StockScreens::_update_generic_stock_list(const std::string& stock_type, int page_number) {
    StockStatusPage* p = page(stock_type);
    // Refresh steps can come before the page is built or after it is gone; then there is nothing
    // to fill.
    if (!p || !p->stock_table) return;
    stock::StockManager& manager = host.services.stock_manager_of(stock_type);
    const std::string currency = shell().display_currency();
    cash::CurrencyManager& money = host.services.currency_manager;

    stock::StockListFilter filter;
    // The chosen depot and the user's scope go in separately, so the scope still applies when the
    // filter stands on show-all.
    filter.depot_name = filter_value(p->depot_filter_combo);
    filter.depot_scope = depot_scope();
    if (p->is_product()) filter.item_type = filter_value(p->type_filter_combo);
    const bool grouped = !p->is_product();

    stock::StockListPage read;
    // An admin has no scope and reads without a depot limit. A user whose scope is empty gets no
    // query, and the result stays as constructed.
    if (!filter.depot_scope || !filter.depot_scope->empty())
        read = stock::read_stock_list(manager, page_number, PAGE_SIZE, filter, grouped);

    // These two counters are shared by all kinds, so they describe the list refreshed last. They
    // are set after the read, so a read that throws leaves them and the table as they were.
    current_stock_page = page_number;
    // Rounds up: 100 rows give (100 + 49) / 50 = 2 pages and 101 give 3. An empty list still
    // counts as one page.
    total_stock_pages = read.total > 0 ? static_cast<int>((read.total + PAGE_SIZE - 1) / PAGE_SIZE) : 1;
    QTableWidget* t = p->stock_table;
    // Dropping the old rows first makes sure that a row which fails to fill shows no cells from
    // the list before.
    t->setRowCount(0);

    double total = 0.0;
    if (!grouped) {
        fill_product_rows(*p, read.rows, total);
        if (p->total_stock_value_label)
            p->total_stock_value_label->setText(q("Sayfa Toplamı: " + money.format_currency(total, currency)));
    } else {
        const bool boss = shell().is_boss_mode();
        std::vector<stock::StockListGroup> groups = read.groups;
        // Orders by branch in boss mode, then item, then depot. A missing branch counts as an
        // empty text and so sorts first.
        const auto key = [boss](const stock::StockListGroup& g) {
            return std::make_tuple(boss ? g.branch.value_or("") : std::string(), g.item, g.depot);
        };
        // Stable, so groups with equal keys keep the order they were read in. It sorts just the
        // groups of this read, not the whole stock.
        std::stable_sort(groups.begin(), groups.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
        const int c0 = boss ? 1 : 0;
        t->setRowCount(static_cast<int>(groups.size()));
        for (int r = 0; r < static_cast<int>(groups.size()); ++r) {
            const stock::StockListGroup& g = groups[static_cast<std::size_t>(r)];
            total += g.val;
            // The average is weighted by the basis quantity: a value of 1000 over a basis of 4
            // gives 250. A basis of zero or less gives 0 and avoids the division.
            const double average = g.basis_qty > 0 ? g.val / g.basis_qty : 0.0;
            if (boss) t->setItem(r, 0, branch_cell(g.branch.value_or("Bilinmeyen")));
            auto* first = cell(g.item);
            // The item can carry one id, so a group with several passes on its first; a group
            // without ids gets an empty text.
            first->setData(Qt::UserRole, q(g.ids.empty() ? std::string() : g.ids.front()));
            t->setItem(r, c0, first);
            t->setItem(r, c0 + 1, cell(g.depot));
            // Ziynet is shown in whole pieces, with a fraction cut off; other kinds keep three
            // decimals.
            t->setItem(r, c0 + 2, cell(stock_type == "Ziynet" ? whole(g.qty) : config::format_number(g.qty, 3)));
            t->setItem(r, c0 + 3, cell(config::format_number(money._convert_to_display_currency(average, currency)) +
                                       " " + currency));
            t->setItem(r, c0 + 4, cell(config::format_number(money._convert_to_display_currency(g.val, currency))));
        }
        if (p->total_stock_value_label) p->total_stock_value_label->setText(q(money.format_currency(total, currency)));
    }
    // Shows the page number as it was asked for, for example page 1/3 with a total of 101.
    shell()._show_status_message("Veriler yüklendi. Sayfa: " + std::to_string(page_number) + "/" +
                                     std::to_string(total_stock_pages) + " (Toplam: " + std::to_string(read.total) +
                                     ")",
                                 0);
}

// ---- the movement log -------------------------------------------------------------

void StockScreens::_update_stock_movement_table(const std::string& stock_type) {
    StockStatusPage* p = page(stock_type);
    // The Product page has no movement table, so a refresh for it ends here, as it does when there
    // is no movement manager.
    if (!p || !p->movement_table || !p->movement_depot_filter || !movements()) return;
    const std::optional<std::string> depot = filter_value(p->movement_depot_filter);
    std::optional<Date> day;
    // The date counts only while its box is checked; otherwise no day is passed on and the log is
    // not limited to one.
    if (p->movement_date_filter_enabled && p->movement_date_filter_enabled->isChecked() && p->movement_date_filter) {
        const QDate d = p->movement_date_filter->date();
        day = Date::from_ymd(d.year(), d.month(), d.day());
    }
    // Read before the table is touched, so a failed read leaves the earlier log on screen.
    const std::vector<db::Record> lines = movements()->get_lines(stock_type, depot, day, depot_scope());
    QTableWidget* t = p->movement_table;
    // Rows are not cleared first: the loop sets all seven cells of each row, and setItem deletes
    // the item it replaces.
    t->setRowCount(static_cast<int>(lines.size()));
    for (int r = 0; r < static_cast<int>(lines.size()); ++r) {
        const db::Record& line = lines[static_cast<std::size_t>(r)];
        const Value& raw = line.get("date");
        const std::optional<DateTime> when = parse_log_datetime(raw);
        // A time that can't be parsed is shown as stored, so no log line loses its date text; a
        // null gives an empty cell.
        t->setItem(r, 0, cell(when ? when->format("%d.%m.%Y %H:%M") : (raw.is_null() ? std::string() : raw.to_text())));
        t->setItem(r, 1, cell(line.text("product_name")));
        t->setItem(r, 2, cell(line.text("operation_type")));
        t->setItem(r, 3, cell(config::format_number(line.get("quantity"), 3)));
        t->setItem(r, 4, cell(line.text("source")));
        t->setItem(r, 5, cell(line.text("destination")));
        t->setItem(r, 6, cell(line.text("user")));
    }
}

// ---- the sold barcodes --------------------------------------------------------------

void StockScreens::_update_sold_barcodes_table() {
    StockStatusPage* p = page("Product");
    if (!p || !p->sold_barcode_date_edit || !p->sold_barcodes_table) return;
    QTableWidget* t = p->sold_barcodes_table;
    // Emptied before the read, so if the read fails the table is blank and does not show another
    // day's sales under the new date.
    t->setRowCount(0);
    // The manager takes the day as text in this day-first form.
    const std::string day = p->sold_barcode_date_edit->date().toString("dd.MM.yyyy").toStdString();
    const std::vector<Map> entries =
        host.services.barcode_history_manager.get_sold_entries(day, filter_value(p->sold_depot_filter), depot_scope());
    t->setRowCount(static_cast<int>(entries.size()));
    for (int r = 0; r < static_cast<int>(entries.size()); ++r) {
        const Map& e = entries[static_cast<std::size_t>(r)];
        // A null field becomes an empty cell.
        const auto field = [&](const char* k) {
            const Value& v = e.get(k);
            return v.is_null() ? std::string() : v.to_text();
        };
        // The day is already chosen above the table, so the column shows the time alone.
        t->setItem(r, 0, cell(time_part(field("sell_date"))));
        t->setItem(r, 1, cell(field("barcode")));
        t->setItem(r, 2, cell(field("product_type")));
        t->setItem(r, 3, cell(field("sell_to")));
        t->setItem(r, 4, cell(field("sell_method")));
    }
}

}  // namespace varnek::ui
