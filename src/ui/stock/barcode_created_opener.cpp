/*
 * Holds the one installed opener for the whole program and passes the created barcodes to it.
 */
#include "ui/stock/barcode_created_opener.h"

#include "core/logging.h"

namespace varnek::ui {
namespace {

BarcodeCreatedOpener& opener() {
    // Created at first use, so an opener can be installed even during static initialisation.
    static BarcodeCreatedOpener o;
    return o;
}

}  // namespace

void set_barcode_created_opener(BarcodeCreatedOpener o) { opener() = std::move(o); }

void open_barcode_created_dialog(const std::vector<std::string>& barcodes, QWidget* parent) {
    if (!opener()) {
        get_logger("ui.stock").error("Created-barcodes dialog is not available; " + std::to_string(barcodes.size()) +
                                     " barcodes not shown for printing.");
        return;
    }
    opener()(barcodes, parent);
}

}  // namespace varnek::ui
