/*
 * Takes one counter page's cart from the cashier's press to a booked transaction. The steps that
 * ask the cashier something or read stock run first, in a fixed order, and any of them can end the
 * attempt before anything is booked; the gathered context then goes to a TransactionWorker thread.
 * That worker's signals lead back to the success, error and finished handlers, and only the
 * success handler empties the cart. One booking runs at a time: worker_ holds the thread,
 * worker_handle_ wraps it, and worker_slot, when set, shows that handle to its owner.
 */
#include "ui/sales/sale_completion.h"

#include <QString>
#include <map>
#include <set>
#include <utility>

#include "core/config/app_config.h"
#include "core/db/records.h"
#include "core/text.h"
#include "modules/calculations/line_arithmetic.h"
#include "modules/crm/person_manager.h"
#include "modules/sales/booking_readers.h"
#include "modules/sales/counter_cart.h"
#include "modules/stock/stock_manager.h"
#include "ui/crm/crm_manager.h"
#include "ui/dialogs/barcodes/barcode_selection_dialogs.h"
#include "ui/dialogs/barcodes/created_barcodes_dialog.h"
#include "ui/main_window/transaction_worker.h"
#include "ui/prompter.h"
#include "ui/sales/counter_sale.h"

namespace varnek::ui {

namespace {

const Logger& log() { return config::logger(); }

// Runs a handler; nothing it raises crosses the event loop.
template <typename F>
void guarded(const char* name, F&& f) {
    // The name given by the caller is the only thing in the log entry that tells which handler
    // failed.
    try {
        f();
    } catch (const std::exception& e) {
        log().exception(std::string("Sale completion handler failed (") + name + "): " + e.what(), e);
    }
}

// A value that is not a map becomes an empty line, so the callers need no type check of their own.
Map line_of(const Value& v) { return v.is_map() ? v.as_map() : Map{}; }

// The sum of the lines' quantity × unit price, for a snapshot without a
// total.
double plain_total(const List& cart) {
    double total = 0.0;
    for (const Value& v : cart) {
        const Map line = line_of(v);
        // Null quantities and prices enter the arithmetic as 0. Lines of 2 at 10 and 3 at 5 add up
        // to 20 + 15 = 35.
        const Map r = calculations::hesapla(line.get("quantity").is_null() ? Value(0) : line.get("quantity"),
                                            line.get("unit_price").is_null() ? Value(0) : line.get("unit_price"));
        total += sales::to_float(r.get("toplam"));
    }
    return total;
}

}  // namespace

SaleCompletion::SaleCompletion(ScreenHost& host, CounterSale& counter, sales::TransactionService& service)
    : payment_opener(payment::run_payment_dialog), host_(host), counter_(counter), service_(service) {}

// The order matters: the slot is cleared while the handle still exists, and only if it still
// points to this handle. Disconnecting keeps the handlers from reaching a half-destroyed object,
// and the wait is needed because a QThread must not be deleted while it runs. A booking under way
// therefore ends before the destructor returns.
SaleCompletion::~SaleCompletion() {
    if (worker_slot && *worker_slot == worker_handle_.get()) *worker_slot = nullptr;
    if (TransactionWorker* w = worker_.data()) {
        w->disconnect(this);
        w->wait();
        delete w;
    }
}

// A worker that has ended but is not yet released counts as not running, which is why start_worker
// may still find an old one.
bool SaleCompletion::booking_running() const { return worker_ && worker_->isRunning(); }

// Entry point around complete(). When starting the worker throws, start_worker has already hidden
// the loading display, so the error box comes after it.
void SaleCompletion::_complete_transaction(const std::string& stock_type, const std::string& transaction_type) {
    try {
        complete(stock_type, transaction_type);
    } catch (const std::exception& e) {
        // Nothing is booked before the worker starts; what went wrong on
        // the way is told, and the cart stays for another try.
        log().exception("Satış tamamlanamadı: " + std::string(e.what()), e);
        host_.shell.show_critical("Hata", std::string("İşlem tamamlanamadı:\n") + e.what());
    }
}

// "N/A" is the name complete() uses for an empty field and passes without a lookup. False ends the
// sale before barcodes or payment are asked for.
bool SaleCompletion::ensure_person(const std::string& person) {
    if (person == "N/A" || host_.services.person_manager.find_by_attribute("full_name", person)) return true;
    Shell& shell = host_.shell;
    // Adding a person is the contacts' right; without it the sale waits
    // for someone who may add the customer.
    if (!shell.has_permission("perm_contacts")) {
        shell.show_warning("Uyarı", "Kişi '" + person + "' bulunamadı.");
        return false;
    }
    if (!shell._show_confirm_dialog(shell.lang()["info"].to_text(),
                                    "Kişi '" + person + "' bulunamadı. Eklensin mi?"))
        return false;
    // The person is stored at once and stays stored even if the cashier cancels the payment later.
    host_.services.person_manager.add_item(db::records::Person().make({{"full_name", Value(person)}}));
    if (crm::CRMManager* crm = shell.crm_manager()) crm->update_person_comboboxes();
    return true;
}

// Gives each line as many barcodes as its whole quantity and writes them into the counter's own
// cart. If a later line fails, the earlier ones keep their codes, so the next try accepts them
// without a dialog as long as they are still in stock.
bool SaleCompletion::match_gold_pieces(List& cart) {
    Shell& shell = host_.shell;
    stock::StockManager& stock = host_.services.stock_manager;
    // The index of the pieces in stock, read only for the pairs of product
    // and depot the cart names, once each; it is not reduced as lines take
    // pieces from it.
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> index;
    // Returning a reference is sound here because std::map does not move its entries when others
    // are added.
    const auto available_of = [&](const std::string& type, const std::string& depot) -> const std::vector<std::string>& {
        const auto key = std::make_pair(type, depot);
        auto it = index.find(key);
        if (it == index.end()) {
            std::vector<std::string> codes;
            std::set<std::string> seen;
            // Each stripped code is kept once, so the size of the list is the number of distinct
            // codes that the quantity is compared with.
            for (const db::Record& piece : stock.get_pieces_in_depot(type, depot)) {
                const std::string code = text::strip(piece.text("unique_barcode"));
                if (seen.insert(code).second) codes.push_back(code);
            }
            it = index.emplace(key, std::move(codes)).first;
        }
        return it->second;
    };

    for (Value& v : cart) {
        Map& line = v.as_map();
        const std::string type = line.get("type").to_text();
        const std::string depot = line.get("depot_name").to_text();
        const double raw_quantity = sales::to_float(line.get("quantity"));
        // A quantity of 2.7 asks for 2 pieces.
        const long long quantity = static_cast<long long>(raw_quantity);  // the fraction dropped
        const std::vector<std::string> entered = sales::to_barcode_list(line.get("unique_barcode"));
        const std::vector<std::string>& available = available_of(type, depot);
        const std::set<std::string> in_stock(available.begin(), available.end());

        List matched;
        bool all_entered_available = true;
        for (const std::string& code : entered) {
            if (in_stock.count(code))
                matched.push_back(code);
            else
                all_entered_available = false;
        }
        // Only the codes found in stock are counted. With quantity 2 and A, B, X entered, of which
        // A and B are in stock, the line is accepted with A and B, and X is dropped. The test for
        // > 0 keeps a line with neither quantity nor codes from passing as 0 == 0.
        if (quantity > 0 && static_cast<long long>(matched.size()) == quantity) {
            line.set("unique_barcode", matched);
            continue;
        }
        // Reached only when the count did not match, so an unknown code stops the sale only if the
        // known ones do not fill the quantity.
        if (!all_entered_available) {
            shell.show_warning("Hata", "Girdiğiniz barkod stokta bulunamadı!");
            return false;
        }
        if (available.empty()) {
            shell.show_warning("Hata", "Bu ürün stokta yok!");
            return false;
        }
        // With 3 wanted and 2 in stock the sale ends here, before a dialog that could not be
        // filled.
        if (static_cast<long long>(available.size()) < quantity) {
            shell.show_warning("Hata", "Yetersiz barkodlu stok! İstenen: " + std::to_string(quantity) +
                                           ", Mevcut: " + std::to_string(available.size()));
            return false;
        }
        // Opens when too few or too many valid codes were entered, or none. The choice replaces
        // the entered codes instead of adding to them.
        barcodes::BarcodeSaleSelectionDialog dialog(type, static_cast<int>(quantity), stock, depot, shell.lang(),
                                                    &host_.services.product_manager, shell.window());
        if (app_prompter().run_dialog(dialog) != QDialog::Accepted) return false;
        const std::vector<std::string>& chosen = dialog.get_selected_barcodes();
        // The count is compared again before the line is written, so a line never takes a number
        // of codes other than its quantity.
        if (static_cast<long long>(chosen.size()) != quantity) {
            shell.show_warning("Hata", "Seçilen barkod adedi ürün adedi ile eşleşmiyor.");
            return false;
        }
        List codes;
        for (const std::string& c : chosen) codes.push_back(c);
        line.set("unique_barcode", codes);
    }
    return true;
}

// Builds one row per cart line and turns the rows into their JSON form. A line without its own
// currency gets display_currency.
List SaleCompletion::_serialize_cart_details(const List& cart, const std::string& display_currency) {
    List rows;
    for (const Value& v : cart) {
        const Map line = line_of(v);
        const Value quantity = line.get("quantity").is_null() ? Value(0) : line.get("quantity");
        const Value unit_price = line.get("unit_price").is_null() ? Value(0) : line.get("unit_price");
        const Map r = calculations::hesapla(quantity, unit_price, 0, 0);
        const std::string currency = line.get("currency").to_text();
        Map detail{{"urun", line.get("type").to_text()},
                   {"miktar", sales::to_float(line.get("quantity"))},
                   {"birim_fiyat", sales::to_float(line.get("unit_price"))},
                   {"para_birimi", currency.empty() ? display_currency : currency},
                   {"net", sales::to_float(r.get("net"))},
                   {"toplam", sales::to_float(r.get("toplam"))}};
        const Value& barcodes = line.get("unique_barcode");
        // Only the first code goes into the row: a line with A and B shows A. The full list stays
        // in the cart line.
        if (barcodes.is_list() && !barcodes.as_list().empty()) detail.set("barkod", barcodes.as_list().front().to_text());
        // Weight and karat are left out of the row when they are zero or blank, not written as
        // empty values.
        const double grams = sales::to_float(line.get("quantity_gr"));
        if (grams > 0) detail.set("gram", grams);
        const std::string karat = text::strip(line.get("karat").to_text());
        if (!karat.empty()) detail.set("saflik", karat);
        rows.push_back(detail);
    }
    return calculations::grid_to_json(rows);
}

void SaleCompletion::complete(const std::string& stock_type, const std::string& transaction_type) {
    Shell& shell = host_.shell;
    const config::SafeLangDict& lang = shell.lang();
    const std::string key = sales::cart_key(stock_type, transaction_type);
    const bool sale = transaction_type == "Sale";
    CounterPage* page = counter_.page(stock_type, transaction_type);
    List& cart = counter_.cart(stock_type, transaction_type);

    if (cart.empty()) {
        app_prompter().message_with_ok(shell.window(), BoxIcon::Warning, lang.text("warning", "Warning"),
                                       lang.text("empty_cart", "Cart is empty!"), lang.text("ok", "OK"));
        return;
    }
    // Tested before anything prompts or changes the cart. The cart is emptied only on success, so
    // without this a second press could book the same lines twice.
    if (booking_running()) {
        shell.show_information("Bilgi", "Devam eden bir işlem var. Lütfen bitmesini bekleyin.");
        return;
    }
    // A missing page or person field is treated like an empty name.
    std::string person = page && page->person_combo ? text::strip(page->person_combo->currentText().toStdString()) : "";
    if (person.empty()) person = "N/A";
    if (!ensure_person(person)) return;

    // Runs before the snapshot and the copy of the cart below, so both see the matched barcodes.
    if (stock_type == "Product" && sale && !match_gold_pieces(cart)) return;

    const sales::CartSnapshot snap = counter_._build_pos_tax_snapshot(stock_type, transaction_type, cart, page);
    // The taxes the cashier chose could not be computed: a sale without
    // them would book a wrong total.
    if (counter_.refuse_untaxed_cart(snap)) return;
    double payable = sales::payable_total(snap.snapshot);
    const std::string currency = sales::payable_currency(snap.snapshot, cart, shell.display_currency());
    // A payable amount of zero or less is replaced by the sum of the lines.
    if (payable <= 0) payable = plain_total(cart);

    // Every line of the cart is booked, in cart order, with what the
    // snapshot converted and the matched barcodes.
    const List products_sold = cart;
    const List details = _serialize_cart_details(products_sold, shell.display_currency());
    // The rows are logged before the payment dialog opens, so a cancelled payment leaves these
    // entries too.
    for (const Value& d : details) {
        const Map detail = line_of(d);
        calculations::log_islem(key, detail.get("miktar"), detail.get("toplam"), 0, detail.get("net"));
    }

    payment::PaymentDialogArgs args = payment::payment_dialog_args(host_, payable, currency, person);
    args.product_trade_direction = sale ? "in" : "out";
    // A missing opener counts as a cancelled payment: nothing is booked and the cart stays.
    const std::optional<List> breakdown = payment_opener ? payment_opener(std::move(args)) : std::nullopt;
    if (!breakdown) return;

    // "display_currency" carries the currency of the payable amount here, while the detail rows
    // above fall back to the shell's display currency.
    Map context{{"cart", cart},
                {"person_name", person},
                {"stock_type", stock_type},
                {"is_sale", sale},
                {"payment_breakdown", *breakdown},
                {"products_sold_data", products_sold},
                {"display_currency", currency},
                {"tax_snapshot", snap.snapshot},
                {"details_json", details}};
    start_worker(std::move(context), stock_type, transaction_type, products_sold);
}

void SaleCompletion::start_worker(Map context, const std::string& stock_type, const std::string& transaction_type,
                                  const List& products_sold) {
    if (show_loading) show_loading(BOOKING_LOADING_MESSAGE);
    try {
        // A worker that ended earlier but was not yet released goes now.
        if (TransactionWorker* old = worker_.data()) {
            // complete() has already turned away a running booking, so this wait is short.
            // Disconnecting first keeps the old worker's signals from the handlers of the new run.
            old->disconnect(this);
            old->wait();
            delete old;
        }
        auto* w = new TransactionWorker(service_, std::move(context));
        worker_ = w;
        worker_handle_ = std::make_unique<QThreadWorker>(w);
        // Published before the start, so the owner can see the handle for the whole run.
        if (worker_slot) *worker_slot = worker_handle_.get();
        // Naming this object as receiver makes Qt run the handler in its thread, not the worker's,
        // so it may touch widgets. The page names and sold lines are captured by value because
        // start_worker has returned by then.
        connect(w, &TransactionWorker::finished_success, this,
                [this, stock_type, transaction_type, products_sold](const Map& result) {
                    guarded("_on_transaction_worker_success", [&] {
                        const List copy = products_sold;
                        _on_transaction_worker_success(result, stock_type, transaction_type, copy);
                    });
                });
        connect(w, &TransactionWorker::error_occurred, this, [this](const QString& message) {
            guarded("_on_transaction_worker_error", [&] { _on_transaction_worker_error(message.toStdString()); });
        });
        // QThread emits this after run() ends, whether the booking succeeded or failed, so the
        // clean-up has one place.
        connect(w, &QThread::finished, this,
                [this] { guarded("_on_transaction_worker_finished", [&] { _on_transaction_worker_finished(); }); });
        w->start();
    } catch (...) {
        // If the start fails, no finished signal will come to hide the loading display, so it is
        // hidden here.
        if (hide_loading) hide_loading();
        throw;
    }
}

// The sold lines come as their own list because the cart is emptied first and the status message
// still needs the product names.
void SaleCompletion::_on_transaction_worker_success(const Map& result, const std::string& stock_type,
                                                    const std::string& transaction_type,
                                                    const List& products_sold_data) {
    Shell& shell = host_.shell;
    counter_.cart(stock_type, transaction_type).clear();
    counter_._update_cart_display(stock_type, transaction_type);
    shell.update_all_displays();

    std::vector<std::string> generated;
    const Value& codes = result.get("generated_barcodes");
    if (codes.is_list())
        for (const Value& c : codes.as_list()) generated.push_back(c.to_text());
    // Codes generated by the booking are shown only for transactions other than a sale.
    if (transaction_type != "Sale" && !generated.empty()) {
        barcodes::BarcodeCreatedDialog dialog(generated, shell.window());
        app_prompter().run_dialog(dialog);
    }

    std::vector<std::string> names;
    for (const Value& v : products_sold_data) names.push_back(line_of(v).get("type").to_text());
    // The cut is made on a QString, so it counts characters and not UTF-8 bytes, and a Turkish
    // letter is not split. The dots follow short texts too: "A, B" becomes "A, B...".
    const QString joined = QString::fromStdString(text::join(names, ", "));
    shell._show_status_message("İşlem tamamlandı: " + joined.left(30).toStdString() + "...");
}

// The cart is left as it is for another try; the worker is released by the finished handler.
void SaleCompletion::_on_transaction_worker_error(const std::string& error_msg) {
    log().error("Transaction worker error: " + error_msg);
    host_.shell.show_critical("Hata", "İşlem kaydedilemedi:\n" + error_msg);
}

void SaleCompletion::_on_transaction_worker_finished() {
    if (hide_loading) hide_loading();
    // The slot must be cleared before the handle is reset, or it would point to a freed object.
    if (worker_slot && *worker_slot == worker_handle_.get()) *worker_slot = nullptr;
    worker_handle_.reset();
    if (TransactionWorker* w = worker_.data()) {
        worker_ = nullptr;
        // The worker is the sender of the signal being handled, so its deletion is left to the
        // event loop.
        w->deleteLater();
    }
}

}  // namespace varnek::ui
