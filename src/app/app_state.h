// The one state shared by every command: its fixed paths, the running-backup flag and the count
// of wrong PINs.
#pragma once

#include <filesystem>
#include <mutex>

#include "app/pin_attempts.h"

// A flag readable and writable only under its own mutex. Commands receive AppState by const
// reference, so the flag's storage is mutable.
namespace app {

class GuardedFlag {
  public:
    // Sets the flag when it is clear; returns false when it was already set.
    bool try_set() const {
        std::lock_guard lock(mutex_);
        if (value_) return false;
        value_ = true;
        return true;
    }
    void clear() const {
        std::lock_guard lock(mutex_);
        value_ = false;
    }
    bool get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

  private:
    mutable std::mutex mutex_;
    mutable bool value_ = false;
};

struct AppState {
    std::filesystem::path db_path;
    std::filesystem::path media_dir;
    std::filesystem::path backup_dir;
    // The gallery tiles made from the stored photos (see commands/photo_tiles.h); none kept when
    // empty.
    std::filesystem::path tile_dir;
    GuardedFlag backup_running;
    // Lives as long as the program: reloading the page does not reset it, a restart does.
    PinAttempts pin_attempts{};
};

}  // namespace app
