#pragma once
// The services page of the services category: a heading, the buttons that
// define a new service type and delete the current one (with all its
// jobs), and one page per service type, in the manager's order (by name).
//
// The page and its type pages work through the profile's ServiceManager,
// the one the host's services hold. It provides the window's services refresh steps: rebuilding the
// type pages, reloading each page's person lists and jobs, and repainting
// the current page's list.

#include <QPointer>
#include <QTabWidget>
#include <QWidget>
#include <string>
#include <vector>

namespace varnek::services {
class ServiceManager;
}

namespace varnek::ui {

class ScreenHost;
class ServiceTabWidget;

class ServicesWidget : public QWidget {
    Q_OBJECT
public:
    explicit ServicesWidget(ScreenHost& host, QWidget* parent = nullptr);

    // Rebuilds the type pages from the stored types; the current index is
    // kept when it is still in range, else the first page is current.
    void _refresh_tabs();
    void _add_service_type();
    void _delete_current_service_type();

    // The type page at `index`, or none.
    ServiceTabWidget* service_tab(int index) const;
    std::vector<ServiceTabWidget*> service_tabs() const;

    ScreenHost& host;
    services::ServiceManager& manager;
    QPointer<QTabWidget> tabs;
    QPointer<QWidget> define_btn;
    QPointer<QWidget> delete_btn;

private:
    void _init_ui();
    void register_steps();
};

// Adds the services page to the services category when the signed-in user
// holds "perm_services"; the page, or none.
ServicesWidget* add_services_widget(ScreenHost& host);

}  // namespace varnek::ui
