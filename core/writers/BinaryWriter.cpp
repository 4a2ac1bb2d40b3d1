/*
 * Stores the image's bytes unchanged, handed over in a single chunk, while the log shows a framed
 * listing of the same bytes. The file carries no header, address or end mark, so another can be
 * joined to it.
 */
#include "base/Rows.h"
#include "listing/Listing.h"
#include "writers/ImageWriter.h"

namespace {

// The raw bytes, framed, `perLine` a line.
void Preview(const RenderInput& in, TextLines& out) {
  out.AddListing(Listing::Preview(in.bytes.View(), in.indent, in.perLine), in.bytes.size());
}

void Write(const RenderInput& in, const std::function<void(std::string_view)>& chunk) {
  chunk(std::string_view(reinterpret_cast<const char*>(in.bytes.data()), in.bytes.size()));
}

}  // namespace

TABULATRIX_ROW(ImageWriter, kBinaryWriter, 10);
const ImageWriter kBinaryWriter{.name = "bin",
                                .preview = Preview,
                                .write = Write,
                                .appends = true,
                                .extensions = ".bin"};
