/*
 * Turns a choice on the report page into a filled table and summary cards. A date preset, a type
 * change or a refresh step ends in _filter_report, which picks the report by the chosen item's
 * text, gathers records from the managers, lets a view function compute the result and writes it
 * to the page. Cards are hidden before each run, so a visible card belongs to the current report.
 * Stock reports run the event loop while filling, and filling_ with refresh_again_ keeps a second
 * refresh from starting inside the first. The export reads the table and cards back instead of
 * computing the report again.
 */
#include "ui/reports/report_manager.h"

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <stdexcept>

#include "core/config/app_config.h"
#include "modules/cash/currency_manager.h"
#include "modules/cash/financial_transaction_manager.h"
#include "modules/crm/customer_history_manager.h"
#include "modules/reports/report_generator.h"
#include "modules/sales/sale_manager.h"
#include "modules/services/service_manager.h"
#include "modules/stock/stock_manager.h"
#include "modules/tax/tax_managers.h"
#include "ui/host/page_set.h"
#include "ui/prompter.h"
#include "ui/save_dialog.h"
#include "ui/tools/tools_page.h"

namespace varnek::ui {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// An invalid QDate gives 0 for year, month and day, so _get_report_date_range tests isValid()
// before it converts.
Date date_of(const QDate& d) { return Date{d.year(), d.month(), d.day()}; }
QDate qdate_of(const Date& d) { return QDate(d.year, d.month, d.day); }

// Finds a label by the object name that make_summary_card gave it. A missing card or label throws
// instead of returning null, so callers use the result unchecked.
QLabel* card_label(QFrame* card, const char* name) {
    if (!card) throw std::runtime_error("summary card missing");
    auto* label = card->findChild<QLabel*>(name);
    if (!label) throw std::runtime_error(std::string("summary card has no ") + name);
    return label;
}

// Shared by make_summary_card and _update_card: setStyleSheet replaces the whole sheet, so a new
// colour has to bring the size and weight along or the value would lose them.
std::string value_style(const std::string& colour) {
    return "font-size: 18px; color: " + colour + "; font-weight: bold;";
}

// The report types a refresh recognises, by the chosen item's text.
enum class ReportType { ProfitLoss, CashFlow, Tax, ProductStock, ScrapStock, ZiynetStock, Statement, Service, None };

// Compares the displayed text with the texts of the current language, so the combo must have been
// filled from the same dictionary. The first match wins, and a text that matches nothing,
// including an empty one, gives None.
ReportType report_type_of(const std::string& t, const config::SafeLangDict& lang) {
    const auto key = [&](const char* k) { return lang[k].to_text(); };
    if (t == key("profit_loss_report")) return ReportType::ProfitLoss;
    if (t == key("cash_flow_report")) return ReportType::CashFlow;
    if (t == lang.text("rep_tax_report", "Tax Report")) return ReportType::Tax;
    if (t == key("product_stock_report")) return ReportType::ProductStock;
    if (t == key("scrap_stock_report")) return ReportType::ScrapStock;
    if (t == key("ziynet_stock_report")) return ReportType::ZiynetStock;
    if (t == key("customer_statement_report")) return ReportType::Statement;
    if (t == lang.text("rep_gen_service", "General Service Report")) return ReportType::Service;
    return ReportType::None;
}

}  // namespace

// The card has no parent yet, so it belongs to the caller until it is put into a layout or given a
// parent. The labels become children of the card through its layout, which is what lets card_label
// find them later.
QFrame* make_summary_card(const std::string& value_colour) {
    auto* card = new QFrame();
    card->setStyleSheet("background-color: rgba(0,0,0,0.05); border-radius: 8px; border: 1px solid #ccc;");
    card->setMinimumWidth(200);
    auto* layout = new QVBoxLayout(card);
    auto* title = new QLabel("-");
    title->setObjectName("cardTitle");
    title->setStyleSheet("font-size: 12px; color: #666; font-weight: bold;");
    title->setAlignment(Qt::AlignCenter);
    auto* value = new QLabel("0.00");
    value->setObjectName("cardValue");
    value->setStyleSheet(qs(value_style(value_colour)));
    value->setAlignment(Qt::AlignCenter);
    layout->addWidget(title, 0, Qt::AlignCenter);
    layout->addWidget(value, 0, Qt::AlignCenter);
    return card;
}

