// The definitions page of a stock kind: its form, its table, the wiring of
// its buttons, fields, keys and selection, and the kind's widget map.

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QVBoxLayout>

#include "core/config/constants.h"
#include "core/config/app_config.h"
#include "modules/stock/category_manager.h"
#include "ui/host/page_set.h"
#include "ui/shortcuts/shortcut_manager.h"
#include "ui/stock/definitions_screen.h"

namespace varnek::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The entries keep the order of SUPPORTED_CURRENCIES, and the first of them is selected until the
// form is cleared or a definition is loaded.
QComboBox* currency_combo(QWidget* parent) {
    auto* combo = new QComboBox(parent);
    for (const std::string& c : config::SUPPORTED_CURRENCIES()) combo->addItem(q(c));
    return combo;
}

// A field that accepts numbers with up to the given count of decimals. setValidator does not take
// ownership, so the validator is made a child of the field and is deleted along with it.
QLineEdit* number_edit(QWidget* parent, int precision) {
    auto* edit = new QLineEdit(parent);
    QValidator* v = float_validator(precision);
    v->setParent(edit);
    edit->setValidator(v);
    return edit;
}

// Puts two widgets side by side as one form field: a takes the spare width and b keeps its own.
// Adding them to the layout makes them children of the box.
QWidget* pair(QWidget* parent, QWidget* a, QWidget* b) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(a, 1);
    row->addWidget(b);
    return box;
}

}  // namespace

// Runs a handler and logs an exception derived from std::exception instead of letting it pass into
// Qt, whose event delivery is not made for exceptions. The user sees nothing of it, so a handler
// has to show expected failures itself. The name serves only the log entry.
void guard_handler(const char* name, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        config::logger().exception(std::string("Stock screen handler failed (") + name + "): " + e.what(), e);
    }
}

DefinitionPage::DefinitionPage(const std::string& stock_type, QWidget* parent)
    : QWidget(parent), stock_type(stock_type) {
    setObjectName(q("product_definitions_" + stock_type));
}

// This form looks the key up in the language table alone; the other one also passes a fallback
// text for the lookup.
std::string DefinitionsScreen::text(const char* key) const { return shell().lang()[key].to_text(); }
std::string DefinitionsScreen::text(const char* key, const char* fallback) const {
    return shell().lang().text(key, fallback);
}

// Builds the page in a fixed order: the layout first, since build_form adds to it, then the form,
// its wiring and the table, and only then the registration and the first filling of the table. The
// page is returned without a parent, for the caller to place.
DefinitionPage* DefinitionsScreen::create_product_definitions_subtab(const std::string& stock_type) {
    auto* p = new DefinitionPage(stock_type);
    auto* layout = new QVBoxLayout(p);
    build_form(*p);
    wire(*p);

    auto* list_group = new QGroupBox(q(text("definitions", "Definitions")), p);
    auto* list_layout = new QVBoxLayout(list_group);
    p->table = new QTableWidget(list_group);
    p->table->setSelectionBehavior(QAbstractItemView::SelectRows);
    p->table->setSelectionMode(QAbstractItemView::SingleSelection);
    p->table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    p->table->setAlternatingRowColors(true);
    list_layout->addWidget(p->table);
    layout->addWidget(list_group, 1);

    // A copy, because the handler outlives this call and the reference passed in. The inner lambda
    // may capture by reference, as guard_handler runs it at once.
    const std::string kind = stock_type;
    QObject::connect(p->table->selectionModel(), &QItemSelectionModel::selectionChanged, p, [this, kind] {
        guard_handler("_product_definition_selected", [&] { _product_definition_selected(kind); });
    });

    // Registered before the list is filled, because the methods of this class find a page through
    // pages_ by its kind. A second page of the same kind takes the place of the first.
    pages_[stock_type] = p;
    // Has to come after the table is created, since the table is among the widgets recorded.
    store_widgets(*p);
    _update_generic_product_definition_list(stock_type);
    return p;
}

// Creates the fields that the kind has: pure grams only for "Ziynet", workmanship and its currency
// only for "Product". On other pages these pointers stay null, and code that handles all kinds has
// to test them.
void DefinitionsScreen::build_form(DefinitionPage& p) {
    const bool is_product = p.stock_type == "Product";
    const bool is_ziynet = p.stock_type == "Ziynet";
    auto* group = new QGroupBox(q(text("add_product_definition")), &p);
    auto* form = new QFormLayout(group);

    p.product_name = new QLineEdit(group);
    form->addRow(q(text("product_name_type") + "*:"), p.product_name);

    p.category = new QComboBox(group);
    // Without a category manager the box offers a fixed set, so a category can still be chosen.
    if (category_manager) {
        for (const std::string& name : category_manager->get_category_names()) p.category->addItem(q(name));
    } else {
        p.category->addItems({"Altın", "Gümüş", "Pırlanta", "Saat"});
    }
    form->addRow(q(text("category_for_zakat", "Category (For Zakat):")), p.category);

    p.karat = new QLineEdit(group);
    p.karat->setPlaceholderText("Örn: 22, 14, 925");
    form->addRow(q(text("product_karat") + ":"), p.karat);

    if (is_ziynet) {
        p.ziynet_gram = number_edit(group, 3);
        p.ziynet_gram->setPlaceholderText(q(text("eg_ziynet_gram", "e.g. 1.75 (Quarter)")));
        form->addRow(q(text("pure_gram_for_zakat", "Pure Grams (For Zakat Only):")), p.ziynet_gram);
    }

    p.purchase = number_edit(group, 2);
    p.purchase_curr = currency_combo(group);
    form->addRow(q(text("default_purchase_price") + ":"), pair(group, p.purchase, p.purchase_curr));
    p.sale = number_edit(group, 2);
    p.sale_curr = currency_combo(group);
    form->addRow(q(text("default_sale_price") + ":"), pair(group, p.sale, p.sale_curr));

    if (is_product) {
        p.workmanship = new QLineEdit(group);
        p.workmanship_curr = currency_combo(group);
        form->addRow(q(text("product_workmanship") + ":"), pair(group, p.workmanship, p.workmanship_curr));
    }

    auto* buttons = new QWidget(group);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    p.add_btn = new QPushButton(q(text("add")), buttons);
    p.update_btn = new QPushButton(q(text("update", "Update")), buttons);
    p.delete_btn = new QPushButton(q(text("delete")), buttons);
    p.delete_btn->setObjectName("dangerButton");
    p.clear_btn = new QPushButton(q(text("clear_form", "Clear")), buttons);
    for (QPushButton* b : {p.add_btn.data(), p.update_btn.data(), p.delete_btn.data(), p.clear_btn.data()}) {
        b->setAutoDefault(true);
        row->addWidget(b);
    }
    form->addRow(buttons);

    // The cast relies on create_product_definitions_subtab having given the page a QVBoxLayout
    // before this call.
    static_cast<QVBoxLayout*>(p.layout())->addWidget(group);
}

