/*
 * Resolves named settings from four layers, each overriding the one before: the key's fallback,
 * the config file, the environment, the command line. Load gathers the flags first because one of
 * them may name the file, then applies file, environment and flags in turn. Each value is checked
 * as text before it enters values_, so a refused one leaves the lower layer's value standing. Get
 * reads that text back, and the number getters parse it afresh on each call. Synopsis and
 * FlagTable build the help output from the same keys.
 */
#include "platform/engine/Config.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sstream>
#include <system_error>

#include "platform/engine/NumberText.h"
#include "platform/engine/RegularFile.h"

namespace platform {
namespace {

// Carriage returns count as blanks, so a file with CRLF line ends reads the same: getline leaves
// the "\r" on the line.
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// The whole text a decimal integer: no blanks, no sign but a leading "-".
std::optional<std::int64_t> ReadWhole(const std::string& text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character it cannot use, so "12x" yields 12 with `stop` on the
  // "x"; comparing with `end` refuses it. A number too large for 64 bits comes back as an error.
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<double> ReadDecimal(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
  // from_chars also reads "inf" and "nan"; refusing them here lets the range checks compare plain
  // numbers.
  if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string NumberWords(double value) {
  // The 1e15 limit keeps the cast well within range. 5.0 prints as "5", while 0.5 goes on to
  // DecimalText.
  if (std::floor(value) == value && std::fabs(value) < 1e15) return IntText(static_cast<long long>(value));
  return DecimalText(value, 6).value_or("?");  // a key's range and default are finite
}

std::string Joined(const std::vector<std::string>& words, const char* separator) {
  std::string text;
  for (const auto& w : words) text += (text.empty() ? "" : separator) + w;
  return text;
}

// The switches' words in a file or a variable.
std::optional<bool> ReadSwitch(const std::string& text) {
  if (text == "on" || text == "1" || text == "true" || text == "yes") return true;
  if (text == "off" || text == "0" || text == "false" || text == "no") return false;
  return std::nullopt;
}

// Gives Get an object to bind its reference to when a name has neither a value nor a key.
const std::string kNoText;

}  // namespace

ConfigCheck ConfigCheck::NotEmpty() {
  return {"a value that is not empty", [](const std::string& v) { return !v.empty(); }};
}

ConfigCheck ConfigCheck::Whole(std::int64_t least, std::int64_t most) {
  // The bounds are captured by value, since the check is called long after this function has
  // returned. Both ends are allowed.
  return {"a whole number from " + IntText(least) + " to " + IntText(most), [least, most](const std::string& v) {
            const auto n = ReadWhole(v);
            return n && *n >= least && *n <= most;
          }};
}

// The wording depends on which bounds exist. Least 0 with no upper limit and no unit gives "a
// number of 0 or more"; above 0 up to 10 gives "a number above 0, at most 10". Pass infinity as
// `most` for no upper limit.
ConfigCheck ConfigCheck::Decimal(double least, double most, bool aboveLeast, const std::string& unit) {
  std::string takes = "a number " + (unit.empty() ? std::string() : "of " + unit + " ");
  if (!aboveLeast && std::isinf(most)) {
    takes = unit.empty() ? "a number of " + NumberWords(least) + " or more" : takes + NumberWords(least) + " or more";
  } else {
    takes += (aboveLeast ? "above " : "from ") + NumberWords(least);
    if (!std::isinf(most)) takes += ", at most " + NumberWords(most);
  }
  return {takes, [least, most, aboveLeast](const std::string& v) {
            const auto n = ReadDecimal(v);
            return n && (aboveLeast ? *n > least : *n >= least) && *n <= most;
          }};
}

ConfigCheck ConfigCheck::OneOf(std::vector<std::string> words) {
  return {"one of " + Joined(words, ", "), [words](const std::string& v) {
            for (const auto& w : words)
              if (v == w) return true;
            return false;
          }};
}

// An empty value is settled by `allowEmpty` alone, before the prefixes are tried; the wording in
// `takes` does not mention it.
ConfigCheck ConfigCheck::StartsWith(std::vector<std::string> prefixes, bool allowEmpty) {
  std::vector<std::string> shown;
  shown.reserve(prefixes.size());
  for (const auto& p : prefixes) shown.push_back(p + "...");
  return {"a value beginning " + Joined(shown, " or "), [prefixes, allowEmpty](const std::string& v) {
            if (v.empty()) return allowEmpty;
            for (const auto& p : prefixes)
              if (v.rfind(p, 0) == 0) return true;
            return false;
          }};
}

// The pointer refers into keys_, so it holds only while that list is unchanged. With duplicate
// names the first key wins.
const ConfigKey* Config::FindKey(const std::string& name) const {
  for (const auto& k : keys_)
    if (k.name == name) return &k;
  return nullptr;
}

const ConfigKey* Config::KeyOfFlag(const std::string& arg) const {
  if (arg.rfind("--", 0) != 0) return nullptr;
  // In "--port=80" the "=" is at 6, so 6 - 2 = 4 characters are taken after the dashes: "port".
  return FindKey(arg.substr(2, arg.find('=') == std::string::npos ? std::string::npos : arg.find('=') - 2));
}

// Nothing means the value is accepted; otherwise the text is the complaint, to which the file and
// environment callers add where the value came from. A key without an `accepts` function takes any
// text.
std::optional<std::string> Config::Check(const ConfigKey& key, const std::string& value) const {
  if (key.isSwitch()) {
    if (ReadSwitch(value)) return std::nullopt;
    return "--" + key.name + " is on or off, not '" + value + "'";
  }
  if (!key.check.accepts || key.check.accepts(value)) return std::nullopt;
  return "--" + key.name + " takes " + key.check.takes + ", not '" + value + "'";
}

void Config::ReadFile(const std::string& path, bool named, std::vector<std::string>& errors) {
  std::error_code missing;
  // The user's own file may be absent; one named on the command line must be there.
  if (!named && !std::filesystem::exists(path, missing)) return;
  const Result<std::string> text = ReadRegularFile(path, kMaxFileBytes, FileLinks::kFollow);
  if (!text) {
    errors.push_back("config file: " + text.error());
    return;
  }
  std::istringstream in(*text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counted before blank and comment lines are skipped, so messages give the line an editor
    // shows.
    ++number;
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    // Only the first "=" splits, so "a = b=c" sets "b=c". A "#" later in the line stays part of
    // the value.
    const auto eq = line.find('=');
    const std::string name = eq == std::string::npos ? line : Trim(line.substr(0, eq));
    const ConfigKey* key = FindKey(name);
    const std::string where = path + ":" + std::to_string(number) + ": ";
    // The file key is refused here too: by now the file has been chosen, so naming another inside
    // it could have no effect. These lines only warn, while a bad value is an error.
    if (eq == std::string::npos || key == nullptr || key->name == fileKey_) {
      warnings_.push_back(where + "unknown setting '" + name + "'");
      continue;
    }
    const std::string value = Trim(line.substr(eq + 1));
    if (const auto refused = Check(*key, value)) {
      errors.push_back(where + *refused);
      continue;
    }
    values_[key->name] = value;
  }
}

std::vector<std::string> Config::Load(const std::vector<std::string>& args, const std::string& defaultFile,
                                      const Getenv& getenv) {
  std::vector<std::string> errors;
  remaining_.clear();
  warnings_.clear();
  // The flags are read first and applied last, so that they win over everything else.
  std::vector<std::pair<const ConfigKey*, std::string>> given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--", 0) != 0 || a == "--") {
      remaining_.push_back(a);
      continue;
    }
    const ConfigKey* key = KeyOfFlag(a);
    const auto eq = a.find('=');
    if (key == nullptr) {
      errors.push_back("unknown flag " + a.substr(0, eq));
      continue;
    }
    if (key->isSwitch()) {
      if (eq != std::string::npos) {
        errors.push_back("--" + key->name + " takes no value");
        continue;
      }
      // A switch given as a flag can only turn on; turning it off takes the file or the
      // environment.
      given.emplace_back(key, "on");
    } else if (eq != std::string::npos) {
      given.emplace_back(key, a.substr(eq + 1));
    } else if (i + 1 < args.size()) {
      // The next argument is taken whatever it looks like, so "--offset -5" works, and ++i keeps
      // it from being read again as an argument.
      given.emplace_back(key, args[++i]);
    } else {
      // Running on would quietly use some other value than the one meant.
      errors.push_back("--" + key->name + " needs a value");
    }
  }
  const Getenv lookup = getenv ? getenv : [](const char* name) -> const char* { return std::getenv(name); };
  // The default path gives way to the variable, and that to the flag. Either of those sets
  // `named`, which makes a missing file an error.
  std::string file = defaultFile;
  bool named = false;
  if (!fileKey_.empty()) {
    if (const ConfigKey* key = FindKey(fileKey_); key != nullptr && !key->envVar.empty())
      if (const char* v = lookup(key->envVar.c_str()); v != nullptr && *v != '\0') {
        file = v;
        named = true;
      }
    for (const auto& [key, value] : given)
      if (key->name == fileKey_) {
        file = value;
        named = true;
      }
  }
  if (!file.empty()) ReadFile(file, named, errors);
  for (const auto& k : keys_) {
    if (k.envVar.empty()) continue;
    const char* v = lookup(k.envVar.c_str());
    // A variable set to nothing counts as unset and does not blank out the file's value.
    if (v == nullptr || *v == '\0') continue;
    if (const auto refused = Check(k, v)) {
      errors.push_back(*refused + " (from " + k.envVar + ")");
      continue;
    }
    values_[k.name] = v;
  }
  for (const auto& [key, value] : given) {
    if (const auto refused = Check(*key, value)) {
      errors.push_back(*refused);
      continue;
    }
    values_[key->name] = value;
  }
  return errors;
}

// An unknown name gives an empty string, and a switch whose text is no switch word reads "off".
std::string Config::Get(const std::string& name) const {
  const ConfigKey* k = FindKey(name);
  const auto it = values_.find(name);
  const std::string& text = it != values_.end() ? it->second : k != nullptr ? k->fallback : kNoText;
  // A switch reads on or off, whichever word for it was given.
  if (k != nullptr && k->isSwitch()) return ReadSwitch(text).value_or(false) ? "on" : "off";
  return text;
}

// Text that is not a whole number, "2.5" or empty for instance, gives 0.
std::int64_t Config::GetWhole(const std::string& name) const { return ReadWhole(Get(name)).value_or(0); }

double Config::GetDecimal(const std::string& name) const { return ReadDecimal(Get(name)).value_or(0); }

std::string Config::Synopsis(std::size_t indent, std::size_t width) const {
  std::vector<std::string> items = {"[--help]", "[--version]"};
  for (const auto& k : keys_) items.push_back("[--" + k.name + (k.isSwitch() ? "" : " " + k.metavar) + "]");
  std::string text;
  std::size_t column = indent;
  bool first = true;
  for (const auto& item : items) {
    // The first line is taken to start at `indent` already, as no blanks are written for it. With
    // indent 4 and width 24, "[--help]" ends at 12 and "[--version]" fits exactly: 12 + 1 + 11 =
    // 24. An item too wide for any line still gets its own, because `first` stops a second break.
    if (!first && column + 1 + item.size() > width) {
      text += "\n" + std::string(indent, ' ');
      column = indent;
      first = true;
    }
    if (!first) {
      text += ' ';
      ++column;
    }
    text += item;
    column += item.size();
    first = false;
  }
  return text + "\n";
}

std::string Config::FlagTable() const {
  // Flags up to this wide share their line with the help; a longer one has the help below it.
  constexpr std::size_t kColumn = 28;
  std::string text;
  for (const auto& k : keys_) {
    const std::string flag = "  --" + k.name + (k.isSwitch() ? "" : " " + k.metavar);
    std::string help = k.help;
    std::vector<std::string> notes;
    if (!k.envVar.empty()) notes.push_back(k.envVar);
    const std::string& shown = k.shownDefault.empty() ? k.fallback : k.shownDefault;
    if (!shown.empty() && !k.isSwitch()) notes.push_back("default " + shown);
    if (!notes.empty()) help += " (" + Joined(notes, "; ") + ")";
    // At least two blanks must separate flag and help: 26 characters still fit, 27 push the help
    // below.
    if (flag.size() + 2 <= kColumn)
      text += flag + std::string(kColumn - flag.size(), ' ') + help + "\n";
    else
      text += flag + "\n" + std::string(kColumn, ' ') + help + "\n";
  }
  return text;
}

// Returns an empty path when neither variable is set; Load reads no file for an empty path.
std::string Config::UserConfigPath(const std::string& file) {
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/waymark/" + file;
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.config/waymark/" + file;
  return {};
}

}  // namespace platform
