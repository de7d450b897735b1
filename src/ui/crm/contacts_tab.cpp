/*
 * Builds the page for adding, changing, deleting and finding persons, with a form above and a list
 * below. Signals run methods of the person controller inside finance::guarded, and the page itself
 * checks nothing beyond the length limits of two fields. The widgets are stored in the customer
 * page's members before the controller is first called. The customer page must therefore exist
 * beforehand, while a missing controller only leaves the controls without effect.
 */
#include "ui/crm/contacts_tab.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <stdexcept>

#include "core/config/app_config.h"
#include "ui/crm/crm_manager.h"
#include "ui/finance/finance_manager.h"
#include "ui/finance/lang_text.h"
#include "ui/finance/page_parts.h"
#include "ui/host/page_set.h"
#include "ui/host/screen_host.h"

namespace varnek::crm {

using finance::parts::label;
using finance::parts::text;

namespace {

// QLineEdit applies the two length limits to typed and pasted text; address and notes have a fixed
// height but no length limit.
constexpr int kNameMaxChars = 150;
constexpr int kPhoneMaxChars = 50;
constexpr int kNotesHeight = 60;

QPlainTextEdit* short_text_box() {
    auto* edit = new QPlainTextEdit;
    edit->setFixedHeight(kNotesHeight);
    // Tab moves on to the next field instead of typing a tab.
    edit->setTabChangesFocus(true);
    return edit;
}

}  // namespace

QWidget* create_contacts_manage_subtab(ui::Shell& app) {
    // Checked first, because the finished widgets are stored through this pointer at the end.
    ui::CustomerPage* store = app.pages().customer;
    if (!store) throw std::logic_error("the customer page is not built");
    CRMManager* crm = app.crm_manager();
    if (!crm) config::logger().warning("No person controller for the contacts page.");
    // Every handler runs guarded: a failed read or write is shown, never
    // passed on to the event loop.
    const auto call = [&app, crm](const char* what, auto body) {
        // The closure keeps the controller pointer as it was when the page was built, so a
        // controller created later is not picked up.
        return [&app, crm, what, body] {
            if (crm) finance::guarded(app, what, [&] { body(*crm); });
        };
    };

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* form_group = new QGroupBox(text(app, "add_person"));
    auto* form = new QFormLayout(form_group);
    auto* name = new QLineEdit;
    name->setMaxLength(kNameMaxChars);
    // The fallback text names the limit itself, so it has to change together with kNameMaxChars.
    name->setPlaceholderText(QString::fromStdString(app.lang().text("max_150_chars", "Max. 150 characters")));
    auto* phone = new QLineEdit;
    phone->setMaxLength(kPhoneMaxChars);
    QPlainTextEdit* address = short_text_box();
    QPlainTextEdit* notes = short_text_box();
    form->addRow(label(app, "first_name_last_name", "*:"), name);
    form->addRow(label(app, "phone"), phone);
    form->addRow(label(app, "address_first_line"), address);
    form->addRow(label(app, "notes"), notes);

    QPushButton* add = finance::parts::button(app, "SP_DialogApplyButton", "add", "primaryButton", true);
    QPushButton* update = finance::parts::button(app, "SP_DialogSaveButton", "update");
    QPushButton* remove = finance::parts::button(app, "SP_TrashIcon", "delete", "dangerButton");
    QPushButton* clear = finance::parts::button(app, "SP_DialogResetButton", "clear_form");
    QObject::connect(add, &QPushButton::clicked, add, call("Add person", [](CRMManager& c) { c._add_update_person(); }));
    // Adding and updating share one controller method; the argument true asks for an update.
    QObject::connect(update, &QPushButton::clicked, update,
                     call("Update person", [](CRMManager& c) { c._add_update_person(true); }));
    QObject::connect(remove, &QPushButton::clicked, remove,
                     call("Delete person", [](CRMManager& c) { c._delete_person(); }));
    QObject::connect(clear, &QPushButton::clicked, clear,
                     call("Clear person form", [](CRMManager& c) { c._clear_person_form(); }));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {add, update, remove, clear}) buttons->addWidget(b);
    form->addRow(buttons);
    layout->addWidget(form_group);

    auto* list_group = new QGroupBox(text(app, "registered_persons"));
    auto* list = new QVBoxLayout(list_group);
    auto* search_row = new QHBoxLayout;
    auto* search = new QLineEdit;
    search->setPlaceholderText(QString::fromStdString(finance::tr(app.lang(), "search")));
    search_row->addWidget(new QLabel(label(app, "search")));
    search_row->addWidget(search);
    list->addLayout(search_row);
    auto* table = new QTableWidget(0, 3);
    table->setHorizontalHeaderLabels(
        {text(app, "first_name_last_name"), text(app, "phone"), text(app, "address_first_line")});
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->addWidget(table);
    layout->addWidget(list_group);

    // Connected without call, because call drops the signal's argument and the filter needs the
    // typed text. It runs on every change, including clearing the field, which passes an empty
    // text.
    QObject::connect(search, &QLineEdit::textChanged, search, [&app, crm](const QString& typed) {
        if (crm) finance::guarded(app, "Filter persons", [&] { crm->_filter_person_list(typed.toStdString()); });
    });
    QObject::connect(table, &QTableWidget::itemSelectionChanged, table,
                     call("Person selected", [](CRMManager& c) { c._person_selected(); }));

    store->contact_full_name_entry = name;
    store->contact_phone_entry = phone;
    store->contact_address_text_edit = address;
    store->contact_notes_text_edit = notes;
    store->update_person_btn = update;
    store->delete_person_btn = remove;
    store->contact_search_entry = search;
    store->person_table = table;

    // Gives the buttons their first state, as no selection signal has arrived yet.
    if (crm) finance::guarded(app, "Person buttons", [crm] { crm->_update_person_button_states(); });
    // Comes last because Qt orders tab stops only between widgets of the same window, and the
    // layouts have by now put all of these under the page. The chain runs through the form and its
    // buttons, then the search field and the list.
    finance::parts::tab_chain({name, phone, address, notes, add, update, remove, clear, search, table});
    return page;
}

// Goes through the function above and so replaces the same customer page members; if both are
// called, the members point at the page built last.
QTabWidget* create_contacts_tab(ui::Shell& app) {
    auto* tabs = new QTabWidget;
    tabs->addTab(create_contacts_manage_subtab(app), text(app, "customer_management"));
    return tabs;
}

}  // namespace varnek::crm
