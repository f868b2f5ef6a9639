// The photo decoder lives in a module of its own (quirovana-imaging.so), opened on the first
// upload: libvips and the thirty-odd libraries it pulls in would otherwise be mapped and relocated
// in every session, most of which never decode a photo. Module and program come from one build.
#pragma once

#include "imaging/photo_codec.h"
#include "runtime/parallel.h"

namespace imaging {

// What the program lends the module: its worker pool, so that the module starts none of its own.
struct CodecServices {
    runtime::Spawner spawn;
    unsigned worker_count = 1;
};

// What the module offers, with the signatures of the functions of photo_codec.h.
struct CodecTable {
    decltype(&imaging::decode_fill_crop) decode_fill_crop = nullptr;
};

// The module's one exported function: keeps a copy of `services` and returns its table, which
// stays valid while the module is loaded.
using CodecModuleEntry = const CodecTable* (*)(const CodecServices* services);
inline constexpr const char* kCodecModuleEntryName = "quirovana_imaging_module";
inline constexpr const char* kCodecModuleFileName = "quirovana-imaging.so";

}  // namespace imaging
