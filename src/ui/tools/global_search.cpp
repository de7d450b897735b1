// The global search of the tools tab: screens by name, then persons,
// product, scrap and Ziynet definitions, repairs and debts by their
// fields, each result with a go button to its screen. Only what the
// signed-in user may open is offered.

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "core/config/app_config.h"
#include "core/db/record.h"
#include "ui/host/page_set.h"
#include "ui/tools/utility_manager.h"

namespace varnek::ui {
namespace {

// Default Unicode lower-casing, the same in every interface language
// ("İ" becomes "i" with a combining dot above).
QString lowered(const std::string& s) { return QString::fromStdString(s).toLower(); }

// One field of a record that the search term is tested against; a match in one field is enough for
// the record.
struct MatchedField {
    const char* name;
    bool lower_cased;  // false: tested as stored, and only when not empty
};

// How one manager's records are found and shown: manager and permission choose what is read,
// fields decide a match, and the rest fills the result row. data_type becomes the "type" of the
// navigation map, so it has to be a word that navigate_to_item understands.
struct RecordKind {
    const char* manager;
    const char* type_key;  // lang key of the type text
    const char* data_type;
    const char* permission;  // the sub-tab that lists such records
    std::vector<MatchedField> fields;
    const char* name_field;
    const char* details_prefix;
    const char* details_field;
};

// Built once, on the first call. The order of the rows is the order in which the groups of records
// appear under the screens.
const std::vector<RecordKind>& record_kinds() {
    static const std::vector<RecordKind> kinds = {
        {"person_manager", "person", "person", "perm_contacts",
         {{"full_name", true}, {"phone_number", false}}, "full_name", "Tel: ", "phone_number"},
        {"product_manager", "product", "product_def", "perm_def_product",
         {{"product_name", true}, {"barcode", false}}, "product_name", "Barkod: ", "barcode"},
        {"scrap_manager", "scrap_definition", "scrap_def", "perm_def_scrap",
         {{"product_name", true}}, "product_name", "Ayar: ", "karat_purity"},
        {"ziynet_manager", "ziynet_definition", "ziynet_def", "perm_def_ziynet",
         {{"product_name", true}}, "product_name", "Ayar: ", "karat_purity"},
        {"repair_manager", "repair_record", "repair", "perm_repair",
         {{"customer_full_name", true}, {"product_description", true}}, "customer_full_name", "Ürün: ",
         "product_description"},
        {"debt_manager", "debt_record", "debt", "perm_accounts",
         {{"person_full_name", true}, {"description", true}}, "person_full_name", "Açıklama: ", "description"},
    };
    return kinds;
}

// Stops at the first field that matches: for the term "ali" a person named "Ali Veli" is accepted
// by name and the phone number is not looked at. The term must already be lower-cased.
bool record_matches(const db::Record& record, const RecordKind& kind, const QString& term) {
    for (const MatchedField& f : kind.fields) {
        // A missing text (NULL column, no person name) matches nothing.
        const std::string value = record.text(f.name);
        // The conditional binds looser than &&, so the test for an empty value belongs to the
        // as-stored branch alone.
        if (f.lower_cased ? lowered(value).contains(term)
                          : !value.empty() && QString::fromStdString(value).contains(term))
            return true;
    }
    return false;
}

}  // namespace

// Each row holds the label that is searched, the main and optional sub index, the page's widget
// name and the permission needed. The two trailing flags, where given, are admin_only and
// writes_money. The labels are fixed Turkish text, so screens are found by these names whatever
// the interface language.
const std::vector<MenuEntry>& UtilityManager::menu_map() {
    static const std::vector<MenuEntry> entries = {
        {"Genel Durum / Özet", 1, std::nullopt, "dashboard_tab_widget", std::nullopt},
        {"Ürün Alış Ekranı", 2, 0, "shopping_tab_widget", "perm_product_purchase"},
        {"Ürün Satış Ekranı", 2, 1, "shopping_tab_widget", "perm_product_sale"},
        {"Hurda Alış Ekranı", 2, 2, "shopping_tab_widget", "perm_scrap_purchase"},
        {"Hurda Satış Ekranı", 2, 3, "shopping_tab_widget", "perm_scrap_sale"},
        {"Ürün Stok Durumu", 3, 0, "stocks_tab_widget", "perm_stock_product"},
        {"Ürün Tanımlama", 3, 1, "stocks_tab_widget", "perm_def_product"},
        {"Hurda Stok Durumu", 3, 2, "stocks_tab_widget", "perm_stock_scrap"},
        {"Hurda Tanımlama", 3, 3, "stocks_tab_widget", "perm_def_scrap"},
        {"Depo Transferi", 3, 4, "stocks_tab_widget", "perm_depots"},
        {"Tamir Takip", 4, std::nullopt, "services_tab_widget", "perm_repair"},
        {"Gelir Ekle", 5, 0, "finance_tab_widget", "perm_add_income", false, true},
        {"Gider Ekle", 5, 1, "finance_tab_widget", "perm_add_expense", false, true},
        {"Hızlı Cari (Borç Al/Ver)", 5, 2, "contacts_tab_widget", "perm_accounts"},
        {"Hesaplar Arası Transfer", 5, 3, "finance_tab_widget", "perm_transfer", false, true},
        {"Vadeli İşlemler", 5, 4, "finance_tab_widget", "perm_scheduled", false, true},
        {"Nakit Kasalar", 6, std::nullopt, "finance_tab_widget", "perm_cash_view"},
        {"Kart Hesapları", 7, std::nullopt, "finance_tab_widget", "perm_card_view"},
        {"Depolar", 8, std::nullopt, "stocks_tab_widget", "perm_depots"},
        {"Müşteri Yönetimi", 9, 0, "contacts_tab_widget", "perm_contacts"},
        {"Müşteri Geçmişi / Ekstre", 9, 1, "contacts_tab_widget", "perm_accounts"},
        {"Cari Hesaplar (Detaylı)", 10, std::nullopt, "contacts_tab_widget", "perm_accounts"},
        {"Döviz İşlemleri", 11, std::nullopt, "finance_tab_widget", "perm_exchange", false, true},
        {"Raporlama", 12, std::nullopt, "tools_tab_widget", "perm_reports"},
        {"Ajanda", 13, std::nullopt, "tools_tab_widget", "perm_agenda"},
        {"Hesap Makinesi", 15, std::nullopt, "tools_tab_widget", "perm_calculator"},
        {"Ayarlar", 16, std::nullopt, "settings_tab_widget", std::nullopt, true},
    };
    return entries;
}

// Does nothing unless both the result table and the input exist. Old results are cleared before
// the term is checked, so a term that is too short leaves an empty table and not the results of
// the search before.
void UtilityManager::_perform_search() {
    auto* table = held(main_app.pages().tools, &ToolsPage::search_results_table);
    auto* input = held(main_app.pages().tools, &ToolsPage::search_input);
    if (!table || !input) return;
    table->setRowCount(0);

    // Lower-cased here once, because the names and most record fields are lower-cased before they
    // are compared with it.
    const QString term = input->text().toLower().trimmed();
    // Counts code points after trimming: " a " becomes "a" and stops here, "ab" is searched, and a
    // character stored as a surrogate pair counts as one.
    if (term.toUcs4().size() < 2) return;

    const bool admin = main_app.current_user().get("role").to_text() == "admin";
    for (const MenuEntry& e : menu_map()) {
        // An admin_only row looks at the role alone and ignores permissions. Another row needs its
        // permission only if it names one, so the dashboard row, with neither, is open to
        // everyone.
        if (e.admin_only ? !admin : e.sub_page && !main_app.has_permission(*e.sub_page)) continue;
        // In the read-only all-branches view the rows that write money are left out, even for a
        // user who holds their permission.
        if (e.writes_money && main_app.is_boss_mode()) continue;
        // Matches any part of the label: "hesap" fits four of them, among them "Kart Hesapları"
        // and "Hesap Makinesi".
        if (!lowered(e.name).contains(term)) continue;
        // A missing sub index or permission is passed on as an empty Value, so the keys are
        // present for every screen.
        _add_search_result("Menü / Ekran", e.name, "Sayfaya Git",
                           Map{{"type", "navigation"},
                               {"main_idx", e.main_idx},
                               {"sub_idx", e.sub_idx ? Value(*e.sub_idx) : Value()},
                               {"page", e.page},
                               {"sub_page", e.sub_page ? Value(*e.sub_page) : Value()}});
    }

    for (const RecordKind& kind : record_kinds()) {
        // Tested before get_all, so records the user may not list are not even read.
        if (!main_app.has_permission(kind.permission)) continue;
        const std::string type_text = main_app.lang()[kind.type_key].to_text();
        for (const db::Record& record : main_app.get_all(kind.manager)) {
            if (!record_matches(record, kind, term)) continue;
            // An empty details field leaves just the prefix, such as "Tel: ". The id travels as
            // text beside the type, and the two together name the record to open.
            _add_search_result(type_text, record.text(kind.name_field),
                               kind.details_prefix + record.text(kind.details_field),
                               Map{{"type", kind.data_type}, {"id", record.text("id")}});
        }
    }
}

// Appends one row, so results stand in the order of the calls. It looks the table up again by
// itself and adds nothing if there is none.
void UtilityManager::_add_search_result(const std::string& result_type, const std::string& name,
                                        const std::string& details, const Map& data) {
    auto* table = held(main_app.pages().tools, &ToolsPage::search_results_table);
    if (!table) return;
    // The count before the insert is the index of the new last row. The calls below rely on that
    // index staying put, which holds while the table is unsorted; with sorting on, Qt may move the
    // row after the first setItem.
    const int row = table->rowCount();
    table->insertRow(row);
    table->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(result_type)));
    table->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(name)));
    table->setItem(row, 2, new QTableWidgetItem(QString::fromStdString(details)));

    auto* go = new QPushButton(main_app._get_icon("SP_ArrowRight"),
                               QString::fromStdString(main_app.lang()["go_to_record"].to_text()));
    Shell* shell = &main_app;
    // The map is captured by copy because the callers pass a temporary that is gone before the
    // click. With the button itself as context, the connection ends when the button is deleted.
    QObject::connect(go, &QPushButton::clicked, go, [shell, data] {
        // The click comes from Qt's event loop, which exceptions must not cross, so a failed jump
        // is logged and the results stay as they are.
        try {
            shell->navigate_to_item(data);
        } catch (const std::exception& e) {
            config::logger().error(std::string("Arama sonucuna gidilemedi: ") + e.what());
        }
    });
    // The table takes ownership of the button, so the setRowCount(0) of the next search removes it
    // along with its row.
    table->setCellWidget(row, 3, go);
}

}  // namespace varnek::ui
