/*
 * Lets the user prepare a batch of gold pieces for one depot and one product, and packs the
 * confirmed rows into processed_data. The settings row decides how many table rows are made; after
 * that, edits arrive through cellChanged, which checks barcodes and renews the totals. Code that
 * writes cells itself blocks the table's signals first, so that the handler does not answer the
 * dialog's own writes. The status column is state as well as display: an error mark in it stops
 * the save. Stock and product definitions are only read here.
 */
#include "ui/dialogs/payment/gold_batch_dialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QUuid>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "core/db/settings_manager.h"
#include "core/number_text.h"
#include "core/text.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_manager.h"
#include "ui/host/screen_host.h"
#include "ui/dialogs/payment/amount_text.h"
#include "ui/dialogs/payment/neighbour_dialogs.h"
#include "ui/dialogs/payment/payment_dialog.h"
#include "ui/prompter.h"

namespace varnek::ui::payment {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

const QColor kGreen(Qt::green), kRed(Qt::red), kBlack(Qt::black);

// The barcode a piece saved without one gets: "SYS-" and 8 upper-case
// hexadecimal digits of a new random UUID.
std::string generated_barcode() {
    // Id128 is the form without braces and hyphens, so the first 8 characters are all hexadecimal
    // digits.
    return "SYS-" + QUuid::createUuid().toString(QUuid::Id128).left(8).toUpper().toStdString();
}

// Barcodes are in use unless the setting says otherwise: without a shell the answer is true, and
// true is also the default handed to the lookup.
bool setting_says_use_barcode(QWidget* parent) {
    Shell* app = shell_of(parent);
    db::SettingsManager* settings = app ? &app->host().services.settings_manager : nullptr;
    return settings ? settings->get_setting("use_barcode_system", Value(true)).truthy() : true;
}

}  // namespace

// Both managers are held by reference and must outlive the dialog. The barcode setting is read
// once, before _init_ui lays out the table by it, so changing the setting later does not alter an
// open dialog.
GoldBatchDialog::GoldBatchDialog(std::string mode_, stock::StockManager& stock_manager_,
                                 stock::ProductDefinitionManager& product_manager_,
                                 std::vector<std::string> depot_list_, QWidget* parent)
    : QDialog(parent),
      mode(std::move(mode_)),
      stock_manager(stock_manager_),
      product_manager(product_manager_),
      depot_list(std::move(depot_list_)),
      use_barcode(setting_says_use_barcode(parent)) {
    _init_ui();
}

