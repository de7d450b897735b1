#pragma once
// Dated future money movements (scheduled_transactions).

#include <vector>

#include "core/db/base_manager.h"

namespace varnek::cash {

class ScheduledTransactionManager : public db::BaseManager {
public:
    explicit ScheduledTransactionManager(db::DataManager& data_manager);

    // The live rows of the profile still "Pending", in the order read.
    std::vector<db::Record> get_pending_transactions();
};

}  // namespace varnek::cash
