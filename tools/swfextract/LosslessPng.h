#pragma once
// Encoding the lossless bitmaps of a movie (DefineBitsLossless and
// DefineBitsLossless2) as PNG files.
//
// The bitmap data is zlib-compressed: for the colour-mapped format 3 a colour
// table (RGB, or RGBA in the second tag) comes first, then rows padded to four
// bytes; format 4 holds 15-bit pixels (first tag only), format 5 32-bit pixels
// (XRGB, or ARGB with premultiplied alpha in the second tag). Rows are
// decompressed and written one at a time, so a large bitmap never sits in
// memory whole. Premultiplied colours are divided back by their alpha.

#include <cstdint>

#include "ByteStreams.h"

namespace glimmer::swf {

// body: the tag body from its start (character id included), read as far as
// the bitmap goes. withAlpha: true for DefineBitsLossless2. Throws
// PictureError for a damaged or unsupported bitmap, and passes on what the
// body source or the sink throw; the sink may then hold part of a PNG, so
// callers write to a temporary file.
void WriteLosslessAsPng(ByteSource& body, bool withAlpha, ByteSink& out);

}  // namespace glimmer::swf