void GoldBatchDialog::_init_ui() {
    const std::string action = is_sale() ? "Satis" : "Alis";
    setWindowTitle(qs("Hizli Altin " + action));
    setMinimumSize(950, 600);
    auto* layout = new QVBoxLayout(this);

    auto* settings = new QGroupBox(qs("Islem Ayarlari"), this);
    auto* row = new QHBoxLayout(settings);
    row->addWidget(new QLabel(qs("Depo:"), settings));
    depot_combo = new QComboBox(settings);
    for (const auto& depot : depot_list) depot_combo->addItem(qs(depot));
    row->addWidget(depot_combo, 1);
    row->addWidget(new QLabel(qs("Urun:"), settings));
    product_combo = new QComboBox(settings);
    // A product can be typed as well as picked, so later steps must cope with a name that has no
    // definition.
    product_combo->setEditable(true);
    std::vector<std::string> names;
    for (const auto& definition : product_manager.get_all()) names.push_back(definition.text("product_name"));
    std::sort(names.begin(), names.end());
    for (const auto& name : names) product_combo->addItem(qs(name));
    product_combo->setPlaceholderText(qs("Urun Turu Secin"));
    // An editable combo box shows the placeholder of its line edit, so the text is set there too.
    if (product_combo->lineEdit()) product_combo->lineEdit()->setPlaceholderText(qs("Urun Turu Secin"));
    row->addWidget(product_combo, 2);
    row->addWidget(new QLabel(qs("Adet:"), settings));
    qty_spin = new QSpinBox(settings);
    // The lower bound of 1 means that a prepared list has at least one row; the upper bound limits
    // how many cells one click creates.
    qty_spin->setRange(1, MAX_BATCH_ROWS);
    qty_spin->setValue(1);
    qty_spin->setSuffix(qs(" Adet"));
    row->addWidget(qty_spin, 1);
    btn_create = new QPushButton(qs("Listeyi Hazirla"), settings);
    btn_create->setStyleSheet("font-weight: bold;");
    connect(btn_create, &QPushButton::clicked, this, &GoldBatchDialog::_create_table_rows);
    row->addWidget(btn_create);
    layout->addWidget(settings);

    table = new QTableWidget(0, 5, this);
    table->setHorizontalHeaderLabels({"Barkod (Okut)", "Gram", "Ayar", "Birim Fiyat", "Durum / Bilgi"});
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // cellChanged is raised by setItem and by colour changes too, not just by typing. Each place
    // that fills cells from code therefore needs a QSignalBlocker on the table.
    connect(table, &QTableWidget::cellChanged, this, &GoldBatchDialog::_on_cell_changed);
    layout->addWidget(table);

    btn_remote_scan = new QPushButton(qs("📱 Secili Satir Icin Telefondan Okut"), this);
    btn_remote_scan->setStyleSheet("background-color: #1976D2; color: white; font-weight: bold; padding: 8px;");
    // Push buttons in a QDialog are auto-default, so Enter could press this one. Turning that off
    // keeps an Enter meant for the table from starting a scan; the save and cancel buttons do the
    // same.
    btn_remote_scan->setAutoDefault(false);
    connect(btn_remote_scan, &QPushButton::clicked, this, &GoldBatchDialog::_start_remote_scan);
    layout->addWidget(btn_remote_scan);

    auto* bottom = new QHBoxLayout();
    lbl_summary = new QLabel(qs("Toplam: 0 Adet | 0.00 Gram | 0.00 Tutar"), this);
    lbl_summary->setStyleSheet("font-weight: bold; font-size: 14px; color: #333;");
    bottom->addWidget(lbl_summary);
    bottom->addStretch();
    btn_save = new QPushButton(qs("Islemi Onayla (" + action + ")"), this);
    btn_save->setStyleSheet(qs(std::string("font-weight: bold; padding: 12px; background-color: ") +
                               (is_sale() ? "#C62828" : "#2E7D32") + "; color: white;"));
    // Saving stays off until _create_table_rows has filled the table.
    btn_save->setEnabled(false);
    btn_save->setAutoDefault(false);
    connect(btn_save, &QPushButton::clicked, this, &GoldBatchDialog::_save_transaction);
    bottom->addWidget(btn_save);
    auto* cancel = new QPushButton(qs("Iptal"), this);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);

    // The column is hidden, not removed, so the BatchColumn indexes stay valid and a row can still
    // carry a barcode from stock.
    if (!use_barcode) {
        table->setColumnHidden(COL_BARCODE, true);
        btn_remote_scan->hide();
    }
}

std::string GoldBatchDialog::product_text() const { return product_combo->currentText().toStdString(); }

// A cell that has no item reads as an empty text, the same as a cleared one.
std::string GoldBatchDialog::cell_text(int row, int column) const {
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text().toStdString() : std::string();
}

// Puts a new item in the cell instead of changing the old one, so flags, background and text
// colour start from their defaults and nothing of an earlier state remains. The table owns the
// item and deletes the one it replaces.
void GoldBatchDialog::set_cell(int row, int column, const std::string& text, bool read_only, bool grey) {
    auto* item = new QTableWidgetItem(qs(text));
    if (read_only) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (grey) item->setBackground(QColor(Qt::lightGray));
    table->setItem(row, column, item);
}

// The colour has to come after set_cell, which creates the item it is applied to. A null colour
// leaves the default text colour.
void GoldBatchDialog::set_status(int row, const std::string& text, const QColor* colour) {
    set_cell(row, COL_STATUS, text, true);
    if (colour) table->item(row, COL_STATUS)->setForeground(*colour);
}

void GoldBatchDialog::warn(const std::string& title, const std::string& text) {
    app_prompter().warning(this, title, text);
}

