/*
 * Turns a request's query and body into named text fields and file parts. FromRequest reads the
 * query first and then picks a body parser by media type; since the first value of a name is kept,
 * the query takes precedence over the body. An oversized or malformed body ends the reading with
 * an error status, while text that is not UTF-8 is only noted in the form. The parsers walk over
 * views of the caller's text and copy what they keep. The number parsers accept a text only if all
 * of it, apart from blanks around it, is the number.
 */
#include "server/http/FormInput.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace server {
namespace {

// The result points into the caller's text and must not outlive it; a text of blanks alone gives
// an empty view.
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

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 characters stay as they
// are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerText(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = Lower(c);
  return lower;
}

// "Multipart/Form-Data; boundary=x" -> "multipart/form-data"
std::string MediaType(std::string_view contentType) {
  // Without a semicolon find gives npos, and substr then takes the whole text.
  return LowerText(TrimView(contentType.substr(0, contentType.find(';'))));
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "; name=\"a b\"; filename=x.png" -> {name: "a b", filename: "x.png"}; names are lower-cased,
// the first of a repeated name wins. nullopt for an unterminated quoted value.
std::optional<std::map<std::string, std::string>> ParseParameters(std::string_view text) {
  std::map<std::string, std::string> params;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ';' || text[i] == ' ' || text[i] == '\t') {
      ++i;
      continue;
    }
    size_t nameEnd = text.find_first_of("=;", i);
    std::string name = LowerText(TrimView(text.substr(i, nameEnd - i)));
    // When the text ends here nameEnd is npos, which as the new i also ends the loop; an unquoted
    // last value does the same below.
    if (nameEnd == std::string_view::npos || text[nameEnd] == ';') {
      i = nameEnd;  // a bare word carries no value
      continue;
    }
    i = nameEnd + 1;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::string value;
    if (i < text.size() && text[i] == '"') {
      ++i;
      bool closed = false;
      while (i < text.size()) {
        char c = text[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        // A backslash makes the next character literal, so "a\"b" in quotes yields a"b and the
        // inner quote does not close the value.
        if (c == '\\' && i < text.size()) c = text[i++];
        value += c;
      }
      if (!closed) return std::nullopt;
    } else {
      size_t valueEnd = text.find(';', i);
      value = std::string(TrimView(text.substr(i, valueEnd - i)));
      i = valueEnd;
    }
    params.emplace(std::move(name), std::move(value));
  }
  return params;
}

// The header lines of one part, each ending in CRLF: its name and file name from
// Content-Disposition, its Content-Type. False for a line that is not a header.
bool ReadPartHeaders(std::string_view block, FormInput::Part& part) {
  bool disposition = false;
  while (!block.empty()) {
    size_t lineEnd = block.find("\r\n");
    std::string_view line = block.substr(0, lineEnd);
    block = lineEnd == std::string_view::npos ? std::string_view() : block.substr(lineEnd + 2);
    size_t colon = line.find(':');
    // A folded continuation line, a line without a name or with a stray line break is
    // refused, as in an HTTP header.
    if (colon == std::string_view::npos || colon == 0 || line[0] == ' ' || line[0] == '\t' ||
        line.find_first_of("\r\n") != std::string_view::npos) {
      return false;
    }
    std::string name = LowerText(line.substr(0, colon));
    std::string_view value = TrimView(line.substr(colon + 1));
    // Only the first Content-Disposition counts; a repeated one matches neither branch and is
    // skipped, as are unknown headers.
    if (name == "content-disposition" && !disposition) {
      disposition = true;
      if (LowerText(TrimView(value.substr(0, value.find(';')))) != "form-data") return false;
      size_t semicolon = value.find(';');
      if (semicolon == std::string_view::npos) return false;
      auto params = ParseParameters(value.substr(semicolon));
      if (!params) return false;
      auto nameIt = params->find("name");
      if (nameIt == params->end()) return false;
      part.name = nameIt->second;
      auto fileIt = params->find("filename");
      if (fileIt != params->end()) part.filename = fileIt->second;
    } else if (name == "content-type") {
      part.contentType = std::string(value);
    }
  }
  // A part whose headers lack Content-Disposition is refused, since it would have no name.
  return disposition;
}

}  // namespace

// "a%20b+c" becomes "a b c" when plusIsSpace is set. A percent sign without two hex digits after
// it, as in "%zz" or a final "%4", is copied unchanged rather than treated as an error.
std::string FormInput::PercentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+' && plusIsSpace) {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

