// The depots page: its widgets, the contents of the selected depot, the
// depot buttons and the manual transfer between depots.

#include "ui/stock/depots_screen.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <set>

#include "core/config/app_config.h"
#include "core/config/formats.h"
#include "core/db/records.h"
#include "core/number_text.h"
#include "core/text.h"
#include "modules/cash/currency_manager.h"
#include "modules/reports/report_generator.h"
#include "modules/stock/barcode_history_manager.h"
#include "modules/stock/definition_editing.h"
#include "modules/stock/depot_manager.h"
#include "modules/stock/depot_service.h"
#include "modules/stock/stock_errors.h"
#include "modules/stock/stock_manager.h"
#include "modules/stock/stock_movement_manager.h"
#include "ui/dialogs/barcodes/barcode_selection_dialogs.h"
#include "ui/host/page_set.h"
#include "ui/prompter.h"
#include "ui/save_dialog.h"
#include "ui/stock/definitions_screen.h"

namespace varnek::ui {

namespace {

// Builds the depots page and does its work: showing what the picked depot holds, adding, renaming
// and deleting depots, moving stock to another depot and exporting a depot's stock as PDF or
// Excel. create_depots_tab stores its widgets in the shared StockPage, where the other methods
// look them up each time they run. A change of the depot picker refreshes the contents table, the
// buttons and the product list. A transfer passes the form's checks, then move_pieces or
// move_bulk, and only a returned status leads on to transferred, which refreshes the page.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Indexed by the position in the transfer form's type picker, whose entries are translated and so
// cannot name the kind: 0 is "Product", 1 "Scrap", 2 "Ziynet". Both orders must change together.
const char* const KIND_CODES[] = {"Product", "Scrap", "Ziynet"};

// Null while there is no stock page, so callers test the result before they use it.
StockPage* stock_page(Shell& sh) { return sh.pages().stock.data(); }

}  // namespace

DepotsScreen::DepotsScreen(ScreenHost& host, stock::StockMovementManager& movements)
    : host(host), stock_movement_manager(movements) {
    // Exactly the pieces asked for, chosen in the barcode selection dialog.
    piece_chooser = [this](const std::string& product, long long count, const std::string& source,
                           QWidget* parent) -> std::optional<std::vector<std::string>> {
        // this->host is written out because the constructor's parameter of the same name hides the
        // member, and the lambda captures only this.
        barcodes::BarcodeSaleSelectionDialog dialog(product, static_cast<int>(count), this->host.services.stock_manager,
                                                    source, shell().lang(), &this->host.services.product_manager,
                                                    parent);
        // No value means that the user closed the dialog without accepting, which move_pieces
        // takes as the end of the transfer.
        if (app_prompter().run_dialog(dialog) != QDialog::Accepted) return std::nullopt;
        return dialog.get_selected_barcodes();
    };
}

std::string DepotsScreen::text(const char* key) const { return shell().lang()[key].to_text(); }
std::string DepotsScreen::text(const char* key, const char* fallback) const {
    return shell().lang().text(key, fallback);
}

// The steps take no arguments: each reads the depot and kind from the widgets at the moment it
// runs. update_depot_displays, which this class runs after a depot changes, is not among those it
// provides.
void DepotsScreen::register_steps(PageSet& pages) {
    pages.provide(Step::update_depot_content_display, [this](const List&) { update_depot_content_display(); });
    pages.provide(Step::update_depot_manage_buttons, [this](const List&) { _update_depot_manage_buttons(); });
    pages.provide(Step::update_depot_transfer_products_list,
                  [this](const List&) { _update_depot_transfer_products_list(); });
}

// The order is build, store in the StockPage, connect, then fill: the fill works through the
// stored pointers and would find nothing to fill before they are set. The page is created without
// a parent, so it belongs to the caller until it is put into another widget.
QWidget* DepotsScreen::create_depots_tab() {
    Shell& sh = shell();
    StockPage* stock = stock_page(sh);
    auto* page = new QWidget();
    page->setObjectName("depots_tab");
    auto* layout = new QVBoxLayout(page);

    auto* manage = new QGroupBox(q(text("manage_depots")), page);
    auto* row = new QHBoxLayout(manage);
    row->addWidget(new QLabel(q(text("source_depot_bold", "<b>Source Depot:</b>")), manage));
    auto* selector = new QComboBox(manage);
    row->addWidget(selector, 1);
    auto* add = new QPushButton(sh._get_icon("SP_DialogApplyButton"), q(text("add_depot")), manage);
    auto* edit = new QPushButton(q(text("edit_depot")), manage);
    auto* remove = new QPushButton(sh._get_icon("SP_TrashIcon"), q(text("delete_depot")), manage);
    remove->setObjectName("dangerButton");
    for (QPushButton* b : {add, edit, remove}) row->addWidget(b);
    layout->addWidget(manage);

    auto* contents = new QGroupBox(q(text("depot_content", "Depot Content")), page);
    auto* contents_layout = new QVBoxLayout(contents);
    auto* table = new QTableWidget(0, 5, contents);
    table->setHorizontalHeaderLabels({q(text("type_col", "Type")), q(text("product_name_col", "Product Name")),
                                      q(text("detail_barcode_col", "Detail / Barcode")),
                                      q(text("quantity_col", "Quantity")), q(text("cost_value_col", "Cost Value"))});
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    contents_layout->addWidget(table);
    auto* total = new QLabel(q(text("total_value", "Total Value") + ": 0.00"), contents);
    total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = total->font();
    bold.setBold(true);
    total->setFont(bold);
    contents_layout->addWidget(total);
    layout->addWidget(contents, 2);

    auto* transfer = new QGroupBox(q(text("manual_depot_transfer", "Manual Depot Transfer")), page);
    auto* form = new QHBoxLayout(transfer);
    form->setSpacing(10);
    form->addWidget(new QLabel(q(text("target_bold", "<b>Target:</b>")), transfer));
    auto* dest = new QComboBox(transfer);
    dest->setMinimumWidth(120);
    form->addWidget(dest);
    form->addWidget(new QLabel(q(text("type_bold", "<b>Type:</b>")), transfer));
    auto* kind = new QComboBox(transfer);
    // Keep this order in step with KIND_CODES; the transfer decides by the index alone.
    kind->addItems({q(text("gold", "Gold")), q(text("scrap", "Scrap")), q(text("ziynet", "Ziynet"))});
    kind->setFixedWidth(80);
    form->addWidget(kind);
    form->addWidget(new QLabel(q(text("product_bold", "<b>Product:</b>")), transfer));
    auto* product = new QComboBox(transfer);
    product->setEditable(true);
    product->setMinimumWidth(150);
    product->lineEdit()->setPlaceholderText(q(text("select_product", "Select Product")));
    form->addWidget(product, 1);
    form->addWidget(new QLabel(q(text("quantity_bold", "<b>Quantity:</b>")), transfer));
    auto* qty = new QLineEdit(transfer);
    qty->setPlaceholderText(q(text("quantity", "Quantity")));
    QValidator* v = float_validator(3);
    // setValidator does not take ownership, so the field is made the parent and deletes the
    // validator with itself.
    v->setParent(qty);
    qty->setValidator(v);
    qty->setFixedWidth(80);
    form->addWidget(qty);
    auto* move = new QPushButton(sh._get_icon("SP_ArrowRight"), q(text("transfer_btn", "Transfer")), transfer);
    move->setObjectName("primaryButton");
    form->addWidget(move);
    layout->addWidget(transfer);

    // Without a stock page the widgets are still built and returned, but the methods that look
    // them up there return early.
    if (stock) {
        stock->depot_selector_combo = selector;
        stock->edit_depot_btn = edit;
        stock->delete_depot_btn = remove;
        stock->depot_content_table = table;
        stock->depot_total_value_label = total;
        stock->depot_trans_dest_combo = dest;
        stock->depot_trans_type_combo = kind;
        stock->depot_trans_product_combo = product;
        stock->depot_trans_qty_entry = qty;
    }

    // Makes a slot from a method and the name under which its errors are logged. The slot takes no
    // parameters, so Qt drops the signal's index or checked flag, and guard_handler keeps
    // exceptions out of the event loop.
    const auto handler = [this](const char* name, void (DepotsScreen::*method)()) {
        return [this, name, method] { guard_handler(name, [this, method] { (this->*method)(); }); };
    };
    // Three slots hang on the picker and run in the order they were connected: contents, buttons,
    // products. With page as the context object the connections end when the page is destroyed.
    QObject::connect(selector, &QComboBox::currentIndexChanged, page, handler("update_depot_content_display", &DepotsScreen::update_depot_content_display));
    QObject::connect(selector, &QComboBox::currentIndexChanged, page, handler("_update_depot_manage_buttons", &DepotsScreen::_update_depot_manage_buttons));
    QObject::connect(selector, &QComboBox::currentIndexChanged, page, handler("_update_depot_transfer_products_list", &DepotsScreen::_update_depot_transfer_products_list));
    QObject::connect(kind, &QComboBox::currentIndexChanged, page, handler("_update_depot_transfer_products_list", &DepotsScreen::_update_depot_transfer_products_list));
    QObject::connect(add, &QPushButton::clicked, page, handler("_add_depot", &DepotsScreen::_add_depot));
    QObject::connect(edit, &QPushButton::clicked, page, handler("_edit_depot", &DepotsScreen::_edit_depot));
    QObject::connect(remove, &QPushButton::clicked, page, handler("_delete_depot", &DepotsScreen::_delete_depot));
    QObject::connect(move, &QPushButton::clicked, page,
                     handler("_execute_general_depot_transfer", &DepotsScreen::_execute_general_depot_transfer));

    // Guarded, so that a step that throws still leaves the page complete and returned.
    guard_handler("update_depot_displays", [&] { sh.pages().run(Step::update_depot_displays); });
    // Called directly because the signal may not have come: with no depots the picker's index
    // stays at -1, nothing is emitted, and Edit and Delete would stay enabled.
    _update_depot_manage_buttons();
    // The product list is read again 200 ms later, from the event loop. If the page is destroyed
    // before that, the timer's call is dropped with its context object.
    QTimer::singleShot(200, page, handler("_update_depot_transfer_products_list",
                                          &DepotsScreen::_update_depot_transfer_products_list));
    return page;
}

// ---- contents -------------------------------------------------------------------

void DepotsScreen::update_depot_content_display() {
    Shell& sh = shell();
    StockPage* stock = stock_page(sh);
    QTableWidget* table = stock ? stock->depot_content_table.data() : nullptr;
    if (!table) return;
    const std::string depot = stock->depot_selector_combo ? stock->depot_selector_combo->currentText().toStdString()
                                                          : std::string();
    // Emptied before the depot is tested and the stock is read, so neither an empty choice nor a
    // failed read leaves another depot's rows on screen.
    table->setRowCount(0);
    if (depot.empty()) return;
    // The local variable stock does not hide the namespace here: in front of :: the language looks
    // only for namespaces and types.
    std::vector<stock::DepotContentRow> rows;
    try {
        const ProfileServices& s = host.services;
        rows = stock::depot_contents({s.stock_manager, s.scrap_stock_manager, s.ziynet_stock_manager}, depot);
    } catch (const std::exception& e) {
        config::logger().error(std::string("Depo içeriği okunamadı: ") + e.what());
        sh.show_critical("Hata", std::string("Depo içeriği okunamadı: ") + e.what());
        return;
    }
    const cash::CurrencyManager& money = host.services.currency_manager;
    const std::string currency = sh.display_currency();
    const std::string scrap_text = text("scrap", "Scrap");
    table->setRowCount(static_cast<int>(rows.size()));
    double total = 0.0;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const stock::DepotContentRow& row = rows[r];
        // Added before the try block, so a row that cannot be shown still counts in the total. The
        // sum is kept in unconverted values and converted once for the label.
        total += row.value;
        try {
            const double shown = money._convert_to_display_currency(row.value, currency);
            // Only the displayed text changes, and only for Ziynet; the record stored with the row
            // keeps "(Yığın)".
            const std::string detail = row.type == "Ziynet" && row.detail == "(Yığın)" ? "(Adet)" : row.detail;
            // Scrap is shown as a weight with three decimals and is recognised by the translated
            // word or by "Hurda". Other kinds are shown as whole pieces with the fraction cut off,
            // not rounded: a quantity of 2.9 reads 2.
            const std::string quantity =
                row.type == scrap_text || row.type == "Hurda"
                    ? config::format_number(row.qty, 3) + " gr"
                    : std::to_string(static_cast<long long>(std::trunc(row.qty))) + " " + text("pieces", "Pieces");
            const std::string cells[] = {row.type, row.name, detail, quantity, money.format_currency(shown, currency)};
            // The five cells follow the five header labels set in create_depots_tab. The table
            // takes ownership of each item.
            for (int c = 0; c < 5; ++c) table->setItem(r, c, new QTableWidgetItem(q(cells[c])));
            // The first cell carries the row's raw figures, with the value not converted to the
            // display currency, so that they need not be parsed back from formatted text. It must
            // come after the loop above, since item(r, 0) is null until the cell is set.
            QVariantMap record{{"type", q(row.type)},   {"name", q(row.name)}, {"detail", q(row.detail)},
                               {"qty", row.qty},        {"gram", row.gram},    {"value", row.value},
                               {"id", q(row.id)},       {"manager", q(row.manager)}};
            table->item(r, 0)->setData(Qt::UserRole, record);
        } catch (const std::exception& e) {
            // A failing row is logged and keeps only the cells it already has; the loop goes on
            // with the next one.
            config::logger().error(std::string("Depo içerik satırı hatası: ") + e.what());
        }
    }
    if (stock->depot_total_value_label)
        stock->depot_total_value_label->setText(
            q(text("total_value_lbl", "Total Value") + ": " +
              money.format_currency(money._convert_to_display_currency(total, currency), currency)));
}

