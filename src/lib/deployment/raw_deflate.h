#pragma once
// Deflate streams for archive entries, from one zlib stream kept for the whole archive: setting
// a stream up for every small file costs more than compressing it.
#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.h"

typedef struct z_stream_s z_stream;

namespace md {

// A raw deflate stream (no zlib header), as ZIP method 8 stores it, in the first `size` bytes of
// `bytes`; the buffer only grows, so that it can be reused without being filled again.
struct DeflatedData {
  std::string bytes;
  std::size_t size = 0;
  std::uint32_t crc32 = 0;
};

class RawDeflater {
 public:
  explicit RawDeflater(int level);
  ~RawDeflater();
  RawDeflater(const RawDeflater&) = delete;
  RawDeflater& operator=(const RawDeflater&) = delete;

  // Compresses `data` into `out`, reusing its buffer.
  Result<void> deflate(std::string_view data, DeflatedData& out);

 private:
  z_stream* stream_;
  bool ready_ = false;
};

}  // namespace md
