// A file written through a fixed 8 KiB buffer, with the system's message on every failure.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "common/result.h"

class BufferedFileWriter {
  public:
    static constexpr size_t kCapacity = 8192;

    // Creates the file, or empties an existing one.
    static Result<BufferedFileWriter> create(const std::filesystem::path& path);

    BufferedFileWriter(BufferedFileWriter&& other) noexcept;
    BufferedFileWriter& operator=(BufferedFileWriter&&) = delete;
    BufferedFileWriter(const BufferedFileWriter&) = delete;
    BufferedFileWriter& operator=(const BufferedFileWriter&) = delete;
    ~BufferedFileWriter();

    Status write(const uint8_t* data, size_t size);
    // Writes out what is still buffered and closes the file; the data is complete only after
    // this succeeds.
    Status finish();

  private:
    explicit BufferedFileWriter(int fd) : fd_(fd) {}
    Status flush_buffer();

    int fd_ = -1;
    size_t used_ = 0;
    std::array<uint8_t, kCapacity> buffer_{};
};
