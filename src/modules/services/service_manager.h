#pragma once
// The service jobs of a store profile: a facade over the table managers of
// the service definitions and of the jobs, both over one data context.

#include "core/db/base_manager.h"

namespace varnek::services {

class ServiceDefinitionManager : public db::BaseManager {
public:
    explicit ServiceDefinitionManager(db::DataManager& data_manager);
};

class ServiceJobManager : public db::BaseManager {
public:
    explicit ServiceJobManager(db::DataManager& data_manager);
};

class ServiceManager {
public:
    explicit ServiceManager(db::DataManager& data_manager);

    db::DataManager& data_manager() const { return *data_manager_; }
    ServiceDefinitionManager& definitions() { return definitions_; }
    ServiceJobManager& jobs() { return jobs_; }

private:
    db::DataManager* data_manager_;
    ServiceDefinitionManager definitions_;
    ServiceJobManager jobs_;
};

}  // namespace varnek::services
