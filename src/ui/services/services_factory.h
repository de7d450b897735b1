#pragma once
// The services page of the services category, made on demand while the
// window builds its tab sets. The window holds a factory for it (tests
// hand their own); a factory that cannot load the services module raises
// ServicesModuleError, and the window is built without that one sub-tab.

#include <QWidget>
#include <functional>
#include <stdexcept>

namespace varnek::ui {

class ScreenHost;

class ServicesModuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using ServicesPageFactory = std::function<QWidget*(ScreenHost&)>;

// The services page over the window's host.
QWidget* make_services_page(ScreenHost& host);

}  // namespace varnek::ui
