/*
 * Exceptions for the ZIP engine's hard failures, most with fixed English messages, all derived
 * from EZipException, except EListError, which derives from std::out_of_range. EBadZipFile and
 * ENotAZipFile carry the same text, so only their types tell them apart.
 */
#pragma once

#include <stdexcept>
#include <string>

// Hard failures of the ZIP engine; everything else reports through events.
class EZipException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class EBadZipFile : public EZipException {
 public:
  EBadZipFile() : EZipException("Not a valid zip file!") {}
};

class EIncompleteZip : public EZipException {
 public:
  EIncompleteZip() : EZipException("Incomplete Zip File") {}
};

class ENotAZipFile : public EZipException {
 public:
  ENotAZipFile() : EZipException("Not a valid zip file!") {}
};

class ENotEnoughRoom : public EZipException {
 public:
  ENotEnoughRoom() : EZipException("Not enough room to write archive") {}
};

class EZLibError : public EZipException {
 public:
  using EZipException::EZipException;
};

class EZCompressionError : public EZLibError {
 public:
  EZCompressionError() : EZLibError("error") {}
};

// An entry index outside 0 .. EntryCount - 1.
class EListError : public std::out_of_range {
 public:
  explicit EListError(int index)
      : std::out_of_range("Index " + std::to_string(index) + " is out of range") {}
};
