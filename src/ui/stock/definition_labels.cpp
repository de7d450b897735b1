// The label of the selected gold definition and the opener of the bulk
// label dialog.

#include "core/config/app_config.h"
#include "core/db/settings_manager.h"
#include "modules/cash/currency_manager.h"
#include "modules/documents/file_opener.h"
#include "modules/documents/pdf_document.h"
#include "modules/stock/definition_label.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_module.h"
#include "core/text.h"
#include "core/number_text.h"
#include "ui/prompter.h"
#include "ui/save_dialog.h"
#include "ui/stock/bulk_barcode_dialog.h"
#include "ui/stock/definitions_screen.h"

namespace varnek::ui {

// Support for barcode PDFs is tested before the dialog is built. The dialog is a local object and
// is destroyed on return, so it must not be used after run_dialog has come back.
void DefinitionsScreen::_open_bulk_barcode_dialog() {
    if (!stock::HAS_BARCODE_PDF()) {
        shell().show_critical("Hata",
                              "Bu özellik için PDF kütüphanesi gerekli.\n"
                              "Programı PDF ve Code 128 desteğiyle yeniden kurun.");
        return;
    }
    BulkBarcodeDialog dialog(host.services.product_manager, host.services.stock_manager, shell().window());
    app_prompter().run_dialog(dialog);
}

// Labels exist here for the "Product" kind only; for another kind the call ends silently. The
// record is read from the manager by the selected id, so the label shows stored values and not
// unsaved input of the form.
void DefinitionsScreen::_print_selected_barcode_label(const std::string& stock_type) {
    Shell& sh = shell();
    if (!documents::HAS_PDF_CANVAS) {
        sh.show_warning(text("error"), "Etiket için PDF kütüphanesi bulunamadı.");
        return;
    }
    if (stock_type != "Product") return;
    DefinitionPage* p = page("Product");
    if (!p || !p->table) return;
    const std::optional<std::string> id = selected_id(*p);
    if (!id) {
        sh.show_warning(text("warning"), text::replace_all(text("no_selection"), "{item_type}", text("product")));
        return;
    }
    const std::optional<db::Record> d = host.services.product_manager.find_by_id(*id);
    if (!d) return;
    const std::string name = d->text("product_name");
    // Worked out once and used for both the file name and the label, so the two agree. The current
    // time is one of its inputs, so a second call could give another code.
    const std::string barcode = stock::definition_barcode_value(d->text("barcode"), name, now());
    const std::string suggested = stock::safe_file_name("etiket_" + name + "_" + barcode + ".pdf");
    const std::string path = app_save_dialog().get_save_file_name(sh.window(), "Etiketi Kaydet", suggested,
                                                                  "PDF Files (*.pdf)");
    // An empty path means that the save dialog was cancelled: nothing is written.
    if (path.empty()) return;
    try {
        const Value& weight = d->get("default_weight_gr");
        // Tested before the label is written, so a definition without a numeric weight leaves no
        // file behind. The exception is caught below and shown like any other failure.
        if (!weight.to_number()) throw InvalidValueError("varsayılan ağırlık yok");
        stock::DefinitionLabel label;
        label.shop_name = host.services.settings_manager.get_setting("shop_name", "VARNEK KUYUMCU MUHASEBE PROGRAMI")
                              .to_text();
        label.product_name = name;
        label.purity = d->text("karat_purity");
        label.price = host.services.currency_manager.format_currency(d->get("default_sale_price"),
                                                                     d->text("sale_currency"), false);
        // Always two decimals: 3.5 is printed as "3.50 gr".
        label.weight = number::fixed(*weight.to_number(), 2) + " gr";
        label.barcode = barcode;
        // Opening comes second because it needs the finished file; if writing throws, nothing is
        // opened.
        stock::write_definition_label(path, label);
        documents::app_file_opener().open(path);
    } catch (const std::exception& e) {
        config::logger().error(std::string("Barkod basma hatası: ") + e.what());
        sh.show_critical(text("error"), std::string("Etiket oluşturulamadı: ") + e.what());
    }
}

}  // namespace varnek::ui
