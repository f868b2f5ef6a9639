// The catalogue of services the shop sells.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "common/json.h"
#include "common/record.h"
#include "common/result.h"

namespace commands {

// The .cpp file builds this by position, so reordering the fields means changing those
// initialisers too.
struct Service {
    std::string id;
    std::string name;
    double price = 0;
    // A percentage from 0 to 100, not a fraction: 40 means 40%.
    double commission_rate = 0;
    // In minutes; create and update accept only multiples of 15 from 15 up, such as 45.
    int32_t duration = 0;
};
QV_RECORD(Service, id, name, price, commission_rate, duration)

Result<std::vector<Service>> get_services(const app::AppState& state);
Result<Service> create_service(const app::AppState& state, const std::string& name, double price,
                               double commission_rate, int32_t duration);
Result<Service> update_service(const app::AppState& state, const std::string& id,
                               const std::string& name, double price, double commission_rate,
                               int32_t duration);
Result<Nothing> delete_service(const app::AppState& state, const std::string& id);

}  // namespace commands