FormInput FormInput::FromRequest(std::string_view query, std::string_view contentType, std::string_view body) {
  FormInput form;
  // The first occurrence of a name wins; later duplicates are ignored.
  for (auto& [name, value] : ParseUrlEncoded(query)) form.fields_.emplace(std::move(name), std::move(value));
  std::string media = MediaType(contentType);
  if (media == "application/x-www-form-urlencoded") {
    // Checked before any decoding. The early return keeps the fields already read from the query,
    // but CheckEncoding has not run on them.
    if (body.size() > kMaxUrlEncodedBytes) {
      form.readStatus_ = 413;
      return form;
    }
    for (auto& [name, value] : ParseUrlEncoded(body)) form.fields_.emplace(std::move(name), std::move(value));
  } else if (media == "multipart/form-data") {
    std::string boundary = MultipartBoundary(contentType);
    // A missing or unusable boundary takes the same path as a malformed body and ends in status
    // 400.
    auto parts = boundary.empty() ? std::nullopt : ParseMultipart(body, boundary);
    if (!parts) {
      form.readStatus_ = 400;
      return form;
    }
    for (Part& part : *parts) {
      // An empty file name counts as none, so a part sent with filename="" becomes a text field.
      if (part.filename.empty()) {
        form.fields_.emplace(std::move(part.name), std::move(part.content));
      } else {
        form.files_.emplace(std::move(part.name),
                            FilePart{std::move(part.filename), std::move(part.contentType), std::move(part.content)});
      }
    }
  }
  form.CheckEncoding();
  return form;
}

void FormInput::CheckEncoding() {
  for (const auto& [name, value] : fields_) {
    if (!IsValidUtf8(name) || !IsValidUtf8(value)) {
      // A name that is itself invalid cannot be reported as text, so a fixed label takes its
      // place.
      badEncoding_ = IsValidUtf8(name) ? name : std::string("(field name)");
      return;
    }
  }
  for (const auto& [name, part] : files_) {
    // Only the names are checked, because a file's content may be any bytes.
    if (!IsValidUtf8(name) || !IsValidUtf8(part.filename)) {
      badEncoding_ = "(file part)";
      return;
    }
  }
}

std::vector<std::pair<std::string, std::string>> FormInput::ParseUrlEncoded(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  while (!text.empty()) {
    size_t amp = text.find('&');
    std::string_view piece = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    size_t eq = piece.find('=');
    // Decoding follows the splitting, so an encoded "%26" or "%3D" stays inside its name or value
    // instead of separating fields.
    std::string name = PercentDecode(piece.substr(0, eq), true);
    // "a=1&&=2&b" gives a with "1" and b with an empty value; the pieces without a name are
    // dropped.
    if (name.empty()) continue;
    pairs.emplace_back(std::move(name),
                       eq == std::string_view::npos ? std::string() : PercentDecode(piece.substr(eq + 1), true));
  }
  return pairs;
}

std::string FormInput::MultipartBoundary(std::string_view contentType) {
  if (MediaType(contentType) != "multipart/form-data") return {};
  size_t semicolon = contentType.find(';');
  if (semicolon == std::string_view::npos) return {};
  // Starts at the semicolon so that the media type itself is not taken for a parameter.
  auto params = ParseParameters(contentType.substr(semicolon));
  if (!params) return {};
  auto it = params->find("boundary");
  if (it == params->end()) return {};
  // RFC 2046 allows 1 to 70 characters, none of them line breaks.
  const std::string& boundary = it->second;
  if (boundary.empty() || boundary.size() > 70 || boundary.find_first_of("\r\n") != std::string::npos) return {};
  return boundary;
}

