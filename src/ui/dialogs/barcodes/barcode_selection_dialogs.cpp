/*
 * Lets the user choose or view barcoded stock in three modal dialogs. The sale dialog loads the
 * pieces of one product in one depot, counts ticks as they change and closes with OK when exactly
 * the required number is ticked; if barcodes are not in use it ticks the first rows itself and
 * runs the same check. The second dialog shows a list and returns nothing. The third offers
 * several records and hands back the current one. Callers run a dialog first and then read its
 * result.
 */
#include "ui/dialogs/barcodes/barcode_selection_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/number_text.h"
#include "modules/stock/stock_manager.h"
#include "ui/dialogs/barcodes/dialog_context.h"
#include "ui/prompter.h"

namespace varnek::ui::barcodes {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The tick boxes are cell widgets, not table items, so they are reached through cellWidget. The
// result is null when the cell holds no box.
QCheckBox* box_of(const QTableWidget* table, int row) {
    return qobject_cast<QCheckBox*>(table->cellWidget(row, 0));
}

}  // namespace

// ---- the sale selection ---------------------------------------------------------------

BarcodeSaleSelectionDialog::BarcodeSaleSelectionDialog(std::string product, int required,
                                                       stock::StockManager& stock, std::string depot,
                                                       const config::SafeLangDict&,
                                                       stock::ProductDefinitionManager*, QWidget* parent)
    : QDialog(parent),
      product_name(std::move(product)),
      required_qty(required),
      stock_manager(stock),
      depot_name(std::move(depot)) {
    use_barcode = dialog_context_of(parent).use_barcode_system();
    setWindowTitle(q("Barkod Secimi: " + product_name));
    setMinimumSize(600, 500);
    _init_ui();
    _load_data();
    // This has to follow _load_data, since it ticks the rows loaded there.
    if (!use_barcode) auto_select();
}

void BarcodeSaleSelectionDialog::_init_ui() {
    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(q("Lutfen <b>" + std::to_string(required_qty) + " adet</b> '" + product_name +
                                "' seciniz:"),
                              this);
    prompt->setTextFormat(Qt::RichText);
    layout->addWidget(prompt);

    table = new QTableWidget(0, 3, this);
    table->setHorizontalHeaderLabels({"Sec", "Barkod", "Gramaj"});
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(table);

    lbl_status = new QLabel("Secilen: 0", this);
    layout->addWidget(lbl_status);

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK leads to the check and not straight to accept, so a wrong count leaves the dialog open
    // with the ticks in place.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        run_guarded(this, "Barcode selection", [this] { verify_selection(); });
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    layout->addWidget(buttons);
}

void BarcodeSaleSelectionDialog::_load_data() {
    // Only the offered rows are read: this product's pieces in this depot.
    const std::vector<db::Record> rows = stock_manager.get_pieces_in_depot(product_name, depot_name);
    table->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const db::Record& row = rows[static_cast<std::size_t>(r)];
        auto* check = new QCheckBox(table);
        // The signal also fires when auto_select ticks a box from code, so the status line follows
        // in both cases.
        connect(check, &QCheckBox::stateChanged, this, [this] { _update_count(); });
        table->setCellWidget(r, 0, check);
        table->setItem(r, 1, new QTableWidgetItem(q(row.text("unique_barcode"))));
        table->setItem(r, 2, new QTableWidgetItem(q(number::fixed(row.real("quantity_gr"), 2))));
    }
}

// Reads the barcodes back from the text of column 1, in table order. The table is the sole record
// of what is ticked until verify_selection stores the result.
std::vector<std::string> BarcodeSaleSelectionDialog::ticked() const {
    std::vector<std::string> out;
    for (int r = 0; r < table->rowCount(); ++r) {
        const QCheckBox* check = box_of(table, r);
        if (check && check->isChecked() && table->item(r, 1)) out.push_back(table->item(r, 1)->text().toStdString());
    }
    return out;
}

