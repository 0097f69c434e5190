#include "engine/storage/zlib_blocks.h"

#include <zlib.h>

#include <climits>

bool compressBlock(const uint8_t* source, size_t length, int level, std::vector<uint8_t>& out) {
  out.clear();
  // The output room is twice the input, as the save writer has always allocated; an input too small
  // to hold the zlib header and check in that room fails rather than growing the buffer.
  if (length > UINT_MAX / 2) return false;
  std::vector<uint8_t> buffer(length * 2, 0);
  z_stream stream{};
  if (deflateInit(&stream, level) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(source);
  stream.avail_in = static_cast<uInt>(length);
  stream.next_out = buffer.data();
  stream.avail_out = static_cast<uInt>(buffer.size());
  int result = deflate(&stream, Z_FINISH);
  size_t produced = stream.total_out;
  int endResult = deflateEnd(&stream);
  if (result != Z_STREAM_END || endResult != Z_OK) return false;
  buffer.resize(produced);
  buffer.shrink_to_fit();
  out = std::move(buffer);
  return true;
}

size_t inflatePrefix(const uint8_t* source, size_t packedLength, uint8_t* destination, size_t capacity,
                     bool& complete) {
  complete = false;
  if (packedLength > UINT_MAX || capacity > UINT_MAX) return 0;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return 0;
  stream.next_in = const_cast<Bytef*>(source);
  stream.avail_in = static_cast<uInt>(packedLength);
  stream.next_out = destination;
  stream.avail_out = static_cast<uInt>(capacity);
  // One pass over the whole input; a stream that does not reach its end within the input and the
  // room given is broken (truncated, or longer than its stated size).
  int result = inflate(&stream, Z_NO_FLUSH);
  size_t produced = stream.total_out;
  inflateEnd(&stream);
  complete = result == Z_STREAM_END;
  return produced;
}

long inflateBlock(const uint8_t* source, size_t packedLength, uint8_t* destination, size_t capacity) {
  if (packedLength > UINT_MAX || capacity > UINT_MAX) return -1;
  bool complete = false;
  size_t produced = inflatePrefix(source, packedLength, destination, capacity, complete);
  return complete ? static_cast<long>(produced) : -1;
}
