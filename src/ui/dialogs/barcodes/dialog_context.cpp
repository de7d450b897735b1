/*
 * Finds the settings, barcode history and language for a dialog from its opener, and gives slots a
 * common way to report failures. The managers are borrowed pointers, so a context must not outlive
 * the shell or payment dialog it came from.
 */
#include "ui/dialogs/barcodes/dialog_context.h"

#include "core/config/app_config.h"
#include "core/db/settings_manager.h"
#include "modules/stock/stock_module.h"
#include "ui/dialogs/payment/payment_dialog.h"
#include "ui/host/screen_host.h"
#include "ui/prompter.h"

namespace varnek::ui::barcodes {

bool DialogContext::use_barcode_system() const {
    return settings_manager ? settings_manager->get_setting("use_barcode_system", Value(true)).truthy() : true;
}

DialogContext dialog_context_of(QWidget* parent) {
    DialogContext c;
    if (Shell* shell = shell_of(parent)) {
        c.settings_manager = &shell->host().services.settings_manager;
        c.barcode_history_manager = &shell->host().services.barcode_history_manager;
        c.lang = shell->lang();
        return c;
    }
    if (auto* payment = qobject_cast<payment::PaymentDialog*>(parent)) {
        c.settings_manager = payment->settings_manager;
        c.barcode_history_manager = payment->barcode_history_manager;
        c.lang = payment->lang;
        return c;
    }
    // Neither kind of opener was found: both managers stay null and use_barcode_system() answers
    // true.
    c.lang = stock::_get_ui_lang(parent);
    return c;
}

void run_guarded(QWidget* parent, const char* what, const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        // Logged before the box is shown, so the entry exists even while the box waits for the
        // user.
        config::logger().error(std::string(what) + ": " + e.what());
        app_prompter().critical(parent, "Hata", e.what());
    }
}

}  // namespace varnek::ui::barcodes
