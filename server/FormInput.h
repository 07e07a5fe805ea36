#pragma once
// The fields of one request, URL-encoded or multipart alike, checked for UTF-8 once, with
// the number readings that the endpoints share.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace httplib {
struct Request;
}

namespace server {

class FormInput {
 public:
  struct FilePart {
    std::string filename;
    std::string contentType;
    std::string content;
  };

  static FormInput FromRequest(const httplib::Request& request);
  static FormInput FromFields(std::map<std::string, std::string> fields);

  // Empty when every field name and text value is valid UTF-8; else the offending field.
  const std::string& BadEncodingField() const { return badEncoding_; }

  bool Has(const std::string& name) const { return fields_.count(name) != 0; }
  std::optional<std::string> Get(const std::string& name) const;
  // The field's text with blanks around it removed; empty when missing.
  std::string Trimmed(const std::string& name) const;
  const FilePart* File(const std::string& name) const;

  static bool IsValidUtf8(std::string_view text);
  // Decimal text; a lone ',' counts as the decimal point, as phones in some locales write it.
  static std::optional<double> ParseDecimal(std::string_view text);
  static std::optional<int64_t> ParseInteger(std::string_view text);

 private:
  std::map<std::string, std::string> fields_;
  std::map<std::string, FilePart> files_;
  std::string badEncoding_;
};

}  // namespace server
