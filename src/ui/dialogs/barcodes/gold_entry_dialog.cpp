/*
 * Shows one table row per gold piece and turns the checked rows into the list the opener books.
 * fill_rows() prepares the cells according to the direction and the barcode setting; for pieces
 * going out, _on_cell_changed() then fills weight and karat from the barcode, whether it was typed
 * or came through _start_remote_scan(). The table is the only working state: verify() reads every
 * value back from the cells and sets data_rows once all rows have passed.
 */
#include "ui/dialogs/barcodes/gold_entry_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QUuid>
#include <QVBoxLayout>
#include <set>

#include "core/config/app_config.h"
#include "core/number_text.h"
#include "core/text.h"
#include "modules/stock/barcode_history_manager.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_manager.h"
#include "ui/dialogs/barcodes/dialog_context.h"
#include "ui/dialogs/payment/neighbour_dialogs.h"
#include "ui/prompter.h"

namespace varnek::ui::barcodes {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

std::string system_code() {
    // The Id128 form is 32 hexadecimal digits without braces or hyphens, so the first eight are
    // all usable, as in "SYS-3F9A01BC". Eight digits can repeat, which is why fresh_system_code()
    // checks each draw.
    return "SYS-" + QUuid::createUuid().toString(QUuid::Id128).left(8).toUpper().toStdString();
}

// Read-only keeps every flag but the editable one; grey is Qt's light grey.
void lock_cell(QTableWidgetItem* item) {
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    item->setBackground(QColor(Qt::lightGray));
}

}  // namespace

void _set_dialog_button_texts(QDialogButtonBox* box, const config::SafeLangDict& lang) {
    if (!box) return;
    if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) ok->setText(q(lang.text("ok", "OK")));
    if (QPushButton* cancel = box->button(QDialogButtonBox::Cancel)) cancel->setText(q(lang.text("cancel", "Cancel")));
}

// The string arguments are moved from here, so the body has to use the members. A negative
// quantity becomes 0, which gives a table without rows and, on OK, an empty list.
AdvancedGoldEntryDialog::AdvancedGoldEntryDialog(std::string mode_arg, std::string product, int quantity_arg,
                                                 stock::StockManager* stock,
                                                 stock::ProductDefinitionManager* products, QWidget* parent)
    : QDialog(parent),
      mode(std::move(mode_arg)),
      product_name(std::move(product)),
      quantity(std::max(0, quantity_arg)),
      stock_manager(stock),
      product_manager(products),
      system_code_source(system_code) {
    // The context has to be read before _init_ui(), which needs the captions and `use_barcode` to
    // lay out the table.
    const DialogContext context = dialog_context_of(parent);
    lang = context.lang;
    use_barcode = context.use_barcode_system();
    barcode_history_manager = context.barcode_history_manager;
    const std::string title =
        lang.text(is_out() ? "stock_exit_details_title" : "stock_entry_details_title", "{product} Details");
    setWindowTitle(q(text::replace_all(title, "{product}", product_name)));
    setMinimumSize(600, 400);
    _init_ui();
}

std::string AdvancedGoldEntryDialog::karat_of(const std::string& item_type) const {
    // Without a product manager or a matching definition the karat is blank. For pieces going out
    // that matters: verify() refuses a row with a blank karat.
    if (!product_manager) return {};
    const std::optional<db::Record> def = product_manager->find_by_attribute("product_name", item_type);
    return def ? def->text("karat_purity") : std::string();
}

std::string AdvancedGoldEntryDialog::default_karat() const { return karat_of(product_name); }

