// A PNG file taken apart into its chunks and put together again, so that tests and benchmarks can
// build the odd files that real programs write: chunks with a wrong CRC, chunks in odd places,
// data after the end of the compressed stream.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace png_chunks {

inline uint32_t crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

struct Chunk {
    std::string type;  // four letters
    std::vector<uint8_t> data;
    bool wrong_crc = false;  // written with a CRC that does not match
};

inline uint32_t read_be32(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint32_t>(bytes.at(at)) << 24 |
           static_cast<uint32_t>(bytes.at(at + 1)) << 16 |
           static_cast<uint32_t>(bytes.at(at + 2)) << 8 | bytes.at(at + 3);
}

inline void put_be32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// The chunks of a well-formed PNG, in file order (CRCs are not checked).
inline std::vector<Chunk> split(const std::vector<uint8_t>& png) {
    std::vector<Chunk> chunks;
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const uint32_t length = read_be32(png, at);
        if (at + 12 + length > png.size()) throw std::runtime_error("chunk runs past the end");
        Chunk chunk;
        chunk.type.assign(png.begin() + static_cast<ptrdiff_t>(at + 4),
                          png.begin() + static_cast<ptrdiff_t>(at + 8));
        chunk.data.assign(png.begin() + static_cast<ptrdiff_t>(at + 8),
                          png.begin() + static_cast<ptrdiff_t>(at + 8 + length));
        chunks.push_back(std::move(chunk));
        at += 12 + length;
    }
    return chunks;
}

inline std::vector<uint8_t> join(const std::vector<Chunk>& chunks) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (const Chunk& chunk : chunks) {
        put_be32(out, static_cast<uint32_t>(chunk.data.size()));
        const size_t typed = out.size();
        out.insert(out.end(), chunk.type.begin(), chunk.type.end());
        out.insert(out.end(), chunk.data.begin(), chunk.data.end());
        const uint32_t crc = crc32(&out[typed], 4 + chunk.data.size());
        put_be32(out, chunk.wrong_crc ? crc ^ 0xA5A5A5A5u : crc);
    }
    return out;
}

// `png` with `chunk` put just before its first IDAT (where the ancillary chunks that the header
// reader sees go).
inline std::vector<uint8_t> with_chunk_before_image(const std::vector<uint8_t>& png, Chunk chunk) {
    std::vector<Chunk> chunks = split(png);
    for (size_t i = 0; i < chunks.size(); ++i) {
        if (chunks[i].type == "IDAT") {
            chunks.insert(chunks.begin() + static_cast<ptrdiff_t>(i), std::move(chunk));
            return join(chunks);
        }
    }
    throw std::runtime_error("no IDAT chunk");
}

// `png` with `extra` bytes after the end of its compressed stream, inside its last IDAT.
inline std::vector<uint8_t> with_data_after_stream(const std::vector<uint8_t>& png,
                                                   const std::vector<uint8_t>& extra) {
    std::vector<Chunk> chunks = split(png);
    for (size_t i = chunks.size(); i-- > 0;) {
        if (chunks[i].type == "IDAT") {
            chunks[i].data.insert(chunks[i].data.end(), extra.begin(), extra.end());
            return join(chunks);
        }
    }
    throw std::runtime_error("no IDAT chunk");
}

inline Chunk with_wrong_crc(Chunk chunk) {
    chunk.wrong_crc = true;
    return chunk;
}

// A tEXt chunk "key\0value".
inline Chunk text_chunk(const std::string& key, const std::string& value) {
    Chunk chunk{"tEXt", {}, false};
    chunk.data.assign(key.begin(), key.end());
    chunk.data.push_back(0);
    chunk.data.insert(chunk.data.end(), value.begin(), value.end());
    return chunk;
}

// A gAMA chunk with the gamma times 100,000 (0 is out of range).
inline Chunk gamma_chunk(uint32_t gamma_times_100000) {
    Chunk chunk{"gAMA", {}, false};
    put_be32(chunk.data, gamma_times_100000);
    return chunk;
}

}  // namespace png_chunks
