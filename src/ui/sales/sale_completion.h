#pragma once
// Completing a counter-sale page: its cart becomes one booked sale or
// purchase. On the GUI thread the cart, the customer and (on a sale of
// gold products) the barcoded pieces are checked, the payable total comes
// from the cart's tax snapshot and the payment from the payment dialog;
// then a copy of everything goes to the booking worker. When the worker
// reports, the cart empties, the window refreshes and, after a purchase,
// the new barcodes are listed for their labels.
//
// One booking at a time: while a worker runs, a second completion is
// refused, and the window's shutdown waits for it through `worker_slot`.

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/value.h"
#include "ui/dialogs/payment/payment_dialog.h"
#include "ui/host/screen_host.h"
#include "ui/main_window/runtime_worker.h"
#include "ui/main_window/transaction_worker.h"

namespace varnek::sales {
class TransactionService;
}

namespace varnek::ui {

class CounterSale;

inline constexpr const char* BOOKING_LOADING_MESSAGE = "İşlem VPS'e kaydediliyor, lütfen bekleyiniz...";

class SaleCompletion : public QObject {
    Q_OBJECT
public:
    SaleCompletion(ScreenHost& host, CounterSale& counter, sales::TransactionService& service);
    // Waits for a booking still running (the window's shutdown has waited
    // already) and releases its worker.
    ~SaleCompletion() override;

    // --- what the window provides ------------------------------------------------------
    std::function<void(const std::string&)> show_loading;
    std::function<void()> hide_loading;
    // The window's slot of the running booking, set while a worker lives.
    RuntimeWorker** worker_slot = nullptr;
    // Runs the payment dialog; none when it was not accepted, else its
    // payment parts. The default shows PaymentDialog through the prompter.
    std::function<std::optional<List>(payment::PaymentDialogArgs)> payment_opener;

    // --- the completion ---------------------------------------------------------------------
    void _complete_transaction(const std::string& stock_type, const std::string& transaction_type);
    // One detail map per line (urun, miktar, birim_fiyat, para_birimi, net,
    // toplam[, barkod][, gram][, saflik]).
    static List _serialize_cart_details(const List& cart, const std::string& display_currency);
    void _on_transaction_worker_success(const Map& result, const std::string& stock_type,
                                        const std::string& transaction_type, const List& products_sold_data);
    void _on_transaction_worker_error(const std::string& error_msg);
    void _on_transaction_worker_finished();

    // The worker of the booking in progress, or none.
    TransactionWorker* worker() const { return worker_; }
    bool booking_running() const;

private:
    void complete(const std::string& stock_type, const std::string& transaction_type);
    // False when the completion stops at the person.
    bool ensure_person(const std::string& person);
    // Writes the matched barcodes into the gold sale's lines; false (after
    // its box, or silently for a cancelled choice) when a line fails.
    bool match_gold_pieces(List& cart);
    void start_worker(Map context, const std::string& stock_type, const std::string& transaction_type,
                      const List& products_sold);

    ScreenHost& host_;
    CounterSale& counter_;
    sales::TransactionService& service_;
    QPointer<TransactionWorker> worker_;
    std::unique_ptr<QThreadWorker> worker_handle_;
};

}  // namespace varnek::ui
