// The codec module's entry: the one symbol the program looks up in quirovana-imaging.so.
#include "imaging/codec_module.h"
#include "imaging/photo_decode.h"

namespace imaging {
namespace {

// The program's pool, handed over once at load (the program opens the module once).
CodecServices lent_services;

Result<Square> decode_with_lent_pool(std::span<const uint8_t> data, int side) {
    return decode_fill_crop_with(data, side, lent_services);
}

constexpr CodecTable kTable{.decode_fill_crop = decode_with_lent_pool};

}  // namespace
}  // namespace imaging

extern "C" __attribute__((visibility("default"))) const imaging::CodecTable*
quirovana_imaging_module(const imaging::CodecServices* services) {
    imaging::lent_services = *services;
    return &imaging::kTable;
}
