/*
 * Runs one counter booking from the prepared context to the returned ids. The context is read,
 * checked, summarised and stamped first, and these results are gathered in one BookingRun that the
 * write stages share. The stages then run in a single transaction on one cursor, names and access
 * first, since they decide whether anything may be written.
 */
#include "modules/sales/transaction_service.h"

#include "core/db/data_manager.h"
#include "core/db/name_memo.h"
#include "core/errors.h"
#include "modules/sales/booking_access.h"
#include "modules/sales/booking_checks.h"
#include "modules/sales/booking_stages.h"
#include "modules/stock/depot_manager.h"
#include "modules/stock/stock_manager.h"

namespace varnek::sales {

namespace {

// The user is optional at construction, so its presence is tested for each booking.
std::string signed_in_name(const std::optional<Map>& user) {
    if (!user) throw InvalidValueError("current_user is required for POS bookings.");
    if (!user->contains("name")) throw InvalidValueError("current_user is missing the key: name");
    return user->get("name").to_text();
}

}  // namespace

TransactionService::TransactionService(db::DataManager& data_manager, TransactionManagers managers_,
                                       cash::CurrencyManager& currency_manager_, std::optional<Map> current_user_)
    : db(&data_manager.db()),
      managers(std::move(managers_)),
      currency_manager(&currency_manager_),
      current_user(std::move(current_user_)) {}

Map TransactionService::process_pos_transaction(const Map& context) {
    const BookingContext ctx = BookingContext::read(context);
    check_booking_values(ctx);
    const BookingSummary summary = BookingSummary::compute(ctx, *currency_manager);
    check_booking_totals(ctx, summary);
    const BookingStamp stamp = BookingStamp::now(ctx.is_sale);
    // signed_in_name throws here when no user is set, so *current_user inside the scope has a
    // value.
    const BookingRun run{ctx,     summary, stamp, managers, *currency_manager, signed_in_name(current_user),
                         stock_manager_for_kind(managers, ctx.kind)};
    // A kind without its own cart stock manager takes its depots from the general one; with
    // neither, the booking stops before the transaction opens.
    stock::StockManager* depots_of = run.cart_stock_manager ? run.cart_stock_manager : managers.stock_manager;
    if (!depots_of) throw InvalidValueError("The booking needs the manager: stock_manager");

    // Each depot and customer name is resolved once, on the booking's own
    // connection.
    const db::NameMemo names;
    // Declared outside the scope so that the barcodes outlive the lambda.
    List generated;
    db->transaction_scope([&](db::Cursor& cursor) {
        resolve_booking_names(run, depots_of->depot_manager(), cursor);
        check_booking_access(*current_user, ctx, depots_of->depot_manager(), &cursor);
        const std::string event_id = write_history_event(run, cursor);
        write_payment_parts(run, event_id, cursor);
        generated = write_cart_lines(run, cursor);
        if (ctx.is_sale) write_sale_records(run, cursor);
    });

    Map result{{"generated_barcodes", generated}};
    // The two ids are dereferenced only for a sale, the same flag the stamp was made with.
    if (ctx.is_sale) {
        result.set("sale_id", *stamp.sale_id);
        result.set("tax_application_id", *stamp.tax_application_id);
    }
    return result;
}

}  // namespace varnek::sales
