// The engine's libjpeg source manager over one memory block, an error manager that jumps back to
// the decoder instead of ending the program, and the scanline loop into a Picture.
#include "engine/graphics/jpeg_reader.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <utility>

#include <jpeglib.h>
#include <jerror.h>

#include "engine/graphics/picture_access.h"
#include "engine/graphics/picture_limits.h"

namespace {

struct MemorySource {
  jpeg_source_mgr pub;
  const uint8_t* data;
  size_t length;
  bool startOfFile;
  bool served;  // the whole block has been handed out once
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void initSource(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
  src->startOfFile = true;
  src->served = false;
}

// First call: the whole block. Any later call means the stream ran out before its end marker:
// supply one, as a file that ends early still has to end.
boolean fillInput(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
  if (!src->served && src->length > 0) {
    src->pub.next_input_byte = src->data;
    src->pub.bytes_in_buffer = src->length;
    src->served = true;
  } else {
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->pub.next_input_byte = kEndOfImage;
    src->pub.bytes_in_buffer = sizeof kEndOfImage;
    src->served = true;
  }
  src->startOfFile = false;
  return TRUE;
}

void skipInput(j_decompress_ptr cinfo, long count) {
  auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
  if (count <= 0) return;
  while (static_cast<size_t>(count) > src->pub.bytes_in_buffer) {
    // Skipping past the end of the block: the next read gets the end marker.
    if (src->served) {
      src->pub.bytes_in_buffer = 0;
      return;
    }
    count -= static_cast<long>(src->pub.bytes_in_buffer);
    fillInput(cinfo);
  }
  src->pub.next_input_byte += count;
  src->pub.bytes_in_buffer -= static_cast<size_t>(count);
}

void termSource(j_decompress_ptr) {}

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

[[noreturn]] void errorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }
// Warnings about damaged data are not shown: the decoder goes on with what libjpeg makes of it.
void emitMessage(j_common_ptr, int) {}
void outputMessage(j_common_ptr) {}

void prepareErrors(jpeg_decompress_struct& cinfo, ErrorManager& errors) {
  cinfo.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = errorExit;
  errors.pub.emit_message = emitMessage;
  errors.pub.output_message = outputMessage;
}

// The 8 × 8 blocks of all components together, as the header states them.
uint64_t blockCount(const jpeg_decompress_struct& cinfo) {
  uint64_t blocks = 0;
  for (int i = 0; i < cinfo.num_components; ++i)
    blocks += uint64_t{cinfo.comp_info[i].width_in_blocks} * cinfo.comp_info[i].height_in_blocks;
  return blocks;
}

// Every block of a Huffman-coded stream costs at least one bit (its DC code), so a header that
// claims more blocks than the data has bits lies about its size: refused before anything is
// allocated for it. Arithmetic coding has no such floor; the memory budget still holds there.
bool sizeFitsData(const jpeg_decompress_struct& cinfo, size_t size) {
  return cinfo.arith_code || blockCount(cinfo) <= uint64_t{size} * 8;
}

// The scanline loop. Kept apart from the set-up so that nothing with a destructor lives in the
// frame that longjmp leaves. Progressive streams keep every coefficient until the last scan:
// that work space is taken from the picture budget (`reserved`) for the time of the decoding.
int decodeRows(jpeg_decompress_struct& cinfo, Picture& picture, size_t size, volatile int64_t& reserved) {
  jpeg_read_header(&cinfo, TRUE);
  if (!sizeFitsData(cinfo, size)) return 0;
  // libjpeg-turbo writes blue, green, red directly; other builds give red, green, blue.
#ifdef JCS_EXTENSIONS
  const bool swap = false;
  if (cinfo.out_color_space == JCS_RGB) cinfo.out_color_space = JCS_EXT_BGR;
#else
  const bool swap = true;
#endif
  jpeg_calc_output_dimensions(&cinfo);
  if (cinfo.output_components != 3 || !pictureSizeAllowed(cinfo.output_width, cinfo.output_height)) return 0;
  if (jpeg_has_multiple_scans(&cinfo)) {
    const int64_t workSpace = static_cast<int64_t>(blockCount(cinfo) * DCTSIZE2 * sizeof(JCOEF));
    if (!reservePictureMemory(workSpace)) return 0;
    reserved = workSpace;
  }
  // libjpeg's own allocations stay within what is left of the budget as well.
  cinfo.mem->max_memory_to_use = static_cast<long>(std::max<int64_t>(pictureMemoryBudget() - pictureMemoryHeld(), 1));
  jpeg_start_decompress(&cinfo);
  const auto width = static_cast<int32_t>(cinfo.output_width), height = static_cast<int32_t>(cinfo.output_height);
  if (PictureAccess::create(picture, width, height, 0, false) == 0) return 0;
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[8];
    const JDIMENSION first = cinfo.output_scanline;
    const JDIMENSION count = std::min<JDIMENSION>(8, cinfo.output_height - first);
    for (JDIMENSION k = 0; k < count; ++k) rows[k] = picture.pixelAt(0, static_cast<int32_t>(first + k));
    const JDIMENSION read = jpeg_read_scanlines(&cinfo, rows, count);
    if (swap)
      for (JDIMENSION k = 0; k < read; ++k)
        for (int32_t x = 0; x < width; ++x) std::swap(rows[k][3 * x], rows[k][3 * x + 2]);
  }
  jpeg_finish_decompress(&cinfo);
  return 1;
}

}  // namespace

void setMemorySource(jpeg_decompress_struct* cinfo, const uint8_t* data, size_t length) {
  if (cinfo->src == nullptr)
    cinfo->src = static_cast<jpeg_source_mgr*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(MemorySource)));
  auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
  src->pub.init_source = initSource;
  src->pub.fill_input_buffer = fillInput;
  src->pub.skip_input_data = skipInput;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = termSource;
  src->pub.bytes_in_buffer = 0;
  src->pub.next_input_byte = nullptr;
  src->data = data;
  src->length = length;
  src->startOfFile = true;
  src->served = false;
}

int decodeJpegStream(Picture& picture, const uint8_t* data, size_t size) {
  jpeg_decompress_struct cinfo;
  ErrorManager errors;
  prepareErrors(cinfo, errors);
  volatile int64_t reserved = 0;
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_decompress(&cinfo);
    returnPictureMemory(reserved);
    picture.release();
    return 0;
  }
  jpeg_create_decompress(&cinfo);
  setMemorySource(&cinfo, data, size);
  const int ok = decodeRows(cinfo, picture, size, reserved);
  jpeg_destroy_decompress(&cinfo);
  returnPictureMemory(reserved);
  if (ok == 0) picture.release();
  return ok;
}

bool jpegStreamSize(const uint8_t* data, size_t size, int32_t& width, int32_t& height) {
  jpeg_decompress_struct cinfo;
  ErrorManager errors;
  prepareErrors(cinfo, errors);
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  setMemorySource(&cinfo, data, size);
  jpeg_read_header(&cinfo, TRUE);
  jpeg_calc_output_dimensions(&cinfo);
  width = static_cast<int32_t>(cinfo.output_width);
  height = static_cast<int32_t>(cinfo.output_height);
  jpeg_destroy_decompress(&cinfo);
  return true;
}
