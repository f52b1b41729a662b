#pragma once
// The errors that play the part of the platform's: a field that is not a number,
// a bitmap that cannot be read, a floating-point fault in the model's arithmetic.
// The window catches PlatformError once, at the edge of every event handler, and
// shows what() in the error box; the command line prints it and exits with 1.
// Rejected input of our own (sizes, class counts) is never an exception: it is a
// result that carries the exact message.

#include <stdexcept>
#include <string>

namespace formes {

class PlatformError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A numeric field whose text is not a number in the user's locale.
class ConversionError : public PlatformError {
  public:
    using PlatformError::PlatformError;
};

// Overflow, division by zero or an invalid operation in the model's arithmetic.
class FloatError : public PlatformError {
  public:
    using PlatformError::PlatformError;
};

// A file that cannot be read or is not a bitmap we can decode; the message names
// the file and the reason.
class BitmapError : public PlatformError {
  public:
    using PlatformError::PlatformError;
};

}  // namespace formes
