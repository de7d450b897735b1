// The delivery of a service-type page: the selected job handed over to its
// customer against its fee, collected through the payment dialog and
// booked in one transaction by the delivery booking.

#include "core/config/app_config.h"
#include "modules/services/delivery_booking.h"
#include "modules/services/service_manager.h"
#include "ui/host/screen_host.h"
#include "ui/prompter.h"
#include "ui/services/delivery_payment.h"
#include "ui/services/service_tab_widget.h"

namespace varnek::ui {

namespace {

// Shared by the check on the selected job and by both booking paths, so the user reads the same
// message wherever the delivery is found to be done.
constexpr const char* kAlreadyDelivered = "Bu is zaten teslim edilmis.";

}  // namespace

// Both paths fill one Delivery and book it through the same lambda. A fee of zero or less needs a
// yes to a question, a positive fee needs payment parts from the dialog. The status check here
// only spares the user the prompts; the booking's own outcome still covers a job delivered in the
// meantime.
void ServiceTabWidget::_deliver_and_pay() {
    const auto job = _get_selected_job();
    if (!job) return;
    if (job->text("status") == services::SERVICE_DELIVERED) {
        app_prompter().information(this, "Bilgi", kAlreadyDelivered);
        return;
    }
    services::Delivery delivery;
    delivery.id = job->text("id");
    delivery.customer = job->text("customer_name");
    delivery.description = job->text("description");
    delivery.type_name = type_name();
    delivery.fee = job->real("fee");
    delivery.fee_currency = job->text("currency");
    delivery.display_currency = host.shell.display_currency();
    // Captures by reference, so it sees the collect flag and payment parts set further down. Call
    // it only after those are filled in.
    const auto book = [&] {
        return services::deliver_service_job(delivery_books(host), manager.job_manager(), host.shell.current_user(),
                                             delivery);
    };

    // A fee of 0 or -5 takes this path and never opens the payment dialog; 150 skips it.
    if (delivery.fee <= 0) {
        if (!app_prompter().question(this, "Ucretsiz Teslimat",
                                     "Ucret 0.00 gorunuyor. Tahsilat yapmadan teslim edilsin mi?"))
            return;
        delivery.collect = false;
        try {
            if (book() == services::DeliveryOutcome::already_delivered)
                app_prompter().information(this, "Bilgi", kAlreadyDelivered);
        } catch (const std::exception& e) {
            // The all-branches view refuses the write; nothing was written.
            app_prompter().critical(this, "Hata", e.what());
        }
        // Reached after success, an already delivered job and a failure alike, so the list is
        // reloaded in each case.
        _load_data();
        return;
    }

    auto args = delivery_payment_args(host, delivery.fee, delivery.fee_currency, delivery.customer, this);
    args.allow_installments = false;
    const std::optional<List> parts = payment_opener ? payment_opener(std::move(args)) : std::nullopt;
    // No parts means the dialog gave no result or no opener is set. Returning before book() leaves
    // the job undelivered.
    if (!parts) return;
    delivery.payment_parts = *parts;

    try {
        if (book() == services::DeliveryOutcome::already_delivered) {
            // Delivered meanwhile on another screen: nothing was booked.
            app_prompter().information(this, "Bilgi", kAlreadyDelivered);
            _load_data();
            return;
        }
        // Runs only once the booking has gone through, since the collected fee can change the
        // cash, account and dashboard figures.
        host.shell.refresh_cash_table();
        host.shell.refresh_current_account_table();
        host.shell.refresh_dashboard_cards();
        _load_data();
        app_prompter().information(this, "Basarili", "Hizmet teslim edildi ve tahsilat islendi.");
    } catch (const std::exception& e) {
        config::logger().error(std::string("Hizmet teslim hatasi: ") + e.what());
        app_prompter().critical(this, "Hata", std::string("Islem sirasinda hata olustu: ") + e.what());
    }
}

}  // namespace varnek::ui
