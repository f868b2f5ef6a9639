// decode_fill_crop linked in directly, on the runtime's pool: the build of the unit tests and
// benchmarks, which measure and check the decoder itself. The program uses codec_forwarders.cpp.
#include "imaging/photo_decode.h"
#include "runtime/runtime.h"

namespace imaging {

Result<Square> decode_fill_crop(std::span<const uint8_t> data, int side) {
    return decode_fill_crop_with(data, side, {runtime::spawn, runtime::worker_count()});
}

}  // namespace imaging
