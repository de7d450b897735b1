// The zakat page: the shop's own zakat from a nisab start date, and a quick
// calculation for a walk-in customer from the assets and debts declared.
// The calculations are the window's zakat handlers; the builder owns only
// the one-year button and the summary card.

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "core/config/constants.h"
#include "core/db/settings_manager.h"
#include "core/text.h"
#include "ui/main_window/interface_builder.h"
#include "ui/reports/report_manager.h"
#include "ui/tools/tool_pages.h"

namespace varnek::ui {

namespace {

// One day more than the 354 after which the calculator counts the zakat
// year as complete.
constexpr int ZAKAT_YEAR_DAYS = 355;
// Upper bound of the debt field. QDoubleSpinBox stops at 99.99 unless it is given a range, so a
// larger debt could not be typed without it.
constexpr double MAX_AMOUNT = 999999999.0;

}  // namespace

// Takes the theme's primary colour at the moment the card is built, with black passed as the
// fallback.
QFrame* InterfaceBuilder::create_summary_card() {
    return make_summary_card(active_theme_colour(main_app, "primary", "#000000"));
}

// Builds a sub-page only for a permission the user holds, so a user with neither gets an empty tab
// set. A page that is not built leaves its widget pointers in ToolsPage unset by this call, and
// code that reads them has to allow for that. The set is made without a parent; the caller takes
// it over by placing it in a layout or a parent widget.
QTabWidget* InterfaceBuilder::create_zakat_tab() {
    auto* set = new QTabWidget();
    const auto& lang = main_app.lang();
    if (main_app.has_permission("perm_zakat"))
        set->addTab(_create_store_zakat_ui(), qs(lang.text("store_calculation", "Store Calculation")));
    if (main_app.has_permission("perm_zakat_guest"))
        set->addTab(_create_guest_zakat_ui(), qs(lang.text("quick_calc_guest", "Quick Calculate for Customer")));
    return set;
}

// Builds the shop's page and stores in ToolsPage the widgets that are needed after the build: the
// start date, the four cards and the table. page_set.tools is dereferenced without a check, so it
// has to be set before this runs.
QWidget* InterfaceBuilder::_create_store_zakat_ui() {
    VaridorAzazuZav& w = main_app;
    ToolsPage* tools = w.page_set.tools;
    const auto& lang = w.lang();
    // Captures lang by reference and is meant for use during the build; a slot that runs later
    // must not hold it.
    const auto text_or = [&](const char* key, const char* fallback) { return qs(lang.text(key, fallback)); };
    // Escaped because it goes into a rich text label below. The table header shows plain text and
    // therefore takes the currency unescaped.
    const QString currency = qs(w.display_currency()).toHtmlEscaped();

    auto* page = new QWidget();
    auto* layout = new QVBoxLayout(page);

    auto* info = new QFrame();
    info->setStyleSheet("background-color: #E8F5E9; border: 1px solid #4CAF50; border-radius: 5px;");
    auto* info_layout = new QVBoxLayout(info);
    // The 85 g nisab and the currency are part of the label's text. The nisab is a literal here,
    // so a different threshold in the calculation has to be repeated in this sentence by hand.
    auto* info_label = new QLabel(
        QString::fromUtf8("Bu ekran, <b>Has (Saf) Ağırlık</b> üzerinden hesaplama yapar. Ziynetler gramaja, diğer "
                          "ürünler milyeme göre dönüştürülür.") +
        "<br>" + QString::fromUtf8("Para Birimi: <b>") + currency + QString::fromUtf8("</b> | Nisap: 85gr Has Altın"));
    info_label->setTextFormat(Qt::RichText);
    info_label->setStyleSheet("color: #2E7D32; font-weight: bold;");
    info_layout->addWidget(info_label);
    layout->addWidget(info);

    auto* settings = new QGroupBox(QString::fromUtf8("Mağaza Zekât Ayarları"));
    auto* row = new QHBoxLayout(settings);
    row->addWidget(new QLabel(text_or("nisab_start_date_bold", "<b>Nisab Start Date:</b>")));
    auto* start = new QDateEdit();
    start->setCalendarPopup(true);
    start->setDisplayFormat("dd.MM.yyyy");
    // A stored date that does not read opens on today, as no setting does:
    // the editor's own first day would count the zakat year complete.
    const std::string stored = text::strip(w.settings_manager->get_setting("zakat_nisap_date", "").to_text());
    // Has to use the format the setting is stored in, the same as the display format above.
    // "01.03.2024" reads as 1 March 2024, while "2024-03-01" or "31.02.2024" gives an invalid date
    // and the editor opens on today.
    const QDate read = QDate::fromString(qs(stored), "dd.MM.yyyy");
    start->setDate(read.isValid() ? read : today());
    tools->zakat_start_date = start;
    row->addWidget(start);
    auto* one_year = new QPushButton(text_or("1_year_nisab", "1 Year in Nisab"));
    // The page is the context object, so the connection ends when the page is destroyed. The
    // lambda holds the builder itself, which must live as long as the page can be clicked.
    QObject::connect(one_year, &QPushButton::clicked, page, [this] { _set_zakat_date_last_year(); });
    row->addWidget(one_year);
    auto* calculate = new QPushButton(text_or("calculate", "Calculate"));
    calculate->setObjectName("primaryButton");
    QObject::connect(calculate, &QPushButton::clicked, page, run_handler(w, Step::calculate_zakat));
    row->addWidget(calculate);
    layout->addWidget(settings);

    auto* cards = new QHBoxLayout();
    tools->lbl_zakat_assets = create_summary_card();
    tools->lbl_zakat_debts = create_summary_card();
    tools->lbl_zakat_net = create_summary_card();
    tools->lbl_zakat_result = create_summary_card();
    for (QFrame* card : {tools->lbl_zakat_assets.data(), tools->lbl_zakat_debts.data(), tools->lbl_zakat_net.data(),
                         tools->lbl_zakat_result.data()})
        cards->addWidget(card);
    layout->addLayout(cards);

    // Starts with no rows. Cells are addressed by column number, so moving a caption also means
    // moving the values that are written under it.
    auto* table = new QTableWidget(0, 6);
    table->setHorizontalHeaderLabels({text_or("group", "Group"), text_or("asset_name", "Asset Name"),
                                      text_or("karat_detail", "Karat/Detail"), text_or("gross_amount", "Gross Amount"),
                                      text_or("pure_gram", "Pure Gram"),
                                      text_or("value", "Value") + " (" + qs(w.display_currency()) + ")"});
    QHeaderView* header = table->horizontalHeader();
    // The call without a column sets the mode of the whole header, so it has to come first; the
    // other way round it would undo the content width of column 0.
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tools->zakat_table = table;
    layout->addWidget(table);
    return page;
}

// Builds the customer's page in an order that matters: the row list is cleared and the rows'
// layout stored before the step that adds the first asset row is run near the end.
QWidget* InterfaceBuilder::_create_guest_zakat_ui() {
    VaridorAzazuZav& w = main_app;
    ToolsPage* tools = w.page_set.tools;
    const auto& lang = w.lang();
    const auto text_or = [&](const char* key, const char* fallback) { return qs(lang.text(key, fallback)); };

    auto* page = new QWidget();
    auto* layout = new QVBoxLayout(page);

    auto* declaration = new QGroupBox(text_or("guest_asset_decl", "Customer Asset Declaration"));
    auto* form = new QFormLayout(declaration);
    // Forgets rows recorded by an earlier build of the page, so the list starts as empty as the
    // new layout.
    tools->guest_asset_rows.clear();

    auto* items = new QWidget();
    auto* items_layout = new QVBoxLayout(items);
    items_layout->setContentsMargins(0, 0, 0, 0);
    items_layout->setSpacing(6);
    auto* header = new QHBoxLayout();
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    const QString header_style =
        qs("font-weight: 600; color: " + active_theme_colour(w, "text_dark", "#111111") + ";");
    // The numbers are stretch factors. Of seven parts the three captions get two each and the
    // blank column one, roughly 200, 200, 200 and 100 in a row of 700 pixels. An asset row lines
    // up with the captions only if it divides its width the same way.
    const std::pair<QString, int> columns[] = {{text_or("type", "Type"), 2},
                                               {text_or("karat_currency", "Karat / Currency"), 2},
                                               {text_or("quantity_amount", "Quantity/Amount"), 2},
                                               {QString(), 1}};
    for (const auto& [caption, stretch] : columns) {
        auto* label = new QLabel(caption);
        if (!caption.isEmpty()) label->setStyleSheet(header_style);
        header->addWidget(label, stretch);
    }
    items_layout->addLayout(header);
    // A layout of its own between the header and the button, so a row appended to it later still
    // lands above "Add Item".
    auto* rows = new QVBoxLayout();
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    tools->guest_asset_rows_layout = rows;
    items_layout->addLayout(rows);
    auto* add_item = new QPushButton(text_or("add_item", "Add Item"));
    QObject::connect(add_item, &QPushButton::clicked, page, run_handler(w, Step::add_guest_asset_row));
    items_layout->addWidget(add_item, 0, Qt::AlignRight);
    form->addRow(text_or("asset_items_colon", "Asset Items:"), items);

    auto* debts = new QHBoxLayout();
    auto* debt = new QDoubleSpinBox();
    debt->setRange(0, MAX_AMOUNT);
    debt->setButtonSymbols(QAbstractSpinBox::NoButtons);
    tools->guest_debt_spin = debt;
    auto* debt_currency = new QComboBox();
    for (const std::string& code : config::SUPPORTED_CURRENCIES()) debt_currency->addItem(qs(code));
    // findText gives -1 when the display currency is not among the supported ones; the box then
    // stays on its first entry.
    const int current = debt_currency->findText(qs(w.display_currency()));
    if (current >= 0) debt_currency->setCurrentIndex(current);
    tools->guest_debt_currency = debt_currency;
    debts->addWidget(debt);
    debts->addWidget(debt_currency);
    form->addRow(text_or("deductible_debts_colon", "Deductible Debts:"), debts);

    auto* calculate = new QPushButton(text_or("calculate_upper", "CALCULATE"));
    calculate->setObjectName("primaryButton");
    calculate->setMinimumHeight(40);
    QObject::connect(calculate, &QPushButton::clicked, page, run_handler(w, Step::calculate_guest_zakat));
    form->addRow(calculate);

    layout->addWidget(declaration);
    // The page opens with one empty asset row.
    w._safe_ui_call(Step::add_guest_asset_row);

    // Made after the first asset row has been added, so guest_result_label does not yet point to
    // this page's label when that step runs for the first time.
    auto* result = new QGroupBox(text_or("calculation_result", "Calculation Result"));
    auto* result_layout = new QVBoxLayout(result);
    auto* result_label = new QLabel(text_or("enter_values_press_calc", "Please enter values and press 'Calculate'."));
    result_label->setAlignment(Qt::AlignCenter);
    result_label->setStyleSheet("font-size: 14px; padding: 10px;");
    tools->guest_result_label = result_label;
    result_layout->addWidget(result_label);
    // {curr} is filled in after the lookup, so a translation has to keep the placeholder exactly
    // as spelled or the currency is missing from it. With USD the text reads "<b>USD</b>"; the
    // code is escaped because the label shows the sentence as rich text.
    const QString disclaimer =
        text_or("zakat_disclaimer",
                "This calculation is based on the customer declaration and instant exchange rate in <b>{curr}</b>. "
                "It is not recorded.")
            .replace("{curr}", qs(w.display_currency()).toHtmlEscaped());
    auto* note = new QLabel(QString::fromUtf8("⚠️ ") + disclaimer);
    note->setStyleSheet("color: gray; font-style: italic;");
    result_layout->addWidget(note, 0, Qt::AlignRight);
    layout->addWidget(result);
    layout->addStretch();
    return page;
}

// Moves the editor's date 355 days back from today, for example from 31.12.2025 to 10.01.2025. It
// neither stores the date nor starts a calculation.
void InterfaceBuilder::_set_zakat_date_last_year() {
    // Does nothing when there is no tools page or the shop's page has not been built.
    if (QDateEdit* start = main_app.page_set.tools ? main_app.page_set.tools->zakat_start_date.data() : nullptr)
        start->setDate(today().addDays(-ZAKAT_YEAR_DAYS));
}

}  // namespace varnek::ui