// ---- depots -----------------------------------------------------------------------

void DepotsScreen::_update_depot_manage_buttons() {
    StockPage* stock = stock_page(shell());
    if (!stock) return;
    // -1 is Qt's index for no selection, which is also what an empty picker has.
    const bool selected = stock->depot_selector_combo && stock->depot_selector_combo->currentIndex() != -1;
    for (QPushButton* b : {stock->edit_depot_btn.data(), stock->delete_depot_btn.data()})
        if (b) b->setEnabled(selected);
}

// Takes the id from the picker entry's data, not from its text. With nothing selected currentData
// gives an invalid QVariant, which becomes no value.
std::optional<std::string> DepotsScreen::selected_depot_id() {
    StockPage* stock = stock_page(shell());
    if (!stock || !stock->depot_selector_combo) return std::nullopt;
    const QVariant data = stock->depot_selector_combo->currentData();
    if (!data.isValid() || data.isNull()) return std::nullopt;
    return data.toString().toStdString();
}

void DepotsScreen::refill_transfer_page() {
    Shell& sh = shell();
    // The name is checked with declares before the widget is asked for, and the step runs only if
    // the combo exists at that moment.
    if (PageSet::declares("transfer_target_profile_combo") && sh.widget("transfer_target_profile_combo"))
        sh.pages().run(Step::populate_transfer_tab_combos);
}

