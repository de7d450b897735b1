// The report page of the tools category: the report choice, the customer,
// depot and date filters, three summary cards over the results table and
// the exports. Every control hands its work to the report controller's
// handlers; the page holds no report logic.

#include <QCompleter>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "modules/crm/person_manager.h"
#include "ui/main_window/interface_builder.h"
#include "ui/tools/tool_pages.h"

namespace varnek::ui {

namespace {

// Makes a date field with a calendar popup. The format changes the shown text only; code reads the
// value as a QDate. The field has no parent until a layout of the page takes it in.
QDateEdit* date_entry(const QDate& date) {
    auto* edit = new QDateEdit(date);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat("dd.MM.yyyy");
    return edit;
}

}  // namespace

// Builds the page from top to bottom and leaves in the ToolsPage each widget that is needed later,
// since the handlers run long after the local variables are gone. The returned page has no parent,
// so the caller must take it over; its children are owned through the layouts.
QWidget* InterfaceBuilder::create_report_tab() {
    VaridorAzazuZav& w = main_app;
    ToolsPage* tools = w.page_set.tools;
    const auto& lang = w.lang();
    // Keys without a default show the language file's text (or the key).
    const auto text = [&](const char* key) { return qs(lang[key].to_text()); };
    const auto text_or = [&](const char* key, const char* fallback) { return qs(lang.text(key, fallback)); };

    auto* page = new QWidget();
    auto* layout = new QVBoxLayout(page);

    auto* filter_group = new QGroupBox(text("filter_report"));
    auto* filter_layout = new QHBoxLayout(filter_group);

    // This layout has no parent yet; its widgets get theirs when addLayout puts it into
    // filter_layout further down.
    auto* left = new QVBoxLayout();
    auto* type_label = new QLabel(text_or("report_type_bold", "<b>Report Type:</b>"));
    // The label text carries markup such as <b>, so the format is fixed and not left to Qt's
    // detection.
    type_label->setTextFormat(Qt::RichText);
    left->addWidget(type_label);

    auto* type_combo = new QComboBox();
    // The headings between dashes are ordinary entries that can be chosen and that take up an
    // index: the first heading is 0, profit and loss 1, the customer statement 8 and the tax
    // report 12. An entry put in the middle shifts the index of all those after it.
    type_combo->addItems({text_or("rep_fin_reports", "--- FINANCIAL REPORTS ---"), text("profit_loss_report"),
                          text("cash_flow_report"), text_or("rep_stock_reports", "--- STOCK REPORTS ---"),
                          text("product_stock_report"), text("scrap_stock_report"), text("ziynet_stock_report"),
                          text_or("rep_cust_reports", "--- CUSTOMER REPORTS ---"), text("customer_statement_report"),
                          text_or("rep_service_reports", "--- SERVICE REPORTS ---"),
                          text_or("rep_gen_service", "General Service Report"), QString::fromUtf8("--- DİĞER ---"),
                          text_or("rep_tax_report", "Tax Report")});
    tools->report_type_combo = type_combo;
    left->addWidget(type_combo);

    auto* customer_combo = new QComboBox();
    // Has to come before setCompleter, because a combo box that is not editable has no line edit
    // to hold a completer.
    customer_combo->setEditable(true);
    QStringList names;
    for (const std::string& name : w.services().person_manager.get_person_names()) names << qs(name);
    customer_combo->addItems(names);
    auto* completer = new QCompleter(names, customer_combo);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    // Finds the typed text anywhere in a name, so a surname is enough: "veli" offers "Ali Veli".
    completer->setFilterMode(Qt::MatchContains);
    customer_combo->setCompleter(completer);
    // An explicit hide() outlasts the showing of the parent, so the box stays hidden when the page
    // appears until code shows it. The depot box below starts the same way.
    customer_combo->hide();
    tools->report_customer_combo = customer_combo;
    left->addWidget(customer_combo);

    // The depots this user may use, as the window's depot refresh lists
    // them; the report controller keeps the same scope.
    auto* depot_combo = new QComboBox();
    // The entry for all depots is always index 0, so the depots themselves begin at index 1.
    depot_combo->addItem(text_or("show_all", "Tümünü Göster"));
    for (const std::string& depot : w._get_accessible_depots()) depot_combo->addItem(qs(depot));
    depot_combo->hide();
    tools->report_depot_combo = depot_combo;
    left->addWidget(depot_combo);

    // Connected once filled, so building the page runs no report.
    QObject::connect(type_combo, &QComboBox::currentIndexChanged, page, run_handler(w, Step::report_type_changed));
    // A new customer or depot runs the same step as the filter button, while a new report type has
    // a step of its own.
    QObject::connect(customer_combo, &QComboBox::currentIndexChanged, page,
                     run_handler(w, Step::report_filter_report));
    QObject::connect(depot_combo, &QComboBox::currentIndexChanged, page, run_handler(w, Step::report_filter_report));

    // The date fields and quick buttons share one container, so the whole block can be shown or
    // hidden through a single pointer.
    auto* dates = new QWidget();
    auto* dates_layout = new QVBoxLayout(dates);
    dates_layout->setContentsMargins(0, 0, 0, 0);
    auto* range = new QHBoxLayout();
    const QDate today = QDate::currentDate();
    // The range starts as the current month up to today: opened on 17 March, it reads 01.03 to
    // 17.03.
    tools->report_start_date_entry = date_entry(QDate(today.year(), today.month(), 1));
    tools->report_end_date_entry = date_entry(today);
    range->addWidget(new QLabel(text("start_date")));
    range->addWidget(tools->report_start_date_entry);
    range->addWidget(new QLabel(text("end_date")));
    range->addWidget(tools->report_end_date_entry);
    dates_layout->addLayout(range);
    auto* quick = new QHBoxLayout();
    const std::pair<QString, Step> quick_buttons[] = {{text_or("today", "Today"), Step::report_today},
                                                      {text_or("this_month", "This Month"), Step::report_this_month},
                                                      {text_or("this_year", "This Year"), Step::report_this_year}};
    // run_handler copies the step into its closure, so the local array may go once the buttons are
    // made.
    for (const auto& [label, step] : quick_buttons) {
        auto* b = new QPushButton(label);
        b->setMinimumHeight(40);
        QObject::connect(b, &QPushButton::clicked, page, run_handler(w, step));
        quick->addWidget(b);
    }
    dates_layout->addLayout(quick);
    tools->report_date_filter_widget = dates;

    auto* right = new QVBoxLayout();
    auto* filter_button = new QPushButton(w._get_icon("SP_BrowserReload"), text("filter"));
    filter_button->setObjectName("primaryButton");
    filter_button->setFixedHeight(35);
    QObject::connect(filter_button, &QPushButton::clicked, page, run_handler(w, Step::report_filter_report));
    right->addWidget(filter_button);
    auto* exports = new QHBoxLayout();
    // Both buttons run the same export step and differ only in the argument, "pdf" or "excel". The
    // label is chosen through std::string because == on two char pointers would compare addresses
    // and not text.
    for (const char* kind : {"pdf", "excel"}) {
        auto* b = new QPushButton(std::string(kind) == "pdf" ? "PDF" : "Excel");
        QObject::connect(b, &QPushButton::clicked, page, run_handler(w, Step::report_export, List{kind}));
        exports->addWidget(b);
    }
    right->addLayout(exports);

    // The stretch factors 1, 2 and 1 give the dates about half of the width.
    filter_layout->addLayout(left, 1);
    filter_layout->addWidget(dates, 2);
    filter_layout->addLayout(right, 1);
    layout->addWidget(filter_group);

    auto* results = new QGroupBox(text("report_results"));
    tools->report_results_group = results;
    auto* results_layout = new QVBoxLayout(results);
    auto* summary = new QWidget();
    auto* summary_layout = new QHBoxLayout(summary);
    summary_layout->setSpacing(20);
    tools->card1 = create_summary_card();
    tools->card2 = create_summary_card();
    tools->card3 = create_summary_card();
    // data() yields plain pointers, which lets the braced list have the single element type
    // QFrame*.
    for (QFrame* card : {tools->card1.data(), tools->card2.data(), tools->card3.data()}) summary_layout->addWidget(card);
    // Takes up the spare width, so the cards stay together on the left.
    summary_layout->addStretch();
    tools->report_summary_widget = summary;
    results_layout->addWidget(summary);
    // Starts with no rows and no columns; whoever fills it sets both, since each report can have
    // its own columns.
    auto* table = new QTableWidget();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    tools->report_transactions_table = table;
    results_layout->addWidget(table);
    layout->addWidget(results);
    return page;
}

}  // namespace varnek::ui