std::optional<std::vector<FormInput::Part>> FormInput::ParseMultipart(std::string_view body,
                                                                      std::string_view boundary) {
  if (boundary.empty()) return std::nullopt;
  const std::string delimiter = "--" + std::string(boundary);
  // The line break before a delimiter belongs to the delimiter: in "abc\r\n--b" the content is
  // "abc" without the CRLF.
  const std::string breakDelimiter = "\r\n" + delimiter;
  // A delimiter is a line of its own: "--boundary" then "--" (the last), or blanks and CRLF.
  // The same bytes followed by anything else are content.
  auto endsDelimiter = [&](size_t after) {
    // `after` is at most body.size(), where substr gives an empty view; any further and it would
    // throw.
    if (body.substr(after, 2) == "--") return true;
    while (after < body.size() && (body[after] == ' ' || body[after] == '\t')) ++after;
    return body.substr(after, 2) == "\r\n";
  };
  auto findDelimiter = [&](size_t from) {
    // A match that is really content, such as "--bx" for the boundary "b", is passed over and the
    // search resumes one byte on.
    for (size_t at = body.find(breakDelimiter, from); at != std::string_view::npos;
         at = body.find(breakDelimiter, at + 1)) {
      if (endsDelimiter(at + breakDelimiter.size())) return at;
    }
    return std::string_view::npos;
  };
  size_t pos = 0;
  // A preamble before the first delimiter is allowed and ignored.
  if (body.substr(0, delimiter.size()) == delimiter && endsDelimiter(delimiter.size())) {
    // A delimiter at the very start has no line break before it, so the shorter form is skipped
    // here. Either way pos ends just behind the boundary, as the loop expects.
    pos = delimiter.size();
  } else {
    size_t first = findDelimiter(0);
    if (first == std::string_view::npos) return std::nullopt;
    pos = first + breakDelimiter.size();
  }
  std::vector<Part> parts;
  for (;;) {
    if (body.substr(pos, 2) == "--") return parts;  // the closing delimiter; an epilogue is ignored
    while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t')) ++pos;
    if (body.substr(pos, 2) != "\r\n") return std::nullopt;
    pos += 2;

    Part part;
    size_t contentStart = 0;
    if (body.substr(pos, 2) == "\r\n") {
      contentStart = pos + 2;  // no header lines at all
    } else {
      // The extra 4 bytes let a header block of exactly kMaxPartHeaderBytes be found together with
      // the blank line that ends it. The bounded window also keeps the search from running through
      // a large body.
      size_t headerEnd = body.substr(pos, kMaxPartHeaderBytes + 4).find("\r\n\r\n");
      if (headerEnd == std::string_view::npos) return std::nullopt;  // cut short or too long
      // The added 2 keeps the CRLF of the last header line and leaves out the blank line.
      if (!ReadPartHeaders(body.substr(pos, headerEnd + 2), part)) return std::nullopt;
      contentStart = pos + headerEnd + 4;
    }
    // This also refuses a part without header lines, whose name was never set.
    if (part.name.empty()) return std::nullopt;
    // The search begins right behind the blank line, so a delimiter found at once means empty
    // content. If none follows, the body was cut short and all of it is refused, including the
    // parts already read.
    size_t contentEnd = findDelimiter(contentStart);
    if (contentEnd == std::string_view::npos) return std::nullopt;
    part.content = std::string(body.substr(contentStart, contentEnd - contentStart));
    parts.push_back(std::move(part));
    // Exactly kMaxParts parts are accepted; one more refuses the whole body instead of dropping
    // the surplus.
    if (parts.size() > kMaxParts) return std::nullopt;
    pos = contentEnd + breakDelimiter.size();
  }
}

// Takes the fields as given, without the UTF-8 check that FromRequest makes.
FormInput FormInput::FromFields(std::map<std::string, std::string> fields) {
  FormInput form;
  form.fields_ = std::move(fields);
  return form;
}

// Tells an absent field (nullopt) from an empty one, which Trimmed does not: it returns an empty
// string for both.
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

// The pointer leads into this form's own map, so it must not be used after the form is gone.
const FormInput::FilePart* FormInput::File(const std::string& name) const {
  auto it = files_.find(name);
  return it == files_.end() ? nullptr : &it->second;
}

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
    // The leading byte's high bits give the length and its remaining bits begin the code point. A
    // continuation byte in this place, or one from 0xF8 up, matches no pattern and is refused.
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
      return false;
    }
    // Has to come before the loop, which would otherwise read past the end of a sequence that is
    // cut off.
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      code = (code << 6) | (cc & 0x3F);
    }
    // Refuses a character written in more bytes than it needs, such as C0 80 for code 0, so that
    // each character has one accepted spelling.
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
    // A single comma serves as the decimal point when there is no point: "3,5" is 3.5, and "1,234"
    // is 1.234, not a thousand. "1,234,567" and "1,234.5" keep their commas, so from_chars stops
    // early and they are refused.
    size_t comma = normal.find(',');
    if (comma != std::string::npos && normal.find(',', comma + 1) == std::string::npos) normal[comma] = '.';
  }
  // from_chars does not accept a leading plus sign.
  if (!normal.empty() && normal[0] == '+') normal.erase(0, 1);
  double value = 0;
  auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  // from_chars also reads "inf" and "nan", which isfinite turns away.
  if (ec != std::errc() || end != normal.data() + normal.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int64_t> FormInput::ParseInteger(std::string_view text) {
  text = TrimView(text);
  // Eighteen digits always fit in an int64_t, whose largest value has nineteen. Unlike in
  // ParseDecimal, a leading plus sign is refused.
  if (text.empty() || text.size() > 18) return std::nullopt;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace server