// Returns true when the name must not be used, and has then already warned the user, so callers
// just return. own_id is the id of the depot being renamed, or empty when one is added.
bool DepotsScreen::name_refused(const std::string& name, const std::string& own_id) {
    Shell& sh = shell();
    // The limit is tested with character_count and not with name.size(), which counts UTF-8 bytes:
    // "ş" alone has two.
    if (stock::character_count(name) > 100) {
        sh.show_warning(text("warning"), "Depo adı en fazla 100 karakter olabilir.");
        return true;
    }
    // Names are unique as the database compares them: two live depots of
    // one name would be one to every picker.
    const std::optional<db::Record> other = host.services.depot_manager.find_by_attribute("name", name);
    // A rename may find the depot itself; its id then equals own_id and the name passes. When
    // adding, the empty own_id matches no depot that has an id, so a name already in use is
    // refused.
    if (other && other->text("id") != own_id) {
        sh.show_warning(text("warning"), text("depot_exists"));
        return true;
    }
    return false;
}

void DepotsScreen::saved(const std::string& name) {
    // The refresh runs first, so if it throws, the success message is not shown.
    shell().pages().run(Step::update_depot_displays);
    shell()._show_status_message(text::replace_all(text("depot_saved_success"), "{name}", name));
}

void DepotsScreen::_add_depot() {
    Shell& sh = shell();
    const auto answer = sh.ask_text(text("add_depot"), text("depot_name_placeholder"), "");
    // A cancelled dialog and an answer of blanks both become an empty name: nothing is added and
    // no message appears, but the transfer combos below are still refilled.
    const std::string name = answer ? text::strip(*answer) : std::string();
    if (!name.empty()) {
        if (name_refused(name, "")) return;
        try {
            host.services.depot_manager.add_item(db::records::Depot().make({{"name", name}}));
        } catch (const std::exception& e) {
            sh.show_critical("Hata", std::string("Depo eklenemedi: ") + e.what());
            return;
        }
        saved(name);
    }
    refill_transfer_page();
}

