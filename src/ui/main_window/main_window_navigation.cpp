// Tab position and sidebar, page switching, named-page and sub-page
// navigation, the empty-list prompt, stock managers by kind and the
// navigation to a search result.
//
// Sub-pages are found by object name, never by position, so pages left out
// for lack of a permission do not shift the target: the stock definitions
// pages are "product_definitions_<kind>", the depot page "depots_tab", and
// the other sub-pages carry their permission key ("perm_card_view" for the
// card accounts page).

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/text.h"
#include "modules/crm/debt_manager.h"
#include "ui/main_window/interface_builder.h"
#include "ui/main_window/main_window.h"
#include "ui/prompter.h"
#include "ui/server_watch.h"

namespace varnek::ui {

namespace {

// Compared with == against the result of _normalized_tab_position, so both must keep the exact
// spelling that its forms table returns.
const char* const SIDE_LEFT = "Sol";
const char* const SIDE_RIGHT = "Sağ";

// The sub-page of a tab set with that object name, made current; false when
// there is none.
bool select_sub_page(QWidget* page, const std::string& object_name) {
    // qobject_cast gives null for a missing page and for a page that is no tab set, so both end as
    // "not found". Only the set's direct pages are looked at, and the current sub-page stays as it
    // was when none matches.
    auto* set = qobject_cast<QTabWidget*>(page);
    if (!set || object_name.empty()) return false;
    for (int i = 0; i < set->count(); ++i) {
        QWidget* sub = set->widget(i);
        if (sub && sub->objectName().toStdString() == object_name) {
            set->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

// Relies on _apply_tab_position, which leaves the scroll area as the only item of the sidebar
// layout. Until then, or when the area holds no widget, the list is empty and the caller loops
// over nothing.
std::vector<QPushButton*> sidebar_buttons(QVBoxLayout* layout) {
    if (!layout || layout->count() == 0) return {};
    auto* area = qobject_cast<QScrollArea*>(layout->itemAt(0)->widget());
    if (!area || !area->widget()) return {};
    const auto found = area->widget()->findChildren<QPushButton*>();
    return {found.begin(), found.end()};
}

}  // namespace

// ---- tab position ----------------------------------------------------------------

std::string VaridorAzazuZav::_normalized_tab_position() const {
    static const std::map<std::string, std::string> forms{
        {"ust", "Üst"}, {"üst", "Üst"}, {"top", "Üst"}, {"north", "Üst"}, {"alt", "Alt"},  {"bottom", "Alt"},
        {"south", "Alt"}, {"sol", "Sol"}, {"left", "Sol"}, {"sag", "Sağ"}, {"sağ", "Sağ"}, {"right", "Sağ"}};
    // An unset value becomes empty text and ends as "Üst", like any word the table lacks. QString
    // also lowers letters beyond ASCII, which the table needs: " SAĞ " is stripped and lowered to
    // "sağ" and returned as "Sağ", while "Left" comes back as "Sol".
    const Value v = settings_manager->get_setting("tab_position", "Üst");
    const std::string raw = v.is_null() ? std::string() : v.to_text();
    const std::string key = QString::fromStdString(text::strip(raw)).toLower().toStdString();
    const auto it = forms.find(key);
    return it == forms.end() ? "Üst" : it->second;
}

// Builds the layout and sidebar anew from the current setting, so it can be called again after the
// setting changes. The order counts: the two widgets are placed, the old sidebar is removed, the
// new one is built and wired, and only then is either the sidebar or the tab bar shown.
void VaridorAzazuZav::_apply_tab_position() {
    const std::string pos = _normalized_tab_position();
    const bool side = pos == SIDE_LEFT || pos == SIDE_RIGHT;
    if (main_layout) {
        // removeWidget only takes the widgets out of the layout; they stay alive and are added
        // again below. The order of adding decides the side: for "Sağ" the tabs go in first and
        // the sidebar after them.
        main_layout->removeWidget(sidebar_container);
        main_layout->removeWidget(tabs);
        if (pos == SIDE_RIGHT) {
            main_layout->addWidget(tabs);
            main_layout->addWidget(sidebar_container);
        } else {
            main_layout->addWidget(sidebar_container);
            main_layout->addWidget(tabs);
        }
    }
    // takeAt hands the layout item to the caller, hence the delete; the widget in it is a separate
    // object and goes through deleteLater. The layout has to be empty before the new sidebar is
    // added, because sidebar_buttons reads item 0 alone.
    while (QLayoutItem* item = sidebar_layout->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    QScrollArea* sidebar = ui_builder->create_sidebar_widget(ui_builder->get_main_tabs_config());
    if (sidebar->widget()) {
        for (QPushButton* b : sidebar->widget()->findChildren<QPushButton*>()) {
            const QVariant index = b->property("tab_index");
            // A button without a tab_index property gets no connection here. For the others the
            // index is copied into the lambda, so each button keeps its own number.
            if (!index.isValid()) continue;
            const int i = index.toInt();
            connect(b, &QPushButton::clicked, this, [this, i] { switch_to_tab(i); });
        }
    }
    sidebar_layout->addWidget(sidebar);
    if (side) {
        sidebar_container->show();
        tabs->tabBar()->hide();
        tabs->setTabPosition(QTabWidget::North);
        // Has to follow show(): the method returns at once while the container is hidden, and the
        // new buttons would then mark no current page.
        _update_sidebar_buttons();
    } else {
        sidebar_container->hide();
        tabs->tabBar()->show();
        tabs->setTabPosition(pos == "Alt" ? QTabWidget::South : QTabWidget::North);
    }
}

void VaridorAzazuZav::_update_sidebar_buttons() {
    // isHidden() reports an explicit hide, not whether the widget is on screen, so the buttons are
    // also updated while the window itself is not yet shown.
    if (!sidebar_container || sidebar_container->isHidden()) return;
    const int current = tabs->currentIndex();
    for (QPushButton* b : sidebar_buttons(sidebar_layout)) {
        const QVariant index = b->property("tab_index");
        // setChecked does not emit clicked, so marking the current button does not run
        // switch_to_tab again. A button without a tab_index ends up unchecked.
        b->setChecked(index.isValid() && index.toInt() == current);
    }
}

// The index passed in is ignored, since the code below reads the current tab itself. While
// _startup_phase is set, a tab change causes no refresh at all.
void VaridorAzazuZav::_on_tab_changed(int) {
    if (_startup_phase) return;
    const std::string pos = _normalized_tab_position();
    if (pos == SIDE_LEFT || pos == SIDE_RIGHT) {
        tabs->tabBar()->hide();
        _update_sidebar_buttons();
    } else {
        sidebar_container->hide();
        tabs->tabBar()->show();
    }
    // The delay gives the new page time to appear before the refresh occupies the thread.
    // update_all_displays reads the current tab when the timer fires, so after two quick changes
    // both refreshes work on the tab then current. It rethrows its errors, and they have to be
    // caught inside the lambda because _on_tab_changed has returned by then.
    QTimer::singleShot(50, this, [this] {
        try {
            update_all_displays();
        } catch (const std::exception& e) {
            main_window_logger().exception(std::string("Display refresh after tab change failed: ") + e.what(), e);
            notice_database_error(e);
        }
    });
}

// No value means that the tab widget is missing; a tab widget without pages yields -1 instead.
std::optional<int> VaridorAzazuZav::current_page_index() const {
    if (!tabs) return std::nullopt;
    return tabs->currentIndex();
}

void VaridorAzazuZav::switch_to_tab(int index) { tabs->setCurrentIndex(index); }

// Index 0 is the home tab, the same number that _refresh_dashboard_if_visible and
// _on_transaction_complete test for.
void VaridorAzazuZav::go_home() { tabs->setCurrentIndex(0); }

void VaridorAzazuZav::resizeEvent(QResizeEvent* event) { QMainWindow::resizeEvent(event); }

// The rows stand in the order of the tab numbers in update_all_displays: "finance" is the third
// row and case 2 there. "lang_key" holds a translation key, not a title to show.
List VaridorAzazuZav::_get_default_tabs_config() {
    static const char* const rows[][3] = {
        {"dashboard", "dashboard", "dashboard_tab"}, {"shopping", "transaction", "cat_shopping"},
        {"finance", "cash", "cat_money"},           {"stocks", "stock", "cat_stocks"},
        {"customers", "contacts", "cat_customers"}, {"services", "repair", "cat_services"},
        {"tools", "calculator", "cat_tools"},       {"settings", "settings", "settings_tab"}};
    List out;
    for (const auto& r : rows) out.push_back(Map{{"id", r[0]}, {"icon", r[1]}, {"lang_key", r[2]}, {"enabled", true}});
    return out;
}

// ---- named pages ------------------------------------------------------------------

QWidget* VaridorAzazuZav::_category_page(const std::string& name) const {
    QWidget* w = widget(name);
    // A tab set left with no sub-pages counts as absent, so callers report it as missing instead
    // of opening a blank page. A page that is not a tab set is returned as it is.
    if (auto* set = qobject_cast<QTabWidget*>(w); set && set->count() == 0) return nullptr;
    return w;
}

// Success leaves through the return inside; the three ways to fail each write their own log line
// and then share one warning to the user. Exceptions end in a dialog here, so a caller gets no
// sign of whether the page was reached.
void VaridorAzazuZav::_safe_navigate_to_tab(const std::string& widget_attr_name) {
    try {
        const Logger& log = main_window_logger();
        // Separates a name that the page set does not know from a known page that is null or
        // empty, which the last branch logs.
        if (!PageSet::declares(widget_attr_name)) {
            log.warning("Widget attribute " + widget_attr_name + " does not exist");
        } else if (QWidget* page = _category_page(widget_attr_name)) {
            const int index = tabs->indexOf(page);
            if (index != -1) {
                tabs->setCurrentIndex(index);
                return;
            }
            log.warning("Tab found but index is -1 for " + widget_attr_name);
        } else {
            log.warning("Widget attribute " + widget_attr_name + " is None");
        }
        app_prompter().warning(this, lang_["warning"].to_text(), "Bu sekmeye erişiminiz yoktur veya modül yüklenemedi.");
    } catch (const std::exception& e) {
        main_window_logger().error(std::string("Tab navigation error: ") + e.what());
        app_prompter().critical(this, "Hata", std::string("Sekme geçişinde hata oluştu: ") + e.what());
    }
}

// An empty name does nothing, not even the switch to the stock page. The result of select_sub_page
// is dropped, so when the sub-page is absent the stock page keeps the sub-page it had.
void VaridorAzazuZav::_open_stocks_subtab_by_object_name(const std::string& object_name) {
    if (object_name.empty()) return;
    _safe_navigate_to_tab("stocks_tab_widget");
    select_sub_page(page_set.stock, object_name);
}

// A kind whose text is "Product" opens "product_definitions_Product"; the comparison of object
// names is case-sensitive, so the text must match exactly.
void VaridorAzazuZav::_open_stock_definitions(const stock::StockKind& stock_type) {
    _open_stocks_subtab_by_object_name("product_definitions_" + _normalize_stock_type(stock_type));
}

void VaridorAzazuZav::_open_depots_tab() { _open_stocks_subtab_by_object_name("depots_tab"); }

void VaridorAzazuZav::_show_empty_combo_prompt(const std::string& page_label, std::function<void()> open_callback) {
    const std::string tmpl = lang_.text(
        "empty_combo_prompt", "This list is empty.\nIf you want to predefine items, please open \"{page}\".");
    // Only the one placeholder is filled; a template with any other brace
    // is shown as it stands.
    std::string message = tmpl;
    // Taking the placeholder out first shows whether other braces remain. "Open {page}" leaves
    // "Open " and is filled in; "Open {page} {x}" leaves "{x}", so the template is kept unfilled.
    const std::string stripped = text::replace_all(tmpl, "{page}", "");
    if (stripped.find_first_of("{}") == std::string::npos) message = text::replace_all(tmpl, "{page}", page_label);

    std::vector<std::string> actions;
    if (open_callback) actions.push_back(lang_.text("open_page", "Open Page"));
    const int choice =
        app_prompter().choice(this, lang_.text("info", "Info"), message, actions, lang_.text("ok", "OK"));
    // Choice 0 is the first entry of actions, which exists only when there is a callback; hence
    // both tests. An error from the callback is logged and goes no further.
    if (open_callback && choice == 0) {
        try {
            open_callback();
        } catch (const std::exception& e) {
            main_window_logger().error(std::string("Empty combo navigation failed: ") + e.what());
        }
    }
}

// "cards_tab_widget" is not looked up as a page: the card accounts are a sub-page of the finance
// page, so that name is handled first. Unlike _safe_navigate_to_tab, nothing is caught here and
// exceptions reach the caller.
void VaridorAzazuZav::_navigate_to_tab_by_name(const std::string& widget_attr_name) {
    const std::string title = lang_["warning"].to_text();
    if (widget_attr_name == "cards_tab_widget") {
        QWidget* finance = page_set.finance && page_set.finance->count() ? page_set.finance.data() : nullptr;
        if (finance && tabs->indexOf(finance) != -1) {
            tabs->setCurrentWidget(finance);
            select_sub_page(finance, "perm_card_view");
            return;
        }
        app_prompter().warning(this, title, "Para işlemleri sekmesi bulunamadı.");
        return;
    }
    // The two warnings below differ by cause: a page that exists but is not among the tabs, and a
    // page that _category_page reports as null.
    QWidget* page = _category_page(widget_attr_name);
    if (page && tabs->indexOf(page) != -1)
        tabs->setCurrentWidget(page);
    else if (page)
        app_prompter().warning(this, title, "Bu modül şu anda yüklenemedi veya devre dışı.");
    else
        app_prompter().warning(this, title, "Bu modül aktif değil (Yetkiniz yok veya kapalı).");
}

// A stored value that is not a list, or is an empty one, is replaced by the defaults, which are
// also saved for the next load. If saving fails, the defaults are still returned.
List VaridorAzazuZav::_load_tabs_config() {
    const Value stored = data_manager_->load_data("tabs_config", Value());
    if (stored.is_list() && !stored.as_list().empty()) return stored.as_list();
    List defaults = _get_default_tabs_config();
    try {
        data_manager_->save_data("tabs_config", defaults);
    } catch (const std::exception& e) {
        main_window_logger().error(std::string("Failed to create default tabs config: ") + e.what());
    }
    return defaults;
}

// ---- stock kinds -------------------------------------------------------------------

std::string VaridorAzazuZav::_normalize_stock_type(const stock::StockKind& stock_type) {
    return stock_type.text();
}

stock::StockManager& VaridorAzazuZav::_get_stock_manager(const stock::StockKind& stock_type) {
    return services().stock_manager_of(stock_type);
}

stock::ProductDefinitionManager& VaridorAzazuZav::_get_definition_manager(const stock::StockKind& stock_type) {
    return services().definition_manager_of(stock_type);
}

// ---- search results -------------------------------------------------------------------

void VaridorAzazuZav::_select_row_by_id(QWidget* table_widget, int key_column, const Value& item_id) {
    // The key column keeps its id under Qt::UserRole, and both sides are compared as text. The
    // first match is selected and scrolled into view; without a match the selection stays as it
    // was.
    auto* table = qobject_cast<QTableWidget*>(table_widget);
    if (!table) return;
    const QString id = QString::fromStdString(item_id.to_text());
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem* key = table->item(row, key_column);
        // A row the batch filler has not reached yet has no key item.
        if (!key || key->data(Qt::UserRole).toString() != id) continue;
        table->selectRow(row);
        table->scrollToItem(key);
        return;
    }
}

// Each kind of result first shows its page and then selects the row, and stops early if the page
// cannot be shown. An unknown type does nothing.
void VaridorAzazuZav::navigate_to_item(const Map& data) {
    const std::string type = data.get("type").to_text();
    const Value item_id = data.get("id");
    const auto show_page = [this](QWidget* page) {
        if (!page || tabs->indexOf(page) == -1) return false;
        tabs->setCurrentWidget(page);
        return true;
    };
    if (type == "navigation") {
        // The search names the page and its sub-page; the index pair is for
        // results without names.
        const std::string page_name = data.get("page").to_text();
        if (!page_name.empty() && !data.get("page").is_null()) {
            // The sub-page is selected only after its page was shown; otherwise the name would be
            // looked up in whatever tab is current. Once a page name is given, the index pair is
            // not tried, even if the page is missing.
            if (show_page(widget(page_name)) && !data.get("sub_page").is_null())
                select_sub_page(tabs->currentWidget(), data.get("sub_page").to_text());
            return;
        }
        if (const auto main = data.get("main_idx").to_number()) tabs->setCurrentIndex(static_cast<int>(*main));
        if (const auto sub = data.get("sub_idx").to_number())
            if (auto* set = qobject_cast<QTabWidget*>(tabs->currentWidget())) {
                // Checked against the tab set now on screen: with four sub-pages, 3 is accepted
                // while 4 and -1 are ignored. A result with only sub_idx acts on the current tab.
                const int i = static_cast<int>(*sub);
                if (i >= 0 && i < set->count()) set->setCurrentIndex(i);
            }
        return;
    }
    if (type == "person") {
        if (show_page(page_set.customer))
            _select_row_by_id(held(page_set.customer, &CustomerPage::person_table), 0, item_id);
    } else if (type == "product_def" || type == "scrap_def" || type == "ziynet_def") {
        // The kind serves twice, as the suffix of the sub-page name and as the key into
        // stock_widgets: "scrap_def" gives "Scrap" and so "product_definitions_Scrap".
        const std::string kind = type == "product_def" ? "Product" : type == "scrap_def" ? "Scrap" : "Ziynet";
        if (!show_page(page_set.stock)) return;
        select_sub_page(page_set.stock, "product_definitions_" + kind);
        // operator[] adds an empty entry for a missing key, so the lookup yields null at worst,
        // and _select_row_by_id ignores null.
        auto& w = page_set.stock->stock_widgets[kind];
        _select_row_by_id(qobject_cast<QWidget*>(w["def_form.table"].data()), 0, item_id);
    } else if (type == "repair") {
        if (show_page(page_set.services))
            _select_row_by_id(held(page_set.services, &ServicesPage::repair_table), 0, item_id);
    } else if (type == "debt") {
        if (!show_page(held(page_set.customer, &CustomerPage::accounts_tab_widget))) return;
        // The record decides which table to search: "Receivable" means the receivables table, any
        // other value the payables table. A debt that is not found leaves the page open with no
        // row selected.
        const auto debt = debt_manager_->find_by_id(item_id.to_text());
        if (!debt) return;
        const bool receivable = debt->get("record_type").to_text() == "Receivable";
        _select_row_by_id(held(page_set.customer, receivable ? &CustomerPage::receivables_table
                                                             : &CustomerPage::payables_table),
                          0, item_id);
    } else if (type == "transaction") {
        // The account is checked before the page changes, so an unknown account leaves the user
        // where they are. An id found among the cash accounts is treated as cash without asking
        // the card accounts.
        const std::string account = data.get("manager_id").to_text();
        const bool cash = cash_managers_->contains(account);
        if (!cash && !card_managers_->contains(account)) return;
        if (!show_page(page_set.finance)) return;
        if (!cash) select_sub_page(page_set.finance, "perm_card_view");
        // The account is picked before the row is searched. findData gives -1 for an account the
        // picker lacks, and setCurrentIndex(-1) then leaves the picker with nothing chosen.
        if (auto* picker = held(page_set.finance, cash ? &FinancePage::cash_account_selector_combo
                                                       : &FinancePage::card_account_selector_combo))
            picker->setCurrentIndex(picker->findData(QString::fromStdString(account)));
        // In these two tables the id sits in column 1, not in column 0 as in the other searches.
        _select_row_by_id(held(page_set.finance, cash ? &FinancePage::cash_transaction_table
                                                      : &FinancePage::card_transaction_table),
                          1, item_id);
    }
}

}  // namespace varnek::ui
