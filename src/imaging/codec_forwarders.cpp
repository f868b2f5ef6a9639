// decode_fill_crop in the program: opens the codec module on the first call (once, whichever
// thread comes first) and calls through its table. A module that cannot be opened makes every
// decoding fail with the reason; the commands' own error replies carry it.
#include "imaging/codec_loader.h"
#include "runtime/runtime.h"

#ifndef QUIROVANA_CODEC_MODULE_DIR
#error "QUIROVANA_CODEC_MODULE_DIR: the installed module's folder relative to the program's"
#endif

namespace imaging {
namespace {

const Result<const CodecTable*>& codec_module() {
    static const Result<const CodecTable*> table = open_codec_module(
        codec_module_candidates(running_program(), QUIROVANA_CODEC_MODULE_DIR),
        CodecServices{runtime::spawn, runtime::worker_count()});
    return table;
}

}  // namespace

Result<Square> decode_fill_crop(std::span<const uint8_t> data, int side) {
    const Result<const CodecTable*>& table = codec_module();
    if (!table) return Error{table.error()};
    return (*table)->decode_fill_crop(data, side);
}

}  // namespace imaging