// The host, the shell, the currency manager and both report sources are held as references, so
// they must outlive this object.
ReportManager::ReportManager(ScreenHost& host_, ReportSources sources)
    : host(host_), main_app(host_.shell), currency_manager(host_.services.currency_manager), sources_(sources) {}

// The registered handlers capture this, so the manager must stay alive and in place for as long as
// the page set can call them. The plain wrapper drops the step's arguments; the export handler is
// the one that reads them. An export step without arguments passes an empty type, which ends in
// _export_report before a file dialog opens.
void ReportManager::register_steps(PageSet& pages) {
    const auto plain = [](std::function<void()> call) { return [call](const List&) { call(); }; };
    pages.provide(Step::report_type_changed, plain([this] { _report_type_changed(); }));
    pages.provide(Step::report_filter_report, plain([this] { _filter_report(); }));
    pages.provide(Step::report_today, plain([this] { _report_today(); }));
    pages.provide(Step::report_this_month, plain([this] { _report_this_month(); }));
    pages.provide(Step::report_this_year, plain([this] { _report_this_year(); }));
    pages.provide(Step::report_export,
                  [this](const List& args) { _export_report(args.empty() ? std::string() : args[0].to_text()); });
}

// Looked up again on each call and not stored, because the page may not exist. Callers check the
// result for null.
ToolsPage* ReportManager::page() const { return main_app.pages().tools; }

// Built anew for each report, so a changed display currency takes effect at the next refresh.
reports::MoneyFormat ReportManager::money() const { return {currency_manager, main_app.display_currency()}; }

// ---- date presets ------------------------------------------------------------

void ReportManager::_report_today() { _set_report_date_range(0, 0); }

void ReportManager::_report_yesterday() { _set_report_date_range(1, 1); }

void ReportManager::_report_this_week() { _set_report_date_range(today().weekday(), 0); }

// Day of month minus one leads back to the first: on the 15th the start is 14 days ago, on the 1st
// it is today itself.
void ReportManager::_report_this_month() { _set_report_date_range(today().day - 1, 0); }

void ReportManager::_report_this_year() {
    ToolsPage* p = page();
    if (!p || !p->report_start_date_entry || !p->report_end_date_entry)
        throw std::runtime_error("report date edits missing");
    // Read once so that both ends come from the same day even if midnight passes in between. The
    // start is set as 1 January directly, which needs no count of days and no care for leap years.
    const Date now = today();
    p->report_start_date_entry->setDate(QDate(now.year, 1, 1));
    p->report_end_date_entry->setDate(qdate_of(now));
    _filter_report();
}

void ReportManager::_set_report_date_range(int start_delta_days, int end_delta_days) {
    ToolsPage* p = page();
    if (!p || !p->report_start_date_entry || !p->report_end_date_entry)
        throw std::runtime_error("report date edits missing");
    // One reading of today serves both ends. Deltas of 1 and 1 choose yesterday alone, 0 and 0
    // today alone; a start delta smaller than the end delta would turn the range round.
    const Date now = today();
    p->report_start_date_entry->setDate(qdate_of(now.add_days(-start_delta_days)));
    p->report_end_date_entry->setDate(qdate_of(now.add_days(-end_delta_days)));
    _filter_report();
}

// ---- page handlers -------------------------------------------------------------

void ReportManager::_report_type_changed() {
    ToolsPage* p = page();
    if (!p || !p->report_type_combo || !p->report_customer_combo || !p->report_date_filter_widget)
        throw std::runtime_error("report page widgets missing");
    const std::string t = p->report_type_combo->currentText().toStdString();
    const ReportType type = report_type_of(t, main_app.lang());
    // The filters are set here as well as in _filter_report, because that one sets them only after
    // the report has been generated, and merely notes the request when a stock report is still
    // filling. The depot chooser is left to _filter_report.
    p->report_customer_combo->setVisible(type == ReportType::Statement);
    p->report_date_filter_widget->setVisible(type != ReportType::ProductStock && type != ReportType::ScrapStock &&
                                             type != ReportType::ZiynetStock);
    _filter_report();
}

