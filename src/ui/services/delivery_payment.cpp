/*
 * Builds from the host what a delivery needs: the payment dialog's arguments for the fee and the
 * set of managers the booking works with.
 */
#include "ui/services/delivery_payment.h"

#include <QVariant>
#include <QWidget>

#include "ui/host/screen_host.h"

namespace varnek::ui {

payment::PaymentDialogArgs delivery_payment_args(ScreenHost& host, double fee, const std::string& currency,
                                                 const std::string& customer, QWidget* parent) {
    // The gold entry dialog opened over the payment dialog finds the
    // window's settings through its parent.
    if (parent && !shell_of(parent)) parent->setProperty("main_app", QVariant::fromValue<QObject*>(host.shell.window()));
    payment::PaymentDialogArgs args = payment::payment_dialog_args(host, fee, currency, customer, parent);
    // Set after the general arguments are built, so it replaces whatever direction they carry.
    args.product_trade_direction = "in";
    return args;
}

services::DeliveryBooks delivery_books(ScreenHost& host) {
    ProfileServices& s = host.services;
    // The managers are matched by position, so a change to the members of DeliveryBooks has to be
    // followed here in the same order.
    return services::DeliveryBooks{s.data_manager,   s.customer_history_manager, s.debt_manager,
                                   s.currency_manager, s.cash_managers,         s.card_managers,
                                   s.stock_manager,  s.product_manager,         s.barcode_history_manager,
                                   s.depot_manager};
}

}  // namespace varnek::ui
