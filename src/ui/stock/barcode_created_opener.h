#pragma once
// The created-barcodes dialog (labels for new pieces) belongs to another
// screen; it installs an opener here when it is built, tests install a
// scripted one. Without an opener nothing is shown (and that is logged).

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace varnek::ui {

using BarcodeCreatedOpener = std::function<void(const std::vector<std::string>& barcodes, QWidget* parent)>;
void set_barcode_created_opener(BarcodeCreatedOpener opener);
// Shows the barcodes modally; returns when the dialog is closed.
void open_barcode_created_dialog(const std::vector<std::string>& barcodes, QWidget* parent);

}  // namespace varnek::ui
