/*
 * Builds the repair page in one pass: the intake form on top, and below it the filter, the job
 * table and the action row. Clicks, filter changes and selection changes do no work here; each is
 * passed to run_window_step with a Step value. The inputs, the table and the three job buttons are
 * handed over through the ServicesPage members, so that page has to exist before the call. Those
 * members are filled before the button-state step runs at the end.
 */
#include "ui/services/repair_tab.h"

#include <QComboBox>
#include <QCompleter>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <stdexcept>

#include "modules/crm/person_manager.h"
#include "ui/finance/lang_text.h"
#include "ui/finance/page_parts.h"
#include "ui/host/page_set.h"
#include "ui/host/screen_host.h"

namespace varnek::ui {

using finance::parts::label;
using finance::parts::run_window_step;
using finance::parts::text;

namespace {

// In pixels. A QTextEdit would otherwise stretch with the window and take room from the job table.
constexpr int kComplaintHeight = 60;

// Asks the person manager afresh on each call and keeps the order it returns. With no persons the
// list is empty, and the combos hold just their leading entry.
QStringList person_names(Shell& app) {
    QStringList names;
    for (const std::string& name : app.host().services.person_manager.get_person_names())
        names << QString::fromStdString(name);
    return names;
}

// Matches a typed text anywhere in a name, ignoring case.
void complete_over(QComboBox* combo, const QStringList& entries) {
    // The combo owns the completer, so both go together. The combo must already be editable,
    // because QComboBox ignores a completer while it has no line edit. The entries are a snapshot:
    // names added to the combo later are not offered until a new completer is set.
    auto* completer = new QCompleter(entries, combo);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    combo->setCompleter(completer);
}

// The button is also the connection's context, so the connection ends with it. The step is
// captured by value but the shell by reference, so the shell must outlive the button.
QPushButton* step_button(Shell& app, const char* icon, const char* key, const char* object_name, Step step,
                         bool auto_default = false) {
    QPushButton* b = finance::parts::button(app, icon, key, object_name, auto_default);
    QObject::connect(b, &QPushButton::clicked, b, [&app, step] { run_window_step(app, step); });
    return b;
}

}  // namespace

// Returns the page without a parent, so the caller has to take ownership; the layouts make the
// widgets built here its descendants.
QWidget* create_repair_page(Shell& app) {
    // Checked before any widget is created, so the throw leaves nothing behind.
    ServicesPage* store = app.pages().services;
    if (!store) throw std::logic_error("the services page is not built");
    const auto& lang = app.lang();
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* form_group = new QGroupBox(text(app, "new_repair_record"));
    auto* form = new QFormLayout(form_group);
    auto* customer = new QComboBox;
    customer->setEditable(true);
    customer->lineEdit()->setPlaceholderText(QString::fromStdString(finance::tr(lang, "customer_name_placeholder")));
    const QStringList names = person_names(app);
    // A combo selects the first item it is given. The blank one keeps the form from opening with
    // the first person chosen, and lets the placeholder show.
    customer->addItem(QString());
    customer->addItems(names);
    complete_over(customer, names);
    auto* description = new QLineEdit;
    auto* complaint = new QTextEdit;
    // Pasted text loses its formatting, and Tab moves on to the fee instead of entering a tab
    // character.
    complaint->setAcceptRichText(false);
    complaint->setTabChangesFocus(true);
    complaint->setFixedHeight(kComplaintHeight);
    QLineEdit* fee = finance::parts::amount_entry();
    QComboBox* fee_currency = finance::parts::currency_combo(app.display_currency());
    form->addRow(label(app, "customer_name"), customer);
    form->addRow(label(app, "product_desc"), description);
    form->addRow(label(app, "complaint"), complaint);
    form->addRow(label(app, "estimated_fee"), finance::parts::side_by_side(fee, fee_currency));

    // The one button on the page that asks for auto-default; the others keep the helper's false.
    QPushButton* add = step_button(app, "SP_DialogApplyButton", "add", "primaryButton", Step::add_repair_record, true);
    QPushButton* clear = step_button(app, "SP_DialogResetButton", "clear_form", nullptr, Step::clear_repair_form);
    form->addRow(finance::parts::side_by_side(add, clear));
    layout->addWidget(form_group);

    auto* list_group = new QGroupBox(text(app, "repair_module"));
    auto* list = new QVBoxLayout(list_group);
    auto* filter_row = new QHBoxLayout;
    auto* filter = new QComboBox;
    filter->setEditable(true);
    const QString show_all = QString::fromStdString(lang.text("show_all", "Tümünü Göster"));
    const QStringList filter_names = person_names(app);
    // Goes in first, so it sits at index 0 and is the current entry when the page opens.
    filter->addItem(show_all);
    filter->addItems(filter_names);
    // The completer gets the show-all text as well, so typing part of it finds that entry just as
    // it finds a name.
    complete_over(filter, QStringList{show_all} + filter_names);
    // Connected once its items are in place, so building refills nothing.
    QObject::connect(filter, &QComboBox::currentIndexChanged, filter,
                     [&app] { run_window_step(app, Step::update_repair_list_display); });
    filter_row->addWidget(new QLabel(text(app, "filter_by_person")));
    filter_row->addWidget(filter);
    filter_row->addStretch();
    list->addLayout(filter_row);

    // Starts without rows, and the list step is not run here, so filling the table is left to a
    // later refresh. The column count must match the six header texts below.
    auto* table = new QTableWidget(0, 6);
    table->setHorizontalHeaderLabels({text(app, "customer_name"), text(app, "product_desc"), text(app, "complaint"),
                                      text(app, "date"), text(app, "estimated_fee"), text(app, "status")});
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Whole rows, one at a time: the actions work on a single selected record, so a click on any
    // cell has to select its job.
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setAlternatingRowColors(true);
    // With sorting on, QTableWidget moves a row as soon as its sort cell is set, which would
    // scatter the cells of a row still being filled and break the list's own order.
    table->setSortingEnabled(false);
    // A long complaint is cut with an ellipsis on its one line; the form
    // shows it whole when the row is selected.
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideRight);
    list->addWidget(table);
    // Selection changes drive two separate steps, this one for the selected record and the next
    // for the button states. This connection belongs to the current selection model and would not
    // follow if the table were given another.
    if (QItemSelectionModel* selection = table->selectionModel())
        QObject::connect(selection, &QItemSelectionModel::selectionChanged, table,
                         [&app] { run_window_step(app, Step::repair_record_selected); });
    QObject::connect(table, &QTableWidget::itemSelectionChanged, table,
                     [&app] { run_window_step(app, Step::update_repair_button_states); });