// Has to follow build_form, since it takes the buttons and fields as they are at this moment. The
// selection is wired elsewhere, because the table does not exist yet.
void DefinitionsScreen::wire(DefinitionPage& p) {
    const std::string kind = p.stock_type;
    const std::pair<QPushButton*, std::function<void()>> clicks[] = {
        {p.add_btn, [this, kind] { guard_handler("_add_product_definition", [&] { _add_product_definition(kind); }); }},
        {p.update_btn,
         [this, kind] { guard_handler("_update_product_definition", [&] { _update_product_definition(kind); }); }},
        {p.delete_btn,
         [this, kind] { guard_handler("_delete_product_definition", [&] { _delete_product_definition(kind); }); }},
        {p.clear_btn, [this, kind] { guard_handler("_clear_product_form", [&] { _clear_product_form(kind); }); }},
    };
    for (const auto& [button, handler] : clicks) QObject::connect(button, &QPushButton::clicked, &p, handler);

    // Enter in any field of the form adds, also while a loaded definition
    // is shown.
    QPointer<QPushButton> add = p.add_btn;
    // The fields that this kind lacks are null and are passed over. Enter clicks the add button,
    // so it takes the same guarded path as the mouse.
    for (QLineEdit* edit : {p.product_name.data(), p.karat.data(), p.ziynet_gram.data(), p.purchase.data(),
                            p.sale.data(), p.workmanship.data()})
        if (edit) QObject::connect(edit, &QLineEdit::returnPressed, &p, [add] { if (add) add->click(); });

    ShortcutManager* keys = shell().shortcut_manager();
    // Without a shortcut manager the page still works through its buttons and fields.
    if (!keys) return;
    const std::tuple<const char*, std::function<void()>, const char*> table[] = {
        {"Ctrl+L", [this, kind] { _update_generic_product_definition_list(kind); }, "Tanımları listele/yenile"},
        {"Ctrl+G", [this, kind] { _update_product_definition(kind); }, "Tanımı güncelle"},
        {"Ctrl+Shift+E", [this, kind] { _add_product_definition(kind); }, "Tanım ekle"},
        {"Ctrl+Shift+S", [this, kind] { _delete_product_definition(kind); }, "Tanımı sil"},
        {"Ctrl+Shift+T", [this, kind] { _clear_product_form(kind); }, "Formu temizle"},
    };
    for (const auto& [key, callback, description] : table) {
        const std::string label = description;
        // The handler and its label are captured by value, since the table is local and gone by
        // the time a key is pressed. The guard is added here for all rows at once, with the
        // description as the name in the log.
        keys->add(&p, key, [callback, label] { guard_handler(label.c_str(), callback); }, description);
    }
}

// Publishes the page and its widgets in the StockPage's map for this kind, under flat keys such as
// "def_form.table", so they can be found there by name.
void DefinitionsScreen::store_widgets(DefinitionPage& p) {
    StockPage* stock = shell().pages().stock.data();
    if (!stock) return;
    auto& map = stock->stock_widgets[p.stock_type];
    // Removes what an earlier page of this kind left under "def_form" and leaves the other entries
    // alone. erase returns the following element, so the loop advances exactly once per entry
    // either way.
    for (auto it = map.begin(); it != map.end();)
        it = it->first.rfind("def_form", 0) == 0 ? map.erase(it) : std::next(it);
    map["def_form"] = &p;
    // A widget that this kind lacks is recorded as null, so finding its key does not mean that the
    // widget exists.
    const std::pair<const char*, QObject*> entries[] = {
        {"product_name", p.product_name}, {"category", p.category},   {"karat", p.karat},
        {"ziynet_gram", p.ziynet_gram},   {"workmanship", p.workmanship}, {"workmanship_curr", p.workmanship_curr},
        {"purchase", p.purchase},         {"purchase_curr", p.purchase_curr}, {"sale", p.sale},
        {"sale_curr", p.sale_curr},       {"table", p.table},         {"update_btn", p.update_btn},
        {"delete_btn", p.delete_btn}};
    for (const auto& [key, widget] : entries) map[std::string("def_form.") + key] = widget;
}

// Gives null both for a kind whose page was never created and for a page that has since been
// destroyed, so callers have to test the result.
DefinitionPage* DefinitionsScreen::page(const std::string& stock_type) const {
    const auto it = pages_.find(stock_type);
    return it == pages_.end() ? nullptr : it->second.data();
}

}  // namespace varnek::ui
