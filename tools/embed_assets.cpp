// Build tool: packs the page's build output into the program. Each file becomes one Brotli
// stream (quality 11); a file that does not shrink is stored as a stream of its raw bytes.
// Writes one blob, an assembly file that includes it and the C++ table that points into it.
// Usage: embed_assets <dist folder> <output folder>
#include <brotli/decode.h>
#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Rewrites `path` only when its content changes, so the build does not redo what follows.
void write_if_changed(const fs::path& path, const std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::string old((std::istreambuf_iterator<char>(in)), {});
        if (old == content) return;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

class BitWriter {
  public:
    void put(uint32_t value, int bits) {
        for (int i = 0; i < bits; ++i) {
            if (used_ == 0) out_.push_back(0);
            if ((value >> i) & 1u) out_.back() |= static_cast<uint8_t>(1u << used_);
            used_ = (used_ + 1) % 8;
        }
    }
    void align() { used_ = 0; }
    void bytes(const uint8_t* data, size_t size) {
        align();
        out_.insert(out_.end(), data, data + size);
    }
    Bytes take() { return std::move(out_); }

  private:
    Bytes out_;
    int used_ = 0;
};

// A Brotli stream made of uncompressed meta-blocks: the file's bytes plus a few header bytes.
Bytes stored_stream(const Bytes& raw) {
    BitWriter w;
    w.put(1, 1);  // window bits 24: "1" then n = 7 (WBITS = 17 + n)
    w.put(7, 3);
    constexpr size_t kMaxBlock = size_t{1} << 24;
    for (size_t pos = 0; pos < raw.size(); pos += kMaxBlock) {
        const size_t len = std::min(kMaxBlock, raw.size() - pos);
        const uint32_t mlen = static_cast<uint32_t>(len - 1);
        const int nibbles = mlen < (1u << 16) ? 4 : mlen < (1u << 20) ? 5 : 6;
        w.put(0, 1);  // ISLAST
        w.put(static_cast<uint32_t>(nibbles - 4), 2);
        w.put(mlen, nibbles * 4);
        w.put(1, 1);  // ISUNCOMPRESSED
        w.bytes(raw.data() + pos, len);
    }
    w.put(1, 1);  // ISLAST
    w.put(1, 1);  // ISLASTEMPTY
    return w.take();
}

Bytes compress(const Bytes& raw) {
    Bytes out(BrotliEncoderMaxCompressedSize(raw.size()) + 64);
    size_t size = out.size();
    if (!BrotliEncoderCompress(11, 24, BROTLI_MODE_GENERIC, raw.size(), raw.data(), &size,
                               out.data())) {
        return {};
    }
    out.resize(size);
    return out;
}

bool round_trips(const Bytes& stream, const Bytes& raw) {
    Bytes out(raw.size() + 1);
    size_t size = out.size();
    if (BrotliDecoderDecompress(stream.size(), stream.data(), &size, out.data()) !=
        BROTLI_DECODER_RESULT_SUCCESS) {
        return false;
    }
    return size == raw.size() && std::equal(raw.begin(), raw.end(), out.begin());
}

std::string mime_of(const fs::path& path) {
    static const std::pair<const char*, const char*> kTypes[] = {
        {".html", "text/html"},   {".js", "text/javascript"},    {".mjs", "text/javascript"},
        {".css", "text/css"},     {".json", "application/json"}, {".png", "image/png"},
        {".jpg", "image/jpeg"},   {".jpeg", "image/jpeg"},       {".gif", "image/gif"},
        {".webp", "image/webp"},  {".svg", "image/svg+xml"},     {".ico", "image/x-icon"},
        {".woff2", "font/woff2"}, {".woff", "font/woff"},        {".ttf", "font/ttf"},
        {".txt", "text/plain"},   {".map", "application/json"},  {".wasm", "application/wasm"},
    };
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    for (const auto& [suffix, type] : kTypes) {
        if (ext == suffix) return type;
    }
    return "application/octet-stream";
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: embed_assets <dist folder> <output folder>\n";
        return 2;
    }
    const fs::path dist = argv[1];
    const fs::path out_dir = argv[2];
    if (!fs::is_regular_file(dist / "index.html")) {
        std::cerr << "embed_assets: " << (dist / "index.html") << " is missing; build the page\n";
        return 1;
    }
    std::vector<fs::path> files;
    for (const auto& item : fs::recursive_directory_iterator(dist)) {
        if (item.is_regular_file()) files.push_back(item.path());
    }
    std::sort(files.begin(), files.end());

    fs::create_directories(out_dir);
    std::string blob;
    std::ostringstream table;
    table << "// Generated by embed_assets; do not edit.\n#include \"assets/assets.h\"\n\n"
             "extern \"C\" const uint8_t quirovana_assets_blob[];\n\n"
             "namespace assets {\nnamespace {\nconst AssetEntry FRONTEND_ASSETS[] = {\n";
    size_t raw_total = 0;
    for (const fs::path& file : files) {
        const Bytes raw = read_file(file);
        Bytes stream = compress(raw);
        if (stream.empty() || stream.size() >= raw.size()) stream = stored_stream(raw);
        if (!round_trips(stream, raw)) {
            std::cerr << "embed_assets: stream of " << file << " does not decode back\n";
            return 1;
        }
        const std::string key = "/" + fs::relative(file, dist).generic_string();
        table << "    {" << quoted(key) << ", " << quoted(mime_of(file))
              << ", {quirovana_assets_blob + " << blob.size() << ", " << stream.size() << "}},\n";
        blob.append(stream.begin(), stream.end());
        raw_total += raw.size();
    }
    table << "};\n}  // namespace\n\nAssetTable frontend_assets() { return FRONTEND_ASSETS; }\n\n"
             "}  // namespace assets\n";

    write_if_changed(out_dir / "assets.bin", blob);
    write_if_changed(out_dir / "assets_table.cpp", table.str());
    write_if_changed(out_dir / "assets_blob.S",
                     "    .section .rodata\n    .global quirovana_assets_blob\n"
                     "    .type quirovana_assets_blob, @object\n    .balign 16\n"
                     "quirovana_assets_blob:\n    .incbin " +
                         quoted((out_dir / "assets.bin").string()) +
                         "\n    .byte 0\n    .section .note.GNU-stack,\"\",@progbits\n");
    std::cout << "embed_assets: " << files.size() << " files, " << raw_total << " bytes into "
              << blob.size() << " bytes\n";
    return 0;
}
