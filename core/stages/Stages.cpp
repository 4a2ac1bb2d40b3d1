/*
 * Takes a loaded image through its checksum, its rendering as text and its delivery to a file or
 * standard output. ApplyChecksum changes both the bytes and the facts, so it has to run before
 * Render, which only reads them. Render fills the lines that Deliver hands on, but Deliver gets
 * the image as well, because a writer may produce its file straight from the bytes. An image is
 * either one block or, when sparse, a list of segments that HoldRange extends.
 */
#include "stages/Stages.h"

#include <cstring>
#include <new>

#include "base/Errors.h"
#include "base/Text.h"
#include "memory/MemoryGuard.h"
#include "stages/ImageSteps.h"
#include "store/OutputStore.h"

namespace {

// Makes a sparse image hold the addresses r in one of its runs, the new
// ones the fill byte: in place where r only lengthens the run held last,
// else by making the runs anew.
void HoldRange(Bytes& bytes, ImageFacts& facts, AddressRange r) {
  std::vector<Segment>& segments = facts.segments;
  std::vector<std::size_t> meet;  // the runs r overlaps or touches
  // The + 1 makes runs that merely touch count as meeting, in 64 bits so that a run ending at
  // 0xFFFFFFFF does not wrap to 0. 0x100 to 0x1FF meets 0x200 to 0x203.
  for (std::size_t i = 0; i < segments.size(); ++i)
    if (std::uint64_t{segments[i].first} <= std::uint64_t{r.last} + 1 && std::uint64_t{r.first} <= std::uint64_t{segments[i].last} + 1)
      meet.push_back(i);
  // Where r meets two runs they become one, and where it meets none a new run is needed; both take
  // the rebuild below.
  if (meet.size() == 1) {
    Segment& seg = segments[meet[0]];
    if (r.first >= seg.first && r.last <= seg.last) return;
    const std::uint64_t size = std::uint64_t{seg.last} - seg.first + 1;
    // Extend adds at the end of the bytes, so the run must be the one stored there. r.last lies
    // above seg.last here, since r starts inside or right after the run and is not contained in
    // it.
    if (r.first >= seg.first && seg.offset + size == bytes.size()) {
      bytes.Extend(static_cast<std::size_t>(bytes.size() + (r.last - seg.last)), facts.fill);
      seg.last = r.last;
      return;
    }
  }
  std::vector<AddressRange> ranges{r};
  for (const Segment& seg : segments) ranges.push_back({seg.first, seg.last});
  const std::vector<Segment> remade = PackRanges(JoinRanges(std::move(ranges)));
  const std::uint64_t held = PackedSize(remade);
  // The old bytes stay until the copy is done, so room is needed for the whole new image.
  EnsureMemoryFor(held);
  Bytes made;
  try {
    made.Reallocate(static_cast<std::size_t>(held));
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryError();
  }
  std::memset(made.data(), facts.fill, static_cast<std::size_t>(held));
  // Carries only the new segments, for HeldAt to look addresses up in them.
  ImageFacts layout;
  layout.segments = remade;
  for (const Segment& seg : segments) {
    // The new runs were joined from the old ones, so each old run lies whole inside one new run:
    // the lookup finds it and a single copy is enough.
    const std::optional<Held> into = HeldAt(layout, held, seg.first);
    std::memcpy(made.data() + into->offset, bytes.data() + seg.offset, static_cast<std::size_t>(seg.last - seg.first + 1));
  }
  bytes = std::move(made);
  segments = std::move(remade);
}

}  // namespace

