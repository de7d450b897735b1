#pragma once
// The depots page of the stock category: the depot selector with adding,
// renaming and deleting depots, the contents of the selected depot with
// their cost value, and the manual transfer of gold pieces, scrap and
// Ziynet to another depot. The window owns one and registers its steps
// (the refill of every depot picker stays the counter sale's).

#include <QDateTime>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/host/screen_host.h"

class QWidget;

namespace varnek::stock {
class StockMovementManager;
}

namespace varnek::ui {

class PageSet;

class DepotsScreen {
public:
    DepotsScreen(ScreenHost& host, stock::StockMovementManager& movements);

    ScreenHost& host;
    stock::StockMovementManager& stock_movement_manager;

    // The pieces chosen for a gold transfer: exactly `count` barcodes of
    // the product in the source depot, or none when the choice was
    // cancelled; the barcode selection dialog by default (tests replace
    // it).
    using PieceChooser = std::function<std::optional<std::vector<std::string>>(
        const std::string& product, long long count, const std::string& source, QWidget* parent)>;
    PieceChooser piece_chooser;
    // The moment an export is dated with (tests fix it).
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    // Provides update_depot_content_display, _update_depot_manage_buttons
    // and _update_depot_transfer_products_list.
    void register_steps(PageSet& pages);

    QWidget* create_depots_tab();

    void update_depot_content_display();
    void _update_depot_manage_buttons();
    void _update_depot_transfer_products_list();
    void _add_depot();
    void _edit_depot();
    void _delete_depot();
    void _execute_general_depot_transfer();
    // Writes the gold and scrap rows of the selected depot as "pdf" or
    // "excel" through the window's report writers, to a file the user
    // names; any other type writes nothing.
    void _export_depot_content(const std::string& export_type);

    // The moves of a transfer form after its own checks (whole pieces for
    // gold and Ziynet): the shortfall and failure boxes are shown here, the
    // status text comes back on success. A failure's box says `failure`,
    // followed by the error's text when `with_detail`.
    struct FailureText {
        std::string text;
        bool with_detail = true;
    };
    std::optional<std::string> move_pieces(const std::string& product, long long count, const std::string& source,
                                           const std::string& destination, const FailureText& failure);
    std::optional<std::string> move_bulk(const std::string& kind, const std::string& product, double quantity,
                                         const std::string& source, const std::string& destination,
                                         const FailureText& failure);

private:
    Shell& shell() const { return host.shell; }
    std::string text(const char* key) const;
    std::string text(const char* key, const char* fallback) const;
    // The id the selector's current entry carries, or none.
    std::optional<std::string> selected_depot_id();
    // The data transfer page's pickers follow the depots when it is built.
    void refill_transfer_page();
    // A name too long or another live depot's: warned, true.
    bool name_refused(const std::string& name, const std::string& own_id);
    // Every depot picker refilled and the saved name reported.
    void saved(const std::string& name);
    void failed(const FailureText& failure, const std::exception& e);
    void transferred(const std::string& status);
};

}  // namespace varnek::ui