void AdvancedGoldEntryDialog::_init_ui() {
    auto* layout = new QVBoxLayout(this);
    table = new QTableWidget(quantity, 3, this);
    table->setHorizontalHeaderLabels({q(lang.text("barcode", "Barcode")), q(lang.text("gram", "Gram")),
                                      q(lang.text("product_karat", "Karat"))});
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Filled before cellChanged is connected, so that the first setItem calls do not start
    // look-ups.
    fill_rows();
    connect(table, &QTableWidget::cellChanged, this, [this](int row, int column) {
        run_guarded(this, "Gold piece look-up", [&] { _on_cell_changed(row, column); });
    });
    layout->addWidget(table);

    btn_remote_scan = new QPushButton(q(lang.text("scan_from_phone", "Scan From Phone")), this);
    btn_remote_scan->setStyleSheet("background-color: #1976D2; color: white; font-weight: bold; padding: 8px;");
    // Keeps Enter from starting a phone scan in place of pressing OK.
    btn_remote_scan->setAutoDefault(false);
    connect(btn_remote_scan, &QPushButton::clicked, this,
            [this] { run_guarded(this, "Phone scan", [this] { _start_remote_scan(); }); });
    layout->addWidget(btn_remote_scan);
    if (!use_barcode) {
        // The column is hidden, not removed: the column numbers stay valid and the barcodes of
        // automatically picked pieces still travel in its cells.
        table->setColumnHidden(COL_BARCODE, true);
        btn_remote_scan->hide();
    }

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    _set_dialog_button_texts(buttons, lang);
    // OK leads to verify() and not straight to accept(), so the dialog stays open when a row is
    // refused.
    connect(buttons, &QDialogButtonBox::accepted, this,
            [this] { run_guarded(this, "Gold piece confirmation", [this] { verify(); }); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    layout->addWidget(buttons);
}

void AdvancedGoldEntryDialog::fill_rows() {
    const std::string karat = default_karat();
    if (is_out() && !use_barcode) {
        // The dialog picks the pieces: the first N of the product, any depot;
        // with fewer the rows stay empty (the confirmation then refuses).
        const std::vector<db::Record> pieces =
            stock_manager ? stock_manager->get_available_rows(product_name, static_cast<std::size_t>(quantity))
                          : std::vector<db::Record>{};
        // With quantity 3 and two pieces in stock, no cell is created at all. verify() then reads
        // an empty barcode in the first row, draws a system code for it, finds no such piece in
        // stock and refuses.
        if (quantity == 0 || static_cast<int>(pieces.size()) < quantity) return;
        for (int r = 0; r < quantity; ++r) {
            const db::Record& piece = pieces[static_cast<std::size_t>(r)];
            table->setItem(r, COL_BARCODE, new QTableWidgetItem(q(piece.text("unique_barcode"))));
            auto* gram = new QTableWidgetItem(q(number::repr_float(piece.real("quantity_gr"))));
            auto* karat_cell = new QTableWidgetItem(q(karat));
            lock_cell(gram);
            lock_cell(karat_cell);
            table->setItem(r, COL_GRAM, gram);
            table->setItem(r, COL_KARAT, karat_cell);
        }
        return;
    }
    // Pieces coming in start with an editable "0.00" and the product's karat. Pieces going out
    // start with blank, locked cells; the lock stops the user only, so _on_cell_changed() can
    // still write to them.
    for (int r = 0; r < quantity; ++r) {
        table->setItem(r, COL_BARCODE, new QTableWidgetItem(QString()));
        auto* gram = new QTableWidgetItem(is_out() ? QString() : QString("0.00"));
        auto* karat_cell = new QTableWidgetItem(is_out() ? QString() : q(karat));
        if (is_out()) {
            lock_cell(gram);
            lock_cell(karat_cell);
        }
        table->setItem(r, COL_GRAM, gram);
        table->setItem(r, COL_KARAT, karat_cell);
    }
}

std::string AdvancedGoldEntryDialog::cell_text(int row, int column) const {
    // A table cell that was never set has no item, and it reads as empty text.
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text().toStdString() : std::string();
}

void AdvancedGoldEntryDialog::_on_cell_changed(int row, int column) {
    // The column test also lets edits of weight and karat pass without a look-up. Pieces coming in
    // have no stock row to read from.
    if (column != COL_BARCODE || !is_out() || !use_barcode) return;
    const QTableWidgetItem* barcode_item = table->item(row, COL_BARCODE);
    if (!barcode_item) return;
    const std::string barcode = text::strip(barcode_item->text().toStdString());
    if (barcode.empty()) return;
    std::optional<db::Record> piece;
    // A barcode may bring back several stock rows. The first one with exactly this code, this
    // product and a quantity above zero is taken; without a stock manager none is.
    if (stock_manager)
        for (const db::Record& r : stock_manager->find_by_barcode(barcode))
            if (r.text("unique_barcode") == barcode && r.text("item_type") == product_name &&
                r.real("quantity") > 0) {
                piece = r;
                break;
            }
    QTableWidgetItem* gram = table->item(row, COL_GRAM);
    QTableWidgetItem* karat = table->item(row, COL_KARAT);
    if (!gram || !karat) return;
    // Keeps the two writes below from raising cellChanged again. Only the table's own signals are
    // blocked; its model still tells the view to repaint.
    const QSignalBlocker quiet(table);
    if (piece) {
        gram->setText(q(number::fixed(piece->real("quantity_gr"), 2)));
        karat->setText(q(karat_of(piece->text("item_type"))));
    } else {
        // Clears what an earlier barcode in this row had filled in, so that its weight cannot be
        // confirmed under the new code.
        gram->setText(QString());
        karat->setText(QString());
    }
}

void AdvancedGoldEntryDialog::_start_remote_scan() {
    if (!payment::cloud_service_reachable()) {
        warn("Baglanti Hatasi", "Internet baglantisi bulunamadi.");
        return;
    }
    // A current row is used even if it already has a barcode, which the scan then replaces.
    // Otherwise the first row with a blank barcode is chosen: with rows 0 and 1 filled, row 2. If
    // there is none, the method ends without a message.
    int row = table->currentRow();
    if (row < 0) {
        for (int r = 0; r < table->rowCount(); ++r)
            if (text::strip(cell_text(r, COL_BARCODE)).empty()) {
                row = r;
                table->setCurrentCell(r, COL_BARCODE);
                break;
            }
    }
    if (row < 0) return;
    const std::optional<std::string> scanned = payment::open_remote_barcode_scanner(this);
    if (!scanned || scanned->empty()) return;
    {
        // Written quietly and looked up once, also when the code is the
        // cell's text already.
        const QSignalBlocker quiet(table);
        if (QTableWidgetItem* item = table->item(row, COL_BARCODE))
            item->setText(q(*scanned));
        else
            table->setItem(row, COL_BARCODE, new QTableWidgetItem(q(*scanned)));
    }
    // Called directly because the blocked table sent no cellChanged. In mode "In" it returns at
    // once.
    _on_cell_changed(row, COL_BARCODE);
    // Moves on, so that repeated scans fill the table downwards; after the last row the current
    // cell stays where it is.
    if (row + 1 < table->rowCount()) table->setCurrentCell(row + 1, COL_BARCODE);
}

bool AdvancedGoldEntryDialog::stock_knows(const std::string& barcode) const {
    if (!stock_manager) return false;
    // Neither the product nor the quantity is tested, so a row of another product or with nothing
    // left still makes the code known.
    for (const db::Record& r : stock_manager->find_by_barcode(barcode))
        if (text::strip(r.text("unique_barcode")) == barcode) return true;
    return false;
}

bool AdvancedGoldEntryDialog::history_knows(const std::string& barcode) const {
    if (!barcode_history_manager) return false;
    try {
        // Any entry counts, whatever it says. When the read fails, the stock alone decides whether
        // the code is known.
        return barcode_history_manager->get_history(barcode).has_value();
    } catch (const std::exception& e) {
        config::logger().warning(std::string("Barkod gecmisi okunamadi: ") + e.what());
        return false;
    }
}

std::string AdvancedGoldEntryDialog::fresh_system_code(const List& taken) const {
    // Drawn again while anything knows the code: two pieces under one code
    // would be booked as one, and removing one by its code would take both.
    for (;;) {
        // The source has to yield a free code sooner or later, as the loop has no other end; a
        // scripted one that repeats a known code would never return.
        const std::string code = system_code_source();
        bool known = stock_knows(code) || history_knows(code);
        // The lines accepted so far are not in stock yet, so a code drawn for the first piece
        // could otherwise be given to the second as well.
        for (const Value& line : taken)
            if (line.as_map().get("barcode").to_text() == code) known = true;
        if (!known) return code;
    }
}

void AdvancedGoldEntryDialog::warn(const std::string& title, const std::string& message) {
    app_prompter().warning(this, title, message);
}

void AdvancedGoldEntryDialog::verify() {
    // Lines are gathered in a local list. The first row that fails shows its warning and returns,
    // leaving the dialog open and data_rows as it was.
    List lines;
    std::set<std::string> seen;
    for (int r = 0; r < table->rowCount(); ++r) {
        const std::string row_number = std::to_string(r + 1);
        std::string barcode = text::strip(cell_text(r, COL_BARCODE));
        // Lets a weight be typed with a decimal comma: "3,25" is read as "3.25".
        const std::string gram_text = text::replace_all(cell_text(r, COL_GRAM), ",", ".");
        const std::string karat = text::strip(cell_text(r, COL_KARAT));
        if (!use_barcode && barcode.empty()) barcode = fresh_system_code(lines);
        if (barcode.empty()) {
            warn("Eksik", row_number + ". satirda barkod girilmedi.");
            return;
        }
        // insert() reports false in `second` when the code is already in the set. Each row stands
        // for one piece, so this holds in both directions.
        if (!seen.insert(barcode).second) {
            warn("Hata", "Ayni barkodu birden fazla kez girdiniz!");
            return;
        }
        if (is_out()) {
            // Stock is asked again although the cell look-up may have found the piece, because it
            // can have changed while the dialog was open.
            bool found = false;
            if (stock_manager)
                for (const db::Record& s : stock_manager->find_by_barcode(barcode))
                    if (text::strip(s.text("unique_barcode")) == barcode && s.text("item_type") == product_name &&
                        s.real("quantity") > 0) {
                        found = true;
                        break;
                    }
            if (!found) {
                warn("Hata", "Girdiginiz barkod bulunamadi veya bu urune ait degil!");
                return;
            }
            // The piece exists, but its weight or karat cell is blank, for instance because the
            // product has no definition to take the karat from.
            if (gram_text.empty() || karat.empty()) {
                warn("Hata", "Bu barkod yoktur!");
                return;
            }
        } else if (use_barcode && (stock_knows(barcode) || history_knows(barcode))) {
            // A typed or scanned code for an incoming piece must be new to both stock and history.
            // Generated codes skip this branch, since fresh_system_code() has already checked
            // them.
            warn("Hata", "Bu barkod (" + barcode + ") sistemde zaten mevcut!");
            return;
        }
        // A weight below zero is no piece; zero stays allowed.
        const std::optional<double> gram = number::cell_number(gram_text);
        // The empty case is tested first because an empty optional must not be dereferenced. "-1"
        // is refused, while an untouched "0.00" passes.
        if (!gram || *gram < 0) {
            warn("Hata", row_number + ". satirda gramaj hatali.");
            return;
        }
        // fresh_system_code() reads the "barcode" key of these maps, so the key has to stay the
        // same in both places.
        lines.push_back(Map{{"barcode", barcode}, {"gram", *gram}, {"karat", karat}});
    }
    // Set before accept(), because the opener reads the lines as soon as the modal run ends.
    data_rows = std::move(lines);
    accept();
}

void install_gold_entry_dialog() {
    payment::set_gold_entry_opener([](const payment::GoldEntryRequest& r) -> std::optional<List> {
        AdvancedGoldEntryDialog dialog(r.mode, r.product_name, r.quantity, r.stock_manager, r.product_manager,
                                       r.parent);
        if (app_prompter().run_dialog(dialog) != QDialog::Accepted) return std::nullopt;
        // get_details() returns a reference into the dialog, but the declared return type makes
        // this a copy, taken before the dialog is destroyed. An accepted dialog without rows gives
        // an empty list, which is not the same as none.
        return dialog.get_details();
    });
}

}  // namespace varnek::ui::barcodes
