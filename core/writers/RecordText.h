#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "image/ImageFacts.h"
#include "image/ImageView.h"
#include "listing/HexPairs.h"
#include "listing/LineSource.h"

// The text of a record file, made line by line when it is shown or
// written: the lines before the data, a data record for every `perRecord`
// bytes of each range (Intel HEX: none across a 64 KiB block, an 04 record
// where the block changes), the lines after.
class RecordText : public LineSource {
 public:
  // What a format writes.
  struct Format {
    // A data record of n bytes at that address, written at p; its length.
    std::size_t (*record)(char* p, std::uint32_t address, const std::uint8_t* data, std::size_t n, unsigned width);
    std::size_t (*recordLength)(std::size_t n, unsigned width);
    // Intel HEX: an extended linear address record of the block's upper 16
    // bits; null: records may cross blocks.
    std::string (*blockLine)(std::uint32_t upper);
  };

  // `image` holds the bytes of the image `facts` describe (a sparse one's
  // runs); `ranges` lie within what it holds.
  RecordText(const Format& format, ImageView image, const ImageFacts& facts, const std::vector<AddressRange>& ranges,
             std::size_t perRecord, unsigned width);
  void SetHead(std::vector<std::string> lines) { head_ = std::move(lines); }
  void SetTail(std::vector<std::string> lines) { tail_ = std::move(lines); }
  std::uint64_t DataRecords() const { return dataRecords_; }

  std::size_t Count() const override { return head_.size() + pieceLines_ + tail_.size(); }
  std::size_t LineLength(std::size_t i) const override;
  std::size_t Longest() const override;
  void AppendPart(std::size_t i, std::size_t from, std::size_t to, std::string& out) const override;
  std::uint64_t TextBytes(std::size_t first, std::size_t end, std::size_t lineEnd) const override;
  void Write(std::size_t first, std::size_t end, std::string_view lineEnd, ChunkWriter& out) const override;

 private:
  // Bytes that records of one piece carry, after its block line if any.
  struct Piece {
    std::size_t firstLine;  // within the data lines
    std::uint32_t address;
    std::uint64_t size;
    bool block;             // begins with an 04 record
    std::uint64_t offset;   // of its first byte in the image's bytes
    std::size_t Lines(std::size_t per) const { return (block ? 1 : 0) + static_cast<std::size_t>((size + per - 1) / per); }
  };
  const Piece& PieceOf(std::size_t dataLine) const;
  // Line i of the data, written at p (room for the longest), its length.
  std::size_t PutDataLine(const Piece& piece, std::size_t local, char* p) const;
  std::string Line(std::size_t i) const;
  template <typename Room>
  void PutData(std::size_t first, std::size_t stop, std::string_view lineEnd, Room&& room) const;
  void WriteInBlocks(std::size_t from, std::size_t stop, std::size_t perBlock, unsigned workers,
                     std::string_view lineEnd, std::size_t room, ChunkWriter& out) const;

  const Format& format_;
  ImageView image_;
  std::size_t per_;
  unsigned width_;
  std::vector<Piece> pieces_;
  std::size_t pieceLines_ = 0;
  std::uint64_t dataRecords_ = 0;
  std::vector<std::string> head_, tail_;
};
