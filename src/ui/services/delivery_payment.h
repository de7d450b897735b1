#pragma once
// What the two deliveries of the services category share on the screen
// side: the payment dialog over a job's fee, offering the accounts and
// depots the signed-in user may use, and the profile's managers the
// delivery books through.

#include <functional>
#include <optional>
#include <string>

#include "core/value.h"
#include "modules/services/delivery_booking.h"
#include "ui/dialogs/payment/payment_dialog.h"

class QWidget;

namespace varnek::ui {

class ScreenHost;

// Runs the payment dialog; none when it was not accepted, else its parts.
using PaymentOpener = std::function<std::optional<List>(payment::PaymentDialogArgs)>;

// The dialog over a fee in its currency for the customer: gold comes in
// from the customer, in the gold products' stock.
payment::PaymentDialogArgs delivery_payment_args(ScreenHost& host, double fee, const std::string& currency,
                                                 const std::string& customer, QWidget* parent);

services::DeliveryBooks delivery_books(ScreenHost& host);

}  // namespace varnek::ui
