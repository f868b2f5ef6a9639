// A migrated data folder with helpers to seed staff and clients and to call commands through the
// command table with JSON arguments, as the page does.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "test_support.h"

namespace testing_support {

class ShopTest : public DataFolderTest {
  protected:
    void add_user(const std::string& id, const std::string& name) const {
        exec("INSERT INTO users (id, name, pin_hash, role) VALUES ('" + id + "', '" + name +
             "', 'x', 'barber')");
    }
    void add_client(const std::string& id, const std::string& name) const {
        exec("INSERT INTO clients (id, name, phone) VALUES ('" + id + "', '" + name + "', '1')");
    }

    // Dispatches `name` with the JSON object `args` and returns the reply.
    host::Reply call(const std::string& name, const std::string& args) const {
        const host::Reply reply = call_command(state_, name, args);
        EXPECT_NE(reply.json, "<declined>") << name;
        return reply;
    }
    // The reply's value (keys kept in the order sent), failing the test when the call failed.
    nlohmann::ordered_json call_ok(const std::string& name, const std::string& args) const {
        const host::Reply reply = call(name, args);
        EXPECT_TRUE(reply.ok) << name << ": " << reply.json;
        return nlohmann::ordered_json::parse(reply.json);
    }
    // The failure text of a call that must fail.
    std::string call_error(const std::string& name, const std::string& args) const {
        const host::Reply reply = call(name, args);
        EXPECT_FALSE(reply.ok) << name << " succeeded: " << reply.json;
        const auto value = nlohmann::json::parse(reply.json);
        return value.is_string() ? value.get<std::string>() : reply.json;
    }
};

}  // namespace testing_support
