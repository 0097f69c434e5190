// Image loading: the lookup hook that supplies a file's bytes and the choice of decoder by the
// name's extension.
#include "engine/graphics/image_loader.h"

#include <cctype>
#include <cstring>
#include <mutex>

#include "engine/graphics/jpeg_reader.h"
#include "engine/graphics/library_state.h"
#include "platform/files.h"

namespace {

// Hook and context are copied as a pair under the lock, and the hook runs after it is released, so
// a slow lookup blocks nobody and the hook may itself call setImageLookup. A replaced hook can
// therefore still be running: its context must outlive such calls.
bool fetch(const char* name, int record, std::vector<uint8_t>& out) {
  LibraryState& state = libraryState();
  std::unique_lock<std::mutex> hold(state.lookupLock);
  const ImageLookup hook = state.lookup;
  void* const context = state.lookupContext;
  hold.unlock();
  out.clear();
  return hook != nullptr && hook(name, context, record, out);
}

// PDT10 images may also lie loose in the installation folder; the name must stay inside it.
bool readFromBaseFolder(const char* name, std::vector<uint8_t>& out) {
  LibraryState& state = libraryState();
  std::unique_lock<std::mutex> hold(state.lookupLock);
  // A copy, because setImageLookup may reassign the string while the file is being read.
  const std::string base = state.baseFolder;
  hold.unlock();
  if (base.empty()) return false;
  return platform::readGameFile(base, name, out);
}

using Decoder = int (*)(Picture&, const uint8_t*, size_t);

// The first character after the last '.', compared case-insensitively.
Decoder decoderFor(const char* name) {
  const char* dot = std::strrchr(name, '.');
  // Only one letter counts, so "a.grd" and "a.G" choose the same decoder. A name without a dot, or
  // ending in one, gives 0 and falls to PDT10.
  switch (dot != nullptr ? std::toupper(static_cast<unsigned char>(dot[1])) : 0) {
    case 'B': return decodeBmp;
    case 'G': return decodeGrd;
    case 'J': return decodeJpeg;
    default: return decodePdt10;
  }
}

}  // namespace

void setImageLookup(ImageLookup hook, void* context, const std::string& baseFolder) {
  LibraryState& state = libraryState();
  // One lock over all three fields keeps a loader from pairing a new hook with an old context.
  std::lock_guard<std::mutex> hold(state.lookupLock);
  state.lookup = hook;
  state.lookupContext = context;
  state.baseFolder = baseFolder;
}

int decodeJpeg(Picture& picture, const uint8_t* data, size_t size) {
  return data != nullptr ? decodeJpegStream(picture, data, size) : 0;
}

int loadImage(Picture& picture, const char* name, int record) {
  if (name == nullptr) return 0;
  const Decoder decoder = decoderFor(name);
  std::vector<uint8_t> bytes;
  // The hook comes first; only names that map to PDT10 get the second try in the folder. A missing
  // "a.bmp" fails here with the picture untouched.
  if (!fetch(name, record, bytes) && !(decoder == decodePdt10 && readFromBaseFolder(name, bytes))) return 0;
  return decoder(picture, bytes.data(), bytes.size());
}

int Picture::load(const char* name, int lookFlag) { return loadImage(*this, name, lookFlag); }

bool imageSize(const char* name, int32_t& width, int32_t& height) {
  std::vector<uint8_t> bytes;
  // Record 0: asking for a size does not note the image as viewed.
  if (name == nullptr || !fetch(name, 0, bytes)) return false;
  // The bytes are read as GRD whatever the extension says.
  return grdImageSize(bytes.data(), bytes.size(), width, height);
}
