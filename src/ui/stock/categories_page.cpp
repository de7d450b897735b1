// The categories page: a name field, the list of the profile's categories
// and adding and deleting them.

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/db/records.h"
#include "core/config/app_config.h"
#include "core/text.h"
#include "modules/stock/category_manager.h"
#include "modules/stock/definition_editing.h"
#include "ui/host/page_set.h"
#include "ui/shortcuts/shortcut_manager.h"
#include "ui/stock/definitions_screen.h"

namespace varnek::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Builds the tab and hands it back without a parent, so the caller has to place it. The handlers
// don't capture the name field or the list: they look both up through the StockPage on every call,
// which is why the two are stored there near the end.
QWidget* DefinitionsScreen::create_category_manage_tab() {
    auto* page = new QWidget();
    auto* layout = new QVBoxLayout(page);
    StockPage* stock = shell().pages().stock.data();

    auto* add_group = new QGroupBox(q(text("add_category_group", "Add Category")), page);
    auto* row = new QHBoxLayout(add_group);
    row->addWidget(new QLabel(q(text("category_name_lbl", "Category Name:")), add_group));
    auto* entry = new QLineEdit(add_group);
    entry->setPlaceholderText(q(text("eg_category_name", "e.g. Diamond")));
    row->addWidget(entry, 1);
    auto* add = new QPushButton(q(text("add")), add_group);
    // With autoDefault on, Enter presses the button while it has the focus, also when the window
    // around it is not a dialog.
    add->setAutoDefault(true);
    row->addWidget(add);
    layout->addWidget(add_group);
    // The page is the context object, so the connection ends when the page is destroyed.
    // guard_handler keeps an exception of the handler from travelling up into Qt's event delivery.
    QObject::connect(add, &QPushButton::clicked, page, [this] { guard_handler("_add_category", [this] { _add_category(); }); });
    // Enter in the field goes through the button's click, so both ways of adding share one guarded
    // path.
    QObject::connect(entry, &QLineEdit::returnPressed, add, &QPushButton::click);

    auto* list_group = new QGroupBox(q(text("existing_categories", "Existing Categories")), page);
    auto* list_layout = new QVBoxLayout(list_group);
    auto* list = new QListWidget(list_group);
    if (category_manager)
        for (const std::string& name : category_manager->get_category_names()) list->addItem(q(name));
    list_layout->addWidget(list);
    auto* remove = new QPushButton(q(text("delete_selected_category", "Delete Selected Category")), list_group);
    remove->setAutoDefault(true);
    list_layout->addWidget(remove);
    layout->addWidget(list_group, 1);
    QObject::connect(remove, &QPushButton::clicked, page,
                     [this] { guard_handler("_delete_category", [this] { _delete_category(); }); });

    // Without a StockPage the widgets are still shown, but the handlers then find no field and no
    // list and return early.
    if (stock) {
        stock->cat_name_entry = entry;
        stock->category_list_widget = list;
    }

    if (ShortcutManager* keys = shell().shortcut_manager()) {
        keys->add(page, "Ctrl+L", [this] { guard_handler("_refresh_category_list", [this] { _refresh_category_list(); }); },
                  "Kategori listesini yenile");
        keys->add(page, "Ctrl+Shift+E", [this] { guard_handler("_add_category", [this] { _add_category(); }); },
                  "Kategori ekle");
        keys->add(page, "Ctrl+Shift+S", [this] { guard_handler("_delete_category", [this] { _delete_category(); }); },
                  "Kategori sil");
    }
    return page;
}

// Every check comes before the write, and the name is stripped first: "  Saat " is tested and
// stored as "Saat", and a name of blanks alone ends the call without a message.
void DefinitionsScreen::_add_category() {
    Shell& sh = shell();
    StockPage* stock = sh.pages().stock.data();
    QLineEdit* entry = stock ? stock->cat_name_entry.data() : nullptr;
    if (!entry || !category_manager) return;
    const std::string name = text::strip(entry->text().toStdString());
    if (name.empty()) return;
    if (too_long(text("category_name_lbl", "Category Name:"), name, stock::CATEGORY_NAME_MAX)) return;
    if (category_manager->find_by_attribute("name", name)) {
        sh.show_warning("Uyarı", "Bu kategori zaten var.");
        return;
    }
    // A failed write returns from the catch block, so the typed name stays in the field for
    // another try.
    try {
        category_manager->add_item(db::records::Category().make(
            {{"name", name}, {"profile_id", host.services.data_manager.profile_id()}}));
    } catch (const std::exception& e) {
        write_failed(std::string("Kategori eklenemedi: ") + e.what());
        return;
    }
    // Reached only after a successful write. The list is read anew from the manager instead of
    // getting one more row, so it shows what is stored.
    entry->clear();
    _refresh_category_list();
    sh.pages().run(Step::update_product_comboboxes);
    sh._show_status_message("Kategori eklendi: " + name);
}

// The list is emptied only once both the manager and the widget are known to exist. Rebuilding it
// drops the current row.
void DefinitionsScreen::_refresh_category_list() {
    StockPage* stock = shell().pages().stock.data();
    QListWidget* list = stock ? stock->category_list_widget.data() : nullptr;
    if (!category_manager || !list) return;
    list->clear();
    for (const db::Record& c : category_manager->get_all()) list->addItem(q(c.text("name")));
}

// The permission is tested before anything is looked up. Rows carry only the category's name, so
// the id that delete_item needs is found through that name.
void DefinitionsScreen::_delete_category() {
    Shell& sh = shell();
    if (!sh.has_permission("delete_all")) {
        sh.show_critical("Yetki Hatası", "Bu kaydı silmeye yetkiniz yok.\n(Yönetici onayı gerekir)");
        return;
    }
    StockPage* stock = sh.pages().stock.data();
    QListWidget* list = stock ? stock->category_list_widget.data() : nullptr;
    if (!list || !category_manager) return;
    QListWidgetItem* item = list->currentItem();
    if (!item) return;
    const std::optional<db::Record> found = category_manager->find_by_attribute("name", item->text().toStdString());
    // A row whose name is no longer found deletes nothing and stays in the list until the next
    // refresh.
    if (!found) return;
    try {
        // A refusal (false) and an exception are both reported and both return, so the row goes
        // only after the category has been deleted.
        if (!category_manager->delete_item(found->text("id"))) {
            write_failed("Kategori silinemedi.");
            return;
        }
    } catch (const std::exception& e) {
        write_failed(std::string("Kategori silinemedi: ") + e.what());
        return;
    }
    // takeItem gives up the list's ownership of the item, so it has to be deleted here.
    delete list->takeItem(list->row(item));
    sh.pages().run(Step::update_product_comboboxes);
}

}  // namespace varnek::ui
