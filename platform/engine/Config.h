#pragma once
// Settings read at start-up, each from the first of: a command-line flag (--key=value or
// --key value), an environment variable, a config file ("key = value" lines, # comments),
// or the built-in default. One table describes every key (its flag, variable, file key,
// default, the values it takes and its help line), so the parsing, the checks and the usage
// text all come from the same rows and cannot drift apart. Both executables use it.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Result.h"

namespace platform {

// What values a key takes: a test of the text, and the words the refusal and the help use
// ("a whole number from 1 to 1000"). An empty check takes any text.
struct ConfigCheck {
  std::string takes;
  std::function<bool(const std::string&)> accepts;

  static ConfigCheck Any() { return {}; }
  static ConfigCheck NotEmpty();
  // A whole number from `least` to `most`, in decimal digits only.
  static ConfigCheck Whole(std::int64_t least, std::int64_t most);
  // A plain decimal number ("2", "0.5", "1e3"), never "fast", "3x", "nan" or "inf", within
  // [least, most]; `aboveLeast` leaves `least` itself out. `unit` names what is counted.
  static ConfigCheck Decimal(double least, double most, bool aboveLeast = false, const std::string& unit = "");
  // One of the words given (the help lists them).
  static ConfigCheck OneOf(std::vector<std::string> words);
  // Text that begins with one of the prefixes (empty text too when `allowEmpty`).
  static ConfigCheck StartsWith(std::vector<std::string> prefixes, bool allowEmpty = false);
};

struct ConfigKey {
  ConfigKey(std::string name, std::string envVar, std::string fallback, std::string metavar, std::string help,
            ConfigCheck check = {}, bool takesNoValue = false, std::string shownDefault = {})
      : name(std::move(name)),
        envVar(std::move(envVar)),
        fallback(std::move(fallback)),
        metavar(std::move(metavar)),
        help(std::move(help)),
        check(std::move(check)),
        takesNoValue(takesNoValue),
        shownDefault(std::move(shownDefault)) {}

  std::string name;      // "base-url": the flag --base-url and the file key base-url
  std::string envVar;    // "WAYMARK_BASE_URL"; empty: no variable
  std::string fallback;  // the default, as text; the check applies to given values only
  std::string metavar;   // what the usage shows after the flag: "URL"
  std::string help;      // one line for --help
  ConfigCheck check;
  // A switch takes no value: present, it reads "on". The file and the variable say on or off.
  bool takesNoValue = false;
  // What the help says the default is, where the text itself would not do (a secret, a
  // figure worked out at start); empty: the fallback.
  std::string shownDefault;
  bool isSwitch() const { return takesNoValue; }
};

class Config {
 public:
  using Getenv = std::function<const char*(const char*)>;

  // `fileKey`, when not empty, names the key whose value is the config file to read.
  explicit Config(std::vector<ConfigKey> keys, std::string fileKey = {})
      : keys_(std::move(keys)), fileKey_(std::move(fileKey)) {}

  // Reads the config file first, then the environment, then the flags; each later one wins.
  // The file is the one `fileKey` names, else `defaultFile`, which may be missing. Returns
  // the errors that must stop a start: an unknown flag, a flag without its value, a value its
  // key refuses, a config file named that cannot be read. Words that are no flag are kept
  // in Remaining() for the caller; Warnings() holds what the file had that no key reads.
  std::vector<std::string> Load(const std::vector<std::string>& args, const std::string& defaultFile = {},
                                const Getenv& getenv = nullptr);

  std::string Get(const std::string& name) const;
  // True when a flag, a variable or the file gave the key a value.
  bool IsSet(const std::string& name) const { return values_.count(name) != 0; }
  // The value as a number; the key's check has made sure it is one.
  std::int64_t GetWhole(const std::string& name) const;
  double GetDecimal(const std::string& name) const;
  bool GetSwitch(const std::string& name) const { return Get(name) == "on"; }
  void Set(const std::string& name, std::string value) { values_[name] = std::move(value); }
  const std::vector<std::string>& Remaining() const { return remaining_; }
  const std::vector<std::string>& Warnings() const { return warnings_; }

  // The key a command-line word names (--name or --name=value), or null.
  const ConfigKey* KeyOfFlag(const std::string& arg) const;
  const std::vector<ConfigKey>& Keys() const { return keys_; }

  // "[--help] [--version] [--key VALUE] ..." wrapped after `indent` to `width` columns, and
  // one line per key: the flag, its variable, its default, its help.
  std::string Synopsis(std::size_t indent, std::size_t width = 100) const;
  std::string FlagTable() const;

  // $XDG_CONFIG_HOME/waymark/<file>, else ~/.config/waymark/<file>.
  static std::string UserConfigPath(const std::string& file);
  // A config file names a few dozen settings, a few KiB; anything past this is some other
  // file named by mistake (a log, a picture) and is refused before it is read.
  static constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 20;

 private:
  const ConfigKey* FindKey(const std::string& name) const;
  std::optional<std::string> Check(const ConfigKey& key, const std::string& value) const;
  void ReadFile(const std::string& path, bool named, std::vector<std::string>& errors);

  std::vector<ConfigKey> keys_;
  std::string fileKey_;
  std::map<std::string, std::string> values_;
  std::vector<std::string> remaining_;
  std::vector<std::string> warnings_;
};

}  // namespace platform
