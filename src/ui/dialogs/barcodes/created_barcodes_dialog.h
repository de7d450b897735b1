#pragma once
// The barcodes an operation has just created (a purchase at the counter,
// a quick gold batch), listed for viewing and printed on demand: as PDF
// labels, one 40 x 25 mm page per code, or as jewellery tags on the
// thermal label printer the settings name. It changes no data; every
// print covers every code, in the order given.

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/config/language.h"
#include "core/value.h"

class QListWidget;
class QPushButton;

namespace varnek::db {
class SettingsManager;
}

namespace varnek::ui::barcodes {

// The thermal printer as the dialog sees it, so tests can record the tags.
class TagPrinter {
public:
    virtual ~TagPrinter() = default;
    // True when the tag was sent.
    virtual bool print_jewelry_tag(const std::string& product_name, const std::string& barcode_val,
                                   const std::string& karat, const std::string& weight, const std::string& price,
                                   const std::string& language) = 0;
};

// Builds the printer for a name or an IPv4 address (one of them empty).
// The default builds the hardware module's ThermalPrinterManager;
// set_tag_printer_factory(nullptr) restores it.
using TagPrinterFactory =
    std::function<std::unique_ptr<TagPrinter>(const std::string& printer_name, const std::string& printer_ip)>;
void set_tag_printer_factory(TagPrinterFactory factory);
std::unique_ptr<TagPrinter> make_tag_printer(const std::string& printer_name, const std::string& printer_ip);

// Four groups of one to three decimal digits joined by dots (no range
// check: 999.999.999.999 counts).
bool looks_like_ipv4(const std::string& text);

class BarcodeCreatedDialog : public QDialog {
    Q_OBJECT
public:
    // A list of codes, or a single value (a list of one).
    explicit BarcodeCreatedDialog(const Value& barcode_data, QWidget* parent = nullptr);
    explicit BarcodeCreatedDialog(const std::vector<std::string>& codes, QWidget* parent = nullptr);

    std::vector<std::string> barcode_data;
    db::SettingsManager* settings_manager = nullptr;
    config::SafeLangDict lang;

    QPointer<QListWidget> list_widget;
    QPointer<QPushButton> pdf_button, thermal_button, ok_button;

    void _print_barcodes();
    void _print_thermal();

private:
    void build();
};

// Installs the dialog as the opener the stock screens show new barcodes
// with (run modally through the prompter).
void install_created_barcodes_dialog();

// The suggested file name of a label PDF at the given local time:
// "Barkodlar_<HHMM>.pdf".
std::string label_file_suggestion(int hour, int minute);

}  // namespace varnek::ui::barcodes