// Rebuilds the table from the settings row and discards whatever was entered before. A sale
// without barcodes takes its pieces from stock at once; otherwise the rows start blank, to be
// scanned or typed.
void GoldBatchDialog::_create_table_rows() {
    const std::string product = text::strip(product_text());
    const std::string depot = text::strip(depot_combo->currentText().toStdString());
    if (product.empty() || depot.empty()) {
        warn("Uyari", "Lutfen urun turu ve depo secin.");
        return;
    }
    const int rows = qty_spin->value();
    {
        // Without the blocker each cell written below would run _on_cell_changed, several times
        // for each of up to 500 rows. The block ends before the totals are worked out once for the
        // whole table.
        const QSignalBlocker blocker(table);
        // Going through zero rows deletes the old items; setting the new count alone would keep
        // the contents of the rows that remain.
        table->setRowCount(0);
        table->setRowCount(rows);

        // A typed product without a definition is accepted: its karat stays empty and its price
        // starts at 0.00.
        const auto definition = product_manager.find_by_attribute("product_name", Value(product));
        const std::string karat = definition ? definition->text("karat_purity") : "";
        std::string price = "0.00";
        if (definition && is_sale()) price = fixed_text(definition->real("default_sale_price"), 2);
        if (definition && is_purchase()) price = fixed_text(definition->real("default_purchase_price"), 2);

        if (is_sale() && !use_barcode) {
            if (!fill_from_stock(rows, product, depot, karat, price)) {
                // After a shortage the table is left empty instead of showing blank rows that
                // nothing would fill.
                table->setRowCount(0);
                return;
            }
        } else {
            for (int r = 0; r < rows; ++r) {
                set_cell(r, COL_BARCODE, "");
                // In a sale the weight and karat are locked and grey, because the barcode check
                // fills them from stock. In a purchase they are typed by hand, and the starting
                // weight of 0.00 must be replaced, since the save refuses it.
                set_cell(r, COL_GRAM, is_purchase() ? "0.00" : "", is_sale(), is_sale());
                set_cell(r, COL_KARAT, karat, is_sale(), is_sale());
                set_cell(r, COL_PRICE, price);
                set_status(r, is_sale() ? "Barkod Bekleniyor..." : "Veri Giriniz", nullptr);
            }
        }
    }
    btn_save->setEnabled(true);
    btn_create->setDefault(false);
    // The cells were written with signals blocked, so the totals have to be renewed by hand.
    _update_summary();
}

// Picks the first matching stock records in the order the manager lists them, one record for each
// row. Returns false, with no cell written, when there are too few: 3 rows wanted with 2 matches
// gives the warning.
bool GoldBatchDialog::fill_from_stock(int rows, const std::string& product, const std::string& depot,
                                      const std::string& karat, const std::string& price) {
    std::vector<db::Record> candidates;
    for (const auto& item : stock_manager.get_all())
        if (item.text("item_type") == product && item.text("depot_name") == depot && item.real("quantity") > 0)
            candidates.push_back(item);
    // This test also keeps candidates[r] in range in the loop below.
    if (static_cast<int>(candidates.size()) < rows) {
        warn("Yetersiz Stok", "Depoda satilabilecek " + std::to_string(rows) + " adet urun yok.");
        return false;
    }
    for (int r = 0; r < rows; ++r) {
        // The column is hidden in this mode, but the barcode is stored so that _save_transaction
        // names the actual stock piece instead of generating a code.
        set_cell(r, COL_BARCODE, candidates[r].text("unique_barcode"));
        set_cell(r, COL_GRAM, repr_float(candidates[r].real("quantity_gr")), true, true);
        set_cell(r, COL_KARAT, karat, true, true);
        set_cell(r, COL_PRICE, price, true, true);
        set_cell(r, COL_STATUS, "✔ Otomatik Secildi", true, true);
        table->item(r, COL_STATUS)->setForeground(kGreen);
    }
    return true;
}