void DepotsScreen::_edit_depot() {
    Shell& sh = shell();
    const std::optional<std::string> selected = selected_depot_id();
    if (!selected) return;
    const std::string id = *selected;
    stock::DepotManager& depots = host.services.depot_manager;
    // The record is read afresh, as the picker may be older than the database; a depot that no
    // longer exists ends the edit without a message.
    const std::optional<db::Record> depot = depots.find_by_id(id);
    if (!depot) return;
    const std::string old_name = depot->text("name");
    const auto answer = sh.ask_text(text("edit_depot"), text("depot_name_placeholder"), old_name);
    const std::string name = answer ? text::strip(*answer) : std::string();
    if (!name.empty()) {
        // Confirming the old name unchanged skips both the name test and the write, yet is still
        // reported as saved.
        if (name != old_name) {
            if (name_refused(name, id)) return;
            try {
                // A write can fail in two ways, by returning false or by throwing. Both show an
                // error and return before saved could announce success.
                if (!depots.update_item(id, Map{{"name", name}})) {
                    sh.show_critical("Hata", "Depo adı kaydedilemedi.");
                    return;
                }
            } catch (const std::exception& e) {
                sh.show_critical("Hata", std::string("Depo adı kaydedilemedi: ") + e.what());
                return;
            }
        }
        saved(name);
    }
    refill_transfer_page();
}

