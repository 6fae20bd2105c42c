/*
 * Error values for the file services: an ErrorKind with a message, carried in std::expected, with
 * fail building the unexpected side.
 */
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace pixlore {

enum class ErrorKind { InvalidArgument, Refused, NotFound, Io, Unsupported, Cancelled, TooLarge };

struct Error {
  ErrorKind kind;
  std::string message;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(ErrorKind kind, std::string message) {
  return std::unexpected(Error{kind, std::move(message)});
}

}  // namespace pixlore
