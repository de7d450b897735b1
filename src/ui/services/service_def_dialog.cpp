/*
 * Collects a service type's name, field names and stage names and hands them out as one record.
 * The two list widgets are the working state themselves: the add and delete slots edit them, and
 * get_data reads them back on request. Ok, Cancel and Return just close the dialog, so a caller
 * checks the result first and then asks for the data. The closing stage is kept in three places
 * that must agree: adding inserts before it, deleting refuses it, and get_data appends it when it
 * is absent.
 */
#include "ui/services/service_def_dialog.h"

#include <QDialogButtonBox>
#include <algorithm>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/db/records.h"
#include "core/text.h"
#include "modules/services/service_manager.h"
#include "ui/host/screen_host.h"
#include "ui/prompter.h"
#include "ui/services/label_text.h"

namespace varnek::ui {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Reads the rows from top to bottom, so the order on screen becomes the stored order; for stages
// that order is the workflow.
std::vector<std::string> texts_of(const QListWidget& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.count(); ++i) out.push_back(list.item(i)->text().toStdString());
    return out;
}

// A list box with its two buttons below it, in a titled group.
QGroupBox* list_group(const std::string& title, QListWidget* list, QPushButton* add, QPushButton* del) {
    // The list and buttons arrive without a parent; adding them to this group's layout makes the
    // group their owner.
    auto* group = new QGroupBox(label_text(title));
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(list);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(add);
    buttons->addWidget(del);
    layout->addLayout(buttons);
    return group;
}

}  // namespace

ServiceDefDialog::ServiceDefDialog(QWidget* parent) : QDialog(parent) {
    // Has to come before the first text() call, since that reads lang. Without a shell, lang stays
    // default-constructed and the fallback texts are shown.
    if (Shell* shell = shell_of(parent)) lang = shell->lang();
    setWindowTitle(q(text("define_new_service", "Define New Service Type")));
    setMinimumSize(450, 450);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    name_edit = new QLineEdit();
    name_edit->setPlaceholderText(q(text("service_name_ph", "e.g. Repair, Custom Order, Diamond Setting")));
    form->addRow(label_text(text("service_name_colon", "Service Name:")), name_edit);
    layout->addLayout(form);

    col_list = new QListWidget();
    auto* add_field = new QPushButton(label_text(text("add_field", "Add Field")));
    auto* del_field = new QPushButton(label_text(text("delete_field", "Delete Field")));
    layout->addWidget(list_group(text("custom_fields", "Custom Fields (Information requested from Customer)"),
                                 col_list, add_field, del_field));

    stage_list = new QListWidget();
    // A new type starts from the default stages, which the user then extends or trims.
    for (const auto& stage : db::default_service_stages()) stage_list->addItem(q(stage));
    auto* add_stage = new QPushButton(label_text(text("add_stage", "Add Stage")));
    auto* del_stage = new QPushButton(label_text(text("delete_stage", "Delete Stage")));
    layout->addWidget(
        list_group(text("stages_workflow", "Stages / Statuses (Workflow)"), stage_list, add_stage, del_stage));
    add_field_btn = add_field;
    delete_field_btn = del_field;
    add_stage_btn = add_stage;
    delete_stage_btn = del_stage;
    // The list buttons must not take Return from the name field.
    for (QPushButton* b : {add_field, del_field, add_stage, del_stage}) b->setAutoDefault(false);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QPushButton* ok = box->button(QDialogButtonBox::Ok);
    // Return in the name field should confirm the dialog, so Ok is made the default button while
    // the list buttons above give up auto-default.
    ok->setDefault(true);
    ok->setAutoDefault(true);
    layout->addWidget(box);

    connect(add_field, &QPushButton::clicked, this, &ServiceDefDialog::_add_column);
    connect(del_field, &QPushButton::clicked, this, &ServiceDefDialog::_del_column);
    connect(add_stage, &QPushButton::clicked, this, &ServiceDefDialog::_add_stage);
    connect(del_stage, &QPushButton::clicked, this, &ServiceDefDialog::_del_stage);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(name_edit, &QLineEdit::returnPressed, this, &QDialog::accept);
}

// Works on the dialog's own lang member, so lookups need no shell once the constructor has run.
std::string ServiceDefDialog::text(const char* key, const char* fallback) const { return lang.text(key, fallback); }

// The comparison with the closing stage is exact, so a spelling in other letter case does not
// count as it. For example, stages "A" and "B" come out as "A", "B", "Teslim Edildi"; if the
// closing stage is already present anywhere, the list is returned in its given order.
db::Record ServiceDefDialog::get_data() const {
    std::vector<std::string> stages = texts_of(*stage_list);
    if (std::find(stages.begin(), stages.end(), services::DELIVERED_STAGE) == stages.end())
        stages.emplace_back(services::DELIVERED_STAGE);
    const std::vector<std::string> columns = texts_of(*col_list);
    // Only the name is trimmed; a name of blanks alone comes out empty. Field and stage texts go
    // in unchanged.
    return db::records::ServiceDefinition().make({{"name", text::strip(name_edit->text().toStdString())},
                                                  {"custom_columns", List(columns.begin(), columns.end())},
                                                  {"stages", List(stages.begin(), stages.end())}});
}

// An empty optional means the prompt gave no answer; that and an empty text both leave the list as
// it was.
void ServiceDefDialog::_add_column() {
    const auto typed = app_prompter().text_input(this, "Alan Ekle", "Kolon Adi (Orn: Model No, Renk, Boyut):");
    if (typed && !typed->empty()) col_list->addItem(q(*typed));
}

void ServiceDefDialog::_del_column() {
    // takeItem removes the row and passes ownership to the caller, so the item must be deleted
    // here. The current row is -1 when nothing is current, for example in an empty list.
    if (col_list->currentRow() >= 0) delete col_list->takeItem(col_list->currentRow());
}

// With "A" and "Teslim Edildi" in the list the count is 2, so a new "B" is inserted at row 1 and
// the order becomes "A", "B", "Teslim Edildi". If the last entry is something else, or the list is
// empty, "B" is appended.
void ServiceDefDialog::_add_stage() {
    const auto typed = app_prompter().text_input(this, "Asama Ekle", "Asama Adi (Orn: Cilada, Atolyeye Gonderildi):");
    if (!typed || typed->empty()) return;
    const int count = stage_list->count();
    // Only the last entry counts: a new stage goes before a closing one.
    if (count > 0 && stage_list->item(count - 1)->text().toStdString() == services::DELIVERED_STAGE)
        stage_list->insertItem(count - 1, q(*typed));
    else
        stage_list->addItem(q(*typed));
}

void ServiceDefDialog::_del_stage() {
    const int row = stage_list->currentRow();
    // Must precede the text check below: item(-1) returns null, and its text could not be read.
    if (row < 0) return;
    // Goes by the entry's text, not its position, so a closing stage typed in by hand is refused
    // as well.
    if (stage_list->item(row)->text().toStdString() == services::DELIVERED_STAGE) {
        app_prompter().warning(this, "Uyari",
                               "'Teslim Edildi' asamasi sistemin ana kapatma mekanizmasidir, silinemez!");
        return;
    }
    delete stage_list->takeItem(row);
}

}  // namespace varnek::ui