void DepotsScreen::_delete_depot() {
    Shell& sh = shell();
    // Tested before anything is read or asked, so a user without the right never gets to the
    // confirmation.
    if (!sh.has_permission("delete_all")) {
        sh.show_critical("Yetki Hatası", "Bu kaydı silmeye yetkiniz yok.\n(Yönetici onayı gerekir)");
        return;
    }
    const std::optional<std::string> selected = selected_depot_id();
    if (!selected) return;
    const std::string id = *selected;
    stock::DepotManager& depots = host.services.depot_manager;
    try {
        const std::optional<db::Record> depot = depots.find_by_id(id);
        if (!depot) return;
        const std::string name = depot->text("name");
        const ProfileServices& s = host.services;
        bool holds = false;
        // Rows are looked up by the depot's name, while the deletion below goes by its id. Once
        // one of the three stocks has rows the others are not read.
        for (stock::StockManager* m : {&s.stock_manager, &s.scrap_stock_manager, &s.ziynet_stock_manager})
            if (!holds && !stock::rows_in_depot(*m, name, false).empty()) holds = true;
        const std::string refusal = "içinde stok bulunan depo silinemez.";
        if (holds) {
            sh.show_warning(text("warning"), refusal);
            return;
        }
        if (!sh._show_confirm_dialog(text("delete_depot"),
                                     text::replace_all(text("confirm_delete_depot"), "{name}", name)))
            return;
        // Tested again with the delete, in its transaction: a row written in
        // the meantime still keeps the depot.
        switch (stock::delete_empty_depot(depots, id)) {
        // Only Deleted goes on to the refresh and the status message. HoldsStock gives the same
        // refusal as the test before the question.
        case stock::DepotDeletion::HoldsStock:
            sh.show_warning(text("warning"), refusal);
            return;
        case stock::DepotDeletion::NotFound:
            return;
        case stock::DepotDeletion::Deleted:
            break;
        }
        sh.pages().run(Step::update_depot_displays);
        refill_transfer_page();
        sh._show_status_message(text::replace_all(text("depot_deleted_success"), "{name}", name));
    } catch (const std::exception& e) {
        config::logger().error(std::string("Depo silinemedi: ") + e.what());
        sh.show_critical("Hata", std::string("Depo silinemedi: ") + e.what());
    }
}

