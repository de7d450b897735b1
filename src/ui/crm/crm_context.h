#pragma once
// What the customer controller needs of the main window beyond the shared
// controller interface: the customer and stock managers, the open
// profile's name, the page showing, the person pick-lists of the
// counter-sale pages and an item picker.

#include <QPointer>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/app_context.h"

namespace varnek::crm {
class PersonManager;
class DebtManager;
class CustomerHistoryManager;
class CRMManager;
}  // namespace varnek::crm

namespace varnek::stock {
class StockManager;
class ProductDefinitionManager;
class DepotManager;
}  // namespace varnek::stock

namespace varnek::ui {

// Stock kind → transaction direction → widget name → widget, for the
// counter-sale pages.
using StockWidgets = std::map<std::string, std::map<std::string, std::map<std::string, QPointer<QWidget>>>>;

class CrmAppContext : public AppContext {
public:
    virtual crm::PersonManager& person_manager() = 0;
    virtual crm::DebtManager& debt_manager() = 0;
    virtual crm::CustomerHistoryManager& customer_history_manager() = 0;
    virtual stock::StockManager& stock_manager() = 0;
    virtual stock::ProductDefinitionManager& product_manager() = 0;
    virtual stock::DepotManager& depot_manager() = 0;
    // The customer controller, when the window has made it.
    virtual crm::CRMManager* crm_manager() { return nullptr; }

    // The display name of the open store profile.
    virtual std::string profile_name();
    // The index of the main page showing, or none when the window has no
    // page widget (0 the dashboard, 1 to 5 the categories, 6 and up the
    // tools, the assistant and the settings).
    virtual std::optional<int> current_page_index() const { return std::nullopt; }
    // The counter-sale pages' widgets, or none before they are built.
    virtual const StockWidgets* stock_widgets() const { return nullptr; }

    // A modal choice from a fixed list (not editable), preselecting the
    // first item; none when cancelled.
    virtual std::optional<std::string> choose_item(const std::string& title, const std::string& label,
                                                   const std::vector<std::string>& items);
    virtual void show_information(const std::string& title, const std::string& text);
};

}  // namespace varnek::ui
