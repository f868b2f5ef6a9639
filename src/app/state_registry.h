// The registry of shared state: one value per type, registered once, looked up by type
// from any thread. The lock is held only while searching.
#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace app {

class StateRegistry {
  public:
    // Registers `value` under its type; returns false (and keeps the old value) when that type is
    // already registered.
    template <class T>
    bool manage(std::unique_ptr<T> value) {
        std::lock_guard lock(mutex_);
        return states_.emplace(std::type_index(typeid(T)), std::shared_ptr<void>(std::move(value)))
            .second;
    }

    // The registered value of type T, or null. Values live as long as the registry.
    template <class T>
    const T* get() const {
        std::lock_guard lock(mutex_);
        const auto it = states_.find(std::type_index(typeid(T)));
        return it == states_.end() ? nullptr : static_cast<const T*>(it->second.get());
    }

  private:
    mutable std::mutex mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace app
