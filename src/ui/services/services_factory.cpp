#include "ui/services/services_factory.h"

#include "ui/services/services_widget.h"

namespace varnek::ui {

// The services screens are built into the program, so their page always
// loads; a factory of its own (tests) may still report a module that does
// not.
QWidget* make_services_page(ScreenHost& host) { return new ServicesWidget(host); }

}  // namespace varnek::ui
