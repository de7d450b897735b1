// The tax choice of a stock entry and the invoice or receipt of what
// stands on the form, through the document service.

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>

#include "core/config/app_config.h"
#include "core/text.h"
#include "modules/documents/document_service.h"
#include "modules/sales/counter_cart.h"
#include "modules/tax/tax_managers.h"
#include "ui/dialogs/quick_transaction/quick_transaction_dialog.h"
#include "ui/dialogs/quick_transaction/quick_modes.h"
#include "ui/host/screen_host.h"
#include "ui/prompter.h"

namespace varnek::ui::quick {
namespace {

// The text serves twice in _print_document: as the name of the single document line and as the
// first part of the note. The match is on the whole mode name, so a cash layout under any other
// mode gets the general label at the end.
std::string cash_line_name(const std::string& mode) {
    if (mode == "CashIn") return "Nakit Giriş (Tahsilat)";
    if (mode == "CashOut") return "Nakit Çıkış (Ödeme)";
    if (mode == "CashPaidIn") return "Bedelli Nakit Giriş";
    if (mode == "CashPaidOut") return "Bedelli Nakit Çıkış";
    return "Cari Nakit İşlemi";
}

// Tolerant: empty 0, unreadable 0.0.
double tolerant(const QLineEdit* field) { return read_field_number(field->text()).value_or(0.0); }

// The glue goes in only once the result holds text, so empty parts at the front vanish, while an
// empty part later still brings its separator: "A", "", "B" with "-" gives "A--B". Callers
// therefore leave out an empty description or depot themselves.
std::string join(const std::vector<std::string>& parts, const std::string& glue) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : glue) + p;
    return out;
}

// The untaxed snapshot used when the engine cannot give one.
Map fallback_snapshot(const List& items, const std::string& currency) {
    // Adds up quantity times unit price without rounding: 2 at 150 and 1 at 40 make a subtotal of
    // 340, which is also the grand total because the tax is fixed at 0.
    double subtotal = 0.0;
    List lines;
    for (const Value& v : items) {
        const Map& item = v.as_map();
        // A quantity or price that does not read as a number counts as 0, so the line stays in the
        // list with zero totals instead of stopping the document.
        const double qty = item.get("qty").to_number().value_or(0.0);
        const double price = item.get("unit_price").to_number().value_or(0.0);
        subtotal += qty * price;
        lines.push_back(Map{{"name", item.get("name").is_null() ? std::string() : item.get("name").to_text()},
                            {"qty", qty},
                            {"unit_price", price},
                            {"line_subtotal", qty * price},
                            {"line_tax_total", 0.0},
                            {"line_total", qty * price},
                            {"tax_items", List{}}});
    }
    // apply_taxes is false here whatever the form's box says, so the flag agrees with the empty
    // tax lists and the zero tax_total.
    return Map{{"version", 1},           {"apply_taxes", false},    {"currency", currency.empty() ? "TRY" : currency},
               {"subtotal", subtotal},   {"tax_total", 0.0},        {"grand_total", subtotal},
               {"taxes", List{}},        {"lines", lines}};
}

}  // namespace

// Only unticking does anything: it drops the chosen taxes, so ticking the box again starts from no
// selection and the user has to choose anew.
void ExcelStyleTransactionDialog::_toggle_tax_logic(bool checked) {
    if (checked) return;
    selected_taxes = List{};
    if (tax_info_label) tax_info_label->setText("Seçili: Yok");
}

void ExcelStyleTransactionDialog::_on_select_tax_clicked() {
    try {
        if (!services.tax_definition_manager) {
            warn("Hata", "Vergi yöneticisi bulunamadı.");
            return;
        }
        const std::vector<db::Record> definitions = services.tax_definition_manager->get_all();
        if (definitions.empty()) {
            warn("Uyarı", "Tanımlı vergi yok. Ayarlar > Vergiler menüsünden ekleyin.");
            return;
        }
        // Collects the ids of the current choice for the selection dialog; a choice that was never
        // set counts as an empty one.
        std::vector<std::string> ids;
        for (const Value& v : selected_taxes.value_or(List{}))
            if (v.is_map()) ids.push_back(v.as_map().get("id").to_text());
        if (!services.tax_choice) return;
        const std::optional<List> chosen = services.tax_choice(definitions, ids, this);
        // Cancelling keeps the earlier taxes and their label. Confirming with nothing selected is
        // different: it arrives as an empty list, replaces the earlier choice and shows "Seçili:
        // Yok".
        if (!chosen) return;
        selected_taxes = *chosen;
        std::vector<std::string> names;
        for (const Value& v : *chosen)
            if (v.is_map()) names.push_back(v.as_map().get("name").to_text());
        if (tax_info_label)
            tax_info_label->setText(QString::fromStdString(names.empty() ? "Seçili: Yok" : "Seçili: " + join(names, ", ")));
    } catch (const std::exception& e) {
        config::logger().error(std::string("Vergi seçimi hatası: ") + e.what());
        app_prompter().critical(this, "Hata", e.what());
    }
}

