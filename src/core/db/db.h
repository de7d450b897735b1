#pragma once
// The data layer in one include: change capture, records, the table
// manager base, the data contexts and the settings store.

#include "core/db/aggregate_data_manager.h"
#include "core/db/base_manager.h"
#include "core/db/change_capture.h"
#include "core/db/data_manager.h"
#include "core/db/record.h"
#include "core/db/records.h"
#include "core/db/row_mapping.h"
#include "core/db/settings_manager.h"