// Expects an already stripped barcode, since the cells are stripped before comparing. The row
// itself is left out because it already holds the code being checked.
bool GoldBatchDialog::barcode_in_other_row(int row, const std::string& barcode) const {
    for (int r = 0; r < table->rowCount(); ++r)
        if (r != row && text::strip(cell_text(r, COL_BARCODE)) == barcode) return true;
    return false;
}

// A piece can be sold when its barcode, depot and product all match and its quantity is above
// zero. Depot and product are read from the combo boxes at the moment of the check. The caller
// must have blocked the table's signals, as this writes several cells.
void GoldBatchDialog::check_sale_barcode(int row, const std::string& barcode) {
    const std::string depot = depot_combo->currentText().toStdString();
    const std::string product = text::strip(product_text());
    std::optional<db::Record> found;
    for (const auto& item : stock_manager.get_all()) {
        if (item.text("unique_barcode") == barcode && item.real("quantity") > 0 && item.text("depot_name") == depot &&
            item.text("item_type") == product) {
            found = item;
            break;
        }
    }
    if (found) {
        // The weight belongs to the single piece, but the karat comes from the product definition;
        // a question mark stands in when there is none.
        const auto definition = product_manager.find_by_attribute("product_name", Value(found->text("item_type")));
        set_cell(row, COL_GRAM, fixed_text(found->real("quantity_gr"), 2), true, true);
        set_cell(row, COL_KARAT, definition ? definition->text("karat_purity") : "?", true, true);
        set_status(row, "✔ Stokta", &kGreen);
    } else {
        // Emptying weight and karat keeps the values of a piece found earlier from staying beside
        // a barcode that no longer matches.
        set_cell(row, COL_GRAM, "", true, true);
        set_cell(row, COL_KARAT, "", true, true);
        set_status(row, "❌ BULUNAMADI!", &kRed);
    }
}

// An incoming piece needs a barcode new to stock, so every item counts here, whatever its depot,
// product or quantity. The sale check, in contrast, looks only at pieces that can be sold.
void GoldBatchDialog::check_purchase_barcode(int row, const std::string& barcode) {
    bool in_use = false;
    for (const auto& item : stock_manager.get_all()) in_use = in_use || item.text("unique_barcode") == barcode;
    if (in_use)
        set_status(row, "❌ BARKOD KULLANIMDA!", &kRed);
    else
        set_status(row, "✔ Uygun", &kBlack);
}

// Answers an edit by column: a barcode is checked and the row's status renewed, while a weight or
// price only renews the totals. Clearing a barcode returns early and leaves the status as it was.
void GoldBatchDialog::_on_cell_changed(int row, int column) {
    if (column == COL_BARCODE && use_barcode) {
        const std::string barcode = text::strip(cell_text(row, COL_BARCODE));
        if (barcode.empty()) return;
        if (!is_sale() && !is_purchase()) return;
        {
            const QSignalBlocker blocker(table);
            // Repetition within the table is tested before stock: a barcode scanned twice for a
            // sale would be found in stock both times and look valid. The mark goes on the row
            // just changed.
            if (barcode_in_other_row(row, barcode))
                set_status(row, "❌ BARKOD TEKRARI!", &kRed);
            else if (is_sale())
                check_sale_barcode(row, barcode);
            else
                check_purchase_barcode(row, barcode);
        }
        // A sale's check writes the piece's weight: the totals follow at once.
        _update_summary();
        return;
    }
    if (column == COL_GRAM || column == COL_PRICE) _update_summary();
}

// Puts a phone scan into the selected row. The service is probed first, which can take up to
// CLOUD_PROBE_TIMEOUT_MS, and the scanner opens only if it answers and a row is selected. A
// cancelled or empty scan leaves the cell alone.
void GoldBatchDialog::_start_remote_scan() {
    if (!cloud_service_reachable()) return;
    const int row = table->currentRow();
    if (row < 0) return;
    const auto scanned = open_remote_barcode_scanner(this);
    if (!scanned || scanned->empty()) return;
    {
        // The write is silent and the handler is called explicitly afterwards; with signals on,
        // the same barcode would be checked twice.
        const QSignalBlocker blocker(table);
        set_cell(row, COL_BARCODE, *scanned);
    }
    _on_cell_changed(row, COL_BARCODE);
}

