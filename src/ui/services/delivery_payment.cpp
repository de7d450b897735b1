#include "ui/services/delivery_payment.h"

#include <QVariant>
#include <QWidget>

#include "ui/host/screen_host.h"
#include "ui/prompter.h"

namespace varnek::ui {

std::optional<List> run_delivery_payment_dialog(payment::PaymentDialogArgs args) {
    payment::PaymentDialog dialog(std::move(args));
    if (app_prompter().run_dialog(dialog) != QDialog::Accepted) return std::nullopt;
    return dialog.get_payment_breakdown();
}

payment::PaymentDialogArgs delivery_payment_args(ScreenHost& host, double fee, const std::string& currency,
                                                 const std::string& customer, QWidget* parent) {
    // The gold entry dialog opened over the payment dialog finds the
    // window's settings through its parent.
    if (parent && !shell_of(parent)) parent->setProperty("main_app", QVariant::fromValue<QObject*>(host.shell.window()));
    payment::PaymentDialogArgs args;
    args.total_amount = fee;
    args.display_currency = currency;
    args.person_name = customer;
    args.cash_accounts = host._get_accessible_cash_accounts();
    args.card_accounts = host._get_accessible_card_accounts();
    args.depot_manager = &host.services.depot_manager;
    args.product_manager = &host.services.product_manager;
    args.stock_manager = &host.services.stock_manager;
    args.lang = host.shell.lang();
    args.currency_manager = &host.services.currency_manager;
    args.allowed_depots = host.shell._get_accessible_depots();
    args.product_trade_direction = "in";
    args.parent = parent;
    return args;
}

services::DeliveryBooks delivery_books(ScreenHost& host) {
    ProfileServices& s = host.services;
    return services::DeliveryBooks{s.data_manager,   s.customer_history_manager, s.debt_manager,
                                   s.currency_manager, s.cash_managers,         s.card_managers,
                                   s.stock_manager,  s.product_manager,         s.barcode_history_manager,
                                   s.depot_manager};
}

}  // namespace varnek::ui
