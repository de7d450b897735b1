/*
 * Lists a set of new barcodes and prints it on demand. Both constructors end in build(), which
 * fills the list and ties the print buttons to _print_barcodes() and _print_thermal(); these read
 * barcode_data, not the list widget, so a selection in the list changes nothing. The thermal path
 * gets its printer from make_tag_printer(), which looks first at a factory slot shared by the
 * whole process. install_created_barcodes_dialog() has to run before the stock screens can open
 * the dialog through their opener.
 */
#include "ui/dialogs/barcodes/created_barcodes_dialog.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

#include "core/config/app_config.h"
#include "core/datetime.h"
#include "core/db/settings_manager.h"
#include "core/text.h"
#include "modules/documents/barcode_labels.h"
#include "modules/documents/file_opener.h"
#include "modules/documents/pdf_document.h"
#include "modules/hardware/thermal_printer.h"
#include "ui/dialogs/barcodes/dialog_context.h"
#include "ui/prompter.h"
#include "ui/save_dialog.h"
#include "ui/stock/barcode_created_opener.h"

namespace varnek::ui::barcodes {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

const char* const NO_PDF_LIBRARY =
    "Etiket yazdırmak için PDF kütüphanesi (Code 128 destekli) gereklidir.\n"
    "Lütfen PDF kütüphanesini kurup (Debian: libzint) tekrar deneyin.";

// Adapter that owns its hardware manager and hands the arguments on unchanged, so the dialog
// depends on TagPrinter alone. `language` receives the `printer_type` setting here, not the
// language of the interface.
class ThermalTagPrinter : public TagPrinter {
public:
    ThermalTagPrinter(const std::string& name, const std::string& ip) : manager_(name, ip) {}
    bool print_jewelry_tag(const std::string& product_name, const std::string& barcode_val, const std::string& karat,
                           const std::string& weight, const std::string& price,
                           const std::string& language) override {
        return manager_.print_jewelry_tag(product_name, barcode_val, karat, weight, price, language);
    }

private:
    hardware::ThermalPrinterManager manager_;
};

// The slot is a function-local static, so it is built on first use and does not depend on the
// initialisation order of other source files. It starts empty, which make_tag_printer() takes as
// the default printer.
TagPrinterFactory& factory() {
    static TagPrinterFactory f;
    return f;
}

// A list gives one code per element in its order, and an empty list gives none. Any other value
// gives exactly one code, even when its text is empty.
std::vector<std::string> codes_of(const Value& data) {
    std::vector<std::string> codes;
    if (data.is_list()) {
        for (const Value& v : data.as_list()) codes.push_back(v.to_text());
    } else {
        codes.push_back(data.to_text());
    }
    return codes;
}

}  // namespace

void set_tag_printer_factory(TagPrinterFactory f) { factory() = std::move(f); }

std::unique_ptr<TagPrinter> make_tag_printer(const std::string& printer_name, const std::string& printer_ip) {
    // The first pair of parentheses fetches the stored function, the second calls it. The test is
    // needed because calling an empty std::function throws.
    if (factory()) return factory()(printer_name, printer_ip);
    return std::make_unique<ThermalTagPrinter>(printer_name, printer_ip);
}

bool looks_like_ipv4(const std::string& t) {
    const std::vector<std::string> groups = text::split(t, '.');
    if (groups.size() != 4) return false;
    for (const std::string& g : groups) {
        if (g.empty() || g.size() > 3) return false;
        for (char c : g)
            if (c < '0' || c > '9') return false;
    }
    return true;
}

void install_created_barcodes_dialog() {
    set_barcode_created_opener([](const std::vector<std::string>& codes, QWidget* parent) {
        // The dialog lives on the stack, so it has to be run modally: it is destroyed as soon as
        // the opener returns.
        BarcodeCreatedDialog dialog(codes, parent);
        app_prompter().run_dialog(dialog);
    });
}

std::string label_file_suggestion(int hour, int minute) {
    // Pads to two digits, so 9:05 gives "Barkodlar_0905.pdf". Two suggestions within one minute
    // are the same name.
    const auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    return "Barkodlar_" + two(hour) + two(minute) + ".pdf";
}

BarcodeCreatedDialog::BarcodeCreatedDialog(const Value& data, QWidget* parent)
    : BarcodeCreatedDialog(codes_of(data), parent) {}

BarcodeCreatedDialog::BarcodeCreatedDialog(const std::vector<std::string>& codes, QWidget* parent)
    : QDialog(parent), barcode_data(codes) {
    // Has to come before build(), which reads its captions from `lang`. The settings pointer is
    // borrowed from the opener and may be null, which _print_thermal() allows for.
    const DialogContext context = dialog_context_of(parent);
    settings_manager = context.settings_manager;
    lang = context.lang;
    build();
}

