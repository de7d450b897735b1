// The search page (a term, the results with a jump button each, the
// barcode query) and the calculator page (a read-only display over twenty
// keys). The searching and the arithmetic are the tools controller's.

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "ui/main_window/interface_builder.h"
#include "ui/tools/tool_pages.h"
#include "ui/tools/utility_manager.h"

namespace varnek::ui {

namespace {

// Display never longer than this.
constexpr int CALC_DISPLAY_MAX = 20;

// A key of the calculator: its text is both the label and the value sent to the controller,
// followed by its place in the grid. object_name is null for keys that need no name of their own.
struct CalcKey {
    const char* text;
    int row, col, row_span, col_span;
    const char* object_name;
};

// Twenty keys fill a grid of six rows and four columns. "0" spans columns 0 and 1, which is why
// "." starts at column 2, and "=" takes the whole last row. A new key needs a free cell, as the
// grid does not stop two keys from overlapping.
const CalcKey CALC_KEYS[] = {
    {"C", 0, 0, 1, 1, "dangerButton"}, {"<-", 0, 1, 1, 1, nullptr}, {"(", 0, 2, 1, 1, nullptr},
    {")", 0, 3, 1, 1, nullptr},        {"7", 1, 0, 1, 1, nullptr},  {"8", 1, 1, 1, 1, nullptr},
    {"9", 1, 2, 1, 1, nullptr},        {"/", 1, 3, 1, 1, nullptr},  {"4", 2, 0, 1, 1, nullptr},
    {"5", 2, 1, 1, 1, nullptr},        {"6", 2, 2, 1, 1, nullptr},  {"*", 2, 3, 1, 1, nullptr},
    {"1", 3, 0, 1, 1, nullptr},        {"2", 3, 1, 1, 1, nullptr},  {"3", 3, 2, 1, 1, nullptr},
    {"-", 3, 3, 1, 1, nullptr},        {"0", 4, 0, 1, 2, nullptr},  {".", 4, 2, 1, 1, nullptr},
    {"+", 4, 3, 1, 1, nullptr},        {"=", 5, 0, 1, 4, "primaryButton"}};

}  // namespace

// Lays out the search row over the result table and stores the input and the table in the
// ToolsPage, where _perform_search looks for them.
QWidget* InterfaceBuilder::create_search_tab() {
    VaridorAzazuZav& w = main_app;
    ToolsPage* tools = w.page_set.tools;
    const auto& lang = w.lang();
    const auto text = [&](const char* key) { return qs(lang[key].to_text()); };
    // One guarded call serves both the Enter key and the button. The controller is tested at the
    // time of the call and not here, so the page can be built before it exists.
    const auto search = run_guarded(w, "utility_manager._perform_search", [&w] {
        if (w.utility_manager) w.utility_manager->_perform_search();
    });

    auto* page = new QWidget();
    auto* layout = new QVBoxLayout(page);
    auto* search_group = new QGroupBox(text("search"));
    auto* row = new QHBoxLayout(search_group);
    auto* input = new QLineEdit();
    input->setPlaceholderText(text("quick_search"));
    tools->search_input = input;
    QObject::connect(input, &QLineEdit::returnPressed, page, search);
    auto* search_button = new QPushButton(w._get_icon("SP_FileDialogContentsView"), text("search"));
    // Lets Enter press the button while it has the focus, not only the space bar.
    search_button->setAutoDefault(true);
    QObject::connect(search_button, &QPushButton::clicked, page, search);
    auto* barcode_button = new QPushButton(w._get_icon("SP_FileDialogInfoView"), "Barkod Sorgula");
    QObject::connect(barcode_button, &QPushButton::clicked, page, run_handler(w, Step::open_barcode_query_dialog));
    row->addWidget(input);
    row->addWidget(search_button);
    row->addWidget(barcode_button);
    layout->addWidget(search_group);

    auto* results_group = new QGroupBox(text("results"));
    auto* results_layout = new QVBoxLayout(results_group);
    // The four columns must agree with _add_search_result, which writes type, name and details to
    // 0, 1 and 2 and the go button to 3, hence the empty last heading.
    auto* table = new QTableWidget(0, 4);
    table->setHorizontalHeaderLabels({text("product_type"), text("product_name_type"), text("details"), ""});
    QHeaderView* header = table->horizontalHeader();
    // Resize modes are set per section, so the columns must exist first. Type and button are as
    // wide as their contents; name and details share the rest.
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    header->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    tools->search_results_table = table;
    results_layout->addWidget(table);
    layout->addWidget(results_group);

    // Qt wants the widgets of a tab order in the same window, so this waits until the layouts have
    // given them a common parent. The barcode button no longer comes between the search button and
    // the table.
    QWidget::setTabOrder(input, search_button);
    QWidget::setTabOrder(search_button, table);
    return page;
}

// Builds the display and the keys; a key press changes nothing here but goes to the controller,
// which finds the display through the ToolsPage.
QWidget* InterfaceBuilder::create_calculator_tab() {
    VaridorAzazuZav& w = main_app;
    ToolsPage* tools = w.page_set.tools;

    auto* page = new QWidget();
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();

    auto* display = new QLineEdit();
    // Blocks typing only; code can still set the text.
    display->setReadOnly(true);
    display->setAlignment(Qt::AlignRight);
    display->setMaxLength(CALC_DISPLAY_MAX);
    QFont font = display->font();
    font.setPointSize(22);
    font.setBold(true);
    display->setFont(font);
    display->setMinimumHeight(60);
    display->setObjectName("calc_display");
    tools->calc_display = display;

    auto* grid = new QGridLayout();
    for (const CalcKey& key : CALC_KEYS) {
        auto* b = new QPushButton(key.text);
        // A push button keeps a fixed height by default, so without this the keys would not grow
        // with their cells.
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        b->setMinimumHeight(50);
        if (key.object_name) b->setObjectName(key.object_name);
        // The text is copied into the closure, so each button sends its own key, such as "7" or
        // "<-". Changing a label therefore changes what the controller receives.
        const std::string pressed = key.text;
        QObject::connect(b, &QPushButton::clicked, page,
                         run_guarded(w, "utility_manager._on_calc_button_click", [&w, pressed] {
                             if (w.utility_manager) w.utility_manager->_on_calc_button_click(pressed);
                         }));
        grid->addWidget(b, key.row, key.col, key.row_span, key.col_span);
    }

    auto* block = new QWidget();
    auto* block_layout = new QVBoxLayout(block);
    block_layout->addWidget(display);
    block_layout->addLayout(grid);
    // The size limit keeps the keys from spreading over a large window; the alignment centres the
    // block across the page and the stretches above and below centre it in height.
    block->setMaximumSize(450, 500);
    layout->addWidget(block, 0, Qt::AlignCenter);
    layout->addStretch();
    return page;
}

}  // namespace varnek::ui