void ReportManager::_filter_report() {
    // True only when this call comes from inside write_table's processEvents. Starting another
    // report there would clear and refill the table under the loop that is still writing to it.
    if (filling_) {
        // Asked for while a stock report hands the event loop its turns:
        // run once after it instead of inside it.
        refresh_again_ = true;
        return;
    }
    do {
        // Cleared before the work, so a request that arrives during this pass is kept for the next
        // one. Three requests during one fill cause one further pass, which reads the type and
        // filters as they are by then.
        refresh_again_ = false;
        ToolsPage* p = page();
        if (!p || !p->report_depot_combo || !p->report_type_combo) return;
        const std::string t = p->report_type_combo->currentText().toStdString();
        // Done before the report runs: a report shows just the cards it fills, so those of the
        // previous type would otherwise stay.
        _hide_cards();
        bool show_dates = true, show_customer = false, show_depot = false;
        switch (const ReportType type = report_type_of(t, main_app.lang())) {
            case ReportType::ProfitLoss: _generate_profit_loss_report(); break;
            case ReportType::CashFlow: _generate_cash_flow_report(); break;
            case ReportType::Tax: _generate_tax_report(); break;
            case ReportType::Service: _generate_service_report(); break;
            case ReportType::Statement:
                show_customer = true;
                _generate_customer_statement_report();
                break;
            case ReportType::ProductStock:
            case ReportType::ScrapStock:
            case ReportType::ZiynetStock:
                show_dates = false;
                show_depot = true;
                // Has to come before the report, which reads its depot from this combo's current
                // text.
                rebuild_depot_list();
                _generate_stock_report(type == ReportType::ProductStock  ? "Product"
                                       : type == ReportType::ZiynetStock ? "Ziynet"
                                                                          : "Scrap");
                break;
            // An unrecognised type leaves the table as it was; the cards are already hidden.
            case ReportType::None: break;
        }
        // Fetched again because a stock report has run the event loop, during which the page may
        // have gone away.
        p = page();
        if (!p) return;
        if (p->report_date_filter_widget) p->report_date_filter_widget->setVisible(show_dates);
        if (p->report_customer_combo) p->report_customer_combo->setVisible(show_customer);
        if (p->report_depot_combo) p->report_depot_combo->setVisible(show_depot);
    } while (refresh_again_);
}

void ReportManager::rebuild_depot_list() {
    ToolsPage* p = page();
    if (!p || !p->report_depot_combo) return;
    QComboBox* combo = p->report_depot_combo;
    // Taken before clear(), which would lose it. The choice is remembered by text and not by
    // index, since the list of accessible depots may have changed.
    const QString current = combo->currentText();
    // Clearing and refilling change the current index several times; blocked signals keep slots
    // connected to the combo from running on a half-built list.
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItem(qs(main_app.lang().text("show_all", "Tümünü Göster")));
    for (const std::string& depot : main_app._get_accessible_depots()) combo->addItem(qs(depot));
    // A depot that is no longer listed gives -1 and falls back to entry 0, the show-all entry, as
    // does an empty former choice.
    const int found = current.isEmpty() ? 0 : combo->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive);
    combo->setCurrentIndex(found < 0 ? 0 : found);
}

// ---- shared services -------------------------------------------------------------

std::pair<std::optional<DateTime>, std::optional<DateTime>> ReportManager::_get_report_date_range() {
    // Failures are logged and returned as two empty values instead of being thrown. The reports
    // that use this range then return early, leaving the table untouched.
    try {
        ToolsPage* p = page();
        if (!p || !p->report_start_date_entry || !p->report_end_date_entry)
            throw std::runtime_error("report date edits missing");
        const QDate start = p->report_start_date_entry->date(), end = p->report_end_date_entry->date();
        if (!start.isValid() || !end.isValid()) throw std::runtime_error("invalid date");
        // Both values are the start of their day, so the second one marks the beginning of the
        // last day, not its end. Callers that need the whole last day pass end->date or add a day.
        return {DateTime::at_midnight(date_of(start)), DateTime::at_midnight(date_of(end))};
    } catch (const std::exception& e) {
        config::logger().error(std::string("Tarih alma hatası: ") + e.what());
        return {std::nullopt, std::nullopt};
    }
}

