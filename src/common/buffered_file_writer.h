// A file written through a fixed 8 KiB buffer, with the system's message on every failure.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "common/os.h"
#include "common/result.h"

namespace os {

class BufferedFileWriter {
  public:
    static constexpr size_t kCapacity = 8192;

    // Creates the file, or empties an existing one.
    static Result<BufferedFileWriter> create(const std::filesystem::path& path);

    BufferedFileWriter(BufferedFileWriter&& other) noexcept;
    BufferedFileWriter& operator=(BufferedFileWriter&&) = delete;
    BufferedFileWriter(const BufferedFileWriter&) = delete;
    BufferedFileWriter& operator=(const BufferedFileWriter&) = delete;

    Status write(const uint8_t* data, size_t size);
    // Writes out what is still buffered and closes the file; the data is complete only after
    // this succeeds.
    Status finish();

  private:
    explicit BufferedFileWriter(UniqueFd fd) : fd_(std::move(fd)) {}
    Status flush_buffer();

    UniqueFd fd_;
    size_t used_ = 0;
    std::array<uint8_t, kCapacity> buffer_{};
};

}  // namespace os
