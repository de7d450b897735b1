#include "ui/services/services_factory.h"

namespace varnek::ui {

QWidget* make_services_page(ScreenHost&) { return new QWidget(); }

}  // namespace varnek::ui
