#include "commands/services.h"

#include "commands/time_step.h"
#include "common/text.h"
#include "db/db.h"

namespace commands {

void to_json(Json& j, const Service& service) {
    j = Json{{"id", service.id},
             {"name", service.name},
             {"price", service.price},
             {"commission_rate", service.commission_rate},
             {"duration", service.duration}};
}

namespace {

// Create and update refuse the same inputs with the same texts, checked in this order before
// the database is touched.
Status check_service(const std::string& name, double price, double commission_rate,
                     int32_t duration) {
    if (text::is_blank(name)) return Error{"O nome do serviço não pode estar vazio."};
    if (price < 0) return Error{"O preço não pode ser negativo."};
    if (commission_rate < 0 || commission_rate > 100) {
        return Error{"A comissão deve ser entre 0% e 100%."};
    }
    if (duration < kMinuteStep) return Error{"A duração mínima do serviço é de 15 minutos."};
    if (duration % kMinuteStep != 0) return Error{"A duração deve ser múltipla de 15 minutos."};
    return ok_status();
}

Result<Service> read_service(db::Statement& s) {
    Service service;
    QV_TRY_ASSIGN(service.id, s.text(0));
    QV_TRY_ASSIGN(service.name, s.text(1));
    QV_TRY_ASSIGN(service.price, s.real(2));
    QV_TRY_ASSIGN(service.commission_rate, s.real(3));
    QV_TRY_ASSIGN(service.duration, s.int32(4));
    return service;
}

}  // namespace

Result<std::vector<Service>> get_services(const app::AppState& state) {
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    return db::query_all<Service>(
        conn, "SELECT id, name, price, commission_rate, duration FROM services ORDER BY name ASC",
        read_service);
}

Result<Service> create_service(const app::AppState& state, const std::string& name, double price,
                               double commission_rate, int32_t duration) {
    QV_TRY(check_service(name, price, commission_rate, duration));
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    Service service{db::new_id(), name, price, commission_rate, duration};
    QV_TRY(conn.run(
        "INSERT INTO services (id, name, price, commission_rate, duration) VALUES (?, ?, ?, ?, ?)",
        service.id, name, price, commission_rate, duration));
    return service;
}

Result<Service> update_service(const app::AppState& state, const std::string& id,
                               const std::string& name, double price, double commission_rate,
                               int32_t duration) {
    QV_TRY(check_service(name, price, commission_rate, duration));
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    QV_TRY(conn.run(
        "UPDATE services SET name = ?, price = ?, commission_rate = ?, duration = ? WHERE id = ?",
        name, price, commission_rate, duration, id));
    return Service{id, name, price, commission_rate, duration};
}

Result<Nothing> delete_service(const app::AppState& state, const std::string& id) {
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    // Appointments naming the service go with it (ON DELETE CASCADE).
    QV_TRY(conn.run("DELETE FROM services WHERE id = ?", id));
    return Nothing{};
}

}  // namespace commands