// ---- transfers ----------------------------------------------------------------------

void DepotsScreen::_update_depot_transfer_products_list() {
    StockPage* stock = stock_page(shell());
    if (!stock || !stock->depot_trans_product_combo || !stock->depot_trans_type_combo) return;
    const std::string source =
        stock->depot_selector_combo ? stock->depot_selector_combo->currentText().toStdString() : std::string();
    if (source.empty()) return;
    // An index of -1 (nothing picked) counts as 0, and min below caps it at 2, so KIND_CODES is
    // not read outside its three entries.
    const int kind = std::max(0, stock->depot_trans_type_combo->currentIndex());
    // The set gives one entry per product however many rows it has: five pieces of one ring make a
    // single line in the list.
    std::set<std::string> names;  // byte order of UTF-8 is code point order
    for (const db::Record& r :
         stock::rows_in_depot(host.services.stock_manager_of(KIND_CODES[std::min(kind, 2)]), source, true))
        names.insert(r.text("item_type"));
    QComboBox* combo = stock->depot_trans_product_combo;
    // clear and addItem can change the current index; the blocker holds back the combo's signals
    // until the method returns.
    const QSignalBlocker block(combo);
    combo->clear();
    for (const std::string& n : names) combo->addItem(q(n));
}

void DepotsScreen::_execute_general_depot_transfer() {
    Shell& sh = shell();
    StockPage* stock = stock_page(sh);
    if (!stock || !stock->depot_selector_combo || !stock->depot_trans_dest_combo || !stock->depot_trans_type_combo ||
        !stock->depot_trans_product_combo || !stock->depot_trans_qty_entry)
        return;
    const std::string source = stock->depot_selector_combo->currentText().toStdString();
    const std::string destination = stock->depot_trans_dest_combo->currentText().toStdString();
    const std::string product = text::strip(stock->depot_trans_product_combo->currentText().toStdString());
    // A decimal comma is accepted: "2,5" becomes "2.5" before it is parsed as 2.5.
    const std::string qty_text =
        text::replace_all(stock->depot_trans_qty_entry->text().toStdString(), ",", ".");
    if (source.empty() || destination.empty() || product.empty() || qty_text.empty()) {
        sh.show_warning("Uyarı", "Lütfen tüm alanları doldurun (ürün ve Miktar).");
        return;
    }
    if (source == destination) {
        sh.show_warning("Uyarı", "Kaynak ve hedef depolar farklı olmalıdır.");
        return;
    }
    const std::optional<double> quantity = number::typed_point(qty_text);
    // Written as a negated comparison so that NaN is refused too; a test for *quantity <= 0 would
    // let it through.
    if (!quantity || !(*quantity > 0)) {
        sh.show_warning("Hata", "Geçersiz miktar.");
        return;
    }
    // Kind 1, scrap, goes by weight and skips the whole number test. For the other two 2.5 is
    // refused, because trunc gives 2, while 3.0 passes.
    const int kind = std::clamp(stock->depot_trans_type_combo->currentIndex(), 0, 2);
    // Gold pieces and Ziynet are counted in whole pieces.
    if (kind != 1 && std::trunc(*quantity) != *quantity) {
        sh.show_warning("Hata", kind == 0 ? "Altın transferi tam sayı (Adet) olmalıdır."
                                          : "Ziynet transferi tam sayı (Adet) olmalıdır.");
        return;
    }
    const FailureText failure{"Transfer başarısız:\n", true};
    // Gold moves as individual barcoded pieces, scrap and Ziynet as a quantity. The cast loses no
    // fraction, as the test above let only whole numbers through for kind 0. Without a status
    // nothing is announced and the form keeps its input for another try.
    const std::optional<std::string> status =
        kind == 0 ? move_pieces(product, static_cast<long long>(*quantity), source, destination, failure)
                  : move_bulk(KIND_CODES[kind], product, *quantity, source, destination, failure);
    if (status) transferred(*status);
}