void ReportManager::_hide_cards() {
    ToolsPage* p = page();
    // All three cards are checked before the first is hidden, so a missing card throws without
    // leaving the set partly changed.
    if (!p || !p->card1 || !p->card2 || !p->card3) throw std::runtime_error("summary cards missing");
    p->card1->hide();
    p->card2->hide();
    p->card3->hide();
}

void ReportManager::_update_card(QFrame* card, const std::string& title, const std::string& value,
                                 const std::string& color) {
    card_label(card, "cardTitle")->setText(qs(title));
    QLabel* value_label = card_label(card, "cardValue");
    value_label->setText(qs(value));
    if (!color.empty()) value_label->setStyleSheet(qs(value_style(color)));
    card->show();
}

void ReportManager::write_table(const reports::ReportView& view, bool yield_turns) {
    ToolsPage* p = page();
    // A QPointer because the table can be destroyed during processEvents; it then turns null,
    // where a raw pointer would dangle.
    QPointer<QTableWidget> table = p ? p->report_transactions_table : nullptr;
    if (!table) throw std::runtime_error("report table missing");
    // Dropping all rows first deletes the previous report's items, so a cell the new report leaves
    // without an item cannot show old text.
    table->setRowCount(0);
    table->setColumnCount(static_cast<int>(view.headers.size()));
    QStringList headers;
    for (const std::string& h : view.headers) headers << qs(h);
    table->setHorizontalHeaderLabels(headers);
    if (view.stretch) table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setRowCount(static_cast<int>(view.rows.size()));
    QFont balance_font("Segoe UI", 9);
    balance_font.setBold(true);
    for (std::size_t r = 0; r < view.rows.size(); ++r) {
        // With 20 rows per turn, 45 rows give the event loop three turns, before rows 0, 20 and
        // 40. The table must be tested again after each turn, as an event handled there may have
        // removed it.
        if (yield_turns && r % ROWS_PER_TURN == 0) {
            QCoreApplication::processEvents();
            if (!table) throw StaleWidgetError("report table went away while filling");
        }
        const reports::ReportLine& line = view.rows[r];
        for (std::size_t c = 0; c < line.size(); ++c) {
            auto* item = new QTableWidgetItem(qs(line[c].text));
            if (!line[c].colour.empty()) item->setForeground(QColor(qs(line[c].colour)));
            if (line[c].bold) item->setFont(balance_font);
            // setItem hands the item over to the table, which deletes it when the rows are
            // cleared.
            table->setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
    }
}

void ReportManager::write_cards(const reports::ReportView& view) {
    ToolsPage* p = page();
    if (!p) throw std::runtime_error("report page missing");
    // Cards are paired by position, so a view may carry at most three. An empty entry is skipped
    // and its card stays hidden from _hide_cards.
    QFrame* cards[] = {p->card1, p->card2, p->card3};
    for (std::size_t i = 0; i < view.cards.size(); ++i)
        if (const auto& card = view.cards[i]) _update_card(cards[i], card->title, card->value, card->colour);
}

void ReportManager::show(const reports::ReportView& view, bool yield_turns) {
    write_table(view, yield_turns);
    write_cards(view);
}

std::vector<db::Record> ReportManager::accessible_transactions(const Date& start, const Date& end) {
    std::vector<db::Record> out;
    const auto gather = [&](const cash::AccountLedgers& managers, const char* kind) {
        for (const auto& [account_id, manager] : managers) {
            // Accounts without a manager and accounts closed to the current user are passed over,
            // so the totals of the profit and cash flow reports cover just what this user may see.
            if (!manager || !user_may_use_account(main_app.current_user(), kind, account_id)) continue;
            for (db::Record& t : manager->get_filtered_transactions(start, end)) out.push_back(std::move(t));
        }
    };
    gather(host.services.cash_managers, "cash");
    gather(host.services.card_managers, "card");
    return out;
}

// ---- the reports -----------------------------------------------------------------

void ReportManager::_generate_profit_loss_report() {
    ToolsPage* p = page();
    if (!p || !p->report_start_date_entry || !p->report_end_date_entry)
        throw std::runtime_error("report date edits missing");
    const Date start = date_of(p->report_start_date_entry->date());
    const Date end = date_of(p->report_end_date_entry->date());
    // Expenses come from the transactions of accessible accounts, while the sales come from the
    // sale manager for the same days; the view joins the two.
    const double expenses = reports::expense_total(accessible_transactions(start, end));
    show(reports::profit_loss_view(sources_.sale_manager.get_between(start, end), start, end, expenses, money(),
                                   main_app.lang()));
}

void ReportManager::_generate_cash_flow_report() {
    const auto [start, end] = _get_report_date_range();
    if (!start || !end) return;
    show(reports::cash_flow_view(accessible_transactions(start->date, end->date), main_app.lang()));
}

void ReportManager::_generate_tax_report() {
    const auto [start, end] = _get_report_date_range();
    if (!start || !end) return;
    // The upper bound is the midnight after the last chosen day: for an end of 31 March it is 1
    // April 00:00, so an application created on 31 March at 17:30 lies below it. The view still
    // receives 31 March itself.
    const DateTime after_end = DateTime::at_midnight(end->date.add_days(1));
    show(reports::tax_view(sources_.tax_application_manager.get_created_between(*start, after_end), *start,
                           end->date));
}

void ReportManager::_generate_stock_report(const std::string& stock_type) {
    ToolsPage* p = page();
    const std::string chooser = p && p->report_depot_combo ? p->report_depot_combo->currentText().toStdString() : "";
    // Works on the chooser's text, so rebuild_depot_list must have run before; without a page or a
    // combo the text is empty.
    const std::optional<std::string> depot = reports::chosen_depot(chooser, main_app.lang());
    stock::StockManager& manager = host.services.stock_manager_of(stock::StockKind(stock_type));
    const reports::ReportView view = reports::stock_view(manager.get_all_in_depot(depot),
                                                         main_app._get_accessible_depots(), depot, money(),
                                                         main_app.lang());
    // Raised only around the table fill, the one part that runs the event loop. The view is
    // complete by then, so stock changes made during those turns do not alter the rows being
    // written. The flag must drop on an exception too, or every later refresh would be put off and
    // never run.
    filling_ = true;
    try {
        write_table(view, true);
    } catch (...) {
        filling_ = false;
        throw;
    }
    filling_ = false;
    write_cards(view);
}

void ReportManager::_generate_depot_summary_report() {
    std::vector<db::Record> rows;
    // Collects the records of all three stock kinds into one list, in this order, before the view
    // sums them up by depot.
    for (stock::StockManager* m : {&host.services.stock_manager, &host.services.scrap_stock_manager,
                                   &host.services.ziynet_stock_manager})
        for (db::Record& r : m->get_all_in_depot()) rows.push_back(std::move(r));
    show(reports::depot_summary_view(rows, main_app._get_accessible_depots(), money()));
}

void ReportManager::_generate_customer_statement_report() {
    ToolsPage* p = page();
    if (!p || !p->report_customer_combo) throw std::runtime_error("report person chooser missing");
    const std::string person = p->report_customer_combo->currentText().toStdString();
    // Without a person there is nothing to state: the rows of an earlier report are removed while
    // its columns and headers stay.
    if (person.empty()) {
        if (p->report_transactions_table) p->report_transactions_table->setRowCount(0);
        _hide_cards();
        return;
    }
    const auto [start, end] = _get_report_date_range();
    if (!start || !end) return;
    show(reports::statement_view(host.services.customer_history_manager.get_all_by_person(person), person, *start,
                                 end->date, display_event_type, main_app.lang()));
}

void ReportManager::_generate_service_report() {
    const auto [start, end] = _get_report_date_range();
    if (!start || !end) return;
    services::ServiceManager& services = host.services.service_manager;
    show(reports::service_view(services.jobs(), services.definitions(), start->date, end->date, money()));
}

// ---- export ----------------------------------------------------------------------

void ReportManager::_export_report(const std::string& export_type) {
    // The override cursor is a stack: every push here is popped once, so
    // the normal cursor is back whatever way the export ends.
    int pushed = 0;
    // Counts its own pushes so that restore pops just these and leaves an override cursor set
    // elsewhere alone. Calling restore again when the count is 0 does nothing.
    const auto wait = [&] {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        ++pushed;
    };
    const auto restore = [&] {
        while (pushed > 0) {
            QApplication::restoreOverrideCursor();
            --pushed;
        }
    };
    wait();
    try {
        ToolsPage* p = page();
        if (!p || !p->report_type_combo || !p->report_start_date_entry || !p->report_end_date_entry ||
            !p->report_transactions_table)
            throw std::runtime_error("report page not built");
        const std::string type = p->report_type_combo->currentText().toStdString();
        const std::string base = reports::proposed_report_name(type, p->report_start_date_entry->text().toStdString(),
                                                               p->report_end_date_entry->text().toStdString());
        QTableWidget* table = p->report_transactions_table;
        std::vector<std::string> headers;
        for (int c = 0; c < table->columnCount(); ++c) {
            const QTableWidgetItem* h = table->horizontalHeaderItem(c);
            // write_table labels as many columns as it creates, so a column without a header item
            // means the table was not filled by a report; the export stops with an error.
            if (!h) throw std::runtime_error("column " + std::to_string(c) + " has no header");
            headers.push_back(h->text().toStdString());
        }
        reports::ReportRows rows;
        for (int r = 0; r < table->rowCount(); ++r) {
            List cells;
            for (int c = 0; c < table->columnCount(); ++c) {
                const QTableWidgetItem* item = table->item(r, c);
                // A cell without an item becomes an empty text, which keeps the later cells of the
                // row under their headers.
                cells.emplace_back(item ? item->text().toStdString() : std::string());
            }
            rows.push_back(std::move(cells));
        }
        Map summary;
        // A card counts as shown when the report showed it, whether or not
        // the page is on screen at this moment.
        QFrame* cards[] = {p->card1, p->card2, p->card3};
        for (int i = 0; i < 3; ++i) {
            QFrame* card = cards[i];
            if (!card || card->isHidden()) continue;
            // The number follows the card's position, not a count of shown cards: with the second
            // card hidden the keys end in 1 and 3.
            summary.set("ÖZET " + std::to_string(i + 1),
                        card_label(card, "cardTitle")->text().toStdString() + ": " +
                            card_label(card, "cardValue")->text().toStdString());
        }
        // The page has been read; the normal cursor returns before the save dialog opens, and the
        // wait cursor comes back only for the writing itself.
        restore();

        const bool pdf = export_type == "pdf";
        if (!pdf && export_type != "excel") return;
        const std::string path = app_save_dialog().get_save_file_name(
            main_app.window(), main_app.lang()[pdf ? "export_pdf" : "export_excel"].to_text(),
            base + (pdf ? ".pdf" : ".xlsx"), pdf ? "PDF Files (*.pdf)" : "Excel Files (*.xlsx)");
        // An empty path means no file was chosen, so the export ends without a message.
        if (path.empty()) return;
        reports::ReportGenerator* writer = pdf ? main_app.pdf_report_writer() : main_app.excel_report_writer();
        if (!writer) throw std::runtime_error("no report writer");
        wait();
        writer->generate_report(type, headers, rows, summary, path);
    } catch (const std::exception& e) {
        config::logger().error(std::string("Rapor export hatası: ") + e.what());
        // Restored before the message box, which would otherwise appear under a wait cursor. The
        // call after the handler then finds nothing left to pop.
        restore();
        app_prompter().critical(main_app.window(), "Hata", std::string("Rapor oluşturulamadı: ") + e.what());
    }
    restore();
}

}  // namespace varnek::ui
