/*
 * Turns the cart of a counter-sale page into a printable document. The A4 path asks for the kind
 * of document, gathers the person, the currency and the tax snapshot into one request map and
 * passes it to the document service. The thermal choice branches off to a second method, which
 * reads the cart again, asks for a file path, writes the PDF and opens it. Both paths read the
 * page at the moment of printing, through the hooks and the shell's widget map, and both turn a
 * caught exception into a log line and an error box.
 */
#include "ui/sales/sale_documents.h"

#include <QComboBox>
#include <QLabel>

#include "core/config/app_config.h"
#include "core/datetime.h"
#include "core/db/settings_manager.h"
#include "core/text.h"
#include "modules/documents/document_service.h"
#include "modules/documents/file_opener.h"
#include "modules/documents/pdf_document.h"
#include "modules/documents/thermal_receipt.h"
#include "modules/sales/counter_cart.h"
#include "ui/prompter.h"
#include "ui/save_dialog.h"

namespace varnek::ui {
namespace {

// The key looks up the label, the fallback is passed along for it, and the code goes on to the
// document service, except for "legacy", which is branched off before the service is reached.
struct DocumentChoice {
    const char* key;
    const char* fallback;
    const char* code;
};
// This order is the order in the choice box, and the index of a label leads back to its code.
const DocumentChoice CHOICES[] = {
    {"document_type_invoice_a4", "Invoice (A4)", "invoice"},
    {"document_type_receipt_a4", "Retail Receipt (A4)", "receipt"},
    {"document_type_thermal_legacy", "Thermal Receipt (Legacy)", "legacy"},
};

const char* const DEFAULT_SHOP_NAME = "VARNEK KUYUMCU MUHASEBE PROGRAMI";
// The Turkish letters are UTF-8 bytes in hex escapes. A hex escape swallows every hex digit after
// it, so in a changed text a letter from a to f directly behind one needs the literal split there.
const char* const NO_CANVAS =
    "Fi\xC5\x9F yazd\xC4\xB1rmak i\xC3\xA7in PDF k\xC3\xBCt\xC3\xBCphanesi gereklidir.\n"
    "L\xC3\xBCtfen PDF k\xC3\xBCt\xC3\xBCphanesini kurup tekrar deneyin.";

}  // namespace

SaleDocuments::SaleDocuments(ScreenHost& host, documents::DocumentService* document_service)
    : host_(host), document_service_(document_service) {}

std::string SaleDocuments::text_of(const std::string& key, const std::string& fallback) const {
    return host_.shell.lang().text(key, fallback);
}

// The page key joins both parts, "Product" and "Sale" giving "Product_Sale". Without the hook the
// cart counts as empty, and both print methods then stop at their empty-cart box.
List SaleDocuments::cart(const std::string& stock_type, const std::string& transaction_type) const {
    return cart_of ? cart_of(stock_type + "_" + transaction_type) : List{};
}

// An unknown kind or direction gives an empty map, so the person and the total read from it become
// empty texts. The entries are QPointers: a widget destroyed since registration reads as null.
SaleDocuments::PageWidgets SaleDocuments::page_widgets(const std::string& stock_type,
                                                       const std::string& transaction_type) const {
    const StockWidgets* all = host_.shell.stock_widgets();
    if (!all) return {};
    const auto kind = all->find(stock_type);
    if (kind == all->end()) return {};
    const auto page = kind->second.find(transaction_type);
    return page == kind->second.end() ? PageWidgets{} : page->second;
}

std::string SaleDocuments::person_text(const PageWidgets& widgets) {
    const auto it = widgets.find("person_combo");
    // qobject_cast passes null through, so a missing name, a destroyed widget and a widget of
    // another class all end in "".
    auto* combo = it == widgets.end() ? nullptr : qobject_cast<QComboBox*>(it->second.data());
    return combo ? combo->currentText().trimmed().toStdString() : std::string();
}

void SaleDocuments::empty_cart_box(const char* key, const char* fallback) {
    app_prompter().message_with_ok(host_.shell.window(), BoxIcon::Warning, text_of("warning", "Warning"),
                                   text_of(key, fallback), text_of("ok", "OK"));
}

Map SaleDocuments::document_request(const std::string& stock_type, const std::string& transaction_type,
                                    const std::string& person, const Map& snapshot, const std::string& cart_currency,
                                    const std::string& display_currency) {
    const bool is_sale = transaction_type == "Sale";
    // Scrap wins over the direction: a scrap sale and a scrap purchase are both "scrap". Otherwise
    // a sale is "gold" and any other direction is "stock".
    const std::string source = stock_type == "Scrap" ? "scrap" : is_sale ? "gold" : "stock";
    // The snapshot's currency comes first, then the cart's, then the display currency. With none
    // in the snapshot, USD in the cart and TRY on display, the request carries USD.
    std::string currency = snapshot.get("currency").truthy() ? snapshot.get("currency").to_text() : "";
    if (currency.empty()) currency = cart_currency.empty() ? display_currency : cart_currency;
    return Map{{"source", source},
               {"customer", person.empty() ? Map{} : Map{{"name", person}}},
               {"currency", currency},
               {"payment_method", ""},
               {"note", stock_type + " " + (is_sale ? "Sat\xC4\xB1\xC5\x9F" : "Al\xC4\xB1\xC5\x9F")},
               {"tax_snapshot", snapshot}};
}

void SaleDocuments::_print_pos_invoice(const std::string& stock_type, const std::string& transaction_type) {
    try {
        const List items = cart(stock_type, transaction_type);
        const PageWidgets widgets = page_widgets(stock_type, transaction_type);
        // Checked before the choice box, so nobody picks a document kind for an empty cart.
        if (items.empty()) {
            empty_cart_box("empty_cart_no_document", "Cart is empty, document cannot be created.");
            return;
        }
        std::vector<std::string> labels;
        for (const DocumentChoice& c : CHOICES) labels.push_back(text_of(c.key, c.fallback));
        const auto chosen = host_.shell.choose_item(text_of("document_type_title", "Document Type"),
                                                    text_of("document_type_prompt", "Select the document type to print:"),
                                                    labels);
        if (!chosen) return;
        std::string code = "invoice";
        // The choice comes back as the shown text, so it is matched to its code by position. If
        // two labels read the same, the later one decides; without a match the code stays
        // "invoice".
        for (std::size_t i = 0; i < labels.size(); ++i)
            if (labels[i] == *chosen) code = CHOICES[i].code;
        // Branches off before the tax snapshot is asked for: the thermal receipt uses neither the
        // snapshot nor the document service.
        if (code == "legacy") {
            _print_pos_invoice_legacy(stock_type, transaction_type);
            return;
        }
        const std::string person = person_text(widgets);
        const std::string currency = cart_currency ? cart_currency(items) : std::string();
        const Map snapshot = tax_snapshot ? tax_snapshot(stock_type, transaction_type, items, widgets) : Map{};
        // Taxes the cashier chose but that could not be computed: a tax
        // document without them would be wrong, so nothing is printed.
        if (snapshot.get(SNAPSHOT_TAX_ERROR).truthy()) {
            host_.shell.show_warning(sales::TAX_ERROR_TITLE,
                                     sales::tax_error_text(snapshot.get(SNAPSHOT_TAX_ERROR).to_text()));
            return;
        }
        const Map request = document_request(stock_type, transaction_type, person, snapshot, currency,
                                             host_.shell.display_currency());
        // This stops the A4 kinds alone, since the thermal choice has returned by now.
        if (!document_service_) {
            host_.shell.show_critical("Hata", "Belge servisi ba\xC5\x9Flat\xC4\xB1lamad\xC4\xB1 (document_service yok).");
            return;
        }
        document_service_->create_document_from_transaction(request, code);
    } catch (const std::exception& e) {
        config::logger().error(std::string("Belge yazdırma hatası: ") + e.what());
        host_.shell.show_critical("Hata", std::string("Belge olu\xC5\x9Fturulamad\xC4\xB1: ") + e.what());
    }
}

void SaleDocuments::_print_pos_invoice_legacy(const std::string& stock_type, const std::string& transaction_type) {
    // Comes before the cart is read, so without PDF support this box appears even for an empty
    // cart.
    if (!documents::HAS_PDF_CANVAS) {
        host_.shell.show_critical("Hata", NO_CANVAS);
        return;
    }
    try {
        const List items = cart(stock_type, transaction_type);
        const PageWidgets widgets = page_widgets(stock_type, transaction_type);
        if (items.empty()) {
            empty_cart_box("empty_cart_no_receipt", "Cart is empty, receipt cannot be created.");
            return;
        }
        const db::SettingsManager& settings = host_.services.settings_manager;
        documents::ThermalReceipt receipt;
        receipt.shop_name = settings.get_setting("shop_name", DEFAULT_SHOP_NAME).to_text();
        receipt.shop_phone = settings.get_setting("shop_phone", "").to_text();
        receipt.person_name = person_text(widgets);
        receipt.is_sale = transaction_type == "Sale";
        for (const Value& v : items) {
            // A cart entry that is not a map still gives a receipt line, built from an empty map.
            const Map line = v.is_map() ? v.as_map() : Map{};
            receipt.lines.push_back({line.get("type").to_text(), line.get("quantity"), line.get("unit_price"),
                                     line.get("subtotal")});
        }
        // The total is the text the page shows, not a sum made here, so the receipt repeats what
        // the cashier sees. Without the label it is "".
        const auto label = widgets.find("total_amount_label");
        auto* total = label == widgets.end() ? nullptr : qobject_cast<QLabel*>(label->second.data());
        receipt.total_text = total ? total->text().toStdString() : std::string();

        // The time down to the second keeps the names suggested for receipts printed in different
        // seconds apart.
        const std::string suggested = "Fis_" + DateTime::now().format("%Y%m%d_%H%M%S") + ".pdf";
        const std::string path = app_save_dialog().get_save_file_name(host_.shell.window(), "Fi\xC5\x9F Kaydet",
                                                                      suggested, "PDF Files (*.pdf)");
        // An empty path means the dialog was cancelled; nothing has been written yet.
        if (path.empty()) return;
        try {
            // Taken after the dialog has closed, so the receipt carries the time of writing, which
            // can be later than the time in the suggested name.
            receipt.printed_at = DateTime::now();
            documents::write_thermal_receipt(path, receipt);
            documents::_safe_open_file(path);
        } catch (const std::exception& e) {
            config::logger().error(std::string("Fis basma hatasi: ") + e.what());
            host_.shell.show_critical("Hata", std::string("Fis olusturulamadi: ") + e.what());
        }
    } catch (const std::exception& e) {
        config::logger().error(std::string("Fis basma hatasi: ") + e.what());
        host_.shell.show_critical("Hata", std::string("Fis olusturulamadi: ") + e.what());
    }
}

}  // namespace varnek::ui
