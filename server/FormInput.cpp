#include "server/FormInput.h"

#include <httplib.h>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace server {
namespace {

// The result is a view into the caller's bytes, so it must not outlive them. Text of blanks alone
// gives an empty view.
std::string_view TrimView(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t' || text[begin] == '\r' || text[begin] == '\n')) {
    ++begin;
  }
  while (end > begin &&
         (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' || text[end - 1] == '\n')) {
    --end;
  }
  return text.substr(begin, end - begin);
}

}  // namespace

FormInput FormInput::FromRequest(const httplib::Request& request) {
  FormInput form;
  // The first occurrence of a name wins; later duplicates are ignored.
  for (const auto& [name, value] : request.params) form.fields_.emplace(name, value);
  for (const auto& [name, part] : request.files) {
    if (part.filename.empty()) {
      form.fields_.emplace(name, part.content);
    } else {
      form.files_.emplace(name, FilePart{part.filename, part.content_type, part.content});
    }
  }
  for (const auto& [name, value] : form.fields_) {
    if (!IsValidUtf8(name) || !IsValidUtf8(value)) {
      form.badEncoding_ = IsValidUtf8(name) ? name : std::string("(field name)");
      break;
    }
  }
  if (form.badEncoding_.empty()) {
    for (const auto& [name, part] : form.files_) {
      if (!IsValidUtf8(name) || !IsValidUtf8(part.filename)) {
        form.badEncoding_ = "(file part)";
        break;
      }
    }
  }
  return form;
}

// Nothing is parsed or checked here: the status stays 0 and BadEncodingField() stays empty
// whatever the fields hold.
FormInput FormInput::FromFields(std::map<std::string, std::string> fields) {
  FormInput form;
  form.fields_ = std::move(fields);
  return form;
}

// nullopt means the field was not sent; a field sent empty gives an empty string. Trimmed gives
// the same empty text for both.
std::optional<std::string> FormInput::Get(const std::string& name) const {
  auto it = fields_.find(name);
  if (it == fields_.end()) return std::nullopt;
  return it->second;
}

std::string FormInput::Trimmed(const std::string& name) const {
  auto it = fields_.find(name);
  if (it == fields_.end()) return {};
  return std::string(TrimView(it->second));
}

// Null when missing. The pointer leads into files_, so it must not be used after this form is
// gone.
const FormInput::FilePart* FormInput::File(const std::string& name) const {
  auto it = files_.find(name);
  return it == files_.end() ? nullptr : &it->second;
}

// Decodes each sequence to its code point, because the byte pattern alone does not rule out every
// bad form. C3 A9 gives 0x03 << 6 | 0x29 = 0xE9, which is valid.
bool FormInput::IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    uint32_t code = 0;
    if ((c & 0xE0) == 0xC0) {
      length = 2;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      code = c & 0x07;
    } else {
      // A continuation byte in first place, or a byte from 0xF8 up.
      return false;
    }
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      code = (code << 6) | (cc & 0x3F);
    }
    // A code point must use its shortest form: C0 AF decodes to 0x2F, which fits in one byte, and
    // is refused. The next line also refuses UTF-16 surrogates and values past U+10FFFF.
    bool overlong = (length == 2 && code < 0x80) || (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

std::optional<double> FormInput::ParseDecimal(std::string_view text) {
  text = TrimView(text);
  if (text.empty() || text.size() > 64) return std::nullopt;
  std::string normal(text);
  if (normal.find('.') == std::string::npos) {
    size_t comma = normal.find(',');
    // Only a single comma in text without '.' is replaced: "1,5" reads as 1.5 and "1,000" as 1.
    // "1,000,000" and "1.000,5" keep their commas, so from_chars stops early and they are refused.
    if (comma != std::string::npos && normal.find(',', comma + 1) == std::string::npos) normal[comma] = '.';
  }
  // from_chars takes a leading '-' but no '+'.
  if (!normal.empty() && normal[0] == '+') normal.erase(0, 1);
  double value = 0;
  auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  // All of the text must be used up. from_chars also accepts "inf" and "nan", hence the isfinite
  // test.
  if (ec != std::errc() || end != normal.data() + normal.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int64_t> FormInput::ParseInteger(std::string_view text) {
  text = TrimView(text);
  // Eighteen digits always fit in int64_t, whose largest value has nineteen. A leading '+' is
  // refused here, unlike in ParseDecimal.
  if (text.empty() || text.size() > 18) return std::nullopt;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace server