    auto* status = new QComboBox;
    // The key rides along, so the status stored is the one chosen whatever
    // its translated text is.
    for (const char* key : REPAIR_STATUS_KEYS)
        status->addItem(QString::fromStdString(finance::tr(lang, key)), QString::fromLatin1(key));
    // Picking an entry in the status combo triggers nothing by itself; the change runs on this
    // click.
    QPushButton* change_status = step_button(app, "", "mark_as", nullptr, Step::update_repair_status);
    QPushButton* deliver =
        step_button(app, "", "deliver_and_collect", "primaryButton", Step::deliver_and_collect_repair);
    QPushButton* remove = step_button(app, "SP_TrashIcon", "delete", "dangerButton", Step::delete_repair_record);
    auto* actions = new QHBoxLayout;
    actions->addWidget(new QLabel(label(app, "mark_as")));
    actions->addWidget(status);
    actions->addWidget(change_status);
    actions->addStretch();
    actions->addWidget(deliver);
    actions->addWidget(remove);
    list->addLayout(actions);
    layout->addWidget(list_group);

    // Steps outside this function reach the widgets through these members, so a new widget that a
    // step needs has to be stored here too.
    store->repair_customer_combo = customer;
    store->repair_product_description_entry = description;
    store->repair_complaint_entry = complaint;
    store->repair_estimated_fee_entry = fee;
    store->repair_fee_currency_combo = fee_currency;
    store->repair_filter_combo = filter;
    store->repair_table = table;
    store->repair_status_combo = status;
    store->repair_change_status_btn = change_status;
    store->repair_deliver_collect_btn = deliver;
    store->repair_delete_btn = remove;

    // No selection signal has fired yet, so the buttons get their starting state from this call.
    // It must stay below the assignments above, which give the page its buttons and table.
    run_window_step(app, Step::update_repair_button_states);
    // Follows the layout from top to bottom and left to right; a widget added to the page needs
    // its place in this list.
    finance::parts::tab_chain({customer, description, complaint, fee, fee_currency, add, clear, filter, table, status,
                               change_status, deliver, remove});
    return page;
}

}  // namespace varnek::ui