void DepotsScreen::failed(const FailureText& failure, const std::exception& e) {
    // The log gets the exception's text in either case; the user sees it only if with_detail is
    // set.
    config::logger().error(std::string("Transfer başarısız: ") + e.what());
    shell().show_critical("Hata", failure.with_detail ? failure.text + e.what() : failure.text);
}

std::optional<std::string> DepotsScreen::move_pieces(const std::string& product, long long n,
                                                     const std::string& source, const std::string& destination,
                                                     const FailureText& failure) {
    Shell& sh = shell();
    try {
        // Each matching row counts as one piece. The product box is editable, so a name that is
        // not in stock can arrive here; it gives 0 and is stopped by the same test as a shortage.
        // With 3 asked for and 2 present, the warning names 2.
        long long available = 0;
        for (const db::Record& r : stock::rows_in_depot(host.services.stock_manager, source, true))
            if (r.text("item_type") == product) ++available;
        if (available < n) {
            sh.show_warning("Yetersiz Stok", "'" + source + "' deposunda yeterli '" + product + "' yok.\nMevcut: " +
                                                 std::to_string(available) + " Adet");
            return std::nullopt;
        }
        if (!piece_chooser) {
            config::logger().warning("Barkod seçimi açılamadı: seçim penceresi yok.");
            return std::nullopt;
        }
        // The user picks the actual pieces here, after the count has shown that there are enough
        // to choose from.
        const auto chosen = piece_chooser(product, n, source, sh.window());
        if (!chosen) return std::nullopt;
        const std::string user = sh.current_user().get("name").to_text();
        // Both the chosen barcodes and the count asked for are handed over. The last argument is a
        // description that lists the codes: for A1 and A2 it reads "Barkodlu Transfer: A1, A2".
        stock::transfer_pieces(host.services.stock_manager, host.services.barcode_history_manager,
                               stock_movement_manager, product, *chosen, n, source, destination, user,
                               "Barkodlu Transfer: " + text::join(*chosen, ", "));
        return "Transfer Başarılı: " + std::to_string(chosen->size()) + " adet altın taşındı.";
    } catch (const std::exception& e) {
        failed(failure, e);
    }
    return std::nullopt;
}

std::optional<std::string> DepotsScreen::move_bulk(const std::string& kind, const std::string& product,
                                                   double quantity, const std::string& source,
                                                   const std::string& destination, const FailureText& failure) {
    Shell& sh = shell();
    // Handlers are tried from top to bottom, so the two specific ones must stay above
    // std::exception. They show a warning with the exception's own text; other errors go through
    // failed, which logs them and shows an error box.
    try {
        const std::string user = sh.current_user().get("name").to_text();
        stock::transfer_bulk(host.services.stock_manager_of(kind), stock_movement_manager, product, quantity, source,
                             destination, user);
        return std::string("Transfer Başarılı.");
    } catch (const stock::InsufficientStockError& e) {
        sh.show_warning("Yetersiz Stok", e.what());
    } catch (const NotFoundError& e) {
        sh.show_warning("Yetersiz Stok", e.what());
    } catch (const std::exception& e) {
        failed(failure, e);
    }
    return std::nullopt;
}

void DepotsScreen::transferred(const std::string& status) {
    Shell& sh = shell();
    // Clearing the quantity also keeps a second click from repeating the transfer, since the form
    // refuses an empty quantity.
    if (StockPage* stock = stock_page(sh); stock && stock->depot_trans_qty_entry) stock->depot_trans_qty_entry->clear();
    update_depot_content_display();
    // Needed because the transfer may have taken the last piece of a product out of the source
    // depot, and the list should then no longer offer it.
    _update_depot_transfer_products_list();
    sh._show_status_message(status);
}

