/*
 * Compresses one text at a time and computes its CRC-32, reusing a single zlib stream that the
 * constructor sets up and each call resets. A failed setup is remembered and reported by deflate.
 */
#include "lib/deployment/raw_deflate.h"

#include <zlib.h>

namespace md {

RawDeflater::RawDeflater(int level) : stream_(new z_stream{}) {
  // Negative window bits make zlib write bare deflate data without header or checksum, which is
  // why the CRC is computed separately.
  ready_ = deflateInit2(stream_, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

RawDeflater::~RawDeflater() {
  if (ready_) deflateEnd(stream_);
  delete stream_;
}

Result<void> RawDeflater::deflate(std::string_view data, DeflatedData& out) {
  if (!ready_ || deflateReset(stream_) != Z_OK) return fail("Compression could not be started");
  std::size_t bound = deflateBound(stream_, static_cast<uLong>(data.size()));
  // The buffer only grows between calls, so just its first `out.size` bytes belong to the result.
  // With room for the bound, one Z_FINISH call can complete the stream.
  if (out.bytes.size() < bound) out.bytes.resize(bound);
  stream_->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream_->avail_in = static_cast<uInt>(data.size());
  stream_->next_out = reinterpret_cast<Bytef*>(out.bytes.data());
  stream_->avail_out = static_cast<uInt>(out.bytes.size());
  int rc = ::deflate(stream_, Z_FINISH);
  if (rc != Z_STREAM_END) return fail(stream_->msg ? stream_->msg : "Compression failed");
  out.size = stream_->total_out;
  out.crc32 = static_cast<std::uint32_t>(
      crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  return {};
}

}  // namespace md
