// The depot and product pickers of the window: refilled from the current
// data, keeping what the user had chosen wherever it still exists.

#include <QComboBox>
#include <QSignalBlocker>

#include "modules/stock/category_manager.h"
#include "modules/stock/depot_manager.h"
#include "modules/stock/product_definition_manager.h"
#include "ui/host/page_set.h"
#include "ui/sales/counter_sale.h"

namespace varnek::ui {

namespace {

const char* const KINDS[] = {"Product", "Scrap", "Ziynet"};
const char* const DIRECTIONS[] = {"Sale", "Purchase"};

QString q(const std::string& s) { return QString::fromStdString(s); }

QStringList qlist(const std::vector<std::string>& items) {
    QStringList out;
    for (const std::string& i : items) out << q(i);
    return out;
}

// The combo behind a QPointer, or a StaleWidgetError when it was destroyed
// while the block ran.
QComboBox* live(const QPointer<QComboBox>& combo) {
    if (!combo) throw StaleWidgetError("picker destroyed during its refill");
    return combo.data();
}

// Runs one guarded block: a widget destroyed under it abandons the block
// silently and the refresh goes on.
template <typename F>
void guarded(F&& f) {
    try {
        f();
    } catch (const StaleWidgetError&) {
    }
}

// Remembers the text, refills, chooses the text again when it is listed;
// signals are not blocked.
void fill_combo_preserve_selection(const QPointer<QComboBox>& combo, const std::vector<std::string>& items) {
    const QString remembered = live(combo)->currentText();
    live(combo)->clear();
    const QStringList list = qlist(items);
    live(combo)->addItems(list);
    if (list.contains(remembered)) live(combo)->setCurrentText(remembered);
}

// A combo of a stock page's map (kind → name), or nullptr.
QPointer<QComboBox> stock_combo(const StockPage* stock, const std::string& kind, const std::string& name) {
    if (!stock) return nullptr;
    const auto k = stock->stock_widgets.find(kind);
    if (k == stock->stock_widgets.end()) return nullptr;
    const auto w = k->second.find(name);
    return w == k->second.end() ? nullptr : qobject_cast<QComboBox*>(w->second.data());
}

bool has_transfer_form(const StockPage* stock, const std::string& kind) {
    if (!stock) return false;
    const auto k = stock->stock_widgets.find(kind);
    if (k == stock->stock_widgets.end()) return false;
    for (const auto& [name, w] : k->second)
        if (name == "transfer" || name.rfind("transfer.", 0) == 0) return true;
    return false;
}

}  // namespace

void CounterSale::update_depot_displays() {
    Shell& sh = shell();
    PageSet& pages = sh.pages();
    const std::vector<std::string> names = sh._get_accessible_depots();
    std::vector<db::Record> records;
    for (db::Record& d : host.services.depot_manager.get_all())
        if (std::find(names.begin(), names.end(), d.text("name")) != names.end()) records.push_back(std::move(d));

    if (const QPointer<QComboBox> selector = sh.widget_as<QComboBox>("depot_selector_combo")) {
        guarded([&] {
            const QVariant remembered = live(selector)->currentData();
            {
                const QSignalBlocker block(live(selector));
                live(selector)->clear();
                for (const db::Record& d : records) live(selector)->addItem(q(d.text("name")), q(d.text("id")));
                if (remembered.isValid() && !remembered.isNull()) {
                    const int at = live(selector)->findData(remembered);
                    live(selector)->setCurrentIndex(at >= 0 ? at : records.empty() ? -1 : 0);
                }
            }
            pages.run(Step::update_depot_content_display);
        });
    }

    const std::string show_all = sh.lang().text("show_all", "Tümünü Göster");
    if (const QPointer<QComboBox> report = sh.widget_as<QComboBox>("report_depot_combo")) {
        guarded([&] {
            const QString remembered = live(report)->currentText();
            const QSignalBlocker block(live(report));
            live(report)->clear();
            QStringList list = qlist(names);
            list.prepend(q(show_all));
            live(report)->addItems(list);
            if (list.contains(remembered)) live(report)->setCurrentText(remembered);
        });
    }

    const StockPage* stock = pages.stock.data();
    for (const char* kind : KINDS) {
        if (const QPointer<QComboBox> filter = stock_combo(stock, kind, "depot_filter_combo")) {
            guarded([&] {
                const QString remembered = live(filter)->currentText();
                const QSignalBlocker block(live(filter));
                live(filter)->clear();
                live(filter)->addItem(q(sh.lang()["show_all"].to_text()));
                for (const std::string& n : names) live(filter)->addItem(q(n), q(n));
                const int at = qlist(names).contains(remembered) ? live(filter)->findData(remembered) : 0;
                live(filter)->setCurrentIndex(std::max(at, 0));
            });
        }
        for (const char* dir : DIRECTIONS)
            if (CounterPage* p = page(kind, dir); p && p->pos_depot_combo)
                guarded([&] { fill_combo_preserve_selection(p->pos_depot_combo, names); });
        if (has_transfer_form(stock, kind)) {
            guarded([&] {
                for (const char* name : {"transfer.source_combo", "transfer.dest_combo"})
                    if (const QPointer<QComboBox> c = stock_combo(stock, kind, name))
                        fill_combo_preserve_selection(c, names);
                pages.run(Step::update_transfer_product_combo, {std::string(kind)});
            });
        }
    }

    guarded([&] {
        if (const QPointer<QComboBox> dest = sh.widget_as<QComboBox>("depot_trans_dest_combo"))
            fill_combo_preserve_selection(dest, names);
        pages.run(Step::update_depot_transfer_products_list);
    });
}

void CounterSale::update_product_comboboxes(bool force) {
    Shell& sh = shell();
    if (!force) {
        const std::optional<int> index = sh.current_page_index();
        if (index && *index != 1 && *index != 3) return;
    }
    const StockPage* stock = sh.pages().stock.data();
    if (category_manager) {
        const QStringList categories = qlist(category_manager->get_category_names());
        for (const char* kind : KINDS) {
            QComboBox* combo = stock_combo(stock, kind, "def_form.category");
            if (!combo) continue;
            const QString remembered = combo->currentText();
            const QSignalBlocker block(combo);
            combo->clear();
            combo->addItems(categories);
            if (categories.contains(remembered)) combo->setCurrentText(remembered);
        }
    }
    for (const char* kind : KINDS) {
        const std::vector<std::string> products = host.services.definition_manager_of(kind).get_product_names();
        const QStringList list = qlist(products);
        if (const QPointer<QComboBox> filter = stock_combo(stock, kind, "type_filter_combo")) {
            guarded([&] {
                const QVariant remembered = live(filter)->currentData();
                const QSignalBlocker block(live(filter));
                live(filter)->clear();
                live(filter)->addItem("Tümü");
                for (const QString& n : list) live(filter)->addItem(n, n);
                const int at = remembered.isValid() ? live(filter)->findData(remembered) : -1;
                live(filter)->setCurrentIndex(at >= 0 ? at : 0);
            });
        }
        for (const char* dir : DIRECTIONS) {
            CounterPage* p = page(kind, dir);
            if (!p || !p->product_combo) continue;
            const QPointer<QComboBox> combo = p->product_combo;
            guarded([&] {
                const QString remembered = live(combo)->currentText();
                const QSignalBlocker block(live(combo));
                live(combo)->clear();
                live(combo)->addItem(QString());
                live(combo)->addItems(list);
                live(combo)->setCurrentIndex(list.contains(remembered) ? live(combo)->findText(remembered) : 0);
            });
        }
    }
}

}  // namespace varnek::ui
