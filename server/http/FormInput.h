#pragma once
// The fields of one request, URL-encoded or multipart alike, checked for UTF-8 once, with
// the number readings that the endpoints share. The body is parsed here, from the bytes the
// client sent: everything in it is untrusted, so every read is bounded by the text itself and
// by the limits below.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

class FormInput {
 public:
  struct FilePart {
    std::string filename;
    std::string contentType;
    std::string content;
  };
  // One part of a multipart/form-data body, in the order sent.
  struct Part {
    std::string name;
    std::string filename;  // empty for a plain field
    std::string contentType;
    std::string content;
  };

  // The most bytes of a URL-encoded body; above it the request is refused as too large.
  static constexpr size_t kMaxUrlEncodedBytes = 8192;
  // The most parts of a multipart body, and the most bytes of one part's header block.
  static constexpr size_t kMaxParts = 1024;
  static constexpr size_t kMaxPartHeaderBytes = 8192;

  // The query string's fields, then the body's as its Content-Type says: URL-encoded or
  // multipart/form-data; any other body carries no fields. A body that cannot be read leaves
  // ReadStatus() at 400, a URL-encoded one over its limit at 413.
  static FormInput FromRequest(std::string_view query, std::string_view contentType, std::string_view body);
  static FormInput FromFields(std::map<std::string, std::string> fields);

  // "a=1&b=x+y%21" as name/value pairs in order; '+' is a blank, bad escapes stay as sent.
  static std::vector<std::pair<std::string, std::string>> ParseUrlEncoded(std::string_view text);
  // %XX escapes decoded (a malformed one kept as it stands); '+' is a space in form fields
  // and itself in a URL's path.
  static std::string PercentDecode(std::string_view text, bool plusIsSpace);
  // The boundary parameter of a multipart/form-data Content-Type; empty when it has none or
  // is not multipart/form-data.
  static std::string MultipartBoundary(std::string_view contentType);
  // The parts of a multipart/form-data body; nullopt when it is cut short, has no closing
  // delimiter, a part without a name, or goes past the limits above.
  static std::optional<std::vector<Part>> ParseMultipart(std::string_view body, std::string_view boundary);

  // 0 when the body was read; else the HTTP status of the refusal.
  int ReadStatus() const { return readStatus_; }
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
  void CheckEncoding();

  std::map<std::string, std::string> fields_;
  std::map<std::string, FilePart> files_;
  std::string badEncoding_;
  int readStatus_ = 0;
};

}  // namespace server
