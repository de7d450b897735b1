/*
 * Builds the page of one service type and keeps its form, job list and buttons in step. The
 * constructor settles the extra field names first, because the form inputs, the table columns and
 * the row cells are all laid out from that one list. Loading fetches the type's jobs, sorts and
 * filters them, and stores each job's id in its row; selecting a row uses that id to read the job
 * again and fill the form. The shared current_job_id tells the save action whether the form edits
 * a job or describes a new one.
 */
#include "ui/services/service_tab_widget.h"

#include <QBrush>
#include <QColor>
#include <QCompleter>
#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QSignalBlocker>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/config/constants.h"
#include "core/config/formats.h"
#include "core/datetime.h"
#include "modules/crm/person_manager.h"
#include "modules/services/service_manager.h"
#include "ui/host/screen_host.h"
#include "ui/services/label_text.h"

namespace varnek::ui {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The form's own date field stands for a field named exactly so.
constexpr const char* kDateField = "Tarih";
// The show-all entry of the person filter in the older texts.
constexpr const char* kOldShowAll = "Tumunu Goster";
constexpr const char* kReadyStage = "Hazir";
constexpr const char* kFormDateFormat = "dd.MM.yyyy";

// Replaces each occurrence of the placeholder. The search resumes after the inserted value, so a
// value that itself contains the placeholder cannot cause an endless loop. With "New
// {service_name} Record" and "Repair", the match is at 4 and the next search starts at 4 + 6 = 10.
std::string replaced(std::string text, const std::string& placeholder, const std::string& value) {
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
    return text;
}

// The sort key of a start date: undated jobs (and dates in any other form)
// take the earliest key, so they come after every dated job.
std::int64_t start_key(const std::string& start_date) {
    // The ordinal turns the date into one number that grows with each day, so comparing keys
    // compares dates, which comparing day-first text would not do.
    if (auto dt = parse_with_format(start_date, "%d.%m.%Y")) return dt->date.ordinal();
    return std::numeric_limits<std::int64_t>::min();
}

QDateEdit* new_date_edit() {
    // Created without a parent; the form layout gives it one when its row is added, and that
    // parent then owns it.
    auto* edit = new QDateEdit(QDate::currentDate());
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(kFormDateFormat);
    return edit;
}

// Sets a date field from "dd.MM.yyyy" text; other text leaves it as it is.
void set_date_text(QDateEdit* edit, const std::string& value) {
    if (value.empty()) return;
    const QDate date = QDate::fromString(q(value), kFormDateFormat);
    if (date.isValid()) edit->setDate(date);
}

}  // namespace

ServiceTabWidget::ServiceTabWidget(ScreenHost& host, db::Record service_def, services::ServiceManager& manager,
                                   QWidget* parent)
    : QWidget(parent), host(host), service_def(std::move(service_def)), manager(manager) {
    // The member must be named through this, because the parameter of the same name has already
    // been moved from.
    for (const std::string& name : services::text_list(this->service_def.get("custom_columns"))) {
        // A name given twice is one field: its value is kept under that name.
        if (name == kDateField || std::find(fields_.begin(), fields_.end(), name) != fields_.end()) continue;
        fields_.push_back(name);
    }
    // The order matters: _init_ui() needs fields_ for the inputs and columns, and _load_data()
    // needs the table and filter that _init_ui() creates.
    _init_ui();
    _load_data();
}

std::string ServiceTabWidget::text(const char* key, const char* fallback) const {
    return host.shell.lang().text(key, fallback);
}

std::string ServiceTabWidget::type_name() const { return service_def.text("name"); }

// Used both to fill the filter's first entry and to recognise it in _load_data(), so the two match
// in whatever language the text is in.
std::string ServiceTabWidget::show_all_text() const { return text("show_all", "Show All"); }