// ---- export ------------------------------------------------------------------------

namespace {

// The proposed file name: blanks, and the characters a file name cannot
// hold on the shop's systems, become "_", so a depot named "Kasa/Arka"
// proposes one file beside the others, not a folder.
std::string export_file_name(const std::string& depot, const QDateTime& moment, const std::string& extension) {
    std::string name = "Depo_" + depot + "_" + moment.date().toString("yyyyMMdd").toStdString();
    // Replacing single bytes does not damage Turkish letters: in UTF-8 the bytes of a multibyte
    // character are all above the ASCII range. "Kasa/Arka 2" gives "Depo_Kasa_Arka_2_" followed by
    // year, month and day; the extension is added after the loop.
    for (char& c : name)
        if (c == ' ' || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
            c == '>' || c == '|')
            c = '_';
    return name + extension;
}

}  // namespace

void DepotsScreen::_export_depot_content(const std::string& export_type) {
    Shell& sh = shell();
    StockPage* stock = stock_page(sh);
    const std::string depot = stock && stock->depot_selector_combo
                                  ? stock->depot_selector_combo->currentText().toStdString()
                                  : std::string();
    if (depot.empty()) {
        sh.show_warning(text("warning"), text("no_depot_selected"));
        return;
    }
    const ProfileServices& s = host.services;
    // The report reads two of the three stocks that the table on the page reads: the "Product" and
    // the scrap stock.
    const std::vector<stock::DepotExportRow> rows =
        stock::depot_export_rows(s.stock_manager, s.scrap_stock_manager, depot);
    if (rows.empty()) {
        sh.show_information(text("info"), text("pdf_no_data"));
        return;
    }
    const cash::CurrencyManager& money = s.currency_manager;
    const std::string currency = sh.display_currency();
    reports::ReportRows data;
    double total = 0.0;
    for (const stock::DepotExportRow& r : rows) {
        // The total adds up the unconverted values and is converted once below, so the rounding of
        // the formatted cells does not enter it.
        total += r.value;
        data.push_back(List{r.type, r.item_type, config::format_number(r.quantity, 3),
                            money.format_currency(money._convert_to_display_currency(r.value, currency), currency)});
    }
    // Read once for both the report date and the file name, so the two agree even when the save
    // dialog stays open past midnight.
    const QDateTime moment = now();
    Map summary;
    summary.set("Depo Adı", depot);
    summary.set("Rapor Tarihi", moment.toString("dd.MM.yyyy HH:mm").toStdString());
    // This counts the report's rows, not pieces: three rows of ten pieces each give 3.
    summary.set("Toplam Kalem Sayısı", std::to_string(data.size()));
    summary.set("TOPLAM DEĞER",
                money.format_currency(money._convert_to_display_currency(total, currency), currency));
    // Four headers for the four cells of each row in data, in the same order.
    const std::vector<std::string> headers = {text("product_type"), text("product_name_type"), text("quantity"),
                                              text("total_value")};
    const std::string title = "Depo Stok Raporu - " + depot;

    const bool pdf = export_type == "pdf";
    // Any type other than "pdf" and "excel" ends here, before the user is asked for a file; below,
    // not pdf therefore means Excel.
    if (!pdf && export_type != "excel") return;
    const std::string path = app_save_dialog().get_save_file_name(
        sh.window(), pdf ? "PDF Kaydet" : "Excel Kaydet", export_file_name(depot, moment, pdf ? ".pdf" : ".xlsx"),
        pdf ? "PDF Files (*.pdf)" : "Excel Files (*.xlsx)");
    // An empty path means that the save dialog was cancelled, and nothing is written.
    if (path.empty()) return;
    reports::ReportGenerator* writer = pdf ? sh.pdf_report_writer() : sh.excel_report_writer();
    if (!writer) {
        config::logger().warning("Depo raporu yazılamadı: rapor yazıcısı yok.");
        return;
    }
    // The writer tells the user how it went.
    writer->generate_report(title, headers, data, summary, path);
}

}  // namespace varnek::ui
