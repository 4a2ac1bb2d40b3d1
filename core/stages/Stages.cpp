#include "stages/Stages.h"

#include <new>

#include "base/Errors.h"
#include "base/SwitchNames.h"
#include "base/Text.h"
#include "memory/MemoryGuard.h"
#include "stages/ImageSteps.h"
#include "store/OutputStore.h"

void ApplyChecksum(Bytes& bytes, ImageFacts& facts, const ChecksumRequest& request) {
  const ChecksumRow& row = *request.row;
  const std::uint64_t imageFirst = facts.address;
  std::uint64_t end = imageFirst + bytes.size();  // past the image
  const std::uint64_t first = request.first.value_or(imageFirst);
  const std::string what = std::string(switches::kCrc) + request.name;
  if (first < imageFirst || first > end)
    throw ConversionError(what + ": FIRST " + HexText(first, 8) + " lies outside the image, " + HexText(imageFirst, 8) +
                          " to " + HexText(end - 1, 8));
  const std::uint64_t upTo = request.at.value_or(end);
  if (upTo < first)
    throw ConversionError(what + ": ADDRESS " + HexText(upTo, 8) + " lies below FIRST " + HexText(first, 8) +
                          (request.first ? "" : ", the image's first address"));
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
    if (last >= end) {
      if (facts.whole)
        throw ConversionError(what + ": the checksum at " + HexText(*request.at, 8) + " to " + HexText(last, 8) +
                              " lies outside the image " + HexText(imageFirst, 8) + " to " + HexText(end - 1, 8) +
                              " that -range: fixes");
      // As large an image as a load would take, no larger.
      try {
        EnsureMemoryFor(last + 1 - imageFirst - bytes.size());
      } catch (const OutOfMemoryError&) {
        throw ConversionError(what + ": the image up to " + HexText(last, 8) + " would span " +
                              std::to_string(last + 1 - imageFirst) + " bytes, more than the memory allows");
      }
      try {
        if (last + 1 - imageFirst > SIZE_MAX) throw std::bad_alloc();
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
    for (const AddressRange& r : SetRanges(facts)) {
      if (r.last < *request.at || r.first > last) continue;
      const std::uint32_t hit = std::max(r.first, *request.at);
      // Whatever set the byte last: of several inputs the latest, which won,
      // or a put after them.
      const std::string owner = OwnerOf(facts, hit);
      throw ConversionError(what + ": the checksum at " + HexText(*request.at, 8) + " would replace bytes " + owner +
                            " sets at " + HexText(hit, 8) + "; " + std::string(switches::kOverlap) +
                            "later lets the checksum win");
    }
  }
  const std::uint32_t value = row.compute(bytes.data() + (first - imageFirst), static_cast<std::size_t>(n));
  facts.checksum = ImageFacts::Checksum{request.name, row.bytes, value, request.at};
  if (!request.at) return;
  std::uint8_t* at = bytes.data() + (*request.at - imageFirst);
  for (unsigned i = 0; i < row.bytes; ++i) {
    const unsigned shift = 8 * (request.bigEndian ? row.bytes - 1 - i : i);
    at[i] = static_cast<std::uint8_t>(value >> shift);
  }
  // The checksum is data the image carries.
  facts.data.push_back({*request.at, static_cast<std::uint32_t>(*request.at + row.bytes - 1)});
  facts.data = JoinRanges(std::move(facts.data));
}

bool Render(const Target& target, const Bytes& bytes, const ImageFacts& facts, const RenderRequest& request,
            TextLines& out) {
  const RenderInput input{bytes, facts, request.indent, request.perLine, request.name, request.options,
                          request.outputFile, request.words};
  if (target.language) {
    target.language->render(input, out);
    return true;
  }
  // An image is a file: without a name there is nowhere to put it.
  if (target.writer->stores && request.outputFile.empty()) {
    out.Add("Please define Output-File!");
    return false;
  }
  target.writer->preview(input, out);
  return true;
}

void SaveOutputFile(const TextLines& lines, const std::string& fileName, bool overwrite) {
  if (fileName.empty()) return;
  OutputStore store(fileName, overwrite);
  lines.WriteText("\r\n", [&store](std::string_view chunk) { store.Write(chunk); });
  store.Write("\r\n");
  store.Commit();
}

void Deliver(const Target& target, const TextLines& lines, const Bytes& bytes, const ImageFacts& facts,
             const RenderRequest& request, const Delivery& delivery, const std::function<void(const TextLines&)>& standardOutput) {
  if (target.writer && !target.writer->stores) {
    if (standardOutput) standardOutput(lines);
    return;
  }
  if (target.writer) {
    OutputStore store(delivery.file, delivery.overwrite, target.writer->appends);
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
  if (!delivery.file.empty())
    SaveOutputFile(lines, delivery.file, delivery.overwrite);
  else if (standardOutput)
    standardOutput(lines);
}
