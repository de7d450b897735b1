#pragma once
// The logger of the customer component.

#include "core/logging.h"

namespace varnek::crm {

inline const Logger& crm_logger() {
    static const Logger logger = get_logger("modules.crm");
    return logger;
}

}  // namespace varnek::crm