// Checks the range, grows the image, sums it and only then writes the result. Without an ADDRESS
// the value is just recorded in the facts and the image stays unchanged.
void ApplyChecksum(Bytes& bytes, ImageFacts& facts, const ChecksumRequest& request) {
  const ChecksumRow& row = *request.row;
  const std::uint64_t imageFirst = facts.address;
  // A sparse image holds fewer bytes than it spans, so its end cannot come from bytes.size().
  std::uint64_t end = imageFirst + ImageSpan(facts, bytes.size());  // past the image
  const std::uint64_t first = request.first.value_or(imageFirst);
  const Said what = Field::Checksum + request.name;
  if (first < imageFirst || first > end)
    throw ConversionError(what + ": FIRST " + HexText(first, 8) + " lies outside the image, " + HexText(imageFirst, 8) +
                          " to " + HexText(end - 1, 8));
  // (Not value_or: the end of a 4 GiB image is no 32-bit address.)
  const std::uint64_t upTo = request.at ? std::uint64_t{*request.at} : end;
  // As FIRST is not below the image, this also keeps ADDRESS from lying below it, so the image
  // only ever grows upwards here.
  if (upTo < first)
    throw ConversionError(what + ": ADDRESS " + HexText(upTo, 8) + " lies below FIRST " + HexText(first, 8) +
                          (request.first ? "" : ", the image's first address"));
  // upTo is not itself read, so the checksum leaves out its own bytes: FIRST 0x1000 with ADDRESS
  // 0x1FFC sums 0xFFC bytes.
  const std::uint64_t n = upTo - first;
  if (n % row.multiple != 0)
    throw ConversionError(what + " reads whole " + std::to_string(8 * row.multiple) + "-bit words: " +
                          HexText(first, 8) + " up to " + HexText(upTo, 8) + " is " + std::to_string(n) +
                          " bytes, not a multiple of " + std::to_string(row.multiple));
  if (request.at) {
    const std::uint64_t last = *request.at + std::uint64_t{row.bytes} - 1;
    if (last > 0xFFFFFFFF)
      throw ConversionError(what + ": " + std::to_string(row.bytes) + " bytes at " + HexText(*request.at, 8) +
                            " reach past 0xFFFFFFFF");
    if (last >= end && facts.Sparse()) {
      // No gap is held: the image only spans further.
      facts.span = last + 1 - imageFirst;
      end = last + 1;
    } else if (last >= end) {
      if (facts.whole)
        throw ConversionError(what + ": the checksum at " + HexText(*request.at, 8) + " to " + HexText(last, 8) +
                              " lies outside the image " + HexText(imageFirst, 8) + " to " + HexText(end - 1, 8) +
                              " that " + Field::Range + " fixes");
      // As large an image as a load would take, no larger.
      try {
        EnsureMemoryFor(last + 1 - imageFirst - bytes.size());
      } catch (const OutOfMemoryError&) {
        throw ConversionError(what + ": the image up to " + HexText(last, 8) + " would span " +
                              std::to_string(last + 1 - imageFirst) + " bytes, more than the memory allows");
      }
      try {
        if (last + 1 - imageFirst > SIZE_MAX) throw std::bad_alloc();
        // Done before the sum, which then reads the fill up to ADDRESS: an image 0x1000 to 0x10FF
        // with 4 bytes at 0x1200 grows to 0x204 bytes, and 0x1100 to 0x11FF is summed as fill.
        bytes.Extend(static_cast<std::size_t>(last + 1 - imageFirst), facts.fill);
      } catch (const std::bad_alloc&) {
        throw OutOfMemoryError();
      }
      end = last + 1;
    }
  }
  if (request.at && !request.laterWins) {
    // Written over what an input set it would destroy that data (an
    // application's first word), and the image would still look whole.
    const std::uint64_t last = *request.at + std::uint64_t{row.bytes} - 1;
    // Stricter than ApplyPut: touching a set byte is refused even if the checksum would leave it
    // the same.
    for (const AddressRange& r : SetRanges(facts)) {
      if (r.last < *request.at || r.first > last) continue;
      // The first address both ranges share, which the message names.
      const std::uint32_t hit = std::max(r.first, *request.at);
      // Whatever set the byte last: of several inputs the latest, which won,
      // or a put after them.
      const std::string owner = OwnerOf(facts, hit);
      throw ConversionError(what + ": the checksum at " + HexText(*request.at, 8) + " would replace bytes " + owner +
                            " sets at " + HexText(hit, 8) + "; " + Field::Overlap +
                            "later lets the checksum win");
    }
  }
  const std::uint32_t value = ChecksumOver(row, bytes.data(), bytes.size(), facts, first, upTo);
  facts.checksum = ImageFacts::Checksum{request.name, row.bytes, value, request.at};
  if (!request.at) return;
  // A sparse image may not hold these addresses yet. They must have a place before HeldAt looks
  // them up, and the pointer is taken afterwards because HoldRange can replace the bytes.
  if (facts.Sparse())
    HoldRange(bytes, facts, {*request.at, static_cast<std::uint32_t>(*request.at + row.bytes - 1)});
  std::uint8_t* at = bytes.data() + HeldAt(facts, bytes.size(), *request.at)->offset;
  for (unsigned i = 0; i < row.bytes; ++i) {
    // 0x12345678 in 4 bytes is written 78 56 34 12, or 12 34 56 78 when big-endian.
    const unsigned shift = 8 * (request.bigEndian ? row.bytes - 1 - i : i);
    at[i] = static_cast<std::uint8_t>(value >> shift);
  }
  // The checksum is data the image carries.
  facts.data.push_back({*request.at, static_cast<std::uint32_t>(*request.at + row.bytes - 1)});
  facts.data = JoinRanges(std::move(facts.data));
}

void Render(const Target& target, const Bytes& bytes, const ImageFacts& facts, const RenderRequest& request,
            TextLines& out) {
  const RenderInput input{bytes, facts, request.indent, request.perLine, request.name, request.options,
                          request.outputFile, request.words};
  // A target without a language must have a writer, whose preview makes the lines.
  if (target.language)
    target.language->render(input, out);
  else
    target.writer->preview(input, out);
}

void SaveOutputFile(const TextLines& lines, const std::string& fileName, bool overwrite) {
  if (fileName.empty()) return;
  OutputStore store(fileName, overwrite);
  // Commit comes last, so an exception during a write leaves the store uncommitted.
  lines.WriteText("\r\n", [&store](std::string_view chunk) { store.Write(chunk); });
  // Ends the saved text with a further line break; the writer's branch in Deliver adds none.
  store.Write("\r\n");
  store.Commit();
}

void Deliver(const Target& target, const TextLines& lines, const Bytes& bytes, const ImageFacts& facts,
             const RenderRequest& request, const Delivery& delivery, const std::function<void(const TextLines&)>& standardOutput) {
  // A writer that stores nothing goes to standard output even when a file is named.
  if (target.writer && !target.writer->stores) {
    if (standardOutput) standardOutput(lines);
    return;
  }
  if (target.writer) {
    OutputStore store(delivery.file, delivery.overwrite, target.writer->appends);
    // Such a writer gets the image itself and the rendered lines are not used; without a write
    // function the lines are the file's content.
    if (target.writer->write) {
      const RenderInput input{bytes, facts, request.indent, request.perLine, request.name, request.options,
                              request.outputFile, request.words};
      target.writer->write(input, [&store](std::string_view chunk) { store.Write(chunk); });
    }
    else
      lines.WriteText("\r\n", [&store](std::string_view chunk) { store.Write(chunk); });
    store.Commit();
    return;
  }
  // A language's text goes to the named file or to standard output, not to both.
  if (!delivery.file.empty())
    SaveOutputFile(lines, delivery.file, delivery.overwrite);
  else if (standardOutput)
    standardOutput(lines);
}
