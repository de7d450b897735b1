// The definitions table of a kind, the piece list of a product in a depot
// and the screen's refresh steps.

#include "ui/stock/definitions_screen.h"

#include <QDialog>
#include <QHeaderView>
#include <QListWidget>
#include <QVBoxLayout>
#include <QDialogButtonBox>
#include <algorithm>

#include "core/config/formats.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_manager.h"
#include "ui/dialogs/barcodes/barcode_selection_dialogs.h"
#include "ui/host/page_set.h"
#include "ui/prompter.h"
#include "ui/stock/barcode_query_dialog.h"

namespace varnek::ui {

namespace {

// Fills the table of a stock kind's active definitions, lists the barcodes of one product's pieces
// in a depot and opens the barcode query dialog. register_steps offers the table fill and the
// query dialog as steps of the page set. The fill takes the kind's records from its manager, keeps
// the active ones, sorts them by name and writes them as cells. The piece list reads stock page by
// page and hands the sorted codes to barcode_list_opener, which the constructor sets to a dialog.
QString q(const std::string& s) { return QString::fromStdString(s); }

std::string price_cell(const db::Record& d, const char* price, const char* currency) {
    return config::format_number(d.get(price)) + " " + d.text(currency);
}

// Lower case by the Unicode default mapping (no locale), as code points.
std::u32string sort_key(const std::string& name) {
    // toLower ignores the system language, so "I" becomes "i" on a Turkish machine too. Code
    // points compare by number: "z" (U+007A) comes before "ç" (U+00E7), and characters beyond 16
    // bits are not split into surrogates.
    const QList<uint> ucs = q(name).toLower().toUcs4();
    return std::u32string(ucs.begin(), ucs.end());
}

}  // namespace

DefinitionsScreen::DefinitionsScreen(ScreenHost& host, stock::CategoryManager* categories, db::BaseManager* sales)
    : host(host), category_manager(categories), sale_manager(sales) {
    barcode_list_opener = [](const std::string& product, const std::string& depot,
                             const std::vector<std::string>& codes, QWidget* parent) {
        barcodes::StockBarcodeListDialog dialog(product, depot, codes, parent);
        app_prompter().run_dialog(dialog);
    };
}

void DefinitionsScreen::register_steps(PageSet& pages) {
    pages.provide(Step::update_generic_product_definition_list, [this](const List& args) {
        // Run without an argument, the step refreshes the table of "Product".
        _update_generic_product_definition_list(args.empty() ? std::string("Product") : args[0].to_text());
    });
    pages.provide(Step::open_barcode_query_dialog, [this](const List&) { _open_barcode_query_dialog(); });
}

void DefinitionsScreen::_open_barcode_query_dialog() {
    BarcodeQueryDialog dialog(host.services.barcode_history_manager, shell().window());
    app_prompter().run_dialog(dialog);
}

void DefinitionsScreen::_update_generic_product_definition_list(const std::string& stock_type) {
    DefinitionPage* p = page(stock_type);
    // The step may run before the kind has a page or after its table was destroyed; the QPointer
    // then reads null and nothing is done.
    if (!p || !p->table) return;
    QTableWidget* table = p->table;
    table->setRowCount(0);

    std::vector<std::string> headers;
    // Headers here and cells below must agree in number and order: six columns for "Product", four
    // for the other kinds, which show no barcode prefix and no category.
    if (stock_type == "Product")
        headers = {text("product_name_type"), "Barkod ön Eki", text("product_category"), text("product_karat"),
                   text("default_purchase_price"), text("default_sale_price")};
    else
        headers = {text("product_name_type"), text("product_karat"), text("default_purchase_price"),
                   text("default_sale_price")};
    table->setColumnCount(static_cast<int>(headers.size()));
    QStringList labels;
    for (const std::string& h : headers) labels << q(h);
    table->setHorizontalHeaderLabels(labels);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    std::vector<std::pair<std::u32string, db::Record>> active;
    for (db::Record& d : host.services.definition_manager_of(stock_type).get_all())
        if (d.flag("is_active")) active.emplace_back(sort_key(d.text("product_name")), std::move(d));
    // Stable, so that names with equal keys, such as "Ring" and "ring", keep the order in which
    // get_all gave them.
    std::stable_sort(active.begin(), active.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    table->setRowCount(static_cast<int>(active.size()));
    for (int row = 0; row < static_cast<int>(active.size()); ++row) {
        const db::Record& d = active[row].second;
        std::vector<std::string> cells;
        if (stock_type == "Product")
            cells = {d.text("product_name"), d.text("barcode"), d.text("category"), d.text("karat_purity"),
                     price_cell(d, "default_purchase_price", "purchase_currency"),
                     price_cell(d, "default_sale_price", "sale_currency")};
        else
            cells = {d.text("product_name"), d.text("karat_purity"),
                     price_cell(d, "default_purchase_price", "purchase_currency"),
                     price_cell(d, "default_sale_price", "sale_currency")};
        for (int col = 0; col < static_cast<int>(cells.size()); ++col) {
            auto* item = new QTableWidgetItem(q(cells[col]));
            // Column 0 also carries the definition's id, since the row number is only a place in
            // the sort and can change with the next fill.
            if (col == 0) item->setData(Qt::UserRole, q(d.text("id")));
            table->setItem(row, col, item);
        }
    }
}

void DefinitionsScreen::_open_stock_barcode_list(const std::string& product_name, const std::string& depot_name) {
    std::vector<std::string> barcodes;
    // Only the product's own rows are read; the exact tests below decide.
    db::Page rows = host.services.stock_manager.get_page(1, 500, Map{{"item_type_name", product_name}});
    for (;;) {
        for (const db::Record& r : rows.records)
            if (r.text("item_type") == product_name && r.text("depot_name") == depot_name &&
                r.real("quantity") > 0 && !r.text("unique_barcode").empty())
                barcodes.push_back(r.text("unique_barcode"));
        // A page shorter than 500 is the last. With 1000 matching rows two full pages are read,
        // and a third, empty one ends the loop.
        if (rows.records.size() < 500) break;
        rows = host.services.stock_manager.get_page_after(rows.last_key, 500, Map{{"item_type_name", product_name}});
    }
    if (barcodes.empty()) {
        shell().show_information("Bilgi", "Bu kayıt için listelenecek barkod bulunamadı.");
        return;
    }
    std::sort(barcodes.begin(), barcodes.end());
    // An opener that was set to empty shows nothing; calling it untested would throw
    // std::bad_function_call.
    if (barcode_list_opener) barcode_list_opener(product_name, depot_name, barcodes, shell().window());
}

}  // namespace varnek::ui