void ServiceTabWidget::_init_ui() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);

    form_group = new QGroupBox(
        label_text(replaced(text("new_service_record", "New {service_name} Record"), "{service_name}", type_name())));
    form_group->setStyleSheet(
        "QGroupBox { font-weight: bold; border: 1px solid #aaa; border-radius: 5px; margin-top: 10px; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top center; padding: 0 5px; }");
    auto* form = new QFormLayout(form_group);

    customer_combo = new QComboBox();
    customer_combo->setEditable(true);
    customer_combo->lineEdit()->setPlaceholderText(q(text("customer_name_ph", "Customer Name (Type or Select)")));
    form->addRow(label_text(text("customer_name_colon", "Customer Name:")), customer_combo);

    desc_edit = new QLineEdit();
    desc_edit->setPlaceholderText(q(text("general_desc_ph", "General description...")));
    form->addRow(label_text(text("description_colon", "Description:")), desc_edit);

    date_edit = new_date_edit();
    form->addRow(label_text(text("date_colon", "Date:")), date_edit);

    auto* fee_row = new QHBoxLayout();
    fee_spin = new QDoubleSpinBox();
    // The spin box holds the fee within 0 to 99,999,999, so the form cannot submit a negative one.
    fee_spin->setRange(0, 99999999);
    fee_spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
    fee_spin->setDecimals(2);
    fee_spin->setValue(0);
    currency_combo = new QComboBox();
    for (const auto& code : config::SUPPORTED_CURRENCIES()) currency_combo->addItem(q(code));
    currency_combo->setCurrentText(q(host.shell.display_currency()));
    currency_combo->setFixedWidth(70);
    fee_row->addWidget(fee_spin);
    fee_row->addWidget(currency_combo);
    form->addRow(label_text(text("estimated_fee_colon", "Estimated Fee:")), fee_row);

    for (const std::string& name : fields_) {
        QWidget* input = nullptr;
        // A name that contains "Tarih" anywhere gets a date picker: "Teslim Tarihi" does, while
        // "tarih" in lower case gets a text line. The name "Tarih" alone never arrives here, since
        // the constructor left it out.
        if (name.find(kDateField) != std::string::npos) {
            input = new_date_edit();
        } else {
            auto* line = new QLineEdit();
            line->setPlaceholderText(q(name + " giriniz..."));
            input = line;
        }
        // Name and widget stay paired, so saving, filling and clearing the form can walk this one
        // list and tell date inputs from text inputs by their class.
        dynamic_inputs.emplace_back(name, input);
        form->addRow(label_text(name + ":"), input);
    }

    auto* buttons = new QHBoxLayout();
    add_update_btn = new QPushButton(QIcon::fromTheme("list-add"), label_text(text("add", "Add")));
    add_update_btn->setObjectName("primaryButton");
    add_update_btn->setMinimumHeight(40);
    clear_btn = new QPushButton(QIcon::fromTheme("edit-clear"), label_text(text("clear_form", "Clear Form")));
    clear_btn->setMinimumHeight(40);
    buttons->addWidget(add_update_btn);
    buttons->addWidget(clear_btn);
    form->addRow(buttons);
    outer->addWidget(form_group, 0);

    auto* list_group = new QGroupBox(label_text(
        replaced(text("service_tracking_module", "{service_name} Tracking Module"), "{service_name}", type_name())));
    auto* list_layout = new QVBoxLayout(list_group);

    auto* filter_row = new QHBoxLayout();
    filter_row->addWidget(new QLabel(q(text("filter_by_person", "Filter by Person:"))));
    filter_combo = new QComboBox();
    filter_combo->setEditable(true);
    filter_combo->addItem(q(show_all_text()));
    filter_row->addWidget(filter_combo);
    export_pdf_btn = new QPushButton(QIcon::fromTheme("document-print"), label_text(text("export_pdf", "Export PDF")));
    export_excel_btn =
        new QPushButton(QIcon::fromTheme("x-office-spreadsheet"), label_text(text("export_excel", "Export Excel")));
    filter_row->addWidget(export_pdf_btn);
    filter_row->addWidget(export_excel_btn);
    filter_row->addStretch();
    list_layout->addLayout(filter_row);

    QStringList headers{q(text("customer_name", "Customer Name")), q(text("description", "Description")),
                        q(text("date", "Date")), q(text("estimated_fee", "Estimated Fee"))};
    // The columns are the four fixed ones, the extra fields, then the status: two extra fields
    // make 4 + 2 + 1 = 7. _load_data() writes its cells in this same order, so a change here needs
    // one there.
    for (const std::string& name : fields_) headers << q(name);
    headers << q(text("status_col", "Status"));
    table = new QTableWidget(0, static_cast<int>(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    list_layout->addWidget(table);

    auto* action_row = new QHBoxLayout();
    action_row->addWidget(new QLabel(q(text("change_status_lbl", "Change Status:"))));
    status_action_combo = new QComboBox();
    // A type without stages leaves this list empty, although its new jobs still get a default
    // stage.
    for (const std::string& stage : services::text_list(service_def.get("stages")))
        status_action_combo->addItem(q(stage));
    action_row->addWidget(status_action_combo);
    change_status_btn = new QPushButton(label_text(text("change_status_btn", "Change Status")));
    action_row->addWidget(change_status_btn);
    action_row->addStretch();
    deliver_btn = new QPushButton(label_text(text("deliver_collect_btn", "Deliver & Collect")));
    deliver_btn->setObjectName("primaryButton");
    delete_btn = new QPushButton(label_text(text("delete", "Delete")));
    delete_btn->setObjectName("dangerButton");
    action_row->addWidget(deliver_btn);
    action_row->addWidget(delete_btn);
    list_layout->addLayout(action_row);
    outer->addWidget(list_group, 1);

    connect(add_update_btn, &QPushButton::clicked, this, &ServiceTabWidget::_save_record);
    connect(clear_btn, &QPushButton::clicked, this, &ServiceTabWidget::_clear_form);
    // Only a change of the current entry reloads the list. The signal's index argument is dropped,
    // because _load_data() reads the filter's text itself.
    connect(filter_combo, &QComboBox::currentIndexChanged, this, &ServiceTabWidget::_load_data);
    connect(export_pdf_btn, &QPushButton::clicked, this, &ServiceTabWidget::_export_pdf);
    connect(export_excel_btn, &QPushButton::clicked, this, &ServiceTabWidget::_export_excel);
    connect(table, &QTableWidget::itemSelectionChanged, this, &ServiceTabWidget::_on_row_selected);
    connect(change_status_btn, &QPushButton::clicked, this, &ServiceTabWidget::_change_status);
    connect(deliver_btn, &QPushButton::clicked, this, &ServiceTabWidget::_deliver_and_pay);
    connect(delete_btn, &QPushButton::clicked, this, &ServiceTabWidget::_delete_record);

    // Runs after the connections are made, but the filter's signals are blocked inside, so the
    // list is first loaded by the constructor and not from here.
    _refresh_customers();
    _update_button_states();
}

// Takes the names from the person manager and gives both lists the same names and the same
// completer. Since the filter returns to show-all silently, a caller that wants the table to agree
// must run _load_data() afterwards, as the constructor does.
void ServiceTabWidget::_refresh_customers() {
    if (!customer_combo || !filter_combo) return;
    QStringList names;
    for (const std::string& name : host.services.person_manager.get_person_names()) names << q(name);

    // Emptying the list and adding entries changes the edit text, so the typed name is saved first
    // and put back once the list is filled.
    const QString typed = customer_combo->currentText();
    customer_combo->clear();
    // The blank entry comes first so that the list can stand on no customer.
    customer_combo->addItem(QString());
    customer_combo->addItems(names);
    customer_combo->setEditText(typed);

    auto* completer = new QCompleter(names, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    // Matches any part of a name regardless of case, so typing "met" also offers "Ahmet".
    completer->setFilterMode(Qt::MatchContains);
    customer_combo->setCompleter(completer);

    // Without the blocker, clearing and refilling the filter would change its current entry and
    // run _load_data() in the middle of the refill.
    const QSignalBlocker block(filter_combo);
    filter_combo->clear();
    filter_combo->addItem(q(show_all_text()));
    filter_combo->addItems(names);
    filter_combo->setCompleter(completer);
}

// Rebuilds the whole table from a fresh read, so it must run after a write for the list to show
// it. The form and current_job_id are not touched directly.
void ServiceTabWidget::_load_data() {
    const std::string filter = filter_combo->currentText().toStdString();
    // An empty filter counts as show-all, as do the current show-all text and the older one, so
    // neither text is searched for as a customer name.
    const bool show_all = filter.empty() || filter == show_all_text() || filter == kOldShowAll;

    std::vector<db::Record> jobs = manager.get_jobs_by_def_id(service_def.text("id"));
    // The comparison is reversed to put the latest date first: keys 7, 10 and 9 come out as 10, 9,
    // 7. Being stable, the sort leaves jobs of the same day in the order the manager gave them.
    std::stable_sort(jobs.begin(), jobs.end(), [](const db::Record& a, const db::Record& b) {
        return start_key(a.text("start_date")) > start_key(b.text("start_date"));
    });
    // The name must match in full and in case; part of a name finds no jobs.
    if (!show_all)
        std::erase_if(jobs, [&](const db::Record& job) { return job.text("customer_name") != filter; });

    // Dropping to zero rows first removes the old items, which the table owns, so no cell or
    // selection carries over to a different job.
    table->setRowCount(0);
    table->setRowCount(static_cast<int>(jobs.size()));

    const std::vector<std::string> stages = services::text_list(service_def.get("stages"));
    // The stage before the last counts as the ready one: with stages A, B and C it is B. With one
    // stage or none, the fixed name "Hazir" is used instead.
    const std::string ready = stages.size() > 1 ? stages[stages.size() - 2] : kReadyStage;
    for (int row = 0; row < static_cast<int>(jobs.size()); ++row) {
        const db::Record& job = jobs[row];
        int col = 0;
        // Fills the next column of the current row and moves on, so the order of the calls decides
        // the column. The table takes ownership of the item; the returned pointer is for further
        // styling only.
        auto put = [&](const std::string& cell) {
            auto* item = new QTableWidgetItem(q(cell));
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            table->setItem(row, col++, item);
            return item;
        };
        // The id travels hidden in the first column, where _get_selected_job() looks it up; moving
        // it would break selection and the row actions.
        put(job.text("customer_name"))->setData(Qt::UserRole, q(job.text("id")));
        put(job.text("description"));
        put(job.text("start_date"));
        put(config::format_number(job.real("fee")) + " " + job.text("currency"));
        const Map values = services::text_map(job.get("dynamic_data"));
        for (const std::string& name : fields_) put(values.get(name).to_text());

        const std::string status = job.text("status");
        QTableWidgetItem* status_item = put(status);
        QFont bold = status_item->font();
        bold.setBold(true);
        status_item->setFont(bold);
        // Delivered is tested first, so a delivered job is gray even when that stage is also the
        // last but one; stages other than these two are blue.
        const char* colour = status == services::DELIVERED_STAGE ? "gray" : status == ready ? "green" : "blue";
        status_item->setForeground(QBrush(QColor(colour)));
    }
}

std::optional<db::Record> ServiceTabWidget::_get_selected_job() {
    const auto selected = table->selectedItems();
    if (selected.isEmpty()) return std::nullopt;
    // The first selected cell can be in any column, so only its row is used and the id is taken
    // from column 0.
    QTableWidgetItem* first = table->item(selected.front()->row(), 0);
    if (!first) return std::nullopt;
    return manager.find_job(first->data(Qt::UserRole).toString().toStdString());
}

void ServiceTabWidget::_on_row_selected() {
    // Losing the selection only updates the buttons. The form and current_job_id stay, so an edit
    // under way survives a reload of the list.
    if (table->selectedItems().isEmpty()) {
        _update_button_states();
        return;
    }
    const auto job = _get_selected_job();
    if (!job) return;  // deleted meanwhile

    // From here on, saving updates this job instead of adding one, until _clear_form() resets the
    // id.
    current_job_id = job->text("id");
    customer_combo->setEditText(q(job->text("customer_name")));
    desc_edit->setText(q(job->text("description")));
    fee_spin->setValue(job->real("fee"));
    const int currency = currency_combo->findText(q(job->text("currency")));
    if (currency >= 0) currency_combo->setCurrentIndex(currency);
    set_date_text(date_edit, job->text("start_date"));

    const Map values = services::text_map(job->get("dynamic_data"));
    for (const auto& [name, input] : dynamic_inputs) {
        const std::string value = values.get(name).to_text();
        // The same test by widget class as in form_values(), so each value returns to the kind of
        // input it was read from.
        if (auto* date = qobject_cast<QDateEdit*>(input.data()))
            set_date_text(date, value);
        else if (auto* line = qobject_cast<QLineEdit*>(input.data()))
            line->setText(q(value));
    }

    form_group->setTitle(label_text("Kaydi Duzenle: " + job->text("customer_name")));
    add_update_btn->setText("Guncelle");
    add_update_btn->setIcon(QIcon::fromTheme("document-save"));
    _update_button_states();
}

void ServiceTabWidget::_clear_form() {
    // The id goes first, which puts the form back into adding mode before its fields are emptied.
    current_job_id.reset();
    customer_combo->setCurrentIndex(-1);
    customer_combo->setEditText(QString());
    desc_edit->clear();
    fee_spin->setValue(0);
    currency_combo->setCurrentText(q(host.shell.display_currency()));
    date_edit->setDate(QDate::currentDate());
    for (const auto& [name, input] : dynamic_inputs) {
        if (auto* date = qobject_cast<QDateEdit*>(input.data()))
            date->setDate(QDate::currentDate());
        else if (auto* line = qobject_cast<QLineEdit*>(input.data()))
            line->clear();
    }
    form_group->setTitle(label_text("Yeni " + type_name() + " Kaydi"));
    add_update_btn->setText("Ekle");
    add_update_btn->setIcon(QIcon::fromTheme("list-add"));
    // When a row was selected, this signals _on_row_selected(), which finds nothing selected and
    // leaves the emptied form alone.
    table->clearSelection();
    _update_button_states();
}

void ServiceTabWidget::_update_button_states() {
    const bool selected = !table->selectedItems().isEmpty();
    // Only the actions that need a job row depend on the selection; saving, clearing and exporting
    // stay available without one.
    for (QPushButton* b : {change_status_btn.data(), deliver_btn.data(), delete_btn.data()}) b->setEnabled(selected);
}

}  // namespace varnek::ui
