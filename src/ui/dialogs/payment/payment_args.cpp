/*
 * Gathers a payment dialog's inputs from the screen host and runs the dialog to its result. The
 * two steps are separate, so a caller can adjust the arguments in between.
 */
#include "ui/dialogs/payment/payment_dialog.h"

#include "ui/host/screen_host.h"
#include "ui/prompter.h"

namespace varnek::ui::payment {

PaymentDialogArgs payment_dialog_args(ScreenHost& host, double total, const std::string& currency,
                                      const std::string& person, QWidget* parent) {
    ProfileServices& s = host.services;
    PaymentDialogArgs args;
    args.total_amount = total;
    args.display_currency = currency;
    args.person_name = person;
    args.cash_accounts = host._get_accessible_cash_accounts();
    args.card_accounts = host._get_accessible_card_accounts();
    // These point into the host's services, which must outlive the arguments and the dialog.
    args.depot_manager = &s.depot_manager;
    args.product_manager = &s.product_manager;
    args.stock_manager = &s.stock_manager;
    args.lang = host.shell.lang();
    args.currency_manager = &s.currency_manager;
    args.allowed_depots = host.shell._get_accessible_depots();
    args.parent = parent ? parent : host.shell.window();
    return args;
}

std::optional<List> run_payment_dialog(PaymentDialogArgs args) {
    PaymentDialog dialog(std::move(args));
    // A dialog that was not accepted gives nullopt, which differs from an accepted one with an
    // empty list.
    if (app_prompter().run_dialog(dialog) != QDialog::Accepted) return std::nullopt;
    return dialog.get_payment_breakdown();
}

}  // namespace varnek::ui::payment
