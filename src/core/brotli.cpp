/*
 * Decompresses a whole brotli stream held in memory into a string in one call, growing the output
 * as the decoder asks for room. A stream that ends early, is corrupt, or is followed by more bytes
 * fails with an Io error.
 */
#include "core/brotli.hpp"

#include <brotli/decode.h>

#include <memory>

namespace pixlore {

Result<std::string> brotliDecompress(std::span<const unsigned char> compressed) {
  // The unique_ptr destroys the decoder on every return, including the failures.
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return fail(ErrorKind::Io, "out of memory for the brotli decoder");
  std::string out;
  std::size_t availableIn = compressed.size();
  const std::uint8_t* nextIn = compressed.data();
  while (true) {
    const std::size_t used = out.size();
    // Growth doubles the string, by at least 64 KiB: 0 becomes 65,536, then 131,072, then 262,144
    // bytes.
    out.resize(std::max<std::size_t>(used * 2, used + 64 * 1024));
    std::size_t availableOut = out.size() - used;
    auto* nextOut = reinterpret_cast<std::uint8_t*>(out.data() + used);
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
    // Shrinks the string back to the bytes the decoder actually wrote, so the next pass grows from
    // the real size.
    out.resize(out.size() - availableOut);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      // Bytes left after a complete stream are an error, not ignored.
      if (availableIn != 0) return fail(ErrorKind::Io, "trailing bytes after the brotli stream");
      return out;
    }
    // All input is handed over at once, so a wish for more input means the stream is cut short.
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) {
      return fail(ErrorKind::Io, "truncated brotli stream");
    }
    if (result == BROTLI_DECODER_RESULT_ERROR) {
      return fail(ErrorKind::Io,
                  std::string("corrupt brotli stream: ") +
                      BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get())));
    }
    // BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT: grow and go on.
  }
}

}  // namespace pixlore