// Builds the document from the fields as they stand, without accepting or closing the window. The
// form becomes one item and a note, the item becomes a tax snapshot, and both go to the document
// service in one map.
void ExcelStyleTransactionDialog::_print_document() {
    try {
        documents::DocumentService* service = services.document_service;
        if (!service) {
            app_prompter().critical(this, "Hata", "Belge servisi bulunamadı.");
            return;
        }
        // Refused before the document type is asked. The transfer layout uses amount_edit too, so
        // the mode has to decide this, not the presence of that field.
        if (mode_has(mode, "Exchange") || mode_has(mode, "Virman")) {
            app_prompter().information(this, "Bilgi", "Bu işlem türü için belge yazdırma desteklenmiyor.");
            return;
        }
        const std::vector<std::string> kinds = {"Fatura (A4)", "Perakende Fişi (A4)"};
        std::optional<std::string> kind;
        if (Shell* s = shell()) {
            kind = s->choose_item("Belge Türü", "Yazdırılacak belge türünü seçin:", kinds);
        } else {
            // Without a shell Qt's own list is used; ok stays false on cancel, which leaves kind
            // empty just as a cancelled shell choice does.
            bool ok = false;
            const QString chosen = QInputDialog::getItem(this, "Belge Türü", "Yazdırılacak belge türünü seçin:",
                                                         {QString::fromStdString(kinds[0]),
                                                          QString::fromStdString(kinds[1])},
                                                         0, false, &ok);
            if (ok) kind = chosen.toStdString();
        }
        if (!kind) return;
        // The type hangs on the first word of the label: "Fatura (A4)" gives "invoice", anything
        // else "receipt". Rewording the entries in kinds must keep that prefix.
        const std::string doc_type = text::starts_with(*kind, "Fatura") ? "invoice" : "receipt";

        const std::string desc = desc_edit ? desc_edit->text().trimmed().toStdString() : std::string();
        const std::string date = date_edit ? date_edit->date().toString("dd.MM.yyyy").toStdString() : std::string();
        std::string currency = "TRY", payment_method, note;
        List items;
        // The layout is recognised by which widgets exist, not by the mode: amount with currency
        // means a cash entry, while product, quantity, price and currency together mean a stock
        // entry.
        if (amount_edit && currency_combo) {
            const double amount = tolerant(amount_edit);
            // Empty or unreadable text has become 0.0 by now, so this one test turns away those as
            // well as a typed zero.
            if (!(amount > 0)) {
                warn("Uyarı", "Tutar 0'dan büyük olmalıdır.");
                return;
            }
            if (!currency_combo->currentText().isEmpty()) currency = currency_combo->currentText().toStdString();
            if (type_combo) payment_method = type_combo->currentText().toStdString();
            const std::string line = cash_line_name(mode);
            // The whole amount is the unit price of a single piece, so quantity times price gives
            // the amount back: 250 is 1 x 250.
            items.push_back(Map{{"name", line}, {"qty", 1}, {"unit_price", amount}});
            std::vector<std::string> parts{line, date};
            if (!desc.empty()) parts.push_back(desc);
            note = join(parts, " | ");
        } else if (product_combo && quantity_edit && price_edit && currency_combo) {
            const std::string product = product_combo->currentText().trimmed().toStdString();
            // Either decimal mark works, so "1,5" and "1.5" both give 1.5; text that does not read
            // gives 0 and is stopped by the quantity check below.
            const double qty = tolerant(quantity_edit);
            const double price = tolerant(price_edit);
            if (product.empty()) {
                warn("Uyarı", "Lütfen ürün seçin.");
                return;
            }
            if (!(qty > 0)) {
                warn("Uyarı", "Miktar 0'dan büyük olmalıdır.");
                return;
            }
            if (!currency_combo->currentText().isEmpty()) currency = currency_combo->currentText().toStdString();
            items.push_back(Map{{"name", product}, {"qty", qty}, {"unit_price", price}});
            // A stock note runs window title, depot if one is chosen, date, then description if
            // there is one.
            std::vector<std::string> parts{windowTitle().toStdString()};
            const std::string depot = depot_combo ? depot_combo->currentText().trimmed().toStdString() : std::string();
            if (!depot.empty()) parts.push_back("Depo: " + depot);
            parts.push_back(date);
            if (!desc.empty()) parts.push_back(desc);
            note = join(parts, " | ");
        } else {
            warn("Uyarı", "Bu ekranda belge için yeterli veri bulunamadı.");
            return;
        }

        // A layout without the tax box counts as unticked, so its documents ask the engine for no
        // taxes.
        const bool apply = apply_taxes_checkbox ? apply_taxes_checkbox->isChecked() : false;
        const List taxes = selected_taxes && !selected_taxes->empty() ? *selected_taxes : List{};
        Map snapshot;
        // This inner try keeps a tax failure apart from other errors, as it may still end in a
        // printed document. A missing engine is thrown on purpose so that it takes the same path
        // as one that fails.
        try {
            if (!services.tax_engine) throw std::runtime_error("tax_engine servisi bulunamadı.");
            snapshot = services.tax_engine(items, currency, taxes, apply, person_name, note);
        } catch (const std::exception& e) {
            config::logger().error(std::string("[TAX] Belge yazdırma hatası: ") + e.what());
            // Taxes the user chose that could not be computed: an untaxed
            // invoice would be wrong, so nothing is printed.
            if (apply && !taxes.empty()) {
                warn(sales::TAX_ERROR_TITLE, sales::tax_error_text(e.what()));
                return;
            }
            // Reached only when the box is unticked or no tax is chosen, so the untaxed totals
            // drop nothing the user asked for.
            snapshot = fallback_snapshot(items, currency);
        }
        // Without a person name the customer is an empty map, not one with an empty name.
        // payment_method is filled only by the cash branch and stays empty for stock entries.
        Map transaction{{"source", "cari"},
                        {"customer", person_name.empty() ? Map{} : Map{{"name", person_name}}},
                        {"currency", currency},
                        {"payment_method", payment_method},
                        {"note", note},
                        {"tax_snapshot", snapshot}};
        service->create_document_from_transaction(transaction, doc_type);
    } catch (const std::exception& e) {
        config::logger().error(std::string("Belge yazdırma hatası: ") + e.what());
        app_prompter().critical(this, "Hata", std::string("Belge oluşturulamadı: ") + e.what());
    }
}

}  // namespace varnek::ui::quick
