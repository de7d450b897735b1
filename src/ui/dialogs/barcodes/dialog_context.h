#pragma once
// What the barcode and stock dialogs read of the window or dialog that
// opens them: the profile's settings store and barcode history (none when
// the opener has none), and the language table. The opener is the main
// window (or a widget naming it as its `main_app`) or the payment dialog,
// which stands in for the window it was opened over.

#include <functional>

#include "core/config/language.h"

class QWidget;

namespace varnek::db {
class SettingsManager;
}
namespace varnek::stock {
class BarcodeHistoryManager;
}

namespace varnek::ui::barcodes {

struct DialogContext {
    db::SettingsManager* settings_manager = nullptr;
    stock::BarcodeHistoryManager* barcode_history_manager = nullptr;
    config::SafeLangDict lang;

    // The barcode system (`use_barcode_system`, on by default); on when
    // there is no settings store.
    bool use_barcode_system() const;
};

DialogContext dialog_context_of(QWidget* parent);

// Runs a slot's work; a failure is logged and shown in a "Hata" box over
// `parent`, never passed on into the event loop.
void run_guarded(QWidget* parent, const char* what, const std::function<void()>& work);

}  // namespace varnek::ui::barcodes
