/*
 * Builds the money pages as Qt widget trees and records their controls in the window's
 * FinancePage, where handlers look them up later. The twin pages share a builder each, steered by
 * a struct of text keys and member pointers; the other pages are written out. The FinancePage must
 * exist before a builder runs. A control reaches its handler in one of three ways: through a
 * controller taken when the page is built, through one looked up at the click, or through a window
 * step. Wiring comes before the first button states are set, and the focus chain comes near the
 * end.
 */
#include "ui/finance/money_pages.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>
#include <string>

#include "core/config/app_config.h"
#include "ui/finance/finance_manager.h"
#include "ui/finance/lang_text.h"
#include "ui/finance/page_parts.h"
#include "ui/host/page_set.h"
#include "ui/host/screen_host.h"

namespace varnek::finance {

using parts::label;
using parts::text;
using ui::FinancePage;

namespace {

// Each builder calls this first, so a missing money page throws before a widget has been created.
// The reference is then used to store the controls of the page.
FinancePage& money_page(ui::Shell& app) {
    FinancePage* page = app.pages().finance;
    if (!page) throw std::logic_error("the money page is not built");
    return *page;
}

// The controller the buttons of a page call; a window without one leaves
// them unconnected, which the log says once per page.
FinanceManager* controller_for(ui::Shell& app, const char* page_name) {
    // A null result is handed on as it is: connect_to skips the wiring for it, and the page is
    // still built and shown.
    FinanceManager* fm = app.finance_manager();
    if (!fm) config::logger().warning(std::string("No money controller for the ") + page_name + " page.");
    return fm;
}

// Connects a control's signal to a controller method, guarded.
template <typename Sender, typename Signal>
void connect_to(ui::Shell& app, Sender* sender, Signal signal, FinanceManager* fm, void (FinanceManager::*slot)(),
                const char* what) {
    // Checked once, while the page is built. A control left unconnected here stays visible and
    // does nothing.
    if (!fm) return;
    // The lambda takes no arguments, so signals with different ones fit, such as the index of a
    // combo box or the checked flag of a button. The sender is also the context, which ends the
    // connection together with the control. The app, fm and what are kept as a reference and plain
    // pointers: they must outlive the control, so pass a string literal for what.
    QObject::connect(sender, signal, sender, [&app, fm, slot, what] { guarded(app, what, [&] { (fm->*slot)(); }); });
}

// The column count follows the headers and the table starts without rows. With the edit triggers
// off, a user cannot type into a cell, so changes have to go through the handlers.
QTableWidget* table_with_headers(const QStringList& headers) {
    auto* table = new QTableWidget(0, static_cast<int>(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return table;
}

// One daily entry page: the income or the expense twin.
struct DailyTwin {
    // The first two texts are language keys, shown as the group title and the label of the account
    // row.
    const char* group_key;
    const char* account_label_key;
    // Not a language key: it goes unchanged to _add_daily_transaction, so translating it would
    // change what the controller receives.
    const char* transaction_type;
    // Pointers to members let one builder write into the income or the expense slots. Each slot is
    // a QPointer, which turns null by itself when its widget is deleted.
    QPointer<QLineEdit> FinancePage::*amount;
    QPointer<QComboBox> FinancePage::*currency;
    QPointer<QLineEdit> FinancePage::*description;
    QPointer<QComboBox> FinancePage::*account;
};

// Builds a form of amount, currency, description and account with a save button below. The account
// list is created empty here, and the currency starts at the display currency if that is a
// supported one.
QWidget* daily_entry_page(ui::Shell& app, const DailyTwin& twin) {
    FinancePage& store = money_page(app);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(text(app, twin.group_key));
    auto* form = new QFormLayout(group);

    QLineEdit* amount = parts::amount_entry();
    QComboBox* currency = parts::currency_combo(app.display_currency());
    auto* description = new QLineEdit;
    auto* account = new QComboBox;
    // The twin picks the slot: for the income page this line sets daily_income_amount. Building
    // the page again overwrites the slots, so they point at the newest widgets.
    store.*twin.amount = amount;
    store.*twin.currency = currency;
    store.*twin.description = description;
    store.*twin.account = account;

    form->addRow(label(app, "amount"), parts::side_by_side(amount, currency));
    form->addRow(label(app, "description"), description);
    form->addRow(label(app, twin.account_label_key), account);

    QPushButton* save = parts::button(app, "SP_DialogSaveButton", "save", "primaryButton", true);
    // The controller is the window's at the moment of the click.
    const std::string type = twin.transaction_type;
    // Captures its own copy of the type and nothing of the twin, which is a temporary that ends
    // with the builder's call. Without a controller at that moment the click does nothing.
    QObject::connect(save, &QPushButton::clicked, save, [&app, type] {
        if (FinanceManager* fm = app.finance_manager()) fm->_add_daily_transaction(type);
    });
    form->addRow(save);

    layout->addWidget(group);
    layout->addStretch();
    // Runs after the rows are in the group: Qt can only order widgets that belong to the same
    // window, and a widget without a parent is a window of its own.
    parts::tab_chain({amount, currency, description, account, save});
    return page;
}

// The cash page and the card page differ in names only.
struct AccountTwin {
    // Used only in the log warning about a missing controller; it is never shown on the page.
    const char* kind;
    // Language keys: the first titles the account group, the next three name its buttons, and the
    // last two title the movements and the summary group.
    const char* select_key;
    const char* add_key;
    const char* edit_key;
    const char* delete_key;
    const char* movements_key;
    const char* summary_key;
    // The slots that account_page fills. The buttons are stored as plain QWidget, so code that
    // reads them there can enable or hide them but needs a cast for anything of a button.
    QPointer<QComboBox> FinancePage::*selector;
    QPointer<QWidget> FinancePage::*edit_account;
    QPointer<QWidget> FinancePage::*delete_account;
    QPointer<QTableWidget> FinancePage::*table;
    QPointer<QWidget> FinancePage::*edit_movement;
    QPointer<QWidget> FinancePage::*delete_movement;
    // The summary is the widget that gets replaced; summary_box is the group around it, which
    // stays and whose layout receives the replacement.
    QPointer<QWidget> FinancePage::*summary;
    QPointer<QWidget> FinancePage::*summary_box;
    // The controller methods behind the controls. They all have the same type, so two of them
    // swapped in an initializer still compile and put the wrong action on a button.
    void (FinanceManager::*show_movements)();
    // Runs on each change of the selected account, and once more at the end of the build to set
    // the first state.
    void (FinanceManager::*account_button_states)();
    void (FinanceManager::*add)();
    void (FinanceManager::*rename)();
    void (FinanceManager::*remove)();
    void (FinanceManager::*edit_one)();
    void (FinanceManager::*delete_some)();
};

// Stacks three groups: the account selector with its buttons, the table of movements with its own
// buttons, and the summary. The twin is needed only during the build, because connect_to copies
// the method pointers out of it.
QWidget* account_page(ui::Shell& app, const AccountTwin& twin) {
    FinancePage& store = money_page(app);
    FinanceManager* fm = controller_for(app, twin.kind);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* account_group = new QGroupBox(text(app, twin.select_key));
    auto* account_row = new QHBoxLayout(account_group);
    auto* selector = new QComboBox;
    // Qt calls the slots of one signal in the order of connection, so the movements are refreshed
    // before the account buttons. The selector is still empty here; adding its first entry later
    // moves the index from -1 to 0 and so triggers both, unless signals are blocked.
    connect_to(app, selector, &QComboBox::currentIndexChanged, fm, twin.show_movements, "Account movements");
    connect_to(app, selector, &QComboBox::currentIndexChanged, fm, twin.account_button_states, "Account buttons");
    QPushButton* add = parts::button(app, "SP_DialogApplyButton", twin.add_key);
    connect_to(app, add, &QPushButton::clicked, fm, twin.add, "Add account");
    // The empty icon name gives a button with text only.
    QPushButton* rename = parts::button(app, "", twin.edit_key);
    connect_to(app, rename, &QPushButton::clicked, fm, twin.rename, "Edit account");
    QPushButton* remove = parts::button(app, "SP_TrashIcon", twin.delete_key, "dangerButton");
    connect_to(app, remove, &QPushButton::clicked, fm, twin.remove, "Delete account");
    // The stretch of 1 gives the spare width to the selector, while the buttons keep their own
    // size.
    account_row->addWidget(selector, 1);
    account_row->addWidget(add);
    account_row->addWidget(rename);
    account_row->addWidget(remove);
    layout->addWidget(account_group);

    auto* movements_group = new QGroupBox(text(app, twin.movements_key));
    auto* movements = new QVBoxLayout(movements_group);
    // Five columns, the first without a title. The section sizes set below depend on this count
    // and order.
    QTableWidget* table = table_with_headers(
        {"", text(app, "date"), text(app, "transaction_type"), text(app, "amount"), text(app, "description")});
    QHeaderView* header = table->horizontalHeader();
    // Columns 1 to 4 share the remaining width. The bound 5 is the number of headers above, so a
    // new column needs both changed.
    for (int col = 1; col < 5; ++col) header->setSectionResizeMode(col, QHeaderView::Stretch);
    // Fixed stops the user from dragging column 0, but resizeSection can still set its width in
    // code.
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->resizeSection(0, 30);

    QPushButton* edit_movement = parts::button(app, "SP_DialogResetButton", "edit");
    connect_to(app, edit_movement, &QPushButton::clicked, fm, twin.edit_one, "Edit movement");
    QPushButton* delete_movement = parts::button(app, "SP_TrashIcon", "delete", "dangerButton");
    connect_to(app, delete_movement, &QPushButton::clicked, fm, twin.delete_some, "Delete movements");
    // Goes to the window and not to the controller, so these two buttons follow the selection even
    // when no controller exists. The captured buttons and the table end up as children of the same
    // group, and the table as context ends the connection when it is deleted.
    QObject::connect(table, &QTableWidget::itemSelectionChanged, table, [&app, edit_movement, delete_movement, table] {
        app._update_transaction_button_states(edit_movement, delete_movement, table);
    });
    auto* movement_buttons = new QHBoxLayout;
    movement_buttons->addWidget(edit_movement);
    movement_buttons->addWidget(delete_movement);
    movement_buttons->addStretch();
    movements->addWidget(table);
    movements->addLayout(movement_buttons);
    layout->addWidget(movements_group);
    // A new table has not sent a selection change yet, so the first state is set by hand;
    // otherwise both buttons would stay enabled, as Qt creates them, until a row is selected.
    app._update_transaction_button_states(edit_movement, delete_movement, table);

    // The controller swaps the summary widget inside this group's layout
    // on every refresh.
    auto* summary_group = new QGroupBox(text(app, twin.summary_key));
    auto* summary_layout = new QVBoxLayout(summary_group);
    auto* summary = new QWidget;
    summary_layout->addWidget(summary);
    layout->addWidget(summary_group);

    // All slots are set before the controller is called below, so a handler that looks up its
    // widgets there finds the ones of this page and not null or those of an earlier build.
    store.*twin.selector = selector;
    store.*twin.edit_account = rename;
    store.*twin.delete_account = remove;
    store.*twin.table = table;
    store.*twin.edit_movement = edit_movement;
    store.*twin.delete_movement = delete_movement;
    store.*twin.summary = summary;
    store.*twin.summary_box = summary_group;

    // The selector has not changed its index yet, so no signal has set the account buttons. This
    // call gives them their first state.
    if (fm) guarded(app, "Account buttons", [&] { (fm->*twin.account_button_states)(); });
    // Comes last because the chain crosses two groups, which share a window only once both have
    // been added to the page.
    parts::tab_chain({selector, add, rename, remove, table, edit_movement, delete_movement});
    return page;
}

}  // namespace

// The initializers are positional and must follow the field order of DailyTwin. The three texts
// share one type, so a swap would compile and show the wrong label or pass on the wrong type.
QWidget* create_income_subtab(ui::Shell& app) {
    return daily_entry_page(app, {"add_income", "destination_account", "Income", &FinancePage::daily_income_amount,
                                  &FinancePage::daily_income_currency, &FinancePage::daily_income_desc,
                                  &FinancePage::daily_income_dest_account_combo});
}

// Mirrors the income page with the account labelled as the source, since an expense is paid out of
// it.
QWidget* create_expense_subtab(ui::Shell& app) {
    return daily_entry_page(app, {"add_expense", "source_account", "Expense", &FinancePage::daily_expense_amount,
                                  &FinancePage::daily_expense_currency, &FinancePage::daily_expense_desc,
                                  &FinancePage::daily_expense_source_account_combo});
}

// Unlike the daily pages, this one takes the controller while it is built. A controller the window
// receives afterwards is not reached by the button until the page is built again.
QWidget* create_account_transfer_subtab(ui::Shell& app) {
    FinancePage& store = money_page(app);
    FinanceManager* fm = controller_for(app, "transfer");
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(text(app, "account_transfer_tab"));
    auto* form = new QFormLayout(group);

    // Both account lists start empty, and nothing here keeps the same account from being chosen in
    // both.
    auto* source = new QComboBox;
    auto* dest = new QComboBox;
    QLineEdit* amount = parts::amount_entry();
    QComboBox* currency = parts::currency_combo(app.display_currency());
    auto* description = new QLineEdit;
    store.transfer_source_combo = source;
    store.transfer_dest_combo = dest;
    store.transfer_amount_entry = amount;
    store.transfer_currency_combo = currency;
    store.transfer_desc_entry = description;

    form->addRow(label(app, "source_account"), source);
    form->addRow(label(app, "destination_account"), dest);
    form->addRow(label(app, "amount"), parts::side_by_side(amount, currency));
    form->addRow(label(app, "description"), description);

    QPushButton* execute = parts::button(app, "SP_DialogApplyButton", "execute_transfer", "primaryButton", true);
    connect_to(app, execute, &QPushButton::clicked, fm, &FinanceManager::_execute_account_transfer, "Transfer");
    form->addRow(execute);

    parts::tab_chain({source, dest, amount, currency, description, execute});
    layout->addWidget(group);
    layout->addStretch();
    return page;
}

// Needs no controller: each action runs as a window step, looked up through the page set when the
// control is used.
QWidget* create_scheduled_transactions_subtab(ui::Shell& app) {
    using ui::Step;
    FinancePage& store = money_page(app);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* form_group = new QGroupBox(text(app, "add_scheduled_transaction"));
    auto* form = new QFormLayout(form_group);
    // Suggests a date one week ahead, with the month rolling over: on 28 January it shows 4
    // February.
    auto* due_date = new QDateEdit(QDate::currentDate().addDays(7));
    due_date->setCalendarPopup(true);
    due_date->setDisplayFormat("dd.MM.yyyy");
    auto* type = new QComboBox;
    // The order matters to code that reads the index: 0 is income and 1 is expense. The entries
    // carry no data of their own, and their texts change with the language.
    type->addItem(QString::fromStdString(tr(app.lang(), "income")));
    type->addItem(QString::fromStdString(tr(app.lang(), "expense")));
    QLineEdit* amount = parts::amount_entry();
    QComboBox* currency = parts::currency_combo(app.display_currency());
    auto* description = new QLineEdit;
    auto* account = new QComboBox;
    auto* person = new QComboBox;
    // Must come before the placeholder is set, because lineEdit() returns null while a combo box
    // is not editable.
    person->setEditable(true);
    person->lineEdit()->setPlaceholderText(QString::fromStdString(tr(app.lang(), "person_name_placeholder")));

    form->addRow(label(app, "due_date"), due_date);
    form->addRow(label(app, "transaction_type"), type);
    form->addRow(label(app, "amount"), parts::side_by_side(amount, currency));
    form->addRow(label(app, "description"), description);
    form->addRow(label(app, "source_account"), account);
    form->addRow(label(app, "person"), person);

    QPushButton* add = parts::button(app, "", "add", "primaryButton");
    QObject::connect(add, &QPushButton::clicked, add, [&app] { parts::run_window_step(app, Step::add_scheduled_transaction); });
    form->addRow(add);
    layout->addWidget(form_group);

    auto* list_group = new QGroupBox(text(app, "all_scheduled_transactions"));
    auto* list = new QVBoxLayout(list_group);
    QTableWidget* table =
        table_with_headers({text(app, "due_date"), text(app, "transaction_type"), text(app, "amount"),
                            text(app, "person"), text(app, "description"), text(app, "source"), text(app, "status")});
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Each change of the selection asks the window to set the three action buttons again.
    QObject::connect(table, &QTableWidget::itemSelectionChanged, table,
                     [&app] { parts::run_window_step(app, Step::update_scheduled_transaction_button_states); });

    QPushButton* complete = parts::button(app, "", "complete_now", "primaryButton");
    QPushButton* edit = parts::button(app, "", "edit");
    QPushButton* remove = parts::button(app, "", "delete", "dangerButton");
    // Pairs each button with its step. The array order is also the order from left to right on the
    // page.
    const std::pair<QPushButton*, Step> actions[] = {{complete, Step::complete_selected_scheduled_transaction},
                                                     {edit, Step::edit_scheduled_transaction},
                                                     {remove, Step::delete_scheduled_transaction}};
    auto* buttons = new QHBoxLayout;
    // The stretch comes first, which pushes the buttons to the right edge.
    buttons->addStretch();
    for (const auto& [b, step] : actions) {
        // The step is captured by value, since the array is gone once the page has been returned.
        QObject::connect(b, &QPushButton::clicked, b, [&app, step] { parts::run_window_step(app, step); });
        buttons->addWidget(b);
    }
    list->addWidget(table);
    list->addLayout(buttons);
    layout->addWidget(list_group);

    // Stored before the step below runs, so that its handler can find the table and the buttons of
    // this page.
    store.st_due_date = due_date;
    store.st_type_combo = type;
    store.st_amount_entry = amount;
    store.st_currency_combo = currency;
    store.st_description_entry = description;
    store.st_target_account_combo = account;
    store.st_person_combo = person;
    store.scheduled_transactions_table = table;
    store.st_complete_btn = complete;
    store.st_edit_btn = edit;
    store.st_delete_btn = remove;

    // Sets the buttons for the empty table, as no selection change has been sent yet.
    parts::run_window_step(app, Step::update_scheduled_transaction_button_states);
    parts::tab_chain({due_date, type, amount, currency, description, account, person, add, table, complete, edit, remove});
    return page;
}

// Fills AccountTwin in field order: kind, six text keys, eight widget slots, then seven controller
// methods. A new field has to be added at the same position here and in the card page.
QWidget* create_cash_content(ui::Shell& app) {
    return account_page(
        app, {"cash", "select_cash_account", "add_cash_account", "edit_cash_account", "delete_cash_account",
              "all_cash_movements", "overall_cash_summary", &FinancePage::cash_account_selector_combo,
              &FinancePage::edit_cash_account_btn, &FinancePage::delete_cash_account_btn,
              &FinancePage::cash_transaction_table, &FinancePage::cash_edit_btn, &FinancePage::cash_delete_btn,
              &FinancePage::cash_summary_widget, &FinancePage::cash_summary_box,
              &FinanceManager::update_cash_transaction_display, &FinanceManager::_update_cash_account_button_states,
              &FinanceManager::_add_cash_account, &FinanceManager::_edit_cash_account,
              &FinanceManager::_delete_cash_account, &FinanceManager::_edit_cash_transaction,
              &FinanceManager::_delete_cash_transaction});
}

// The card twin must differ from the cash one in each slot. A slot left at its cash name would
// overwrite the pointer to a cash widget, and the cash handlers would then work on this page.
QWidget* create_cards_content(ui::Shell& app) {
    return account_page(
        app, {"card", "select_card_account", "add_card_account", "edit_card_account", "delete_card_account",
              "all_card_movements", "overall_card_summary", &FinancePage::card_account_selector_combo,
              &FinancePage::edit_card_account_btn, &FinancePage::delete_card_account_btn,
              &FinancePage::card_transaction_table, &FinancePage::card_edit_btn, &FinancePage::card_delete_btn,
              &FinancePage::card_summary_widget, &FinancePage::card_summary_box,
              &FinanceManager::update_card_transaction_display, &FinanceManager::_update_card_account_button_states,
              &FinanceManager::_add_card_account, &FinanceManager::_edit_card_account,
              &FinanceManager::_delete_card_account, &FinanceManager::_edit_card_transaction,
              &FinanceManager::_delete_card_transaction});
}

// Puts the exchange form above the live rates. Sold and bought amounts are both typed in, and no
// rate from the table is copied into the form here.
QWidget* create_currency_exchange_tab(ui::Shell& app) {
    FinancePage& store = money_page(app);
    FinanceManager* fm = controller_for(app, "currency exchange");
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* exchange_group = new QGroupBox(text(app, "exchange_title"));
    auto* form = new QFormLayout(exchange_group);
    auto* source = new QComboBox;
    auto* dest = new QComboBox;
    form->addRow(label(app, "source_account"), source);
    form->addRow(label(app, "destination_account"), dest);
    QLineEdit* sold = parts::amount_entry();
    // Without a preset both currency lists start at the first supported currency, not at the
    // display currency.
    QComboBox* sold_currency = parts::currency_combo();
    form->addRow(label(app, "sold_amount"), parts::side_by_side(sold, sold_currency));
    QLineEdit* bought = parts::amount_entry();
    QComboBox* bought_currency = parts::currency_combo();
    form->addRow(label(app, "bought_amount"), parts::side_by_side(bought, bought_currency));
    QPushButton* execute = parts::button(app, "SP_DialogApplyButton", "execute_exchange", "primaryButton", true);
    connect_to(app, execute, &QPushButton::clicked, fm, &FinanceManager::_execute_exchange_transaction, "Exchange");
    form->addRow(execute);
    layout->addWidget(exchange_group);

    auto* rates_group = new QGroupBox(text(app, "exchange_rates_tab"));
    auto* rates = new QVBoxLayout(rates_group);
    auto* top = new QHBoxLayout;
    QPushButton* refresh = parts::button(app, "SP_BrowserReload", "refresh");
    connect_to(app, refresh, &QPushButton::clicked, fm, &FinanceManager::_update_exchange_rates_display,
               "Exchange rates");
    // Stays empty until a fetch succeeds; a failed one returns before the time is written.
    auto* last_updated = new QLabel("");
    top->addWidget(refresh);
    top->addStretch();
    top->addWidget(last_updated);
    rates->addLayout(top);
    const auto& lang = app.lang();
    // These headers show only until the first successful refresh, when fill_rates_table writes its
    // own with the unit in the first column. The two rate texts fall back to "Buy" and "Sell" when
    // the language table lacks them, where text() would show the key.
    QTableWidget* table = table_with_headers({text(app, "currency"),
                                              QString::fromStdString(lang.text("buy_rate", "Buy")),
                                              QString::fromStdString(lang.text("sell_rate", "Sell"))});
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    rates->addWidget(table);
    // The stretch of 1 gives the spare height to the rates, so the form keeps its size.
    layout->addWidget(rates_group, 1);

    // Set before the timer starts, because the refresh finds the table and the time label through
    // these slots.
    store.exchange_source_account_combo = source;
    store.exchange_dest_account_combo = dest;
    store.exchange_sold_amount = sold;
    store.exchange_sold_currency = sold_currency;
    store.exchange_bought_amount = bought;
    store.exchange_bought_currency = bought_currency;
    store.rates_last_updated_label = last_updated;
    store.rates_table = table;

    // The first refresh once the event loop runs; the page is the timer's
    // context, so a page gone before then asks for nothing.
    if (fm && app.starts_page_timers())
        QTimer::singleShot(1000, page, [&app, fm] {
            // A click on refresh during the first second does not cancel this shot: it fetches
            // again unless the earlier fetch is still running.
            guarded(app, "Exchange rates", [fm] { fm->_update_exchange_rates_display(); });
        });
    parts::tab_chain({source, dest, sold, sold_currency, bought, bought_currency, execute, refresh, table});
    return page;
}

}  // namespace varnek::finance
