#pragma once
// An HTML form, fields kept in the order they were added.
#include <cstdint>
#include <string>
#include <vector>

namespace platform::web {

struct FormPart {
  std::string name;
  std::string value;  // text fields
  bool isFile = false;
  std::vector<std::uint8_t> bytes;  // file parts
  std::string fileName;
  std::string contentType;
};

class WebForm {
 public:
  void AddField(std::string name, std::string value);
  void AddBinaryData(std::string name, std::vector<std::uint8_t> bytes, std::string fileName, std::string contentType);
  const std::vector<FormPart>& Parts() const { return parts_; }
  bool HasFilePart() const;
  // "a=1&b=x%20y" with every name and value percent-encoded (RFC 3986 unreserved kept).
  std::string UrlEncoded() const;

 private:
  std::vector<FormPart> parts_;
};

}  // namespace platform::web
