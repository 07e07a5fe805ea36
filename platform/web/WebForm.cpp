#include "platform/web/WebForm.h"

#include <algorithm>

namespace platform::web {
namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Everything outside the unreserved set is escaped, so '&', '=', '+' and spaces inside
// values can never change how the receiver splits the form.
void AppendPercentEncoded(std::string& out, const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : text) {
    if (IsUnreserved(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
}

}  // namespace

void WebForm::AddField(std::string name, std::string value) {
  FormPart part;
  part.name = std::move(name);
  part.value = std::move(value);
  parts_.push_back(std::move(part));
}

void WebForm::AddBinaryData(std::string name, std::vector<std::uint8_t> bytes, std::string fileName,
                            std::string contentType) {
  FormPart part;
  part.name = std::move(name);
  part.isFile = true;
  part.bytes = std::move(bytes);
  part.fileName = std::move(fileName);
  part.contentType = std::move(contentType);
  parts_.push_back(std::move(part));
}

bool WebForm::HasFilePart() const {
  return std::any_of(parts_.begin(), parts_.end(), [](const FormPart& p) { return p.isFile; });
}

std::string WebForm::UrlEncoded() const {
  std::string out;
  for (const FormPart& part : parts_) {
    if (part.isFile) continue;  // a file has no url-encoded form; such forms go multipart
    if (!out.empty()) out.push_back('&');
    AppendPercentEncoded(out, part.name);
    out.push_back('=');
    AppendPercentEncoded(out, part.value);
  }
  return out;
}

}  // namespace platform::web