void BarcodeCreatedDialog::build() {
    setWindowTitle(q(lang.text("generated_barcodes_title", "Generated Barcodes")));
    setMinimumSize(500, 400);
    auto* layout = new QVBoxLayout(this);

    const std::string info = text::replace_all(lang.text("generated_barcodes_info", "{count} barcodes created:"),
                                               "{count}", std::to_string(barcode_data.size()));
    auto* label = new QLabel(q("<b>" + info + "</b>"), this);
    label->setTextFormat(Qt::RichText);
    layout->addWidget(label);

    list_widget = new QListWidget(this);
    for (const std::string& code : barcode_data) list_widget->addItem(q(code));
    layout->addWidget(list_widget);

    auto* row = new QHBoxLayout();
    pdf_button = new QPushButton(QIcon::fromTheme("document-print"), q(lang.text("print_pdf", "Print (PDF)")), this);
    // The guard covers what _print_barcodes() does not catch itself, such as a failure in the save
    // dialog; Qt does not support exceptions that leave a slot.
    connect(pdf_button, &QPushButton::clicked, this, [this] { run_guarded(this, "Barcode label print", [this] { _print_barcodes(); }); });
    thermal_button = new QPushButton(q(lang.text("print_thermal", "Print (Thermal)")), this);
    connect(thermal_button, &QPushButton::clicked, this, [this] { run_guarded(this, "Barcode tag print", [this] { _print_thermal(); }); });
    ok_button = new QPushButton(q(lang.text("ok", "OK")), this);
    ok_button->setDefault(true);
    ok_button->setAutoDefault(true);
    connect(ok_button, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(pdf_button);
    row->addWidget(thermal_button);
    row->addStretch();
    row->addWidget(ok_button);
    layout->addLayout(row);
}

void BarcodeCreatedDialog::_print_barcodes() {
    // Tested before the save dialog, so the user is not asked for a file name that could not be
    // used.
    if (!documents::HAS_PDF_CANVAS) {
        app_prompter().critical(this, "Hata", NO_PDF_LIBRARY);
        return;
    }
    // Read once, so that hour and minute belong to the same moment.
    const QTime now = QTime::currentTime();
    const std::string path = app_save_dialog().get_save_file_name(
        this, "Etiketleri Kaydet", label_file_suggestion(now.hour(), now.minute()), "PDF (*.pdf)");
    // An empty path means that no file was chosen; the dialog stays open without a message.
    if (path.empty()) return;
    try {
        std::vector<documents::BarcodeLabel> labels;
        for (const std::string& code : barcode_data) labels.push_back({documents::LABEL_SHOP_MARK, code});
        // The file has to be written before it is handed to the opener. A failure in either step
        // is reported below and so does not reach run_guarded() for a second box.
        documents::write_barcode_labels(path, labels);
        documents::app_file_opener().open(path);
    } catch (const std::exception& e) {
        config::logger().error(std::string("Barkod basma hatası: ") + e.what());
        app_prompter().critical(this, "Hata", std::string("Yazdırma işlemi başarısız: ") + e.what());
    }
}

void BarcodeCreatedDialog::_print_thermal() {
    // These defaults stand when there is no settings store. The name is then empty and the method
    // ends at the warning below.
    std::string printer_type = "ZPL";
    std::string printer_name;
    if (settings_manager) {
        printer_type = settings_manager->get_setting("printer_type", "ZPL").to_text();
        // A setting stored as empty text does not trigger get_setting's default, so the fallback
        // is repeated here.
        if (printer_type.empty()) printer_type = "ZPL";
        printer_name = text::strip(settings_manager->get_setting("printer_name", "").to_text());
    }
    if (printer_name.empty()) {
        app_prompter().warning(this, "Uyari", "Termal yazici adi/IP tanimli degil. Ayarlardan yazici bilgisini girin.");
        return;
    }
    std::string printer_ip;
    if (looks_like_ipv4(printer_name)) {
        printer_ip = printer_name;
        printer_name.clear();
    }
    const std::unique_ptr<TagPrinter> printer = make_tag_printer(printer_name, printer_ip);
    // A tag that fails is counted and the loop goes on: two failures among five codes still send
    // the other three and report "2 adet". An exception ends the loop and is reported by
    // run_guarded().
    std::size_t failed = 0;
    for (const std::string& code : barcode_data)
        if (!printer->print_jewelry_tag(documents::LABEL_SHOP_MARK, code, "", "", "", printer_type)) ++failed;
    if (failed > 0)
        app_prompter().warning(this, "Uyari", "Bazi barkodlar yazdirilamadi: " + std::to_string(failed) + " adet.");
    else
        app_prompter().information(this, "Basarili", "Barkodlar termal yaziciya gonderildi.");
}

}  // namespace varnek::ui::barcodes