// An empty weight or price counts as zero, so a row waiting for its barcode is still counted. Two
// rows of 2.50 g at 100 and 1.00 g at 1500 give 2 pieces, 3.50 grams and 1,600.00.
void GoldBatchDialog::_update_summary() {
    double grams = 0, value = 0;
    int count = 0;
    for (int r = 0; r < table->rowCount(); ++r) {
        if (table->item(r, COL_GRAM)) {
            const std::string text = cell_text(r, COL_GRAM);
            const auto gram = text.empty() ? std::optional<double>(0.0) : number::cell_number(text);
            // A row whose weight cannot be read adds nothing to any of the three totals.
            if (!gram) continue;
            grams += *gram;
        }
        if (table->item(r, COL_PRICE)) {
            const std::string text = cell_text(r, COL_PRICE);
            const auto price = text.empty() ? std::optional<double>(0.0) : number::cell_number(text);
            if (!price) continue;
            // The price is for the piece, so it is added as it stands and not multiplied by the
            // weight.
            value += *price;
        }
        ++count;
    }
    lbl_summary->setText(qs("Toplam: " + std::to_string(count) + " Adet | " + fixed_text(grams, 2) + " Gram | " +
                            grouped_text(value, 2) + " Tutar"));
}

// Checks the rows from the top and stops at the first error with the dialog still open.
// processed_data is assigned only once the whole table has passed, so a refused save leaves no
// partial batch.
void GoldBatchDialog::_save_transaction() {
    const std::string type = text::strip(product_text());
    const std::string depot = depot_combo->currentText().toStdString();
    List items;
    std::set<std::string> seen;
    double total_gram = 0;
    for (int r = 0; r < table->rowCount(); ++r) {
        const std::string row_no = std::to_string(r + 1);
        std::string barcode = text::strip(cell_text(r, COL_BARCODE));
        // Without barcodes, purchased pieces get a generated code here; rows filled from stock
        // normally bring their own.
        if (!use_barcode && barcode.empty()) barcode = generated_barcode();
        // With barcodes in use, unscanned rows are skipped, not refused: 10 rows prepared and 7
        // scanned give a batch of 7.
        if (barcode.empty()) continue;
        // The set catches a repeated barcode even when the row's status carries no error mark.
        if (cell_text(r, COL_STATUS).find(ERROR_MARK) != std::string::npos || seen.contains(barcode)) {
            warn("Hata", row_no + ". satirda hata var.");
            return;
        }
        const auto gram = number::cell_number(cell_text(r, COL_GRAM));
        const std::string price_text = cell_text(r, COL_PRICE);
        // An empty price is taken as 0 and accepted, while the weight must be above zero.
        const auto price = price_text.empty() ? std::optional<double>(0.0) : number::cell_number(price_text);
        if (!gram || *gram <= 0 || !price) {
            warn("Hata", row_no + ". satirda Gramaj veya Fiyat hatali.");
            return;
        }
        if (*price < 0) {
            warn("Hata", "Fiyat negatif olamaz.");
            return;
        }
        seen.insert(barcode);
        total_gram += *gram;
        items.push_back(Value(Map{{"barcode", Value(barcode)},
                                  {"gram", Value(*gram)},
                                  {"karat", Value(cell_text(r, COL_KARAT))},
                                  {"price", Value(*price)},
                                  {"type", Value(type)}}));
    }
    if (items.empty()) {
        warn("Uyari", "Islenecek satir yok.");
        return;
    }
    // The count is taken before the list is moved into the map, after which its size could no
    // longer be relied on.
    const auto count = static_cast<std::int64_t>(items.size());
    processed_data = Map{{"items", Value(std::move(items))},
                         {"total_gram", Value(total_gram)},
                         {"total_qty", Value(count)},
                         {"action", Value(mode)},
                         {"depot", Value(depot)}};
    // Accepting comes last, so the result is complete when the opener sees the dialog close.
    accept();
}

}  // namespace varnek::ui::payment