// Recounts the whole table on each change instead of keeping a running number that could drift.
// With 3 required, 2 ticks show black, 3 green and 4 red, the last as "Secilen: 4 / 3".
void BarcodeSaleSelectionDialog::_update_count() {
    int n = 0;
    for (int r = 0; r < table->rowCount(); ++r)
        if (const QCheckBox* check = box_of(table, r); check && check->isChecked()) ++n;
    lbl_status->setText(q("Secilen: " + std::to_string(n) + " / " + std::to_string(required_qty)));
    lbl_status->setStyleSheet(n > required_qty    ? "color: red; font-weight: bold;"
                              : n == required_qty ? "color: green; font-weight: bold;"
                                                  : "color: black;");
}

void BarcodeSaleSelectionDialog::verify_selection() {
    std::vector<std::string> chosen = ticked();
    // Too many is refused just like too few. selected_barcodes is filled after this test and
    // before accept, so it is set by the time the caller sees the dialog accepted.
    if (static_cast<int>(chosen.size()) != required_qty) {
        app_prompter().warning(this, "Hata", "Tam olarak " + std::to_string(required_qty) + " adet secmelisiniz.");
        return;
    }
    selected_barcodes = std::move(chosen);
    accept();
}

// Takes rows from the top until the required number is reached. With 5 required and 3 rows the
// counter ends at 3, the three ticks stay and the shortage is reported.
void BarcodeSaleSelectionDialog::auto_select() {
    int counter = 0;
    for (int r = 0; r < table->rowCount(); ++r) {
        if (counter >= required_qty) break;
        if (QCheckBox* check = box_of(table, r)) check->setChecked(true);
        ++counter;
    }
    if (counter == required_qty) {
        // The constructor is still running here, and an accept before exec would not close the
        // dialog that exec then shows. The zero timer delays the check until the event loop runs;
        // with this as context it is dropped if the dialog is gone by then.
        QTimer::singleShot(0, this, [this] { run_guarded(this, "Barcode selection", [this] { verify_selection(); }); });
    } else {
        // Delayed for the same reason, so that the message appears over the opened dialog. The
        // dialog then stays open for the user.
        QTimer::singleShot(0, this, [this] { app_prompter().warning(this, "Hata", "Yeterli stok bulunamadi."); });
    }
}

// ---- the read-only list -------------------------------------------------------------------

StockBarcodeListDialog::StockBarcodeListDialog(const std::string& product_name, const std::string&,
                                               const std::vector<std::string>& barcode_list, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(q("Barkod Listesi: " + product_name));
    auto* layout = new QVBoxLayout(this);
    list = new QListWidget(this);
    // The barcodes are copied into the list widget, so the caller's vector is not needed once the
    // constructor returns.
    for (const std::string& b : barcode_list) list->addItem(q(b));
    layout->addWidget(list);
    close_button = new QPushButton("Kapat", this);
    close_button->setDefault(true);
    close_button->setAutoDefault(true);
    connect(close_button, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close_button);
}

// ---- one row of several ---------------------------------------------------------------------

BarcodeSelectionDialog::BarcodeSelectionDialog(std::vector<db::Record> items_arg, QWidget* parent)
    : QDialog(parent), items(std::move(items_arg)) {
    setWindowTitle(q("Ürün Seçimi"));
    auto* layout = new QVBoxLayout(this);
    list = new QListWidget(this);
    // One line per record, in the order of items and never sorted: get_selected_item uses the row
    // number as the index into items.
    for (const db::Record& item : items)
        list->addItem(q(item.text("item_type") + " - " + item.text("depot_name") + " (" +
                        number::repr_float(item.real("quantity")) + ")"));
    // Activating a line, by double click or Enter depending on the platform, confirms it without
    // the OK button.
    connect(list, &QListWidget::itemActivated, this, &QDialog::accept);
    layout->addWidget(list);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    layout->addWidget(buttons);
}

std::optional<db::Record> BarcodeSelectionDialog::get_selected_item() const {
    // currentRow is -1 when no line is current, and OK does not check for that, so an accepted
    // dialog can still return nothing. The record is returned as a copy and outlives the dialog.
    const int row = list->currentRow();
    if (row < 0 || row >= static_cast<int>(items.size())) return std::nullopt;
    return items[static_cast<std::size_t>(row)];
}

}  // namespace varnek::ui::barcodes
